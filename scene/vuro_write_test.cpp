// Runs the built vuro program with output paths that cannot be written: the
// cause is named, the question asked again, and no earlier file is harmed.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "dialogue_test_support.h"
#include "run_program.h"
#include "terminal_run.h"

namespace vuro {

namespace {

namespace fs = std::filesystem;

const std::string emptyScene = "default\n;\n";
const std::string searched = opening + loadedHaus + prompts(1) + ".\n";
const std::string asked = "Schreiben nach: ";
const std::string couldNotWrite = "Could not write file!\n";
const std::string noPath =
    "Die Eingabe endete, bevor ein Dateiname genannt wurde. Es wird kein Bild geschrieben.\n";

std::string refused(const std::string& path, const std::string& cause) {
    return couldNotWrite + "Die Datei \"" + path + "\" kann nicht geschrieben werden: " + cause +
           "\n";
}

const std::string whiteBmp = canvasBmp(std::vector<std::uint32_t>(400 * 300, 0xFFFFFF));

// What a directory holds: every entry below it, hidden ones included, with
// its kind, permission bits and content (a link's target for a link).
std::map<std::string, std::string> contentsOf(const std::string& path) {
    std::map<std::string, std::string> contents;
    for (const auto& entry : fs::recursive_directory_iterator(path)) {
        struct stat info {};
        ::lstat(entry.path().c_str(), &info);
        std::string what = std::to_string(info.st_mode) + " " + std::to_string(info.st_ino) + " ";
        if (entry.is_symlink())
            what += fs::read_symlink(entry.path()).string();
        else if (entry.is_regular_file())
            what += readFile(entry.path());
        contents[entry.path().lexically_relative(path).string()] = what;
    }
    return contents;
}

struct CauseCase {
    const char* name;
    std::string path;
    std::string cause;
};

void PrintTo(const CauseCase& c, std::ostream* out) {
    *out << c.name;
}

class Cause : public testing::TestWithParam<CauseCase> {};

// Each path is refused with its cause in German; the input then ends at the
// repeated question.
TEST_P(Cause, IsNamedAndTheQuestionAskedAgain) {
    const CauseCase& c = GetParam();
    WorkDir dir;
    writeFile(dir.path() + "/datei.txt", "kein Verzeichnis\n");
    fs::create_symlink("schleife.bmp", dir.path() + "/schleife.bmp");
    const auto before = contentsOf(dir.path());

    const RunResult result = runProgram(VURO_PATH, emptyScene + c.path + "\n", dir.path());

    EXPECT_EQ(result.out, searched + asked + asked);
    EXPECT_EQ(result.err, refused(c.path, c.cause) + noPath);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(contentsOf(dir.path()), before);
}

INSTANTIATE_TEST_SUITE_P(
    Vuro, Cause,
    testing::Values(
        CauseCase{"missingDirectory", "fehlt/bild.bmp", "Das Verzeichnis existiert nicht."},
        CauseCase{"fileAsDirectory", "datei.txt/bild.bmp",
                  "Ein Teil des Pfades ist kein Verzeichnis."},
        CauseCase{"directory", "bilder", "Das ist ein Verzeichnis, keine Datei."},
        CauseCase{"linkLoop", "schleife.bmp",
                  "Die symbolischen Verkn\xFCpfungen f\xFChren im Kreis oder sind zu viele."},
        CauseCase{"nameTooLong", std::string(300, 'n') + ".bmp", "Der Name ist zu lang."},
        CauseCase{"fullDevice", "/dev/full", "Der Datentr\xE4ger ist voll."},
        CauseCase{"zeroByte", std::string("bild\0.bmp", 9), "Der Name enth\xE4lt ein Nullbyte."}),
    [](const testing::TestParamInfo<CauseCase>& info) { return info.param.name; });

TEST(VuroWrite, ABadPathThenAGoodOneWritesThePicture) {
    WorkDir dir;
    // The rest of the line with the bad path is not taken as the next answer.
    const RunResult result =
        runProgram(VURO_PATH, emptyScene + "fehlt/bild.bmp rest.bmp\n\nbild.bmp\n", dir.path());

    EXPECT_EQ(result.out, searched + asked + asked + "Geschrieben!\n");
    EXPECT_EQ(result.err, refused("fehlt/bild.bmp", "Das Verzeichnis existiert nicht."));
    EXPECT_EQ(result.status, 0);
    EXPECT_TRUE(readFile(dir.path() + "/bild.bmp") == whiteBmp);
    EXPECT_FALSE(fs::exists(dir.path() + "/rest.bmp"));
}

// Files whose old content must survive: a plain one with its own
// permission bits, a link's target, and a file with a second name.
void makeFilesToKeep(const std::string& dir) {
    writeFile(dir + "/keep.bmp", "precious\n");
    fs::permissions(dir + "/keep.bmp", fs::perms(0640));
    fs::create_directory(dir + "/ziele");
    writeFile(dir + "/ziele/ziel.bmp", "target\n");
    fs::create_symlink("ziele/ziel.bmp", dir + "/link.bmp");
    writeFile(dir + "/hard.bmp", "hard\n");
    fs::create_hard_link(dir + "/hard.bmp", dir + "/andere.bmp");
}

// Files may grow to 51,200 bytes only, so the 480,054-byte picture fails
// part way; the signal that would end the program is ignored.
TEST(VuroWrite, AFailedWriteLeavesEveryEarlierFileAsItWas) {
    WorkDir dir;
    makeFilesToKeep(dir.path());
    const auto before = contentsOf(dir.path());

    const RunResult result =
        runProgram("/bin/sh", emptyScene + "keep.bmp\nlink.bmp\nhard.bmp\n", dir.path(),
                   {"-c", "trap '' XFSZ; ulimit -f 100; exec \"$0\"", VURO_PATH});

    const std::string tooLarge = "Die Datei w\xE4re zu gro\xDF.";
    EXPECT_EQ(result.out, searched + asked + asked + asked + asked);
    EXPECT_EQ(result.err, refused("keep.bmp", tooLarge) + refused("link.bmp", tooLarge) +
                              refused("hard.bmp", tooLarge) + noPath);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(contentsOf(dir.path()), before);
}

TEST(VuroWrite, ReplacesTheLinkTargetAndOnlyTheNamedHardLink) {
    WorkDir dir;
    makeFilesToKeep(dir.path());
    ASSERT_EQ(fs::hard_link_count(dir.path() + "/hard.bmp"), 2u);

    for (const char* path : {"keep.bmp", "link.bmp", "hard.bmp"})
        ASSERT_EQ(runProgram(VURO_PATH, emptyScene + path + "\n", dir.path()).status, 0);

    EXPECT_TRUE(readFile(dir.path() + "/keep.bmp") == whiteBmp);
    EXPECT_EQ(fs::status(dir.path() + "/keep.bmp").permissions(), fs::perms(0640));
    EXPECT_TRUE(fs::is_symlink(dir.path() + "/link.bmp"));
    EXPECT_TRUE(readFile(dir.path() + "/ziele/ziel.bmp") == whiteBmp);
    EXPECT_TRUE(readFile(dir.path() + "/hard.bmp") == whiteBmp);
    EXPECT_EQ(readFile(dir.path() + "/andere.bmp"), "hard\n");
    EXPECT_EQ(fs::hard_link_count(dir.path() + "/andere.bmp"), 1u);
}

// Root may write everywhere, so a root run gives the program to nobody.
TEST(VuroWrite, AReadOnlyDirectoryIsRefusedForWantOfRights) {
    WorkDir dir;
    fs::permissions(dir.path(), fs::perms(0755));
    fs::create_directory(dir.path() + "/nur-lesen");
    fs::permissions(dir.path() + "/nur-lesen", fs::perms(0555));
    const bool root = ::geteuid() == 0;
    if (root && !fs::exists("/usr/bin/setpriv")) GTEST_SKIP() << "setpriv is missing here";
    const std::string input = emptyScene + "nur-lesen/bild.bmp\n";

    const RunResult result =
        root ? runProgram("/usr/bin/setpriv", input, dir.path(),
                          {"--reuid=65534", "--regid=65534", "--clear-groups", VURO_PATH})
             : runProgram(VURO_PATH, input, dir.path());

    EXPECT_EQ(result.err, refused("nur-lesen/bild.bmp", "Keine Schreibrechte.") + noPath);
    EXPECT_EQ(result.status, 1);
    EXPECT_TRUE(fs::is_empty(dir.path() + "/nur-lesen"));
}

// At a terminal, the message about input that ended at the question starts
// on a line of its own.
TEST(VuroWrite, EndOfInputAtATerminalLeavesThePromptsLine) {
    WorkDir dir;
    const RunResult result = runOnTerminal(VURO_PATH, emptyScene + "\x04", dir.path());
    EXPECT_EQ(result.out, searched + asked + "\n" + noPath);
    EXPECT_EQ(result.status, 1);
}

}  // namespace

}  // namespace vuro
