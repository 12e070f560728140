#include "placement_failed.h"

#include <algorithm>

namespace vuro::placement {

namespace {

constexpr int extent[3] = {gridWidth, gridHeight, gridDepth};

int coordinate(const Pos& p, int axis) {
    return axis == 0 ? p.x : axis == 1 ? p.y : p.z;
}

// The grid's cells in slices across the first axis (z, y, x) that the scene
// compares only for equality, or in one slice when there is none. Several
// such axes would allow more reorderings; one is enough to find the states
// that differ by the order of their layers.
std::vector<std::vector<int>> interchangeableSlices(const Problem& problem) {
    for (int axis : {2, 1, 0}) {
        if (!comparesOnlyForEquality(problem, axis)) continue;
        std::vector<std::vector<int>> slices(extent[axis]);
        for (int cell = 0; cell < cellCount; ++cell)
            slices[coordinate(cellPos(cell), axis)].push_back(cell);
        return slices;
    }
    std::vector<std::vector<int>> whole(1);
    for (int cell = 0; cell < cellCount; ++cell) whole[0].push_back(cell);
    return whole;
}

}  // namespace

bool comparesOnlyForEquality(const Problem& problem, int axis) {
    int used = 0;
    for (const std::vector<Link>& links : problem.earlier)
        for (const Link& link : links) used |= link.mask;
    const Pos origin{0, 0, 0};
    for (int r = 0; r < relationCount; ++r) {
        if (!(used >> r & 1)) continue;
        for (int dx = 1 - gridWidth; dx < gridWidth; ++dx)
            for (int dy = 1 - gridHeight; dy < gridHeight; ++dy)
                for (int dz = 1 - gridDepth; dz < gridDepth; ++dz) {
                    Pos difference{dx, dy, dz};
                    if (coordinate(difference, axis) != 1) continue;
                    const bool verdict = isGood(relations[r], difference, origin);
                    for (int other = 1 - extent[axis]; other < extent[axis]; ++other) {
                        if (other == 0) continue;
                        (axis == 0   ? difference.x
                         : axis == 1 ? difference.y
                                     : difference.z) = other;
                        if (isGood(relations[r], difference, origin) != verdict) return false;
                    }
                }
    }
    return true;
}

FailedNodes::FailedNodes(const Problem& problem)
    : lastLater_(problem.count, -1), sliceCells_(interchangeableSlices(problem)) {
    for (int object = 0; object < problem.count; ++object)
        if (!problem.later[object].empty()) lastLater_[object] = problem.later[object].back().other;
}

// Per slice: one bit per cell for taken, then (cell in the slice, object)
// for each object on it that an object at `level` or later relates to.
// Sorting the slices makes reordered states alike. The end mark keeps the
// slices apart: a place in a slice is below 150, never the mark's 255.
std::string FailedNodes::key(const PartialLayout& layout, int level) const {
    std::vector<std::string> slices(sliceCells_.size());
    for (std::size_t s = 0; s < sliceCells_.size(); ++s) {
        const std::vector<int>& cells = sliceCells_[s];
        std::string& slice = slices[s];
        slice.assign((cells.size() + 7) / 8, '\0');
        for (std::size_t i = 0; i < cells.size(); ++i) {
            const int owner = layout.owner[cells[i]];
            if (owner == noObject) continue;
            slice[i / 8] = static_cast<char>(slice[i / 8] | 1 << (i % 8));
        }
        for (std::size_t i = 0; i < cells.size(); ++i) {
            const int owner = layout.owner[cells[i]];
            if (owner == noObject || lastLater_[owner] < level) continue;
            slice += static_cast<char>(i);
            slice += static_cast<char>(owner);
        }
        slice += '\xff';
    }
    std::sort(slices.begin(), slices.end());
    std::string key(1, static_cast<char>(level));
    for (const std::string& slice : slices) key += slice;
    return key;
}

int FailedNodes::floor(const std::string& key) const {
    const auto known = floors_.find(key);
    return known == floors_.end() ? 0 : known->second;
}

void FailedNodes::remember(const std::string& key, int floor) {
    if (const auto known = floors_.find(key); known != floors_.end())
        known->second = std::max(known->second, floor);
    else if (floors_.size() < capacity)
        floors_.emplace(key, floor);
}

}  // namespace vuro::placement
