// Reading a large XPM picture and writing it as BMP, side by side with
// ImageMagick converting the same file.
//
//   pixmap_bench                      the timings (Google Benchmark options apply)
//   pixmap_bench --generate FILE      writes the test picture to FILE
//   pixmap_bench --convert XPM BMP    one read and write, for measuring memory
//   pixmap_bench --raster             only fills a raster of the test picture's size

#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "image_tools.h"
#include "pixmap.h"
#include "run_program.h"

using namespace vuro;

namespace {

constexpr int kSide = 2000;
constexpr int kColours = 300;

// Key number i as two printable characters, leaving out the double quote
// and the backslash, which a C array of strings could not hold as they are.
std::string key(int i) {
    static const std::string chars = [] {
        std::string result;
        for (char c = ' '; c <= '~'; ++c)
            if (c != '"' && c != '\\') result += c;
        return result;
    }();
    const int n = static_cast<int>(chars.size());
    return {chars[static_cast<std::size_t>(i / n)], chars[static_cast<std::size_t>(i % n)]};
}

// A 2000 x 2000 picture, two characters per pixel, 300 colours in
// diagonal bands broken up by a small pattern: about 8 MB of text.
void generate(const std::string& path) {
    std::ofstream out(path, std::ios::binary);
    out << "/* XPM */\nstatic char *bench[] = {\n\"" << kSide << ' ' << kSide << ' ' << kColours
        << " 2\",\n";
    for (int i = 0; i < kColours; ++i) {
        char colour[8];
        std::snprintf(colour, sizeof colour, "%06X", (i * 2654435761u) & 0xFFFFFF);
        out << '"' << key(i) << " c #" << colour << "\",\n";
    }
    std::string row;
    for (int y = 0; y < kSide; ++y) {
        row.clear();
        for (int x = 0; x < kSide; ++x) row += key(((x + y) / 7 + (x * y % 5)) % kColours);
        out << '"' << row << (y + 1 < kSide ? "\",\n" : "\"\n};\n");
    }
}

void convert(const std::string& xpmPath, const std::string& bmpPath) {
    std::ifstream in(xpmPath, std::ios::binary);
    const Pixmap picture(in);
    picture.write(bmpPath.c_str());
}

std::filesystem::path workDir;

void BM_OursReadXpmWriteBmp(benchmark::State& state) {
    const std::string xpm = (workDir / "bench.xpm").string(), bmp = (workDir / "ours.bmp").string();
    for (auto _ : state) convert(xpm, bmp);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(std::filesystem::file_size(xpm)));
}
BENCHMARK(BM_OursReadXpmWriteBmp)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same as a process of its own for each picture, as ImageMagick runs:
// start-up and fresh memory included.
std::string selfPath;

void BM_OursAsProcess(benchmark::State& state) {
    const std::string xpm = (workDir / "bench.xpm").string(), bmp = (workDir / "ours.bmp").string();
    for (auto _ : state) {
        const RunResult result = runProgram(selfPath, "", "", {"--convert", xpm, bmp});
        if (result.status != 0) state.SkipWithError(("conversion failed: " + result.err).c_str());
    }
}
BENCHMARK(BM_OursAsProcess)->Unit(benchmark::kMillisecond)->UseRealTime();

// What a fresh process pays for the raster alone (start-up and 16 MB of
// fresh memory), the part of the conversion that no reader can save.
void BM_RasterAloneAsProcess(benchmark::State& state) {
    for (auto _ : state) {
        const RunResult result = runProgram(selfPath, "", "", {"--raster"});
        if (result.status != 0) state.SkipWithError(("raster failed: " + result.err).c_str());
    }
}
BENCHMARK(BM_RasterAloneAsProcess)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ImageMagickConvert(benchmark::State& state) {
    if (!std::filesystem::exists(imageMagickConvert)) {
        state.SkipWithError(
            (imageMagickConvert + " is not installed (Debian package imagemagick)").c_str());
        return;
    }
    const std::string xpm = (workDir / "bench.xpm").string(),
                      bmp = (workDir / "magick.bmp").string();
    for (auto _ : state) {
        const RunResult result = runProgram(imageMagickConvert, "", "", {xpm, bmp});
        if (result.status != 0) state.SkipWithError(("convert failed: " + result.err).c_str());
    }
}
BENCHMARK(BM_ImageMagickConvert)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    try {
        if (argc == 3 && std::strcmp(argv[1], "--generate") == 0) {
            generate(argv[2]);
            return 0;
        }
        if (argc == 4 && std::strcmp(argv[1], "--convert") == 0) {
            convert(argv[2], argv[3]);
            return 0;
        }
        if (argc == 2 && std::strcmp(argv[1], "--raster") == 0) {
            const Pixmap raster(kSide, kSide, 0);
            return raster.data.back().back() == 0 ? 0 : 1;
        }
    } catch (const std::string& message) {
        std::cerr << message << '\n';
        return 1;
    }

    selfPath = std::filesystem::canonical("/proc/self/exe").string();
    std::string pattern = (std::filesystem::temp_directory_path() / "pixmap_bench_XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        std::cerr << "cannot create a temporary directory\n";
        return 1;
    }
    workDir = pattern;
    generate((workDir / "bench.xpm").string());
    std::cout << "picture: " << kSide << " x " << kSide << ", " << kColours
              << " colours, 2 chars per pixel, "
              << std::filesystem::file_size(workDir / "bench.xpm") << " bytes of XPM\n";

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::remove_all(workDir);
    return 0;
}
