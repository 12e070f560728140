#include "search.h"

#include <gtest/gtest.h>

#include <deque>
#include <iostream>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace {

enum RelationIndex { links, rechts, neben, vor, hinter, xber, unter };

using Triple = std::tuple<int, int, int>;  // carrier, relation, reference

// Collects what the search prints on standard output while it lives.
class CapturedOutput {
  public:
    CapturedOutput() : saved_(std::cout.rdbuf(text_.rdbuf())) {}
    ~CapturedOutput() { std::cout.rdbuf(saved_); }
    std::string text() const { return text_.str(); }

  private:
    std::ostringstream text_;
    std::streambuf* saved_;
};

// A normalised scene: the instances (a deque keeps their addresses) and the
// scene list pointing to them, in order.
struct Scene {
    std::deque<Object> instances;
    std::vector<Object*> list;

    Scene(int size, const std::vector<Triple>& recorded) {
        for (int i = 0; i < size; ++i) instances.emplace_back("obj#" + std::to_string(i), Pixmap());
        for (Object& instance : instances) list.push_back(&instance);
        for (auto [carrier, relation, reference] : recorded)
            instances[carrier].relationMap[&relations[relation]].push_back(&instances[reference]);
        for (Object* instance : list) resort(instance);
    }
};

// The grid holds exactly the placed instances of `positions`.
void expectGridMatchesPositions(const Complex& layout) {
    int filled = 0;
    for (int x = 0; x < gridWidth; ++x)
        for (int y = 0; y < gridHeight; ++y)
            for (int z = 0; z < gridDepth; ++z) {
                Object* cell = layout.grid[x][y][z];
                if (cell == nullptr) continue;
                ++filled;
                EXPECT_EQ(layout.positions.at(cell), (Pos{x, y, z}));
            }
    int placed = 0;
    for (const auto& [object, pos] : layout.positions) placed += pos == Pos() ? 0 : 1;
    EXPECT_EQ(filled, placed);
}

struct PlacementCase {
    const char* name;
    int size;
    std::vector<Triple> recorded;
    std::vector<Pos> positions;  // of the instances in scene order
    int cost;
    int passes;
};

void PrintTo(const PlacementCase& c, std::ostream* out) {
    *out << c.name;
}

class PlacementTable : public testing::TestWithParam<PlacementCase> {};

TEST_P(PlacementTable, FindsTheFirstLayoutOfSmallestCost) {
    const PlacementCase& c = GetParam();
    Scene scene(c.size, c.recorded);
    std::vector<Object*> list = scene.list;
    int passes = -1;
    Complex layout;
    std::string printed;
    {
        CapturedOutput output;
        layout = runPasses(list, passes);
        printed = output.text();
    }

    EXPECT_EQ(printed, ".");
    EXPECT_EQ(passes, c.passes);
    EXPECT_EQ(layout.cost, c.cost);
    ASSERT_EQ(layout.positions.size(), static_cast<std::size_t>(c.size));
    for (int i = 0; i < c.size; ++i)
        EXPECT_EQ(layout.positions.at(scene.list[i]), c.positions[i]) << "instance " << i;
    expectGridMatchesPositions(layout);
}

// Scene indices: 0 haus#1, 1 baum#1, 2 turm#1 (in "baumFirst", 0 is baum#1).
INSTANTIATE_TEST_SUITE_P(
    Examples, PlacementTable,
    testing::Values(
        PlacementCase{"emptyScene", 0, {}, {}, 0, 1},
        PlacementCase{"oneInstance", 1, {}, {{5, 4, 4}}, 0, 1},
        PlacementCase{"leftOf", 2, {{0, links, 1}}, {{4, 4, 4}, {5, 4, 4}}, 0, 1},
        PlacementCase{"baumFirst", 2, {{1, links, 0}}, {{5, 4, 4}, {4, 4, 4}}, 0, 1},
        PlacementCase{"beside", 2, {{0, neben, 1}}, {{5, 4, 4}, {5, 4, 3}}, 0, 1},
        PlacementCase{"inFrontOf", 2, {{0, vor, 1}}, {{5, 4, 4}, {5, 4, 3}}, 0, 1},
        PlacementCase{"above", 2, {{0, xber, 1}}, {{5, 3, 4}, {5, 4, 4}}, 0, 1},
        PlacementCase{
            "leftAndRightOf", 2, {{0, links, 1}, {0, rechts, 1}}, {{5, 4, 4}, {4, 4, 4}}, 1, 2},
        PlacementCase{"cycleOfThree",
                      3,
                      {{0, links, 1}, {1, links, 2}, {2, links, 0}},
                      {{5, 4, 4}, {3, 4, 4}, {4, 4, 4}},
                      1,
                      2},
        PlacementCase{"itselfBeside", 1, {{0, neben, 0}}, {{5, 4, 4}}, 0, 1},
        PlacementCase{"twoUnrelated", 2, {}, {{5, 4, 4}, {5, 4, 3}}, 0, 1}),
    [](const testing::TestParamInfo<PlacementCase>& info) { return info.param.name; });

TEST(RecConstruct, APassWithoutALayoutLeavesEverythingAsItFoundIt) {
    Scene scene(2, {{0, links, 1}, {0, rechts, 1}});
    std::vector<Object*> list = scene.list;
    Complex layout;
    std::vector<Complex> results;
    int allowance = 0;
    CapturedOutput output;

    recConstruct(layout, list, results, 0, allowance);

    EXPECT_TRUE(results.empty());
    EXPECT_EQ(output.text(), "");
    EXPECT_EQ(list, scene.list);
    EXPECT_EQ(layout.grid, Complex().grid);
    for (const auto& [object, pos] : layout.positions) EXPECT_EQ(pos, Pos());
}

TEST(RecConstruct, ACompleteLayoutOverTheAllowanceIsNotStored) {
    std::vector<Object*> list;
    Complex layout;
    std::vector<Complex> results;
    int allowance = 0;
    CapturedOutput output;

    recConstruct(layout, list, results, 1, allowance);

    EXPECT_TRUE(results.empty());
    EXPECT_EQ(output.text(), "");
}

TEST(RecConstruct, ACompletedLayoutEndsThePassByThrowing) {
    Scene scene(2, {{0, xber, 1}});
    std::vector<Object*> list = scene.list;
    Complex layout;
    std::vector<Complex> results;
    int allowance = 0;
    CapturedOutput output;

    EXPECT_THROW(recConstruct(layout, list, results, 0, allowance), std::string);

    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(output.text(), ".");
    // The working layout keeps the completed path; every entry is taken.
    EXPECT_EQ(layout.grid, results[0].grid);
    EXPECT_EQ(layout.positions, results[0].positions);
    EXPECT_EQ(list, (std::vector<Object*>{nullptr, nullptr}));
}

TEST(RunPasses, FillsTheWholeGridWithUnrelatedInstances) {
    Scene scene(gridCells, {});
    std::vector<Object*> list = scene.list;
    int passes = 0;
    CapturedOutput output;

    Complex layout = runPasses(list, passes);

    EXPECT_EQ(passes, 1);
    expectGridMatchesPositions(layout);
    // Each instance takes the last free cell of the scan.
    EXPECT_EQ(layout.positions.at(scene.list.front()), (Pos{5, 4, 4}));
    EXPECT_EQ(layout.positions.at(scene.list.back()), (Pos{0, 0, 0}));
}

}  // namespace
