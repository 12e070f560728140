#pragma once

// A local search over the complete paths of the search tree, for the
// fallback. A move gives one object another of its candidates (a free cell
// of its smallest count) and places every later object again, on its old
// cell where that is still a candidate and otherwise on the candidate that
// breaks the fewest relations toward its later partners' old cells. So
// every layout it meets is one the search can reach, and it can leave the
// order of the tree, which a sweep below a node cannot.

#include <cstdint>
#include <vector>

#include "placement_tables.h"

namespace vuro::placement {

struct Path {
    std::vector<int> cells;  // per object: its cell
    int cost = 0;            // the sum of the objects' counts on their cells
};

// Starts from `path` (a complete path of the tree) and returns the cheapest
// path met, until the budget runs out (a step per object placed) or a path
// of `provenCost` is met; `progress.bestCost` follows the cheapest. Worse
// paths are taken now and then, less often as the budget runs out, so that
// the search does not stick to the first path that no single move betters.
// Deterministic: the same arguments give the same path.
Path improvePath(const Problem& problem, const Path& path, int provenCost, WorkBudget& budget,
                 Progress& progress, const ProgressReport& report);

}  // namespace vuro::placement
