#pragma once

#include <cstdint>
#include <iosfwd>
#include <vector>

#include "layout.h"

// What placeScene yields.
struct PlacementResult {
    Complex layout;  // grid, positions of every object, cost of the layout
    int passes = 0;  // search passes with allowance 0, 1, 2, ... run up to the completing one
    // True when the work budget ran out before the search could prove the
    // best layout. `layout` is then the front-candidate path (the first
    // candidate taken at every level) and `passes` is its cost + 1: the
    // result the passes give if every pass below that cost fails.
    bool budgetExhausted = false;
    // Every layout that the passes can reach costs at least this much; equal
    // to the cost unless the budget ran out.
    int provenCost = 0;
    std::int64_t steps = 0;  // work spent: search nodes and objects bounded
};

// Search steps that run out after a few seconds on a current desktop.
inline constexpr std::int64_t defaultPlacementBudget = 6'000'000;

// Text for standard error when the budget ran out.
extern const char* const placementBudgetWarning;

// The layout that runPasses (search.h) yields for `scene`: the same cells for
// every object, the same cost and the same number of passes, and, like the
// completing pass, "." written to `console`. The scene's relations must be
// normalised already; the objects are only read. At most `budget` search
// steps are spent; the count is deterministic, so every machine gives the
// same answer.
// REQUIRES: at most 150 objects, each listed once.
PlacementResult placeScene(const std::vector<Object*>& scene, std::int64_t budget, std::ostream& console);
