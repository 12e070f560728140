/*
 * Runs improvePath on generated scenes, starting from the front-candidate path. Each returned path
 * is replayed object by object on a fresh PartialLayout, so its cells and cost are checked without
 * relying on the search's own bookkeeping. One test compares two runs per scene and the summed
 * saving, the other covers the two ways to stop before any move is kept.
 */
#include "placement_local.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scene_generators.h"

namespace vuro::placement {

namespace {

// The front-candidate path, where the fallback's search starts at the latest.
Path frontCandidatePath(const Problem& problem) {
    Path path;
    path.cells = frontPath(problem, path.cost);
    return path;
}

// Whether every object stands on a free cell of its smallest count at its
// turn, and the counts add up to the path's cost.
bool isAPathOfTheTree(const Problem& problem, const Path& path) {
    PartialLayout layout(problem);
    int cost = 0;
    for (int object = 0; object < problem.count; ++object) {
        const int cell = path.cells[object];
        // The range test comes first because the cell then indexes the layout's arrays.
        if (cell < 0 || cell >= cellCount || !layout.isFree(cell)) return false;
        if (layout.counts[object][cell] != layout.smallestCount(object)) return false;
        // Counts are read before place(), which may change those of later objects.
        cost += layout.counts[object][cell];
        layout.place(problem, object, cell);
    }
    return cost == path.cost;
}

struct Case {
    int objects;
    Density density;
    int mistakes;
    unsigned seed;
};

const Case cases[] = {
    {2, Density::sparse, 1, 1},   {10, Density::dense, 2, 2},  {30, Density::sparse, 3, 3},
    {60, Density::dense, 1, 4},   {80, Density::sparse, 2, 5}, {120, Density::dense, 3, 6},
    {150, Density::sparse, 0, 7},
};

TEST(PlacementLocalSearch, ReturnsACheaperPathOfTheTreeTheSameEveryRun) {
    int frontCosts = 0;
    int improvedCosts = 0;
    for (const Case& c : cases) {
        const GeneratedScene generated = userLikeScene(c.objects, c.density, c.mistakes, c.seed);
        const TestScene scene(generated.names, generated.sentences);
        const Problem problem = makeProblem(scene.list());
        const Path front = frontCandidatePath(problem);
        const std::string label =
            std::to_string(c.objects) + " objects, seed " + std::to_string(c.seed);
        std::vector<Path> runs;
        for (int run = 0; run < 2; ++run) {
            WorkBudget budget{20'000, 0};
            Progress progress;
            // improvePath writes bestCost only when it finds a cheaper path, so without this start
            // value the check below could fail where nothing improved.
            progress.bestCost = front.cost;
            runs.push_back(improvePath(problem, front, 0, budget, progress, {}));
            EXPECT_LE(budget.spent, budget.limit + 1) << label;
            EXPECT_EQ(progress.bestCost, runs.back().cost) << label;
        }
        EXPECT_TRUE(isAPathOfTheTree(problem, runs[0])) << label;
        EXPECT_LE(runs[0].cost, front.cost) << label;
        EXPECT_EQ(runs[0].cells, runs[1].cells) << label;
        EXPECT_EQ(runs[0].cost, runs[1].cost) << label;
        frontCosts += front.cost;
        improvedCosts += runs[0].cost;
    }
    // Summed over the cases, so one scene without gain need not fail; with 30 in front costs, 19
    // passes (57 < 60) and 20 does not.
    EXPECT_LT(3 * improvedCosts, 2 * frontCosts);  // a third off at least (about half, measured)
}

TEST(PlacementLocalSearch, StopsAtTheProvenCostOrWithoutBudget) {
    const GeneratedScene generated = userLikeScene(40, Density::sparse, 2, 11);
    const TestScene scene(generated.names, generated.sentences);
    const Problem problem = makeProblem(scene.list());
    const Path front = frontCandidatePath(problem);
    // At cost 0 the second pair would stop at the proven cost and never reach the budget check.
    ASSERT_GT(front.cost, 0);
    // The first pair never enters the loop; the second enters it and its first move is refused.
    for (const auto& [limit, provenCost] : {std::pair{1'000'000, front.cost}, {0, 0}}) {
        WorkBudget budget{limit, 0};
        Progress progress;
        const Path path = improvePath(problem, front, provenCost, budget, progress, {});
        EXPECT_EQ(path.cells, front.cells);
        EXPECT_EQ(path.cost, front.cost);
        EXPECT_LE(budget.spent, 1);
    }
}

}  // namespace

}  // namespace vuro::placement
