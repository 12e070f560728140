// Times the placement search on families of scenes that keep the plain
// passes busy, and the plain passes beside it where they finish in time.
//   placement_bench            every family, the plain passes on the sizes they finish
//   placement_bench --fast     the fast search only
//   placement_bench [OPTIONS] WORD [SIZE]   only the families whose name holds WORD (and that size)
// Options:
//   --fast        the fast search only
//   --summary     instead of a row a scene, a row per family and size: how
//                 many scenes finish exact; of the user-like scenes without a
//                 mistake, how many finish exact; for the scenes where the
//                 budget runs out, the cost drawn, the cost of the
//                 front-candidate path and the proven bound; and times
//   --budget N    search steps the fast search may spend (default: the program's)
//   --seeds N     at most N seeds a family and size
// A row of a user-like scene that runs out of budget also says whether the
// picture it was made from is a path of the search, and what that costs.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "placement.h"
#include "placement_tables.h"
#include "scene_generators.h"
#include "search.h"

using namespace vuro;

namespace {

std::string numbered(const char* name, int i) {
    return std::string(name) + "#" + std::to_string(i);
}

void independentPairs(GeneratedScene& scene, int pairs) {
    for (int i = 1; i <= pairs; ++i) say(scene, numbered("auto", i), xber, numbered("turm", i));
}

// Seeds of the user-like families differ by size, so each size gets its own pictures.
unsigned userLikeSeed(int size, int seed) {
    return static_cast<unsigned>(seed * 1000 + size);
}

const std::vector<int> userLikeSizes = {10, 20, 40, 60, 80, 100, 120, 150};

struct Family {
    std::string name;
    std::vector<int> sizes;
    int literalUpTo;  // largest size on which the plain passes are run
    GeneratedScene (*generate)(int size, int seed);
    int seeds;
};

const std::vector<Family> families = {
    {"pairs+contradiction",
     {0, 1, 2, 5, 10, 20, 40},
     1,
     [](int size, int) {
         GeneratedScene s;
         independentPairs(s, size);
         say(s, "mann#1", links, "hund#1");
         say(s, "mann#1", rechts, "hund#1");
         return s;
     },
     1},
    {"pairs+cycle",
     {0, 1, 2, 5, 10, 20, 40},
     1,
     [](int size, int) {
         GeneratedScene s;
         independentPairs(s, size);
         say(s, "a#1", links, "b#1");
         say(s, "b#1", links, "c#1");
         say(s, "c#1", links, "a#1");
         return s;
     },
     1},
    {"chain links von",
     {6, 10, 12, 13, 16, 20, 30},
     13,
     [](int size, int) {
         GeneratedScene s;
         for (int i = 1; i < size; ++i)
             say(s, numbered("glied", i), links, numbered("glied", i + 1));
         return s;
     },
     1},
    {"unrelated",
     {150},
     150,
     [](int size, int) {
         // Each sentence relates an instance only to itself.
         GeneratedScene s;
         for (int i = 1; i <= size; ++i) say(s, numbered("ding", i), neben, numbered("ding", i));
         return s;
     },
     1},
    {"neben one centre",
     {4, 8, 9, 12, 20, 30},
     9,
     [](int size, int) {
         GeneratedScene s;
         for (int i = 1; i <= size; ++i) say(s, numbered("kind", i), neben, "mitte#1");
         return s;
     },
     1},
    {"random, 1-2 relations each",
     {10, 20, 40},
     0,
     [](int size, int seed) {
         GeneratedScene s;
         std::mt19937 random(static_cast<unsigned>(seed));
         for (int i = 1; i <= size; ++i) {
             const int sentences = 1 + static_cast<int>(random() % 2);
             for (int k = 0; k < sentences; ++k) {
                 int other = 1 + static_cast<int>(random() % static_cast<unsigned>(size - 1));
                 if (other >= i) ++other;
                 say(s, numbered("o", i), static_cast<int>(random() % relationCount),
                     numbered("o", other));
             }
         }
         return s;
     },
     10},
    // About 1.5 sentences an object.
    {"random 15",
     {15},
     0,
     [](int size, int seed) {
         return randomScene(size, size * 3 / 2, static_cast<unsigned>(seed));
     },
     10},
    // Seeds 1, 2, 3, 4, 5, ... make 0, 1, 2, 3, 0, ... mistakes.
    {"user-like sparse", userLikeSizes, 0,
     [](int size, int seed) {
         return userLikeScene(size, Density::sparse, (seed - 1) % 4, userLikeSeed(size, seed));
     },
     8},
    {"user-like dense", userLikeSizes, 0,
     [](int size, int seed) {
         return userLikeScene(size, Density::dense, (seed - 1) % 4, userLikeSeed(size, seed));
     },
     8},
    // Two to four unrelated parts; seeds alternate sparse and dense, and
    // make 0, 0, 1, 1, 2, 2, 3, 3 mistakes.
    {"user-like groups", userLikeSizes, 0,
     [](int size, int seed) {
         return userLikeScene(size, seed % 2 == 1 ? Density::sparse : Density::dense,
                              (seed - 1) / 2 % 4, userLikeSeed(size, seed), 2 + seed % 3);
     },
     8},
    // Chains of 93 and 95 houses (92 and 94 links).
    {"kette", {92, 94}, 0, [](int size, int) { return chainScene(size, 5); }, 1},
    // Chains of their kind by number of links: seeds 1 to 5 put "xber" on
    // every 3rd to 7th link, seed 6 on the first link only.
    {"ketten",
     {20, 40, 60, 80, 100, 120, 149},
     0,
     [](int size, int seed) { return chainScene(size, seed < 6 ? seed + 2 : size + 1); },
     6},
    {"zwoelf",
     {12},
     0,
     [](int, int) {
         std::ifstream file(SCENE_TESTDATA_DIR "/zwoelf.txt");
         if (!file) throw std::runtime_error("cannot read " SCENE_TESTDATA_DIR "/zwoelf.txt");
         return readSceneText(file);
     },
     1},
};

double seconds(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

// What one family and size gave.
class Summary {
  public:
    // `flawless`: the scene describes a picture in which every sentence holds.
    void add(const PlacementResult& result, int frontCost, double time, bool flawless) {
        times_.push_back(time);
        flawless_ += flawless;
        flawlessExact_ += flawless && !result.budgetExhausted;
        if (!result.budgetExhausted) return;
        exhausted_.push_back({result.layout.cost, frontCost, result.provenCost});
    }

    static void printHeader() {
        std::printf("%-28s %5s %6s %5s %15s %16s %16s %16s %9s %9s\n", "family", "size", "scenes",
                    "exact", "without mistake", "drawn mean/max", "front mean/max",
                    "bound mean/max", "median[s]", "max[s]");
    }

    void print(const std::string& family, int size) {
        std::printf("%-28s %5d %6zu %5zu", family.c_str(), size, times_.size(),
                    times_.size() - exhausted_.size());
        if (flawless_ > 0)
            std::printf(" %9d/%5d", flawlessExact_, flawless_);
        else
            std::printf(" %15s", "-");
        for (int Drawn::*field : {&Drawn::cost, &Drawn::front, &Drawn::bound}) {
            if (exhausted_.empty()) {
                std::printf(" %16s", "-");
                continue;
            }
            double sum = 0;
            int most = 0;
            for (const Drawn& drawn : exhausted_) {
                sum += drawn.*field;
                most = std::max(most, drawn.*field);
            }
            std::printf(" %11.1f/%4d", sum / static_cast<double>(exhausted_.size()), most);
        }
        std::sort(times_.begin(), times_.end());
        const std::size_t n = times_.size();
        const double median = n % 2 == 1 ? times_[n / 2] : (times_[n / 2 - 1] + times_[n / 2]) / 2;
        std::printf(" %9.3f %9.3f\n", median, times_.back());
        std::fflush(stdout);
    }

  private:
    struct Drawn {
        int cost;
        int front;
        int bound;
    };
    std::vector<Drawn> exhausted_;
    std::vector<double> times_;
    int flawless_ = 0;       // scenes made from a picture in which every sentence holds
    int flawlessExact_ = 0;  // those of them that finished exact
};

// Whether the scene comes with a picture in which every sentence holds.
bool describesAPictureWithoutMistake(const GeneratedScene& scene) {
    if (scene.hidden.empty()) return false;
    for (const Triple& s : scene.sentences)
        if (!isGood(relations[s.relation], scene.hidden[s.carrier], scene.hidden[s.reference]))
            return false;
    return true;
}

// The cost of the path that takes every object to its cell in the picture
// the scene was made from, or -1 where that is no path of the search: some
// object's cell there has a larger count, toward the objects before it,
// than another cell then free. Where the budget runs out, this tells a
// scene whose picture the search could reach at the proven bound (what is
// left is finding the first such path) from one where it must prove more
// than the picture shows.
int picturePathCost(const std::vector<Object*>& scene, const GeneratedScene& generated) {
    using namespace placement;
    if (generated.hidden.empty()) return -1;
    const Problem problem = makeProblem(scene);
    PartialLayout layout(problem);
    int cost = 0;
    for (int object = 0; object < problem.count; ++object) {
        const int cell = cellIndex(generated.hidden[object]);
        const int count = layout.counts[object][cell];
        if (count > layout.smallestCount(object)) return -1;
        cost += count;
        layout.place(problem, object, cell);
    }
    return cost;
}

struct Options {
    bool fastOnly = false;
    bool summary = false;
    std::int64_t budget = defaultPlacementBudget;
    int seeds = 1000000;
    std::string only;
    int onlySize = -1;
};

// A positive whole number, or 0 when `text` is none.
long long positive(const char* text) {
    char* end = nullptr;
    const long long value = std::strtoll(text, &end, 10);
    return end != text && *end == '\0' && value > 0 ? value : 0;
}

bool parse(int argc, char** argv, Options& options) {
    std::vector<std::string> words;
    for (int arg = 1; arg < argc; ++arg) {
        const std::string option = argv[arg];
        if (option.rfind("--", 0) != 0) {
            words.push_back(option);
        } else if (option == "--fast") {
            options.fastOnly = true;
        } else if (option == "--summary") {
            options.summary = true;
        } else if ((option == "--budget" || option == "--seeds") && arg + 1 < argc &&
                   positive(argv[arg + 1]) > 0) {
            const long long value = positive(argv[++arg]);
            if (option == "--budget")
                options.budget = value;
            else
                options.seeds = static_cast<int>(std::min(value, 1000000LL));
        } else {
            std::fprintf(stderr,
                         "placement_bench: %s: unknown option, or it lacks a positive number\n",
                         option.c_str());
            return false;
        }
    }
    if (words.size() > 2) {
        std::fprintf(
            stderr,
            "usage: placement_bench [--fast] [--summary] [--budget N] [--seeds N] [WORD [SIZE]]\n");
        return false;
    }
    if (!words.empty()) options.only = words[0];
    if (words.size() == 2) options.onlySize = std::atoi(words[1].c_str());
    return true;
}

void run(const Options& options) {
    if (options.summary)
        Summary::printHeader();
    else
        std::printf("%-28s %5s %5s %6s %6s %11s %10s %11s %8s\n", "family", "size", "seed", "cost",
                    "passes", "steps", "fast [s]", "plain [s]", "ratio");
    for (const Family& family : families)
        for (int size : family.sizes) {
            if (family.name.find(options.only) == std::string::npos ||
                (options.onlySize >= 0 && size != options.onlySize))
                continue;
            Summary summary;
            for (int seed = 1; seed <= std::min(family.seeds, options.seeds); ++seed) {
                const GeneratedScene generated = family.generate(size, seed);
                const TestScene built(generated.names, generated.sentences);
                const std::vector<Object*>& scene = built.list();
                std::ostringstream console;
                const auto start = std::chrono::steady_clock::now();
                const PlacementResult fast = placeScene(scene, options.budget, console);
                const double fastTime = seconds(std::chrono::steady_clock::now() - start);
                const int frontCost = fast.budgetExhausted ? fast.frontCost : fast.layout.cost;
                summary.add(fast, frontCost, fastTime, describesAPictureWithoutMistake(generated));
                if (options.summary) continue;
                std::printf("%-28s %5d %5d %6d %6d %11lld %10.4f", family.name.c_str(), size, seed,
                            fast.layout.cost, fast.passes, static_cast<long long>(fast.steps),
                            fastTime);
                if (!options.fastOnly && size <= family.literalUpTo) {
                    std::vector<Object*> objects = scene;
                    const auto plainStart = std::chrono::steady_clock::now();
                    int passes = 0;
                    Complex plain;
                    {
                        const CapturedStream plainConsole(std::cout);
                        plain = runPasses(objects, passes);
                    }
                    const double plainTime = seconds(std::chrono::steady_clock::now() - plainStart);
                    const bool same = plain.grid == fast.layout.grid &&
                                      plain.cost == fast.layout.cost && passes == fast.passes;
                    std::printf(" %11.4f %8.0f%s", plainTime, plainTime / fastTime,
                                same ? "" : "  DIFFERENT");
                }
                if (fast.budgetExhausted) {
                    std::printf("  budget exhausted, cost >= %d proven, front path %d",
                                fast.provenCost, frontCost);
                    if (const int picture = picturePathCost(scene, generated); picture >= 0)
                        std::printf(", picture's path %d", picture);
                    else if (!generated.hidden.empty())
                        std::printf(", picture off the rule");
                }
                std::printf("\n");
                std::fflush(stdout);
            }
            if (options.summary) summary.print(family.name, size);
        }
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!parse(argc, argv, options)) return 2;
    try {
        run(options);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "placement_bench: %s\n", error.what());
        return 1;
    }
    return 0;
}
