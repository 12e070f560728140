#pragma once

// The exact placement search: the passes of the plain search (search.h), with
// allowance 0, 1, 2, ..., accept the first complete path in depth-first order
// whose cost is at most the allowance. This search walks the same tree in the
// same order, but cuts a node when its cost so far plus a lower bound
// (placement_bounds.h) exceeds the allowance: such a subtree holds no path
// within the allowance, so the first accepted path stays the same. Passes
// that are known to fail are skipped.

#include <vector>

#include "placement_bounds.h"

namespace vuro::placement {

struct ExactResult {
    bool found = false;      // a pass accepted a path; false when the budget ran out first
    int allowance = 0;       // the accepting pass's allowance, or the last proven cost
    std::vector<int> cells;  // the accepted path, per object
    int cost = 0;            // its cost
    // When the budget ran out: the deepest node the passes reached (the
    // cheapest such node first met), where the fallback starts. Its level
    // and the cells of the objects placed above it.
    int deepestLevel = 0;
    std::vector<int> deepestCells;
};

// Runs passes from the proven cost of the scene on until one accepts a path
// or the budget runs out. `frontCells` is the front-candidate path (every
// level takes its first candidate) and `frontCost` its cost: the pass with
// that allowance accepts it first, so that pass is never run.
ExactResult searchExactly(const Problem& problem, Bounds& bounds,
                          const std::vector<int>& frontCells, int frontCost, WorkBudget& budget,
                          Progress& progress, const ProgressReport& report);

}  // namespace vuro::placement
