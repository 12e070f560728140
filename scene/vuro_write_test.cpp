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
        CauseCase{"fileOfTheSystem", "/proc/version", "Keine Schreibrechte."},
        // Opened anew, standard input's pipe would take the picture from
        // the program itself, and block once the pipe is full.
        CauseCase{"standardInput", "/dev/stdin",
                  "Die Datei ist nicht zum Schreiben ge\xF6"
                  "ffnet."},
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
// part way; the program reports it rather than being ended by the signal.
TEST(VuroWrite, AFailedWriteLeavesEveryEarlierFileAsItWas) {
    WorkDir dir;
    makeFilesToKeep(dir.path());
    const auto before = contentsOf(dir.path());

    const RunResult result =
        runProgram("/bin/sh", emptyScene + "keep.bmp\nlink.bmp\nhard.bmp\n", dir.path(),
                   {"-c", "ulimit -f 100; exec \"$0\"", VURO_PATH});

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

// Runs vuro in `dir` as nobody (root gives the program away, since root may
// write every file); the groups are nobody's group alone.
RunResult runAsNobody(const std::string& input, const std::string& dir) {
    if (::geteuid() != 0) return runProgram(VURO_PATH, input, dir);
    return runProgram("/usr/bin/setpriv", input, dir,
                      {"--reuid=65534", "--regid=65534", "--clear-groups", VURO_PATH});
}

TEST(VuroWrite, AReadOnlyDirectoryIsRefusedForWantOfRights) {
    WorkDir dir;
    fs::permissions(dir.path(), fs::perms(0755));
    fs::create_directory(dir.path() + "/nur-lesen");
    fs::permissions(dir.path() + "/nur-lesen", fs::perms(0555));
    if (::geteuid() == 0 && !fs::exists("/usr/bin/setpriv")) GTEST_SKIP() << "setpriv is missing";

    const RunResult result = runAsNobody(emptyScene + "nur-lesen/bild.bmp\n", dir.path());

    EXPECT_EQ(result.err, refused("nur-lesen/bild.bmp", "Keine Schreibrechte.") + noPath);
    EXPECT_EQ(result.status, 1);
    EXPECT_TRUE(fs::is_empty(dir.path() + "/nur-lesen"));
}

// A file made read-only is refused as opening it would be, although the
// directory would let it be replaced.
TEST(VuroWrite, AReadOnlyFileIsRefusedAndKept) {
    WorkDir dir;
    if (::geteuid() == 0 && !fs::exists("/usr/bin/setpriv")) GTEST_SKIP() << "setpriv is missing";
    fs::permissions(dir.path(), fs::perms(0777));
    writeFile(dir.path() + "/fest.bmp", "keep\n");
    fs::permissions(dir.path() + "/fest.bmp", fs::perms(0444));
    // Nobody's own file, so that only its missing write right refuses it.
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown((dir.path() + "/fest.bmp").c_str(), 65534, 65534), 0);
    }
    const auto before = contentsOf(dir.path());

    const RunResult result = runAsNobody(emptyScene + "fest.bmp\n", dir.path());

    EXPECT_EQ(result.err, refused("fest.bmp", "Keine Schreibrechte.") + noPath);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(contentsOf(dir.path()), before);
}

struct Owner {
    uid_t user;
    gid_t group;
    ino_t inode;
};

Owner ownerOf(const std::string& path) {
    struct stat info {};
    ::stat(path.c_str(), &info);
    return {info.st_uid, info.st_gid, info.st_ino};
}

// A picture written over another user's file leaves the file its owner's:
// root replaces it with a file of the same owner and group; a user who may
// write the file through its group, but not give a file away, writes it in
// place. A user's own file is replaced even where its group cannot be kept.
TEST(VuroWrite, AnotherUsersFileStaysTheirs) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to make files of two users";
    if (!fs::exists("/usr/bin/setpriv")) GTEST_SKIP() << "setpriv is missing";
    WorkDir dir;
    fs::permissions(dir.path(), fs::perms(0777));
    const std::string nobodys = dir.path() + "/nobody.bmp";
    const std::string roots = dir.path() + "/root.bmp";
    writeFile(nobodys, "nobody's\n");
    ASSERT_EQ(::chown(nobodys.c_str(), 65534, 65534), 0);
    writeFile(roots, "root's\n");
    ASSERT_EQ(::chown(roots.c_str(), 0, 65534), 0);
    fs::permissions(roots, fs::perms(0664));
    const Owner rootsBefore = ownerOf(roots);
    // Nobody's own file of root's group: nobody cannot give a file to that
    // group, so the new file keeps nobody's.
    const std::string own = dir.path() + "/eigen.bmp";
    writeFile(own, "own\n");
    ASSERT_EQ(::chown(own.c_str(), 65534, 0), 0);
    const Owner ownBefore = ownerOf(own);

    EXPECT_EQ(runProgram(VURO_PATH, emptyScene + "nobody.bmp\n", dir.path()).status, 0);
    EXPECT_EQ(runAsNobody(emptyScene + "root.bmp\n", dir.path()).status, 0);
    EXPECT_EQ(runAsNobody(emptyScene + "eigen.bmp\n", dir.path()).status, 0);

    EXPECT_TRUE(readFile(nobodys) == whiteBmp);
    EXPECT_EQ(ownerOf(nobodys).user, 65534u);
    EXPECT_EQ(ownerOf(nobodys).group, 65534u);
    EXPECT_TRUE(readFile(roots) == whiteBmp);
    EXPECT_EQ(ownerOf(roots).user, 0u);
    EXPECT_EQ(ownerOf(roots).group, 65534u);
    EXPECT_EQ(ownerOf(roots).inode, rootsBefore.inode);
    EXPECT_EQ(fs::status(roots).permissions(), fs::perms(0664));
    EXPECT_TRUE(readFile(own) == whiteBmp);
    EXPECT_EQ(ownerOf(own).user, 65534u);
    EXPECT_EQ(ownerOf(own).group, 65534u);
    EXPECT_NE(ownerOf(own).inode, ownBefore.inode);
    for (const auto& entry : fs::directory_iterator(dir.path()))
        EXPECT_NE(entry.path().filename().string().substr(0, 5), ".bmp-");
}

// /dev/stdout names the program's own standard output: with it sent to a
// log, the picture is added to the log where the output stands, and the
// log's earlier lines stay. So for every other name of the descriptor,
// a relative link through /dev/fd included.
TEST(VuroWrite, StandardOutputSentToAFileTakesThePictureInItsPlace) {
    WorkDir dir;
    fs::create_symlink(fs::path("/dev/fd/1").lexically_relative(dir.path()),
                       dir.path() + "/ausgabe.bmp");
    for (const char* path :
         {"/dev/stdout", "/dev/fd/./1", "//dev/fd/1", "/proc/thread-self/fd/1", "ausgabe.bmp"}) {
        SCOPED_TRACE(path);
        writeFile(dir.path() + "/protokoll.txt", "Protokoll\n");

        const RunResult result = runProgram("/bin/sh", emptyScene + path + "\n", dir.path(),
                                            {"-c", "exec \"$0\" >>protokoll.txt", VURO_PATH});

        EXPECT_EQ(result.err, "");
        EXPECT_EQ(result.status, 0);
        EXPECT_TRUE(readFile(dir.path() + "/protokoll.txt") ==
                    "Protokoll\n" + searched + asked + whiteBmp + "Geschrieben!\n");
    }
    EXPECT_TRUE(fs::is_symlink(dir.path() + "/ausgabe.bmp"));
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
