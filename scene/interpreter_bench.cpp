// The sentence interpreter against a large picture library: 1,000 sentences
// against 2,000 pictures of 100 x 100. Each sentence names two of 150
// instances (the most a scene holds), so after the first 75 sentences every
// word finds its instance and the scene stops growing.
//   build/scene/interpreter_bench
#include <benchmark/benchmark.h>

#include <deque>
#include <map>
#include <string>
#include <vector>

#include "interpreter.h"

namespace vuro {

namespace {

constexpr int libraryPictures = 2000;
constexpr int pictureSide = 100;
constexpr int sentences = 1000;

std::string pictureName(int i) {
    std::string digits = std::to_string(i);
    return "bild" + std::string(4 - digits.size(), '0') + digits;
}

std::vector<Object> largeLibrary() {
    std::vector<Object> library;
    for (int i = 0; i < libraryPictures; ++i)
        library.emplace_back(pictureName(i),
                             Pixmap(pictureSide, pictureSide, static_cast<color>(i)));
    return library;
}

// Sentence i relates instance i % 75 to instance (i + 1) % 75 of the other
// half, the pictures spread over the whole library.
std::vector<std::string> sentenceLines() {
    // The u with umlaut as one ISO-8859-1 byte, as a terminal sends it.
    const std::string over = std::string("\xFC") + "ber";
    const std::string phrases[] = {"links von", "rechts von", "neben", "vor",
                                   "hinter",    over,         "unter"};
    std::vector<std::string> lines;
    for (int i = 0; i < sentences; ++i) {
        const int carrier = i % 75 * 26;
        const int reference = (i + 1) % 75 * 26 + 13;
        lines.push_back("Das " + pictureName(carrier) + "#1 ist " + phrases[i % 7] + " dem " +
                        pictureName(reference) + "#1.");
    }
    return lines;
}

void thousandSentencesAgainstALargeLibrary(benchmark::State& state) {
    const std::vector<Object> library = largeLibrary();
    const std::vector<std::string> lines = sentenceLines();
    for (auto _ : state) {
        std::deque<Object> instances;
        std::map<std::string, Object*> names;
        std::vector<Object*> scene;
        for (const std::string& line : lines)
            process(library, names, scene, line.c_str(), instances);
        if (scene.size() != 150) state.SkipWithError("the sentences did not make 150 instances");
        benchmark::DoNotOptimize(scene.data());
    }
}
BENCHMARK(thousandSentencesAgainstALargeLibrary)->Unit(benchmark::kMillisecond);

}  // namespace

}  // namespace vuro

BENCHMARK_MAIN();
