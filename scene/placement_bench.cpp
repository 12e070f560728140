// Times the placement search on families of scenes that keep the plain
// passes busy, and the plain passes beside it where they finish in time.
//   placement_bench            every family, the plain passes on the sizes they finish
//   placement_bench --fast     the fast search only
//   placement_bench [--fast] WORD [SIZE]   only the families whose name holds WORD (and that size)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "placement.h"
#include "search.h"

namespace {

enum RelationIndex { links, rechts, neben, vor, hinter, xber, unter };

// Scene instances made as sentences make them: the first sentence that names
// an instance creates it, and the first instance of a sentence carries its
// relation.
class SceneBuilder {
public:
    void say(const std::string& carrier, int relation, const std::string& reference) {
        Object* a = instance(carrier);
        Object* b = instance(reference);
        auto& references = a->relationMap[&relations[relation]];
        if (std::find(references.begin(), references.end(), b) == references.end()) references.push_back(b);
    }

    // The scene list, normalised.
    std::vector<Object*> finish() {
        for (Object* object : list_) resort(object);
        return list_;
    }

private:
    Object* instance(const std::string& name) {
        auto& slot = byName_[name];
        if (slot == nullptr) {
            owned_.push_back(std::make_unique<Object>(name, Pixmap(1, 1, 0xFFFFFF)));
            slot = owned_.back().get();
            list_.push_back(slot);
        }
        return slot;
    }

    std::vector<std::unique_ptr<Object>> owned_;
    std::map<std::string, Object*> byName_;
    std::vector<Object*> list_;
};

std::string numbered(const char* name, int i) { return std::string(name) + "#" + std::to_string(i); }

void independentPairs(SceneBuilder& scene, int pairs) {
    for (int i = 1; i <= pairs; ++i) scene.say(numbered("auto", i), xber, numbered("turm", i));
}

struct Family {
    std::string name;
    std::vector<int> sizes;
    int literalUpTo;  // largest size on which the plain passes are run
    void (*build)(SceneBuilder&, int size, int seed);
    int seeds;
};

const std::vector<Family> families = {
    {"pairs+contradiction", {0, 1, 2, 5, 10, 20, 40}, 1,
     [](SceneBuilder& s, int size, int) {
         independentPairs(s, size);
         s.say("mann#1", links, "hund#1");
         s.say("mann#1", rechts, "hund#1");
     },
     1},
    {"pairs+cycle", {0, 1, 2, 5, 10, 20, 40}, 1,
     [](SceneBuilder& s, int size, int) {
         independentPairs(s, size);
         s.say("a#1", links, "b#1");
         s.say("b#1", links, "c#1");
         s.say("c#1", links, "a#1");
     },
     1},
    {"chain links von", {6, 10, 12, 13, 16, 20, 30}, 13,
     [](SceneBuilder& s, int size, int) {
         for (int i = 1; i < size; ++i) s.say(numbered("glied", i), links, numbered("glied", i + 1));
     },
     1},
    {"unrelated", {150}, 150,
     [](SceneBuilder& s, int size, int) {
         // Each sentence relates an instance only to itself.
         for (int i = 1; i <= size; ++i) s.say(numbered("ding", i), neben, numbered("ding", i));
     },
     1},
    {"neben one centre", {4, 8, 9, 12, 20, 30}, 9,
     [](SceneBuilder& s, int size, int) {
         for (int i = 1; i <= size; ++i) s.say(numbered("kind", i), neben, "mitte#1");
     },
     1},
    {"random, 1-2 relations each", {10, 20, 40}, 0,
     [](SceneBuilder& s, int size, int seed) {
         std::mt19937 random(static_cast<unsigned>(seed));
         for (int i = 1; i <= size; ++i) {
             const int sentences = 1 + static_cast<int>(random() % 2);
             for (int k = 0; k < sentences; ++k) {
                 int other = 1 + static_cast<int>(random() % static_cast<unsigned>(size - 1));
                 if (other >= i) ++other;
                 s.say(numbered("o", i), static_cast<int>(random() % relationCount), numbered("o", other));
             }
         }
     },
     10},
};

double seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

}  // namespace

int main(int argc, char** argv) {
    int arg = 1;
    const bool fastOnly = arg < argc && std::strcmp(argv[arg], "--fast") == 0;
    if (fastOnly) ++arg;
    const std::string only = arg < argc ? argv[arg++] : "";
    const int onlySize = arg < argc ? std::atoi(argv[arg]) : -1;
    std::printf("%-28s %5s %5s %6s %6s %11s %10s %11s %8s\n", "family", "size", "seed", "cost", "passes", "steps",
                "fast [s]", "plain [s]", "ratio");
    for (const Family& family : families)
        for (int size : family.sizes)
            for (int seed = 1; seed <= family.seeds; ++seed) {
                if (family.name.find(only) == std::string::npos || (onlySize >= 0 && size != onlySize)) continue;
                SceneBuilder builder;
                family.build(builder, size, seed);
                const std::vector<Object*> scene = builder.finish();
                std::ostringstream console;
                const auto start = std::chrono::steady_clock::now();
                const PlacementResult fast = placeScene(scene, defaultPlacementBudget, console);
                const double fastTime = seconds(std::chrono::steady_clock::now() - start);
                std::printf("%-28s %5d %5d %6d %6d %11lld %10.4f", family.name.c_str(), size, seed, fast.layout.cost,
                            fast.passes, static_cast<long long>(fast.steps), fastTime);
                if (!fastOnly && size <= family.literalUpTo) {
                    std::vector<Object*> objects = scene;
                    std::streambuf* saved = std::cout.rdbuf(console.rdbuf());
                    const auto plainStart = std::chrono::steady_clock::now();
                    int passes = 0;
                    const Complex plain = runPasses(objects, passes);
                    const double plainTime = seconds(std::chrono::steady_clock::now() - plainStart);
                    std::cout.rdbuf(saved);
                    const bool same = plain.grid == fast.layout.grid && plain.cost == fast.layout.cost &&
                                      passes == fast.passes;
                    std::printf(" %11.4f %8.0f%s", plainTime, plainTime / fastTime, same ? "" : "  DIFFERENT");
                }
                if (fast.budgetExhausted) std::printf("  budget exhausted, cost >= %d proven", fast.provenCost);
                std::printf("\n");
                std::fflush(stdout);
            }
}
