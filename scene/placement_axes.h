#pragma once

// A lower bound from the coordinates alone. A relation that holds asks, on
// each axis, for one of three things between its two objects: an order
// ("links von": a smaller x; strict, since the two stand in one row and
// never share a cell), equality (the same row and layer), or a distance of
// at most one ("neben" on x and z). Every coordinate lies within the grid.
// These are constraints on differences, and a set of them can hold exactly
// when no cycle of them adds up below zero. So the relations that fail in a
// layout, left out, leave constraints that can all hold; and the fewest
// relations whose leaving out does that is a lower bound on the cost of
// every layout. It knows nothing of the rule that each object takes a cell
// of its smallest count, nor of the objects apart from the relations, but
// it sees a whole scene at once: contradictions that run through many
// objects, and a run of "links von" longer than a row.

#include <cstdint>

#include "placement_tables.h"

namespace vuro::placement {

struct AxesBound {
    int fewest = 0;         // relations that fail in every completion, at least
    bool complete = false;  // no fewer can do, or `most` was reached
};

// The fewest relations with an unplaced object (one at `level` or later)
// that must fail in every completion of `layout`, whose objects before
// `level` keep their cells; at most `most`. The search for them tries the
// relations of one contradicting cycle after another and may spend up to
// `workLimit` steps of `budget`; where that runs out it returns what it
// proved so far.
AxesBound axesBound(const Problem& problem, const PartialLayout& layout, int level, int most,
                    WorkBudget& budget, std::int64_t workLimit);

}  // namespace vuro::placement
