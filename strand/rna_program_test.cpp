#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <ostream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "rna.h"
#include "run_program.h"
#include "test_files.h"

namespace strand {

namespace {

const std::string prompt = "Schlange:\n";
const std::string forbidden =
    "Die Beschreibung der Schlange enth\xE4lt Buchstaben, die sie nicht enthalten darf.\n";

struct ProgramCase {
    std::string name;
    std::string input;
    std::string out;
    std::string err;
    int status;
};

const ProgramCase programCases[] = {
    {"Stem", "GGGAAACCC\n", prompt + "(1-3,9-7)\n", "", 0},
    {"LaterOfEqualStems", "GCAAAGCGCAAAGC", prompt + "(8-9,14-13)\n", "", 0},
    // Only the first word is read, after any white space.
    {"FirstWordOnly", "GGGAAACCC AAAA\n", prompt + "(1-3,9-7)\n", "", 0},
    {"WhiteSpaceFirst", " \t\r\n\v\fGGGAAACCC\tgarbage\n", prompt + "(1-3,9-7)\n", "", 0},
    {"EmptyInput", "", prompt + "(1-1,1-1)\n", "", 0},
    {"OnlyWhiteSpace", "  \n\n", prompt + "(1-1,1-1)\n", "", 0},
    {"TooShort", "GAC\n", prompt + "(1-1,1-1)\n", "", 0},
    {"LowerCase", "gggaaaccc\n", prompt, forbidden, 1},
    {"LetterT", "ACGT\n", prompt, forbidden, 1},
    {"Latin1Letter",
     "GGGAAAC\xE4"
     "CC\n",
     prompt, forbidden, 1},
};

void PrintTo(const ProgramCase& c, std::ostream* out) {
    *out << c.name;
}

class ProgramRuns : public testing::TestWithParam<ProgramCase> {};

TEST_P(ProgramRuns, PrintsPromptAndResultOrError) {
    const ProgramCase& c = GetParam();
    const RunResult run = runProgram(RNA_PATH, c.input);
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(run.status, c.status);
}

INSTANTIATE_TEST_SUITE_P(Inputs, ProgramRuns, testing::ValuesIn(programCases),
                         [](const testing::TestParamInfo<ProgramCase>& info) {
                             return info.param.name;
                         });

// White space over more than one block of input, then a word that spans a
// block boundary, followed by a forbidden character in a second word, which
// does not count.
TEST(ProgramRuns, ReadsAWordAcrossBlocks) {
    std::mt19937 random(7);
    std::string strand(200'000, 'A');
    for (char& base : strand) base = "ACGU"[random() % 4];
    std::string space(2'000'000, ' ');
    for (std::size_t i = 0; i < space.size(); i += 81) space[i] = '\n';
    const RunResult run = runProgram(RNA_PATH, space + strand + "\nT\n");
    EXPECT_EQ(run.out, prompt + formatStem(findStem(strand)));
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.status, 0);
}

// A word written into a pipe that stays open, as at a terminal, is answered
// as soon as the line ends, not only when the input ends.
TEST(ProgramRuns, AnswersBeforeTheInputEnds) {
    RunOptions inputLeftOpen;
    inputLeftOpen.keepInputOpen = true;
    inputLeftOpen.deadline = std::chrono::seconds(20);
    const RunResult run = runProgram(RNA_PATH, "GGGAAACCC\n", inputLeftOpen);
    EXPECT_FALSE(run.timedOut);
    EXPECT_EQ(run.out, prompt + "(1-3,9-7)\n");
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.status, 0);
}

// From a file, only the strand is taken: the next program that reads the
// same input starts right after it.
TEST(ProgramRuns, LeavesTheRestOfAFileUnread) {
    TempDir dir;
    writeFile(dir.file("zwei.txt"), "GGGAAACCC\nCAAAG\n");
    const RunResult run = runProgram("/bin/sh", "", dir.path(),
                                     {"-c", "{ \"$0\"; \"$0\"; cat; } < zwei.txt", RNA_PATH});
    EXPECT_EQ(run.out, prompt + "(1-3,9-7)\n" + prompt + "(1-1,5-5)\n\n");
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.status, 0);
}

// A standard input handed over non-blocking, with nothing in it yet, is
// waited on rather than taken for unreadable.
TEST(ProgramRuns, WaitsOnANonBlockingInput) {
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    ASSERT_EQ(::fcntl(pipeEnds[0], F_SETFL, ::fcntl(pipeEnds[0], F_GETFL) | O_NONBLOCK), 0);
    TempDir dir;
    const std::string out = dir.file("out.txt");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const int outFile = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (outFile < 0 || ::dup2(pipeEnds[0], STDIN_FILENO) < 0 ||
            ::dup2(outFile, STDOUT_FILENO) < 0)
            _exit(126);
        ::close(pipeEnds[1]);
        ::execl(RNA_PATH, RNA_PATH, static_cast<char*>(nullptr));
        _exit(127);
    }
    ::close(pipeEnds[0]);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const std::string strand = "GGGAAACCC\n";
    ASSERT_EQ(::write(pipeEnds[1], strand.data(), strand.size()),
              static_cast<ssize_t>(strand.size()));
    ::close(pipeEnds[1]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(readFile(out), prompt + "(1-3,9-7)\n");
}

// Unreadable standard input (a directory) is reported, not taken for an
// empty strand.
TEST(ProgramRuns, ReportsUnreadableInput) {
    const RunResult run = runProgram("/bin/sh", "", "", {"-c", "exec \"$0\" < /", RNA_PATH});
    EXPECT_EQ(run.out, prompt);
    EXPECT_EQ(run.err, "Die Schlange konnte nicht gelesen werden.\n");
    EXPECT_EQ(run.status, 1);
}

// An endless input is refused at its first block that holds a byte no
// strand may hold; before the fix it was read until the memory ran out. The
// timeout stands for "at once" on any machine.
TEST(ProgramRuns, RefusesAnEndlessInputAtOnce) {
    const std::string zeros = "exec cat /dev/zero 2>/dev/null";
    for (const std::string& feed : {zeros, "printf GGGAAACCC; " + zeros}) {
        SCOPED_TRACE(feed);
        const RunResult run = runProgram(
            "/bin/sh", "", "", {"-c", "{ " + feed + "; } | exec timeout 20 \"$0\"", RNA_PATH});
        EXPECT_EQ(run.out, prompt);
        EXPECT_EQ(run.err, forbidden);
        EXPECT_EQ(run.status, 1);
    }
}

// Output that cannot be written (the device is full) is reported, not taken
// for success, after any other message.
TEST(ProgramRuns, ReportsOutputThatCannotBeWritten) {
    const std::vector<std::string> toFullDevice = {"-c", "exec \"$0\" >/dev/full", RNA_PATH};
    const std::string unwritten = "Die Ausgabe konnte nicht geschrieben werden.\n";
    const RunResult stem = runProgram("/bin/sh", "GGGAAACCC", "", toFullDevice);
    EXPECT_EQ(stem.out, "");
    EXPECT_EQ(stem.err, unwritten);
    EXPECT_EQ(stem.status, 1);
    const RunResult refused = runProgram("/bin/sh", "ACGT", "", toFullDevice);
    EXPECT_EQ(refused.out, "");
    EXPECT_EQ(refused.err, forbidden + unwritten);
    EXPECT_EQ(refused.status, 1);
}

// A strand too long for the memory at hand ends with a message, not a crash.
// The address sanitizer needs more address space than the limit allows.
#if defined(__SANITIZE_ADDRESS__)
#define RNA_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define RNA_ADDRESS_SANITIZER 1
#endif
#endif
TEST(ProgramRuns, ReportsAStrandTooLongForTheMemory) {
#ifdef RNA_ADDRESS_SANITIZER
    GTEST_SKIP() << "a memory limit cannot be set under the address sanitizer";
#endif
    const RunResult run = runProgram("/bin/sh", std::string(10'000'000, 'G') + "\n", "",
                                     {"-c", "ulimit -v 100000 && exec \"$0\"", RNA_PATH});
    EXPECT_EQ(run.out, prompt);
    EXPECT_EQ(run.err, "Die Schlange ist zu lang: der Speicher reicht nicht aus.\n");
    EXPECT_EQ(run.status, 1);
}

}  // namespace

}  // namespace strand
