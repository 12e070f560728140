#pragma once

// Nodes of the exact search that are known to fail. Different paths often
// reach the same state: the same cells taken, and the objects that later
// objects relate to on the same cells (objects without such a relation may
// stand on the taken cells in any order). The subtrees below are then the
// same, and a failure proven below one node holds below the other. Where the
// scene's relations compare some axes only for equality (a scene without
// "vor", "hinter" and "neben" never compares layers by order or distance;
// one with only "links von" and "rechts von" compares rows only for
// equality), the slices across those axes can be reordered without changing
// a count, so states that differ by the order of their slices have the same
// subtree, mapped cell by cell, and share a key.

#include <cstddef>
#include <string>
#include <unordered_map>
#include <vector>

#include "placement_tables.h"

namespace vuro::placement {

// Whether every relation that the scene uses gives the same verdict for
// every difference that is not zero on `axes` (a mask: 1 x, 2 y, 4 z), the
// rest of the difference alike: then any reordering of the slices of cells
// that share their coordinates on those axes changes no count.
bool comparesOnlyForEquality(const Problem& problem, int axes);

class FailedNodes {
  public:
    explicit FailedNodes(const Problem& problem);

    // What the subtree below the node at `level` of `layout` depends on.
    std::string key(const PartialLayout& layout, int level) const;

    // The cost that every path below a node with this key is known to add
    // at least; 0 when nothing is known.
    int floor(const std::string& key) const;

    // Records that every path below such a node adds at least `floor`.
    // Once its keys take about `capacityBytes` the table takes no new ones.
    void remember(const std::string& key, int floor);

    static constexpr std::size_t capacityBytes = std::size_t{32} << 20;

  private:
    // What a key costs besides its own bytes: the string, the map's node
    // and bucket, the floor.
    static constexpr std::size_t bytesPerEntry = 96;
    std::size_t bytes_ = 0;
    std::vector<int> lastLater_;                // per object: its last later partner, or -1
    std::vector<std::vector<int>> sliceCells_;  // the grid in slices that may be reordered
    std::unordered_map<std::string, int> floors_;
};

}  // namespace vuro::placement
