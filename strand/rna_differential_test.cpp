// The fast search against the literal one. The literal search stops early
// once no later centre can hold a stem as long as the best one; the fast
// search has no such stop, so agreement here also shows that the stop never
// changes the result.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>

#include "rna.h"

namespace strand {

namespace {

std::string complemented(std::string_view strand) {
    return complementOf(strand).value();
}

std::string reverseComplement(std::string_view strand) {
    std::string result = complemented(strand);
    return {result.rbegin(), result.rend()};
}

std::string randomStrand(std::mt19937& random, std::size_t length, std::string_view letters) {
    std::string strand(length, 'A');
    for (char& base : strand) base = letters[random() % letters.size()];
    return strand;
}

void expectSameStem(std::string_view strand) {
    const Stem literal = findStemLiteral(strand);
    ASSERT_EQ(formatStem(findStem(strand)), formatStem(literal))
        << "strand of length " << strand.size() << ": " << strand;
    ASSERT_EQ(formatStem(findStemWith<std::int64_t>(strand)), formatStem(literal)) << strand;
}

TEST(FastSearch, AgreesOnEveryStrandUpToLengthEight) {
    for (std::size_t length = 0; length <= 8; ++length) {
        std::string strand(length, 'A');
        for (std::size_t code = 0; code < (std::size_t{1} << (2 * length)); ++code) {
            for (std::size_t i = 0; i < length; ++i) strand[i] = "ACGU"[(code >> (2 * i)) & 3];
            const Stem literal = findStemLiteral(strand);
            ASSERT_EQ(findStem(strand), literal) << strand;
        }
    }
}

TEST(FastSearch, AgreesOnRandomStrandsOfManyLengths) {
    std::mt19937 random(1);
    // Every length up to 300 and some lengths up to 3000; the letter sets
    // range from no possible pair (A, G) to pairs everywhere (G, C).
    const std::string_view letterSets[] = {"ACGU", "GC",     "AU",         "AG",
                                           "ACG",  "GGCCAU", "AAAAAAAACGU"};
    for (std::size_t length = 0; length <= 300; ++length) {
        expectSameStem(randomStrand(random, length, letterSets[length % std::size(letterSets)]));
    }
    for (int i = 0; i < 30; ++i) {
        const std::size_t length = 300 + random() % 2700;
        expectSameStem(randomStrand(random, length, letterSets[i % std::size(letterSets)]));
    }
}

// Several stems of the same length planted into a random strand, with loops
// of three, four or more bases, sometimes on neighbouring centres, sometimes
// two of them around the same centre (equal or different halves).
TEST(FastSearch, AgreesOnPlantedStemsOfEqualLength) {
    std::mt19937 random(2);
    for (int i = 0; i < 300; ++i) {
        const std::size_t stemLength = 1 + random() % 12;
        std::string strand = randomStrand(random, 20 + random() % 200, "ACGU");
        const int stems = 1 + random() % 4;
        for (int s = 0; s < stems; ++s) {
            const std::string half = randomStrand(random, stemLength, "ACGU");
            const std::string loop = randomStrand(random, 3 + random() % 3, "A");
            std::string hairpin = half + loop + reverseComplement(half);
            if (random() % 3 == 0) {
                const std::string outer =
                    random() % 2 ? half : randomStrand(random, stemLength, "ACGU");
                const std::string gap = randomStrand(random, 1 + random() % 2, "ACGU");
                hairpin = outer + gap + hairpin + gap + reverseComplement(outer);
            }
            if (hairpin.size() > strand.size()) continue;
            strand.replace(random() % (strand.size() - hairpin.size() + 1), hairpin.size(),
                           hairpin);
        }
        expectSameStem(strand);
    }
}

// Periodic strands: all one letter, GCGC..., short random periods, and a
// hairpin repeated back to back.
TEST(FastSearch, AgreesOnRepeats) {
    std::mt19937 random(3);
    const std::string_view periods[] = {"A",   "G",         "GC",       "AU",
                                        "GCA", "GGGAAACCC", "GGAAAACC", "ACGU"};
    for (std::string_view period : periods) {
        for (std::size_t length : {5, 6, 7, 8, 9, 10, 11, 17, 64, 257, 1000}) {
            std::string strand;
            while (strand.size() < length) strand += period;
            strand.resize(length);
            expectSameStem(strand);
        }
    }
    for (int i = 0; i < 200; ++i) {
        const std::string period = randomStrand(random, 1 + random() % 7, "ACGU");
        std::string strand;
        const std::size_t length = 5 + random() % 400;
        while (strand.size() < length) strand += period;
        strand.resize(length);
        // An occasional break in the pattern.
        if (i % 3 == 0) strand[random() % length] = "ACGU"[random() % 4];
        expectSameStem(strand);
    }
}

}  // namespace

}  // namespace strand
