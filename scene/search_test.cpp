/*
 * Checks the search one pass at a time and then through the loop over passes. The single-pass
 * tests call recConstruct with a fixed allowance and look at what it leaves in the layout, the
 * list and the results, both when it returns and when it throws. Standard output is captured
 * throughout, because the printed "." is part of the behaviour.
 */
#include "search.h"

#include <gtest/gtest.h>

#include <iostream>
#include <string>
#include <vector>

#include "scene_test_support.h"

namespace vuro {

namespace {

// The grid holds exactly the placed instances of `positions`.
void expectGridMatchesPositions(const Complex& layout) {
    // Each filled cell must be the recorded position of its object, so no object fills two cells;
    // equal totals then rule out a recorded position whose cell is empty.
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

// The table of known scenes runs through this search and the fast one in
// placement_test.cpp.

TEST(RecConstruct, APassWithoutALayoutLeavesEverythingAsItFoundIt) {
    // Instance 0 fits anywhere at no cost, but instance 1 then breaks at least one of the two
    // relations, so every path costs 1 or more.
    TestScene scene(2, {{0, links, 1}, {0, rechts, 1}});
    std::vector<Object*> list = scene.list();
    Complex layout;
    std::vector<Complex> results;
    int allowance = 0;
    CapturedStream output(std::cout);

    recConstruct(layout, list, results, 0, allowance);

    EXPECT_TRUE(results.empty());
    EXPECT_EQ(output.text(), "");
    EXPECT_EQ(list, scene.list());
    EXPECT_EQ(layout.grid, Complex().grid);
    for (const auto& [object, pos] : layout.positions) EXPECT_EQ(pos, Pos());
}

TEST(RecConstruct, ACompleteLayoutOverTheAllowanceIsNotStored) {
    std::vector<Object*> list;
    Complex layout;
    std::vector<Complex> results;
    int allowance = 0;
    CapturedStream output(std::cout);

    // With no objects the layout is complete at once, but cost 1 exceeds allowance 0, and that
    // test comes first.
    recConstruct(layout, list, results, 1, allowance);

    EXPECT_TRUE(results.empty());
    EXPECT_EQ(output.text(), "");
}

TEST(RecConstruct, ACompletedLayoutEndsThePassByThrowing) {
    TestScene scene(2, {{0, xber, 1}});
    std::vector<Object*> list = scene.list();
    Complex layout;
    std::vector<Complex> results;
    int allowance = 0;
    CapturedStream output(std::cout);

    EXPECT_THROW(recConstruct(layout, list, results, 0, allowance), std::string);

    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(output.text(), ".");
    // The working layout keeps the completed path; every entry is taken.
    EXPECT_EQ(layout.grid, results[0].grid);
    EXPECT_EQ(layout.positions, results[0].positions);
    EXPECT_EQ(list, (std::vector<Object*>{nullptr, nullptr}));
}

TEST(RunPasses, FillsTheWholeGridWithUnrelatedInstances) {
    TestScene scene(gridCells, {});
    // The search nulls the entries of the list it gets; the scene's own list stays intact for the
    // lookups below.
    std::vector<Object*> list = scene.list();
    int passes = 0;
    CapturedStream output(std::cout);

    Complex layout = runPasses(list, passes);

    EXPECT_EQ(passes, 1);
    expectGridMatchesPositions(layout);
    // Each instance takes the last free cell of the scan.
    EXPECT_EQ(layout.positions.at(scene.list().front()), (Pos{5, 4, 4}));
    EXPECT_EQ(layout.positions.at(scene.list().back()), (Pos{0, 0, 0}));
}

}  // namespace

}  // namespace vuro
