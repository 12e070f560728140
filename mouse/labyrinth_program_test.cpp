#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "run_program.h"
#include "terminal_run.h"
#include "test_files.h"

namespace mouse {

namespace {

namespace fs = std::filesystem;

const std::string fileQuestion = "Labyrinth-Quelldatei: ";
const std::string startQuestions = "Startkoordinaten:\n\tx: \ty: ";
const std::string cheeseQuestions = "K\xE4sekoordinaten:\n\tx: \ty: ";
const std::string allQuestions = fileQuestion + startQuestions + cheeseQuestions;
const std::string heading = "Die Maus verh\xE4lt sich wie folgt:\n";
const std::string northLine = "Ein Schritt nach Norden\n";
const std::string southLine =
    "Ein Schritt nach S\xFC"
    "den\n";
const std::string westLine = "Ein Schritt nach Westen\n";
const std::string unknownLine = "Die Maus kann ihre Startstelle nicht bestimmen\n";

std::string repeat(const std::string& line, int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += line;
    return text;
}

RunResult runInMazes(const std::string& input) {
    return runProgram(LABYRINTH_PATH, input, MAZES_DIR);
}

void expectReport(const RunResult& result, const std::string& report) {
    EXPECT_EQ(result.out, allQuestions + heading + report);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.status, 0);
}

const std::string twoNorthThenEat =
    northLine + northLine + "Die Starstelle der Maus war [8,8]\nDie Maus frisst\n";

TEST(LabyrinthProgram, AnswersOnSeparateLines) {
    expectReport(runProgram(LABYRINTH_PATH, std::string(MAZES_DIR) + "/field.txt\n8\n8\n8\n10\n"),
                 twoNorthThenEat);
}

TEST(LabyrinthProgram, AnswersOnOneLine) {
    expectReport(runInMazes("field.txt 8 8 8 10\n"), twoNorthThenEat);
    expectReport(runInMazes("  field.txt\t+8 08 8 10"), twoNorthThenEat);
}

TEST(LabyrinthProgram, UniqueStartCellNeedsNoStep) {
    expectReport(runInMazes("field.txt 1 1 8 10\n"), "Die Starstelle der Maus war [1,1]\n");
}

// The walk of the sample command: through two doorways to the north, into
// the north-west room, and down to the cheese.
TEST(LabyrinthProgram, NineRooms) {
    expectReport(runInMazes("rooms.txt 3 3 2 13\n"),
                 repeat(northLine, 12) + westLine + southLine + southLine +
                     "Die Starstelle der Maus war [3,3]\nDie Maus frisst\n");
}

// Up a dead-end corridor whose twin lies further east: the mouse would go
// back and forth at its end for ever.
TEST(LabyrinthProgram, WalkThatCannotEnd) {
    expectReport(runInMazes("twins.txt 5 2 1 1\n"),
                 repeat(northLine, 5) + southLine + northLine + unknownLine);
}

TEST(LabyrinthProgram, WalledInAmongLookAlikes) {
    expectReport(runInMazes("twins.txt 2 8 1 1\n"), unknownLine);
}

// A sloppy drawing: line ends with carriage returns, a border with gaps, lines
// cut short, the last lines missing. It means the open field.
TEST(LabyrinthProgram, SloppyDrawingStillWalks) {
    TempDir dir;
    std::string drawing = "#####  ######\r\n";
    for (int line = 1; line < 25; ++line) drawing += "#" + std::string(29, ' ') + "\r\n";
    writeFile(dir.file("skizze.txt"), drawing);
    expectReport(runProgram(LABYRINTH_PATH, "skizze.txt 8 8 8 10\n", dir.path()), twoNorthThenEat);
}

// A file without end is read only in part, so the program ends; the CPU
// time limit ends the run should it read on for ever.
TEST(LabyrinthProgram, EndlessFileStillEnds) {
    expectReport(runProgram("/bin/sh", "/dev/zero 8 8 8 10\n", "",
                            {"-c", "ulimit -t 20 && exec \"$0\"", LABYRINTH_PATH}),
                 twoNorthThenEat);
}

// Input without white space is refused after one over-long answer, not read
// until memory runs out.
TEST(LabyrinthProgram, EndlessAnswerStillEnds) {
    const RunResult result =
        runProgram("/bin/sh", "", "",
                   {"-c", "head -c 100000000 /dev/zero 2>/dev/null | \"$0\"", LABYRINTH_PATH});
    EXPECT_EQ(result.err, "Fehler: Die Labyrinth-Quelldatei ist l\xE4nger als 4096 Zeichen.\n");
    EXPECT_EQ(result.status, 1);
}

// A report that cannot be written (the device is full) is reported, not
// taken for success, after any other message.
TEST(LabyrinthProgram, ReportsOutputThatCannotBeWritten) {
    const std::vector<std::string> toFullDevice = {"-c", "exec \"$0\" >/dev/full", LABYRINTH_PATH};
    const std::string unwritten = "Fehler: Die Ausgabe konnte nicht geschrieben werden.\n";
    const RunResult report = runProgram("/bin/sh", "field.txt 8 8 8 10\n", MAZES_DIR, toFullDevice);
    EXPECT_EQ(report.out, "");
    EXPECT_EQ(report.err, unwritten);
    EXPECT_EQ(report.status, 1);
    const RunResult refused = runProgram("/bin/sh", "field.txt 0 8 8 8\n", MAZES_DIR, toFullDevice);
    EXPECT_EQ(refused.out, "");
    EXPECT_EQ(refused.err,
              "Fehler: Die Startkoordinate x \"0\" liegt nicht zwischen 1 und 15.\n" + unwritten);
    EXPECT_EQ(refused.status, 1);
}

struct BadInput {
    const char* name;
    std::string input;
    std::string questionsAsked;
    std::string message;
};
void PrintTo(const BadInput& bad, std::ostream* out) {
    *out << bad.name;
}

class LabyrinthProgramRefuses : public ::testing::TestWithParam<BadInput> {};

TEST_P(LabyrinthProgramRefuses, WithMessageAndNoReport) {
    const RunResult result = runInMazes(GetParam().input);
    EXPECT_EQ(result.out, GetParam().questionsAsked);
    EXPECT_EQ(result.err, GetParam().message + "\n");
    EXPECT_EQ(result.status, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, LabyrinthProgramRefuses,
    ::testing::Values(
        BadInput{"NoInput", "", fileQuestion,
                 "Fehler: Die Eingabe endet, bevor die Labyrinth-Quelldatei angegeben ist."},
        BadInput{"EndsAfterFile", "field.txt\n", fileQuestion + "Startkoordinaten:\n\tx: ",
                 "Fehler: Die Eingabe endet, bevor die Startkoordinate x angegeben ist."},
        BadInput{"EndsBeforeLast", "field.txt 8 8 8 \n", allQuestions,
                 "Fehler: Die Eingabe endet, bevor die K\xE4sekoordinate y angegeben ist."},
        BadInput{"Word", "field.txt acht 8 8 8\n", fileQuestion + "Startkoordinaten:\n\tx: ",
                 "Fehler: Die Startkoordinate x \"acht\" ist keine ganze Zahl."},
        BadInput{"NumberWithTail", "field.txt 8 12abc 8 8\n", fileQuestion + startQuestions,
                 "Fehler: Die Startkoordinate y \"12abc\" ist keine ganze Zahl."},
        BadInput{"Fraction", "field.txt 8 8 8.5 8\n",
                 fileQuestion + startQuestions + "K\xE4sekoordinaten:\n\tx: ",
                 "Fehler: Die K\xE4sekoordinate x \"8.5\" ist keine ganze Zahl."},
        BadInput{"TwoSigns", "field.txt 8 8 8 +-8\n", allQuestions,
                 "Fehler: Die K\xE4sekoordinate y \"+-8\" ist keine ganze Zahl."},
        BadInput{"PlusAlone", "field.txt + 8 8 8\n", fileQuestion + "Startkoordinaten:\n\tx: ",
                 "Fehler: Die Startkoordinate x \"+\" ist keine ganze Zahl."},
        BadInput{"Zero", "field.txt 0 8 8 8\n", fileQuestion + "Startkoordinaten:\n\tx: ",
                 "Fehler: Die Startkoordinate x \"0\" liegt nicht zwischen 1 und 15."},
        BadInput{"Sixteen", "field.txt 8 8 16 8\n",
                 fileQuestion + startQuestions + "K\xE4sekoordinaten:\n\tx: ",
                 "Fehler: Die K\xE4sekoordinate x \"16\" liegt nicht zwischen 1 und 15."},
        BadInput{"Negative", "field.txt 8 8 8 -3\n", allQuestions,
                 "Fehler: Die K\xE4sekoordinate y \"-3\" liegt nicht zwischen 1 und 15."},
        BadInput{"Huge", "field.txt 8 99999999999 8 8\n", fileQuestion + startQuestions,
                 "Fehler: Die Startkoordinate y \"99999999999\" liegt nicht zwischen 1 und 15."},
        BadInput{"MissingFile", "fehlt.txt 8 8 8 8\n", allQuestions,
                 "Fehler: Die Labyrinth-Quelldatei \"fehlt.txt\" kann nicht ge\xF6"
                 "ffnet werden."},
        BadInput{"Directory", ". 8 8 8 8\n", allQuestions,
                 "Fehler: Die Labyrinth-Quelldatei \".\" kann nicht gelesen werden."},
        // Answers are refused once they are longer than a file name may be.
        BadInput{"NameTooLong", std::string(4097, 'a') + " 8 8 8 8\n", fileQuestion,
                 "Fehler: Die Labyrinth-Quelldatei ist l\xE4nger als 4096 Zeichen."},
        BadInput{"LongestName", std::string(4096, 'a') + " 8 8 8 8\n", allQuestions,
                 "Fehler: Die Labyrinth-Quelldatei \"" + std::string(4096, 'a') +
                     "\" kann nicht ge\xF6"
                     "ffnet werden."},
        BadInput{"CoordinateTooLong", "field.txt 8 8 " + std::string(5000, '9') + " 8\n",
                 fileQuestion + startQuestions + "K\xE4sekoordinaten:\n\tx: ",
                 "Fehler: Die K\xE4sekoordinate x ist l\xE4nger als 4096 Zeichen."},
        // field.txt exists: the name must not be cut at the zero byte.
        BadInput{"ZeroByte", std::string("field.txt\0x 8 8 8 8\n", 20), allQuestions,
                 "Fehler: Die Labyrinth-Quelldatei \"field.txt" + std::string(1, '\0') +
                     "x\" kann nicht ge\xF6"
                     "ffnet werden: Der Name enth\xE4lt ein Nullbyte."}),
    [](const auto& info) { return std::string(info.param.name); });

// At a terminal, the message about input that ended at a question starts on
// a line of its own.
TEST(LabyrinthProgram, EndOfInputAtATerminalLeavesTheQuestionsLine) {
    const RunResult result = runOnTerminal(LABYRINTH_PATH, "field.txt\n\x04", MAZES_DIR);
    EXPECT_EQ(result.out,
              fileQuestion +
                  "Startkoordinaten:\n\tx: \n"
                  "Fehler: Die Eingabe endet, bevor die Startkoordinate x angegeben ist.\n");
    EXPECT_EQ(result.status, 1);
}

}  // namespace

}  // namespace mouse
