#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "layout.h"
#include "placement_exact.h"

namespace vuro {

// What placeScene yields.
struct PlacementResult {
    Complex layout;  // grid, positions of every object, cost of the layout
    // The passes that the plain search runs (allowance 0, 1, 2, ... up to the
    // completing one); this search skips the passes it knows to fail.
    int passes = 0;
    // True when the work budget ran out before the search could prove the
    // best layout. `layout` is then the cheapest complete layout that the
    // fallback search met (never costlier than the front-candidate path, the
    // first candidate taken at every level), and `passes` is its cost + 1:
    // the pass that would accept it if no pass below succeeded.
    bool budgetExhausted = false;
    // Every layout that the passes can reach costs at least this much; equal
    // to the cost unless the budget ran out.
    int provenCost = 0;
    int frontCost = 0;       // cost of the front-candidate path
    std::int64_t steps = 0;  // work spent: search nodes and objects bounded
};

// Search steps that run out after a few seconds on a current desktop. Three
// quarters go to the exact search; what it leaves goes to the fallback.
inline constexpr std::int64_t defaultPlacementBudget = 10'000'000;

// Text for standard error when the budget ran out: says so, and how many
// relations the layout used breaks against how many are proven unavoidable.
std::string placementBudgetWarning(const PlacementResult& result);

// The layout that runPasses (search.h) yields for `scene`: the same cells for
// every object, the same cost and the same number of passes, and, like the
// completing pass, "." written to `console`. The scene's relations must be
// normalised already; the objects are only read. The search stops once it
// has spent more than `budget` steps; a step's work is counted after it is
// done, so the last step may overrun the budget by the work of one bound.
// The count is deterministic, so every machine gives the same answer.
// `report`, when set, is called now and then during a long search.
// REQUIRES: at most 150 objects, each listed once.
PlacementResult placeScene(const std::vector<Object*>& scene, std::int64_t budget,
                           std::ostream& console, const placement::ProgressReport& report = {});

}  // namespace vuro
