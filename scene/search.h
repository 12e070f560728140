#pragma once

#include <vector>

#include "layout.h"

namespace vuro {

// One pass of the placement search, depth first, placing the objects in
// the order of `objects` on empty cells of `layout`. At each level only the
// empty cells of smallest unfulfilled count are tried, last scanned first
// (the scan runs x, then y, then z); `cost` sums those counts along the path
// and a path whose cost exceeds `allowance` is abandoned.
//
// The first complete layout is stored as a copy at the end of `results`, "."
// is printed, and the pass ends by throwing an empty std::string, leaving
// `layout` and `objects` as they were at that moment. A pass that finds none
// returns with `objects` and the grid as they were on entry; `positions` then
// keeps an entry for every object it placed, set to the unplaced position.
// An entry of `objects` is null while an enclosing level has placed its
// object.
void recConstruct(Complex& layout, std::vector<Object*>& objects, std::vector<Complex>& results,
                  int cost, int& allowance);

// Runs search passes with the allowance 0, 1, 2, ... until one stores a
// layout, and returns that layout; `passes` is set to the number of passes
// run. Prints the "." of the completing pass. REQUIRES: at most 150 objects
// (otherwise no pass can complete).
Complex runPasses(std::vector<Object*>& objects, int& passes);

}  // namespace vuro
