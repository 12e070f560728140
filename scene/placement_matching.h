#pragma once

// A largest matching of objects to cells, each object on a cell of its own
// set, found by augmenting paths.

#include <array>
#include <vector>

#include "placement_tables.h"

namespace vuro::placement {

// The largest number of objects that can each take a cell of its own set.
class Matching {
  public:
    explicit Matching(const std::vector<CellSet>& wishes) : wishes_(wishes) {
        owner_.fill(noObject);
    }

    int size() {
        int matched = 0;
        for (int who = 0; who < static_cast<int>(wishes_.size()); ++who) {
            seen_ = CellSet{};
            if (augment(who)) ++matched;
        }
        return matched;
    }

    // After size(): who holds `cell`, or noObject.
    int holder(int cell) const { return owner_[cell]; }

    // After size() matched everyone: whether `who` can take `cell` with all
    // others still matched, each on a cell of its own set.
    bool canTake(int who, int cell) {
        const int holder = owner_[cell];
        if (holder == noObject || holder == who) return true;
        const std::array<int, cellCount> saved = owner_;
        for (int c = 0; c < cellCount; ++c)
            if (owner_[c] == who) owner_[c] = noObject;
        owner_[cell] = who;
        seen_ = CellSet{};
        seen_.add(cell);
        const bool moved = augment(holder);
        owner_ = saved;
        return moved;
    }

  private:
    bool augment(int who) {
        return wishes_[who].anyOf([&](int cell) {
            if (seen_.has(cell)) return false;
            seen_.add(cell);
            if (owner_[cell] == noObject || augment(owner_[cell])) {
                owner_[cell] = who;
                return true;
            }
            return false;
        });
    }

    const std::vector<CellSet>& wishes_;
    std::array<int, cellCount> owner_;
    CellSet seen_;
};

}  // namespace vuro::placement
