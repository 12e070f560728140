#pragma once

// The fallback when the exact search runs out of its budget: a search for
// cheap complete paths of the same tree (each object on a free cell of its
// smallest count), that keeps the cheapest path met. It takes, at every
// node, the candidates in the order of their lower bounds (among equal
// bounds, the cell that leaves the later partners the most room first) and
// allows a growing number of steps away from that order (limited
// discrepancy), and it never enters a subtree whose bound shows it cannot
// beat the cheapest path met so far. It starts below the deepest node that
// the exact search reached, whose path stayed within an allowance all the
// way down, and below a few of its ancestors, and then sweeps from the
// root. Half of the budget left goes to these sweeps, the other half to a
// local search from the cheapest path they met (placement_local.h). It is
// deterministic: the same scene and budget give the same path.

#include <vector>

#include "placement_exact.h"

namespace vuro::placement {

struct AnytimeResult {
    std::vector<int> cells;  // per object: its cell on the cheapest path met
    int cost = 0;
    int provenCost = 0;  // no path costs less
};

// Starts from the front-candidate path and returns the cheapest path met
// within the budget, never one that costs more than the front path.
// `provenCost`: no path costs less; the search stops once it meets a path
// of that cost. `deepestCells`: the path to the node at `deepestLevel` that
// the exact search reached deepest, searched below first (with some of its
// ancestors).
AnytimeResult searchAnytime(const Problem& problem, Bounds& bounds,
                            const std::vector<int>& frontCells, int frontCost, int provenCost,
                            const std::vector<int>& deepestCells, int deepestLevel,
                            WorkBudget& budget, Progress& progress, const ProgressReport& report);

}  // namespace vuro::placement
