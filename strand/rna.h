#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace strand {

// A hairpin stem: positions counted from 0. The first half runs upwards from
// firstStart to firstEnd; the second half holds their partners, so it runs
// downwards from secondStart (partner of firstStart) to secondEnd (partner of
// firstEnd). All zero means no stem was found.
struct Stem {
    std::int64_t firstStart = 0;
    std::int64_t firstEnd = 0;
    std::int64_t secondStart = 0;
    std::int64_t secondEnd = 0;

    friend bool operator==(const Stem&, const Stem&) = default;
};

// The complement of `strand`, position by position: A->U, C->G, G->C, U->A.
// Empty when the strand holds any other byte (lower case and T included).
std::optional<std::string> complementOf(std::string_view strand);

// The plain search, kept as the reference for findStem: for every centre k from 2
// upwards (while k <= N - 2 and the best stem is shorter than N - k), pass 1
// walks the pairs (p, 2k - p) around a loop of three bases and pass 2 the
// pairs (p, 2k - 1 - p) around a loop of four, each from the outermost pair
// inwards. Every run of consecutive base pairs that is at least as long as
// the best stem becomes the best stem, so ties go to the later run.
// About N^2/2 pair tests.
// REQUIRES: `strand` holds only A, C, G and U.
Stem findStemLiteral(std::string_view strand);

// The same result as findStemLiteral on every strand, from a suffix array of
// the reversed strand and the complement: linear time apart from sorting the
// candidates of greatest length, linear memory (about 20 bytes per base on
// mixed strands, up to about 30 on runs of one letter or one pair).
// REQUIRES: `strand` holds only A, C, G and U.
Stem findStem(std::string_view strand);

// findStem with suffix positions held in `Index` (std::int32_t or
// std::int64_t); findStem picks the narrower type whenever it suffices.
template <class Index>
Stem findStemWith(std::string_view strand);

// The result line "(a-b,c-d)\n" with the positions counted from 1.
std::string formatStem(const Stem& stem);

}  // namespace strand
