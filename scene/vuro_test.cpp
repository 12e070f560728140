// Runs the built vuro program through its dialogue up to the ";" line.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "dialogue_test_support.h"
#include "run_program.h"

namespace vuro {

namespace {

namespace fs = std::filesystem;

// Every file and directory below `path`.
std::set<std::string> entriesBelow(const std::string& path) {
    // Holds paths only, so comparing two of these sets shows entries added or removed, not a file
    // whose content changed.
    std::set<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(path))
        names.insert(entry.path().string());
    return names;
}

const std::string prompt = "vuro> ";
// The expected texts are Latin-1 bytes. A hex escape swallows every hex digit after it; here the
// "n" ends it, but a following a to f would need the literal split in two.
const std::string incomplete = "Dieser Satz ist nicht vollst\xE4ndig. Ignoriert.\n";
const std::string endedEarly =
    "Die Eingabe endete vor der Zeile \";\". Es wird kein Bild geschrieben.\n";
const std::string tooLong = "Die Zeile ist l\xE4nger als 1023 Zeichen. Ignoriert.\n";

// Filled by position in the tables below, so the order of the fields matters; out and err are
// compared whole, byte for byte.
struct Case {
    const char* what;
    std::string input;
    std::string out;
    std::string err;
    int status;
};

// A dialogue that reaches the ";" line goes on to the search and writes its
// picture to the path given after it.
const std::string toNull = "/dev/null\n";
// Input is not echoed, so "Geschrieben!" directly follows the question. Dropping the first two
// characters leaves the text of a repeated question without the search's dot line.
const std::string written = ".\nSchreiben nach: Geschrieben!\n";

// Each line read after the directory word costs one prompt, the ";" included: " ;", "; ", ";;",
// ";\r" and ";" make five prompts and four complaints. The length cases pad a 19-character
// sentence with 1004 spaces to exactly 1023, and one "x" more makes 1024. The strings used here
// are initialised in order of definition, so they must stay above the table.
const Case cases[] = {
    {"accepted sentence prints nothing", "default\nHaus#1 steht links von haus#2.\n;\n" + toNull,
     opening + loadedHaus + prompts(2) + written, "", 0},
    {"no sentence at all", "default\n;\n" + toNull, opening + loadedHaus + prompt + written, "", 0},
    {"rest of the directory line is the first sentence",
     "default haus#1 neben haus#2\n;\n" + toNull, opening + loadedHaus + prompts(2) + written, "",
     0},
    {"white space before the directory word", "\n\n  default\n;\n" + toNull,
     opening + loadedHaus + prompt + written, "", 0},
    {"only an exact ; ends the input", "default\n ;\n; \n;;\n;\r\n;\n" + toNull,
     opening + loadedHaus + prompts(5) + written, incomplete + incomplete + incomplete + incomplete,
     0},
    {"last line without line end", "default\n;",
     opening + loadedHaus + prompt + ".\nSchreiben nach: ",
     "Die Eingabe endete, bevor ein Dateiname genannt wurde. Es wird kein Bild geschrieben.\n", 1},
    {"rejected sentence goes on", "default\nhaus#1 neben\nhaus#1 neben haus#2\n;\n" + toNull,
     opening + loadedHaus + prompts(3) + written, incomplete, 0},
    {"line of 1023 characters is a sentence",
     "default\nhaus#1 neben haus#2" + std::string(1004, ' ') + "\n;\n" + toNull,
     opening + loadedHaus + prompts(2) + written, "", 0},
    {"line of 1024 characters is refused whole",
     "default\nhaus#1 neben haus#2" + std::string(1004, ' ') + "x\n;\n" + toNull,
     opening + loadedHaus + prompts(2) + written, tooLong, 0},
    {"refused long line is not split",
     "default\n" + std::string(3000, 'a') + " neben haus#1 haus#2\n;\n" + toNull,
     opening + loadedHaus + prompts(2) + written, tooLong, 0},
    {"input ends before ;", "default\nhaus#1 neben haus#2\n", opening + loadedHaus + prompts(2),
     endedEarly, 1},
    {"input ends right after the directory word", "default", opening + loadedHaus + prompt,
     endedEarly, 1},
    {"input ends before the directory", " \n", opening,
     "Die Eingabe endete, bevor ein Verzeichnis genannt wurde.\n", 1},
    {"directory name of 4097 bytes", std::string(4097, 'v') + "\n;\n" + toNull, opening,
     "Der Verzeichnisname ist l\xE4nger als 4096 Zeichen.\n", 1},
    {"file name of 4097 bytes, then a good one",
     "default\n;\n" + std::string(4097, 'd') + " rest\n" + toNull,
     opening + loadedHaus + prompt + ".\nSchreiben nach: " + written.substr(2),
     "Der Dateiname ist l\xE4nger als 4096 Zeichen.\n", 0},
};

TEST(Vuro, DialogueUpToTheEndLine) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WorkDir dir;
        // Taken before the run, after the directory has been set up, so that only what the program
        // itself leaves behind makes a difference.
        const std::set<std::string> before = entriesBelow(dir.path());
        const RunResult result = runProgram(VURO_PATH, c.input, dir.path());
        EXPECT_EQ(result.out, c.out);
        EXPECT_EQ(result.err, c.err);
        EXPECT_EQ(result.status, c.status);
        // Holds for the failing cases too: pictures go to /dev/null, so no run may leave an entry
        // in its directory.
        EXPECT_EQ(entriesBelow(dir.path()), before);
    }
}

// Input without white space or line ends is refused at once, not read
// until memory runs out or skipped for ever, at each question; an
// over-long sentence line is reported before its end arrives.
TEST(Vuro, EndlessAnswersAreRefusedAtOnce) {
    const std::string endless =
        "Die Zeile hat nach 1048576 Zeichen noch kein Ende. Es wird kein Bild geschrieben.\n";
    const std::string asked = opening + loadedHaus + prompt + ".\nSchreiben nach: ";
    // Hides the table above. Here the input is only what precedes the flood of zero bytes, so it
    // stops exactly at the question under test. The directory question gives up at its own limit;
    // the other two first report the long answer and then, at 1048576 characters, the missing line
    // end.
    const Case cases[] = {
        {"directory", "", opening, "Der Verzeichnisname ist l\xE4nger als 4096 Zeichen.\n", 1},
        {"sentence", "default\n", opening + loadedHaus + prompt, tooLong + endless, 1},
        {"file name", "default\n;\n", asked,
         "Der Dateiname ist l\xE4nger als 4096 Zeichen.\n" + endless, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WorkDir dir;
        // After -c and the script, sh takes the next arguments as $0 and $1: the program and the
        // start of its input, which therefore need no quoting inside the script. A pipeline's
        // status is that of its last command, so the result is the program's own. The program may
        // quit long before head is done, and head's complaint about that must not get into the
        // compared error output.
        const RunResult result = runProgram(
            "/bin/sh", "", dir.path(),
            {"-c", "{ printf %s \"$1\"; head -c 100000000 /dev/zero 2>/dev/null; } | \"$0\"",
             VURO_PATH, c.input});
        EXPECT_EQ(result.out, c.out);
        EXPECT_EQ(result.err, c.err);
        EXPECT_EQ(result.status, c.status);
    }

    WorkDir dir;
    RunOptions open;
    open.workDir = dir.path();
    open.keepInputOpen = true;
    open.deadline = std::chrono::milliseconds(3000);
    // 2000 characters are past the sentence limit of 1023 but far below 1048576, so the program
    // must complain once and keep waiting for the line's end.
    const RunResult waiting = runProgram(VURO_PATH, "default\n" + std::string(2000, 'a'), open);
    // Running into the deadline is the expected result: it shows that the message came while the
    // line was still open.
    EXPECT_TRUE(waiting.timedOut);
    EXPECT_EQ(waiting.err, tooLong);
}

TEST(Vuro, DirectoryAnswersOtherThanDefaultAreUsedAsTyped) {
    WorkDir dir;
    // Only the beginning of the message; the check at the end of the test adds the directory name
    // and the reason.
    const std::string missing = "\tVerzeichnis \"" + dir.path() + "/";
    // The special word matches only as exactly "default". "Default" and "default/" are taken as
    // directory names, load nothing, and still let the dialogue go on to a picture with status 0.
    const std::pair<std::string, std::string> cases[] = {
        {"bilder", opening + loadedHaus + prompt + written},
        {"./bilder/", opening + loadedHaus + prompt + written},
        {dir.path() + "/bilder", opening + loadedHaus + prompt + written},
        {"Default", opening + "Lade Objekte...\n0 Objekte geladen.\nFERTIG.\n" + prompt + written},
        {"default/", opening + "Lade Objekte...\n0 Objekte geladen.\nFERTIG.\n" + prompt + written},
    };
    for (const auto& [answer, out] : cases) {
        SCOPED_TRACE(answer);
        const RunResult result = runProgram(VURO_PATH, answer + "\n;\n" + toNull, dir.path());
        EXPECT_EQ(result.out, out);
        EXPECT_EQ(result.status, 0);
    }
    // With no objects loaded, a sentence that other cases accept is rejected as incomplete, so
    // both messages appear in this order.
    const RunResult result =
        runProgram(VURO_PATH, "Default\nhaus#1 neben haus#2\n;\n" + toNull, dir.path());
    EXPECT_EQ(result.err,
              missing + "Default/\" kann nicht gelesen werden (existiert nicht).\n" + incomplete);
}

TEST(Vuro, ShippedLibraryLoadsFromTheRepositoryRoot) {
    const RunResult result =
        runProgram(VURO_PATH, "default\nhaus#1 links von baum#1\n;\n" + toNull, REPOSITORY_ROOT);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.status, 0);
    // Searched for rather than compared whole, because the library holds other objects whose load
    // lines also stand in the output.
    EXPECT_NE(result.out.find("\tObjekt \"haus\" geladen.\n"), std::string::npos);
    // One prompt for the sentence and one for ";".
    EXPECT_TRUE(result.out.ends_with("FERTIG.\nvuro> vuro> " + written));
}

// A picture written while the console output was lost is no success.
TEST(Vuro, LostConsoleOutputIsAFailure) {
    WorkDir dir;
    // Every write to /dev/full fails as on a full disk. Only standard output is redirected, so the
    // error message can still be captured, and exec makes the status the program's own.
    const RunResult result = runProgram("/bin/sh", "default\n;\nbild.bmp\n", dir.path(),
                                        {"-c", "exec \"$0\" >/dev/full", VURO_PATH});
    EXPECT_EQ(result.err, "Die Ausgabe konnte nicht geschrieben werden.\n");
    EXPECT_EQ(result.status, 1);
}

}  // namespace

}  // namespace vuro
