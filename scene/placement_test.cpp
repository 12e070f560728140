#include "placement.h"

#include <gtest/gtest.h>

#include <iostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "scene_test_support.h"
#include "search.h"

namespace vuro {

namespace {

// A scene as sentences say it.
struct Sentences {
    int objects = 0;
    std::vector<Triple> relate;
};

struct Literal {
    Complex layout;
    int passes = 0;
    std::string console;
};

Literal literalSearch(const TestScene& scene) {
    std::vector<Object*> objects = scene.list();
    const CapturedStream captured(std::cout);
    Literal literal;
    literal.layout = runPasses(objects, literal.passes);
    literal.console = captured.text();
    return literal;
}

// How many cells of the layout hold an object.
int occupiedCells(const Complex& layout) {
    int occupied = 0;
    for (const auto& plane : layout.grid)
        for (const auto& line : plane)
            for (Object* cell : line) occupied += cell != nullptr;
    return occupied;
}

void expectSameAsLiteral(const Sentences& sentences, const std::string& label) {
    const TestScene scene(sentences.objects, sentences.relate);
    const Literal literal = literalSearch(scene);
    std::ostringstream console;
    const PlacementResult fast = placeScene(scene.list(), defaultPlacementBudget, console);
    ASSERT_FALSE(fast.budgetExhausted) << label;
    EXPECT_EQ(console.str(), literal.console) << label;
    EXPECT_EQ(fast.passes, literal.passes) << label;
    EXPECT_EQ(fast.layout.cost, literal.layout.cost) << label;
    EXPECT_EQ(fast.layout.grid, literal.layout.grid) << label;
    EXPECT_EQ(fast.layout.positions, literal.layout.positions) << label;
}

std::string describe(const Sentences& sentences) {
    std::string text = std::to_string(sentences.objects) + " objects:";
    for (auto [a, r, b] : sentences.relate)
        text += " [o#" + std::to_string(a) + " " + relations[r].phrase + " o#" + std::to_string(b) +
                "]";
    return text;
}

// Scenes whose layout is known, each run through the literal passes and
// through placeScene: both give these cells (of the objects in scene
// order), this cost and these passes, and print ".".
struct KnownScene {
    const char* name;
    int objects;
    std::vector<Triple> relate;
    std::vector<Pos> cells;
    int cost;
    int passes;
};

void PrintTo(const KnownScene& known, std::ostream* out) {
    *out << known.name;
}

class KnownScenes : public testing::TestWithParam<KnownScene> {};

void expectKnownLayout(const KnownScene& known, const TestScene& scene, const Complex& layout,
                       int passes, const std::string& console, const char* search) {
    EXPECT_EQ(console, ".") << search;
    EXPECT_EQ(passes, known.passes) << search;
    EXPECT_EQ(layout.cost, known.cost) << search;
    ASSERT_EQ(layout.positions.size(), known.cells.size()) << search;
    EXPECT_EQ(occupiedCells(layout), scene.size()) << search;
    for (int i = 0; i < scene.size(); ++i) {
        const Pos p = known.cells[i];
        EXPECT_EQ(layout.positions.at(scene.list()[i]), p) << search << ": object " << i;
        EXPECT_EQ(layout.grid[p.x][p.y][p.z], scene.list()[i]) << search << ": object " << i;
    }
}

TEST_P(KnownScenes, BothSearchesFindTheFirstLayoutOfSmallestCost) {
    const KnownScene& known = GetParam();
    const TestScene scene(known.objects, known.relate);
    const Literal literal = literalSearch(scene);
    expectKnownLayout(known, scene, literal.layout, literal.passes, literal.console, "literal");
    std::ostringstream console;
    const PlacementResult fast = placeScene(scene.list(), defaultPlacementBudget, console);
    EXPECT_FALSE(fast.budgetExhausted);
    expectKnownLayout(known, scene, fast.layout, fast.passes, console.str(), "placeScene");
}

// Scene indices: 0 haus#1, 1 baum#1, 2 turm#1 (in "baumFirst", 0 is baum#1).
INSTANTIATE_TEST_SUITE_P(
    Examples, KnownScenes,
    testing::Values(
        KnownScene{"emptyScene", 0, {}, {}, 0, 1},
        KnownScene{"oneInstance", 1, {}, {{5, 4, 4}}, 0, 1},
        KnownScene{"leftOf", 2, {{0, links, 1}}, {{4, 4, 4}, {5, 4, 4}}, 0, 1},
        KnownScene{"baumFirst", 2, {{1, links, 0}}, {{5, 4, 4}, {4, 4, 4}}, 0, 1},
        KnownScene{"beside", 2, {{0, neben, 1}}, {{5, 4, 4}, {5, 4, 3}}, 0, 1},
        KnownScene{"inFrontOf", 2, {{0, vor, 1}}, {{5, 4, 4}, {5, 4, 3}}, 0, 1},
        KnownScene{"above", 2, {{0, xber, 1}}, {{5, 3, 4}, {5, 4, 4}}, 0, 1},
        KnownScene{
            "leftAndRightOf", 2, {{0, links, 1}, {0, rechts, 1}}, {{5, 4, 4}, {4, 4, 4}}, 1, 2},
        KnownScene{"cycleOfThree",
                   3,
                   {{0, links, 1}, {1, links, 2}, {2, links, 0}},
                   {{5, 4, 4}, {3, 4, 4}, {4, 4, 4}},
                   1,
                   2},
        KnownScene{"itselfBeside", 1, {{0, neben, 0}}, {{5, 4, 4}}, 0, 1},
        KnownScene{"twoUnrelated", 2, {}, {{5, 4, 4}, {5, 4, 3}}, 0, 1}),
    [](const testing::TestParamInfo<KnownScene>& info) { return info.param.name; });

// A scene of 2 to 7 objects. Most objects relate to an earlier one, which
// keeps the plain search short; on top come relations between random objects
// (an object and itself included): sentences said twice or back in the
// inverse, contradictions and cycles of three, half of them among the first
// objects, where the plain search refutes them quickly.
Sentences randomSentences(std::mt19937& random) {
    auto pick = [&](int below) {
        return static_cast<int>(random() % static_cast<unsigned>(below));
    };
    Sentences s;
    s.objects = 2 + pick(6);
    for (int k = 1; k < s.objects; ++k) {
        if (pick(4) == 0) continue;
        const int j = pick(k), r = pick(relationCount);
        s.relate.push_back(pick(2) ? Triple{k, r, j} : Triple{j, r, k});
    }
    const int extra = pick(4);
    for (int e = 0; e < extra; ++e) {
        const int among = pick(2) ? std::min(s.objects, 3) : s.objects;
        const int a = pick(among), b = pick(among), r = pick(relationCount);
        switch (pick(5)) {
            case 0:  // said twice, or back in the inverse
                s.relate.push_back({a, r, b});
                s.relate.push_back(pick(2) ? Triple{a, r, b} : Triple{b, inverseOf(r), a});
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
        if (literalNodes(TestScene(sentences.objects, sentences.relate).list(), 600) < 0) continue;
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
TEST(PlaceScene, AgreesWithPlainSearchOnRandomScenesA) {
    compareOnRandomScenes(1, scenesPerPart);
}
TEST(PlaceScene, AgreesWithPlainSearchOnRandomScenesB) {
    compareOnRandomScenes(2, scenesPerPart);
}
TEST(PlaceScene, AgreesWithPlainSearchOnRandomScenesC) {
    compareOnRandomScenes(3, scenesPerPart);
}
TEST(PlaceScene, AgreesWithPlainSearchOnRandomScenesD) {
    compareOnRandomScenes(4, scenesPerPart);
}

TEST(PlaceScene, OutOfBudgetTakesTheFrontCandidatePath) {
    // o#0 first takes (5, 4, 4); o#1 then finds no cell right of it, counts
    // 1 on every cell and takes the last one scanned, (5, 4, 3). The passes
    // would find the cost-0 layout; two steps are not enough to prove it.
    const TestScene scene(2, {{0, links, 1}});
    std::ostringstream console;
    const PlacementResult result = placeScene(scene.list(), 2, console);
    EXPECT_TRUE(result.budgetExhausted);
    EXPECT_EQ(console.str(), ".");
    EXPECT_EQ(result.layout.cost, 1);
    EXPECT_EQ(result.passes, 2);
    EXPECT_EQ(result.layout.positions.at(scene.list()[0]), (Pos{5, 4, 4}));
    EXPECT_EQ(result.layout.positions.at(scene.list()[1]), (Pos{5, 4, 3}));
    EXPECT_EQ(result.layout.grid[5][4][4], scene.list()[0]);
    EXPECT_EQ(result.layout.grid[5][4][3], scene.list()[1]);
}

}  // namespace

}  // namespace vuro
