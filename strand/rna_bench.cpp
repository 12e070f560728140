// The literal and the fast stem search side by side, and the fast one on
// strands built to be hard for it.
//   build/strand/rna_bench --benchmark_filter=100000
#include <benchmark/benchmark.h>

#include <random>
#include <string>

#include "rna.h"

namespace strand {

namespace {

// The fixed seed makes equal lengths give equal strands, so literalRandom and fastRandom search
// the same 100,000 bases.
std::string randomStrand(std::size_t length) {
    std::mt19937 random(42);
    std::string strand(length, 'A');
    for (char& base : strand) base = "ACGU"[random() % 4];
    return strand;
}

// Appends whole periods, then cuts the surplus: nine letters for length 1,000,000 give 1,000,008
// bases before the cut. `period` must not be empty, or the loop never ends.
std::string repeated(std::string_view period, std::size_t length) {
    std::string strand;
    while (strand.size() < length) strand += period;
    strand.resize(length);
    return strand;
}

// One hairpin over the whole strand: a random half, a loop, its complement.
std::string longStem(std::size_t length) {
    // `length` must be at least 3, since the unsigned subtraction would wrap below that.
    const std::string half = randomStrand((length - 3) / 2);
    const std::string complement = complementOf(half).value();
    // Reversing the complement pairs the first base of `half` with the last base appended here.
    std::string strand = half + "AAA" + std::string(complement.rbegin(), complement.rend());
    // Halving rounds down, so an even length comes out one short: 1,000,000 gives 2 * 499,998 + 3
    // = 999,999 bases and one 'A' of padding.
    strand.resize(length, 'A');
    return strand;
}

template <Stem (*search)(std::string_view)>
void run(benchmark::State& state, const std::string& strand) {
    // The caller has already built the strand, so only the search is timed; DoNotOptimize keeps
    // its unused result from being optimised away.
    for (auto _ : state) benchmark::DoNotOptimize(search(strand));
    state.counters["bases"] = static_cast<double>(strand.size());
}

void literalRandom(benchmark::State& state) {
    run<findStemLiteral>(state, randomStrand(state.range(0)));
}
void fastRandom(benchmark::State& state) {
    run<findStem>(state, randomStrand(state.range(0)));
}
void fastOneLetter(benchmark::State& state) {
    // A never pairs with A, so this times suffix sorting and the interval walk without the final
    // candidate search.
    run<findStem>(state, repeated("A", state.range(0)));
}
void fastAlternating(benchmark::State& state) {
    run<findStem>(state, repeated("GC", state.range(0)));
}
void fastHairpinRepeats(benchmark::State& state) {
    run<findStem>(state, repeated("GGGAAACCC", state.range(0)));
}
void fastLongStem(benchmark::State& state) {
    run<findStem>(state, longStem(state.range(0)));
}

}  // namespace

// One iteration already costs about 5 billion pair tests.
BENCHMARK(literalRandom)->Arg(100'000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(fastRandom)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(fastOneLetter)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(fastAlternating)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(fastHairpinRepeats)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(fastLongStem)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

}  // namespace strand

BENCHMARK_MAIN();
