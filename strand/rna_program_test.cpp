#include <gtest/gtest.h>

#include <random>
#include <ostream>
#include <string>

#include "rna.h"
#include "run_program.h"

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
    {"Latin1Letter", "GGGAAAC\xE4" "CC\n", prompt, forbidden, 1},
};

void PrintTo(const ProgramCase& c, std::ostream* out) { *out << c.name; }

class ProgramRuns : public testing::TestWithParam<ProgramCase> {};

TEST_P(ProgramRuns, PrintsPromptAndResultOrError) {
    const ProgramCase& c = GetParam();
    const RunResult run = runProgram(RNA_PATH, c.input);
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(run.status, c.status);
}

INSTANTIATE_TEST_SUITE_P(Inputs, ProgramRuns, testing::ValuesIn(programCases),
                         [](const testing::TestParamInfo<ProgramCase>& info) { return info.param.name; });

// White space over more than one block of input, then a word that spans a
// block boundary, followed by a forbidden character that must not be read.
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

}  // namespace
