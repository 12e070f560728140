#include "rna.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace strand {

namespace {

struct StemCase {
    std::string strand;
    std::string line;
};

const StemCase stemCases[] = {
    {"GGGAAACCC", "(1-3,9-7)\n"},
    // The outer pairs count although the pairs further in fail.
    {"GGGAAAAAAACCC", "(1-3,13-11)\n"},
    // Of two stems of equal length the later one wins.
    {"GCAAAGCGCAAAGC", "(8-9,14-13)\n"},
    {"CAAAG", "(1-1,5-5)\n"},
    // G1-C4 would leave a loop of only two bases.
    {"GAAC", "(1-1,1-1)\n"},
    {"AAAA", "(1-1,1-1)\n"},
    {"", "(1-1,1-1)\n"},
    {"G", "(1-1,1-1)\n"},
    {"GAC", "(1-1,1-1)\n"},
    // Two runs of equal length around the same centre: the inner one wins.
    {"GGACCAAAGGACC", "(4-5,10-9)\n"},
    // Loop of four bases (pass 2).
    {"GGAAAACC", "(1-2,8-7)\n"},
    // G-U is no pair.
    {"GGGGGUUUUU", "(1-1,1-1)\n"},
    // A run interrupted towards the inside: the longest run lies outside.
    {"AUGCAAAAAAAAGCAU", "(1-4,16-13)\n"},
};

void PrintTo(const StemCase& c, std::ostream* out) {
    *out << '"' << c.strand << '"';
}

class StemExamples : public testing::TestWithParam<StemCase> {};

TEST_P(StemExamples, LiteralAndFastSearchGiveTheResultLine) {
    const StemCase& c = GetParam();
    EXPECT_EQ(formatStem(findStemLiteral(c.strand)), c.line);
    EXPECT_EQ(formatStem(findStem(c.strand)), c.line);
}

INSTANTIATE_TEST_SUITE_P(Strands, StemExamples, testing::ValuesIn(stemCases));

TEST(Complement, PairsEveryBaseWithItsPartner) {
    EXPECT_EQ(complementOf("ACGUUGCA"), "UGCAACGU");
    EXPECT_EQ(complementOf(""), "");
}

TEST(Complement, RejectsEveryOtherByte) {
    for (const char* strand : {"gggaaaccc", "ACGT", "ACG U", "N", "GGG\xE4"}) {
        EXPECT_FALSE(complementOf(strand).has_value()) << strand;
    }
    EXPECT_FALSE(complementOf(std::string("AC\0G", 4)).has_value());
}

TEST(FormatStem, CountsFromOneWithoutPadding) {
    EXPECT_EQ(formatStem({0, 0, 0, 0}), "(1-1,1-1)\n");
    EXPECT_EQ(formatStem({9, 1234566, 999999999, 3}), "(10-1234567,1000000000-4)\n");
}

}  // namespace

}  // namespace strand
