#include "rna.h"

#include <algorithm>
#include <limits>
#include <vector>

namespace strand {

namespace {

// The partner of a base, or 0 for any other byte.
char partnerOf(char base) {
    switch (base) {
        case 'A':
            return 'U';
        case 'C':
            return 'G';
        case 'G':
            return 'C';
        case 'U':
            return 'A';
        default:
            return 0;
    }
}

}  // namespace

std::optional<std::string> complementOf(std::string_view strand) {
    std::string complement(strand.size(), '\0');
    for (std::size_t i = 0; i < strand.size(); ++i) {
        complement[i] = partnerOf(strand[i]);
        if (complement[i] == 0) return std::nullopt;
    }
    return complement;
}

Stem findStemLiteral(std::string_view strand) {
    const std::string complement = complementOf(strand).value();
    const std::int64_t n = static_cast<std::int64_t>(strand.size());
    Stem best;
    auto bestLength = [&] { return best.firstEnd - best.firstStart + 1; };

    // Walks the pairs (p, sum - p) for p = from..to and lets every run of
    // base pairs that is at least as long as the best stem replace it.
    auto pass = [&](std::int64_t sum, std::int64_t from, std::int64_t to) {
        std::int64_t run = 0;
        auto endRun = [&](std::int64_t innermost) {
            if (run >= 1 && run >= bestLength()) {
                const std::int64_t outermost = innermost - run + 1;
                best = {outermost, innermost, sum - outermost, sum - innermost};
            }
            run = 0;
        };
        for (std::int64_t p = from; p <= to; ++p) {
            if (strand[p] == complement[sum - p]) {
                ++run;
            } else {
                endRun(p - 1);
            }
        }
        endRun(to);
    };

    for (std::int64_t k = 2; k <= n - 2 && bestLength() < n - k; ++k) {
        pass(2 * k, std::max<std::int64_t>(0, 2 * k - n + 1), k - 2);
        pass(2 * k - 1, std::max<std::int64_t>(0, 2 * k - n), k - 3);
    }
    return best;
}

namespace {

// Suffix array by induced sorting (SA-IS), linear time. `text` has `n`
// symbols in [0, alphabet) and ends in a 0 that occurs nowhere else; `sa`
// receives the n suffix start positions in lexicographic order. The reduced
// problem of each level lives inside `sa` itself, so the only extra memory
// is one type byte per symbol and the bucket tables.
template <class Index, class Symbol>
void sortSuffixes(const Symbol* text, Index n, Index alphabet, Index* sa) {
    // smaller[i]: suffix i is smaller than suffix i + 1 (an S-type suffix).
    std::vector<std::uint8_t> smaller(n);
    smaller[n - 1] = 1;
    for (Index i = n - 1; i-- > 0;) {
        smaller[i] = text[i] < text[i + 1] || (text[i] == text[i + 1] && smaller[i + 1]);
    }
    auto leftmostSmaller = [&](Index i) { return i > 0 && smaller[i] && !smaller[i - 1]; };

    std::vector<Index> counts(alphabet);
    for (Index i = 0; i < n; ++i) ++counts[text[i]];
    std::vector<Index> bucket(alphabet);
    auto bucketStarts = [&] {
        Index sum = 0;
        for (Index c = 0; c < alphabet; ++c) bucket[c] = sum, sum += counts[c];
    };
    auto bucketEnds = [&] {
        Index sum = 0;
        for (Index c = 0; c < alphabet; ++c) sum += counts[c], bucket[c] = sum;
    };
    // From the leftmost-S suffixes placed at their bucket ends, sorts all others.
    auto induce = [&] {
        bucketStarts();
        for (Index i = 0; i < n; ++i) {
            const Index j = sa[i] - 1;
            if (sa[i] > 0 && !smaller[j]) sa[bucket[text[j]]++] = j;
        }
        bucketEnds();
        for (Index i = n; i-- > 0;) {
            const Index j = sa[i] - 1;
            if (sa[i] > 0 && smaller[j]) sa[--bucket[text[j]]] = j;
        }
    };

    // Sort the leftmost-S substrings.
    std::fill(sa, sa + n, Index{-1});
    bucketEnds();
    for (Index i = 1; i < n; ++i) {
        if (leftmostSmaller(i)) sa[--bucket[text[i]]] = i;
    }
    induce();

    // Name them in sorted order; equal substrings share a name. At most n/2
    // such positions exist and any two lie at least 2 apart, so the names fit
    // behind the sorted positions at n1 + position / 2.
    Index n1 = 0;
    for (Index i = 0; i < n; ++i) {
        if (leftmostSmaller(sa[i])) sa[n1++] = sa[i];
    }
    std::fill(sa + n1, sa + n, Index{-1});
    Index names = 0;
    Index previous = -1;
    for (Index i = 0; i < n1; ++i) {
        const Index position = sa[i];
        bool differs = previous < 0;
        for (Index d = 0; !differs; ++d) {
            if (text[position + d] != text[previous + d] ||
                smaller[position + d] != smaller[previous + d]) {
                differs = true;
            } else if (d > 0 && (leftmostSmaller(position + d) || leftmostSmaller(previous + d))) {
                break;
            }
        }
        if (differs) {
            ++names;
            previous = position;
        }
        sa[n1 + position / 2] = names - 1;
    }
    for (Index i = n, j = n; i-- > n1;) {
        if (sa[i] >= 0) sa[--j] = sa[i];
    }

    // Sort the reduced string of names (recursively unless all differ).
    Index* reducedSa = sa;
    Index* reduced = sa + n - n1;
    if (names < n1) {
        sortSuffixes<Index, Index>(reduced, n1, names, reducedSa);
    } else {
        for (Index i = 0; i < n1; ++i) reducedSa[reduced[i]] = i;
    }

    // Place the leftmost-S suffixes in their final order and induce the rest.
    for (Index i = 1, j = 0; i < n; ++i) {
        if (leftmostSmaller(i)) reduced[j++] = i;
    }
    for (Index i = 0; i < n1; ++i) reducedSa[i] = reduced[reducedSa[i]];
    std::fill(sa + n1, sa + n, Index{-1});
    bucketEnds();
    for (Index i = n1; i-- > 0;) {
        const Index j = sa[i];
        sa[i] = -1;
        sa[--bucket[text[j]]] = j;
    }
    induce();
}

std::uint8_t baseCode(char base) {
    switch (base) {
        case 'A':
            return 1;
        case 'C':
            return 2;
        case 'G':
            return 3;
        default:
            return 4;  // U
    }
}

}  // namespace

// A run on the antidiagonal p + q = s is a window of consecutive base pairs
// (p, q), (p + 1, q - 1), ... inside the allowed pairs (q - p >= 4, a loop of
// at least three bases). Seen from its innermost pair (a, b), a window of
// length r means the strand read backwards from a and the complement read
// forwards from b agree on r symbols. In the text
//     reversed strand, separator, complement, sentinel
// that is the longest common prefix of the suffixes at N - 1 - a and
// N + 1 + b. So the greatest run length L is the deepest node of the suffix
// tree (an interval of the suffix array) that holds a reversed-strand suffix
// a and a complement suffix b with b - a >= 4. Every window of length L is a
// maximal run, and all of them lie in the suffix array intervals whose
// common prefix is at least L, where the last one in the order of the
// search is picked out.
template <class Index>
Stem findStemWith(std::string_view strand) {
    const Index n = static_cast<Index>(strand.size());
    if (n < 5) return {};

    const Index total = 2 * n + 2;
    std::vector<std::uint8_t> text(total);
    for (Index i = 0; i < n; ++i) {
        text[i] = baseCode(strand[n - 1 - i]);
        text[n + 1 + i] = 5 - baseCode(strand[i]);  // the complement's code
    }
    text[n] = 5;
    text[total - 1] = 0;
    std::vector<Index> sa(total);
    sortSuffixes<Index, std::uint8_t>(text.data(), total, 6, sa.data());

    // commonPrefix[t]: longest common prefix of suffix t and the suffix just
    // before it in the suffix array (0 for the first).
    std::vector<Index> commonPrefix(total);
    commonPrefix[sa[0]] = -1;
    for (Index i = 1; i < total; ++i) commonPrefix[sa[i]] = sa[i - 1];
    for (Index t = 0, h = 0; t < total; ++t) {
        const Index before = commonPrefix[t];
        if (before < 0) {
            commonPrefix[t] = 0;
            h = 0;
            continue;
        }
        while (text[t + h] == text[before + h]) ++h;
        commonPrefix[t] = h;
        if (h > 0) --h;
    }
    auto prefixBefore = [&](Index i) { return commonPrefix[sa[i]]; };

    // Inner first-half positions (a) and inner partners (b) held by a group
    // of suffixes; a pair is allowed when b - a >= 4.
    constexpr Index noA = std::numeric_limits<Index>::max();
    constexpr Index noB = -1;
    struct Group {
        Index depth;
        Index minA;
        Index maxB;
    };
    auto leaf = [&](Index t) {
        if (t < n) return Group{0, n - 1 - t, noB};
        if (t > n && t <= 2 * n) return Group{0, noA, t - n - 1};
        return Group{0, noA, noB};
    };
    auto allowsPair = [](const Group& g) {
        return g.minA != noA && g.maxB != noB && g.minA <= g.maxB - 4;
    };

    // Bottom-up walk over the intervals of the suffix array.
    Index longest = 0;
    // The open intervals have strictly growing depths of at most n; reserving
    // avoids copies and costs memory only where the stack really grows.
    std::vector<Group> open;
    open.reserve(n + 2);
    open.push_back({0, noA, noB});
    for (Index i = 0; i < total; ++i) {
        Group done = leaf(sa[i]);
        const Index next = i + 1 < total ? prefixBefore(i + 1) : 0;
        while (open.back().depth > next) {
            const Group top = open.back();
            open.pop_back();
            done = {top.depth, std::min(done.minA, top.minA), std::max(done.maxB, top.maxB)};
            if (allowsPair(done)) longest = std::max(longest, top.depth);
        }
        if (open.back().depth == next) {
            open.back().minA = std::min(open.back().minA, done.minA);
            open.back().maxB = std::max(open.back().maxB, done.maxB);
        } else {
            open.push_back({next, done.minA, done.maxB});
        }
    }
    if (longest == 0) return {};

    // The search order: centre k = ceil(s / 2) ascending, pass 1 (s even)
    // before pass 2 (s odd), then p ascending; for a fixed length p grows
    // with the inner position a.
    auto order = [](Index s) { return s % 2 == 0 ? s - 1 : s + 1; };
    Index lastSum = -1;
    Index lastInner = -1;
    auto offer = [&](Index s, Index a) {
        if (lastSum < 0 || order(s) > order(lastSum) || (s == lastSum && a > lastInner)) {
            lastSum = s;
            lastInner = a;
        }
    };
    std::vector<Index> inners;
    std::vector<Index> partners;
    for (Index i = 0; i < total;) {
        Index end = i + 1;
        while (end < total && prefixBefore(end) >= longest) ++end;
        inners.clear();
        partners.clear();
        for (Index j = i; j < end; ++j) {
            const Group g = leaf(sa[j]);
            if (g.minA != noA) inners.push_back(g.minA);
            if (g.maxB != noB) partners.push_back(g.maxB);
        }
        i = end;
        if (inners.empty() || partners.empty()) continue;

        // The greatest sum pairs the greatest partner b with the greatest a
        // at least 4 below it, and no other pair reaches that sum. Only the
        // sum one less can come later in the order (same centre, pass 2),
        // when the greatest sum is even; there the greatest a wins.
        const Index maxB = *std::max_element(partners.begin(), partners.end());
        std::sort(inners.begin(), inners.end());
        auto above = std::upper_bound(inners.begin(), inners.end(), maxB - 4);
        if (above == inners.begin()) continue;
        const Index topSum = *(above - 1) + maxB;
        offer(topSum, *(above - 1));
        if (topSum % 2 == 0) {
            const Index s = topSum - 1;
            std::sort(partners.begin(), partners.end());
            for (auto a = above; a != inners.begin();) {
                --a;
                if (2 * *a + 4 <= s &&
                    std::binary_search(partners.begin(), partners.end(), s - *a)) {
                    offer(s, *a);
                    break;
                }
            }
        }
    }
    const Index outermost = lastInner - longest + 1;
    return {outermost, lastInner, lastSum - outermost, lastSum - lastInner};
}

template Stem findStemWith<std::int32_t>(std::string_view strand);
template Stem findStemWith<std::int64_t>(std::string_view strand);

Stem findStem(std::string_view strand) {
    const bool narrowSuffices =
        strand.size() <=
        (static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()) - 2) / 2;
    return narrowSuffices ? findStemWith<std::int32_t>(strand) : findStemWith<std::int64_t>(strand);
}

std::string formatStem(const Stem& stem) {
    std::string line = "(";
    line += std::to_string(stem.firstStart + 1);
    line += '-';
    line += std::to_string(stem.firstEnd + 1);
    line += ',';
    line += std::to_string(stem.secondStart + 1);
    line += '-';
    line += std::to_string(stem.secondEnd + 1);
    line += ")\n";
    return line;
}

}  // namespace strand
