#include "placement.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <tuple>


#include "search.h"

namespace {

enum RelationIndex { links, rechts, neben, vor, hinter, xber, unter };

int inverseOf(int relation) { return static_cast<int>(getInverse(&relations[relation]) - relations); }

// A scene as sentences say it: object count and (carrier, relation, reference).
struct Sentences {
    int objects = 0;
    std::vector<std::tuple<int, int, int>> relate;

    Sentences() = default;
    Sentences(int objects, std::initializer_list<std::tuple<int, int, int>> relate)
        : objects(objects), relate(relate) {}
};

// The objects of a scene, related as the sentences say (each reference once
// per relation, as the interpreter records them) and normalised.
struct Scene {
    std::vector<std::unique_ptr<Object>> owned;
    std::vector<Object*> list;

    explicit Scene(const Sentences& sentences) {
        for (int i = 0; i < sentences.objects; ++i) {
            owned.push_back(std::make_unique<Object>("o#" + std::to_string(i), Pixmap(1, 1, 0xFFFFFF)));
            list.push_back(owned.back().get());
        }
        for (auto [carrier, relation, reference] : sentences.relate) {
            auto& references = list[carrier]->relationMap[&relations[relation]];
            if (std::find(references.begin(), references.end(), list[reference]) == references.end())
                references.push_back(list[reference]);
        }
        for (Object* object : list) resort(object);
    }
};

// Sends std::cout to a string while alive.
class CapturedStdout {
public:
    CapturedStdout() : saved_(std::cout.rdbuf(text_.rdbuf())) {}
    ~CapturedStdout() { std::cout.rdbuf(saved_); }
    std::string text() const { return text_.str(); }

private:
    std::ostringstream text_;
    std::streambuf* saved_;
};

struct Literal {
    Complex layout;
    int passes = 0;
    std::string console;
};

Literal literalSearch(const Scene& scene) {
    std::vector<Object*> objects = scene.list;
    CapturedStdout captured;
    Literal literal;
    literal.layout = runPasses(objects, literal.passes);
    literal.console = captured.text();
    return literal;
}

// Search nodes that the passes of the plain search visit for `scene`, or
// -1 once more than `cap`. Walks like the plain search, with the counts taken
// from a table per pair of related objects; used to leave out scenes that
// would keep the plain search busy for long.
long literalNodes(const Scene& scene, long cap) {
    const int n = static_cast<int>(scene.list.size());
    auto cellOf = [](int c) { return Pos{c / 25, c / 5 % 5, c % 5}; };
    auto offsetOf = [](Pos a, Pos b) { return ((a.x - b.x + 5) * 9 + a.y - b.y + 4) * 9 + a.z - b.z + 4; };
    // For each object k and earlier j it relates to: failures per offset.
    std::vector<std::vector<std::pair<int, std::vector<int>>>> toward(n);
    for (int k = 0; k < n; ++k)
        for (int j = 0; j < k; ++j) {
            std::vector<int> failures(11 * 9 * 9, 0);
            bool related = false;
            for (auto& [relation, references] : scene.list[k]->relationMap) {
                if (std::find(references.begin(), references.end(), scene.list[j]) == references.end()) continue;
                related = true;
                for (int dx = -5; dx <= 5; ++dx)
                    for (int dy = -4; dy <= 4; ++dy)
                        for (int dz = -4; dz <= 4; ++dz)
                            failures[offsetOf({dx, dy, dz}, {0, 0, 0})] += !isGood(*relation, {dx, dy, dz}, {0, 0, 0});
            }
            if (related) toward[k].push_back({j, failures});
        }
    std::vector<Pos> at(n);
    std::vector<bool> taken(gridCells, false);
    long nodes = 0;
    auto descend = [&](auto& self, int level, int cost, int allowance) -> bool {
        if (cost > allowance) return false;
        if (level == n) return true;
        if (++nodes > cap) throw nodes;
        std::vector<int> count(gridCells, 0);
        int best = 1000000000;
        for (int c = 0; c < gridCells; ++c) {
            if (taken[c]) continue;
            for (auto& [j, failures] : toward[level]) count[c] += failures[offsetOf(cellOf(c), at[j])];
            best = std::min(best, count[c]);
        }
        for (int c = gridCells - 1; c >= 0; --c) {
            if (taken[c] || count[c] != best) continue;
            taken[c] = true;
            at[level] = cellOf(c);
            if (self(self, level + 1, cost + best, allowance)) return true;
            taken[c] = false;
        }
        return false;
    };
    try {
        for (int allowance = 0; !descend(descend, 0, 0, allowance); ++allowance) {
        }
    } catch (long) {
        return -1;
    }
    return nodes;
}

void expectSameAsLiteral(const Sentences& sentences, const std::string& label) {
    const Scene scene(sentences);
    const Literal literal = literalSearch(scene);
    std::ostringstream console;
    const PlacementResult fast = placeScene(scene.list, defaultPlacementBudget, console);
    ASSERT_FALSE(fast.budgetExhausted) << label;
    EXPECT_EQ(console.str(), literal.console) << label;
    EXPECT_EQ(fast.passes, literal.passes) << label;
    EXPECT_EQ(fast.layout.cost, literal.layout.cost) << label;
    EXPECT_EQ(fast.layout.grid, literal.layout.grid) << label;
    EXPECT_EQ(fast.layout.positions, literal.layout.positions) << label;
}

std::string describe(const Sentences& sentences) {
    static const char* const names[] = {"links von", "rechts von", "neben", "vor", "hinter", "xber", "unter"};
    std::string text = std::to_string(sentences.objects) + " objects:";
    for (auto [a, r, b] : sentences.relate)
        text += " [o#" + std::to_string(a) + " " + names[r] + " o#" + std::to_string(b) + "]";
    return text;
}

TEST(PlaceScene, KnownScenes) {
    struct Case {
        Sentences sentences;
        std::vector<Pos> cells;
        int cost;
        int passes;
    };
    const std::vector<Case> cases = {
        {{0, {}}, {}, 0, 1},
        {{1, {}}, {{5, 4, 4}}, 0, 1},
        {{2, {{0, links, 1}}}, {{4, 4, 4}, {5, 4, 4}}, 0, 1},
        {{2, {{1, links, 0}}}, {{5, 4, 4}, {4, 4, 4}}, 0, 1},
        {{2, {{0, neben, 1}}}, {{5, 4, 4}, {5, 4, 3}}, 0, 1},
        {{2, {{0, vor, 1}}}, {{5, 4, 4}, {5, 4, 3}}, 0, 1},
        {{2, {{0, xber, 1}}}, {{5, 3, 4}, {5, 4, 4}}, 0, 1},
        {{2, {{0, links, 1}, {0, rechts, 1}}}, {{5, 4, 4}, {4, 4, 4}}, 1, 2},
        {{3, {{0, links, 1}, {1, links, 2}, {2, links, 0}}}, {{5, 4, 4}, {3, 4, 4}, {4, 4, 4}}, 1, 2},
    };
    for (const Case& c : cases) {
        const Scene scene(c.sentences);
        std::ostringstream console;
        const PlacementResult fast = placeScene(scene.list, defaultPlacementBudget, console);
        const std::string label = describe(c.sentences);
        EXPECT_EQ(console.str(), ".") << label;
        EXPECT_FALSE(fast.budgetExhausted) << label;
        EXPECT_EQ(fast.layout.cost, c.cost) << label;
        EXPECT_EQ(fast.passes, c.passes) << label;
        for (std::size_t i = 0; i < c.cells.size(); ++i) {
            EXPECT_EQ(fast.layout.positions.at(scene.list[i]), c.cells[i]) << label << " object " << i;
            const Pos p = c.cells[i];
            EXPECT_EQ(fast.layout.grid[p.x][p.y][p.z], scene.list[i]) << label;
        }
        expectSameAsLiteral(c.sentences, label);
    }
}

// A scene of 2 to 7 objects. Most objects relate to an earlier one, which
// keeps the plain search short; on top come relations between random objects
// (an object and itself included): sentences said twice or back in the
// inverse, contradictions and cycles of three, half of them among the first
// objects, where the plain search refutes them quickly.
Sentences randomSentences(std::mt19937& random) {
    auto pick = [&](int below) { return static_cast<int>(random() % static_cast<unsigned>(below)); };
    Sentences s;
    s.objects = 2 + pick(6);
    for (int k = 1; k < s.objects; ++k) {
        if (pick(4) == 0) continue;
        const int j = pick(k), r = pick(relationCount);
        s.relate.push_back(pick(2) ? std::tuple{k, r, j} : std::tuple{j, r, k});
    }
    const int extra = pick(4);
    for (int e = 0; e < extra; ++e) {
        const int among = pick(2) ? std::min(s.objects, 3) : s.objects;
        const int a = pick(among), b = pick(among), r = pick(relationCount);
        switch (pick(5)) {
            case 0:  // said twice, or back in the inverse
                s.relate.push_back({a, r, b});
                s.relate.push_back(pick(2) ? std::tuple{a, r, b} : std::tuple{b, inverseOf(r), a});
                break;
            case 1:  // contradicted
                s.relate.push_back({a, r, b});
                s.relate.push_back({a, r == neben ? links : inverseOf(r), b});
                break;
            case 2:  // a cycle through three objects
                if (among >= 3) {
                    const int c = (std::max(a, b) + 1) % among;
                    s.relate.push_back({a, r, b});
                    s.relate.push_back({b, r, c});
                    s.relate.push_back({c, r, a});
                }
                break;
            default:
                s.relate.push_back({a, r, b});
        }
    }
    return s;
}

// Compares both searches on `count` random scenes drawn from `seed`, leaving
// out those on which the plain search would visit more than 600 nodes.
void compareOnRandomScenes(unsigned seed, int count) {
    std::mt19937 random(seed);
    for (int compared = 0; compared < count;) {
        const Sentences sentences = randomSentences(random);
        if (literalNodes(Scene(sentences), 600) < 0) continue;
        expectSameAsLiteral(sentences, describe(sentences));
        if (::testing::Test::HasFailure()) return;
        ++compared;
    }
}

// Four parts of 500 scenes, so that the test runner can run them side by
// side. The unoptimised sanitizer build runs about a hundred times slower
// and checks 25 scenes per part.
#ifdef SANITIZED_BUILD
constexpr int scenesPerPart = 25;
#else
constexpr int scenesPerPart = 500;
#endif
TEST(PlaceScene, AgreesWithPlainSearchOnRandomScenesA) { compareOnRandomScenes(1, scenesPerPart); }
TEST(PlaceScene, AgreesWithPlainSearchOnRandomScenesB) { compareOnRandomScenes(2, scenesPerPart); }
TEST(PlaceScene, AgreesWithPlainSearchOnRandomScenesC) { compareOnRandomScenes(3, scenesPerPart); }
TEST(PlaceScene, AgreesWithPlainSearchOnRandomScenesD) { compareOnRandomScenes(4, scenesPerPart); }

TEST(PlaceScene, OutOfBudgetTakesTheFrontCandidatePath) {
    // o#0 first takes (5, 4, 4); o#1 then finds no cell right of it, counts
    // 1 on every cell and takes the last one scanned, (5, 4, 3). The passes
    // would find the cost-0 layout; two steps are not enough to prove it.
    const Scene scene(Sentences{2, {{0, links, 1}}});
    std::ostringstream console;
    const PlacementResult result = placeScene(scene.list, 2, console);
    EXPECT_TRUE(result.budgetExhausted);
    EXPECT_EQ(console.str(), ".");
    EXPECT_EQ(result.layout.cost, 1);
    EXPECT_EQ(result.passes, 2);
    EXPECT_EQ(result.layout.positions.at(scene.list[0]), (Pos{5, 4, 4}));
    EXPECT_EQ(result.layout.positions.at(scene.list[1]), (Pos{5, 4, 3}));
    EXPECT_EQ(result.layout.grid[5][4][4], scene.list[0]);
    EXPECT_EQ(result.layout.grid[5][4][3], scene.list[1]);
}

}  // namespace
