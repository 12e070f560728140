#include "placement_failed.h"

#include <algorithm>

namespace vuro::placement {

namespace {

constexpr int extent[3] = {gridWidth, gridHeight, gridDepth};

int& coordinate(Pos& p, int axis) {
    return axis == 0 ? p.x : axis == 1 ? p.y : p.z;
}

// The cells that share their coordinates on `axes` form one slice.
int sliceOf(int cell, int axes) {
    Pos p = cellPos(cell);
    int slice = 0;
    for (int axis = 0; axis < 3; ++axis)
        if (axes >> axis & 1) slice = slice * extent[axis] + coordinate(p, axis);
    return slice;
}

// The grid's cells in slices that may be reordered: across the axes that
// the scene compares only for equality, as many slices as the scene allows
// (one slice, the whole grid, when it allows none).
std::vector<std::vector<int>> interchangeableSlices(const Problem& problem) {
    int best = 0, bestCount = 1;
    for (int axes = 1; axes < 8; ++axes) {
        int count = 1;
        for (int axis = 0; axis < 3; ++axis)
            if (axes >> axis & 1) count *= extent[axis];
        if (count > bestCount && comparesOnlyForEquality(problem, axes)) {
            best = axes;
            bestCount = count;
        }
    }
    std::vector<std::vector<int>> slices(bestCount);
    for (int cell = 0; cell < cellCount; ++cell) slices[sliceOf(cell, best)].push_back(cell);
    return slices;
}

}  // namespace

bool comparesOnlyForEquality(const Problem& problem, int axes) {
    int used = 0;
    for (const std::vector<Link>& links : problem.earlier)
        for (const Link& link : links) used |= link.mask;
    const Pos origin{0, 0, 0};
    for (int r = 0; r < relationCount; ++r) {
        if (!(used >> r & 1)) continue;
        for (int dx = 1 - gridWidth; dx < gridWidth; ++dx)
            for (int dy = 1 - gridHeight; dy < gridHeight; ++dy)
                for (int dz = 1 - gridDepth; dz < gridDepth; ++dz) {
                    const Pos difference{dx, dy, dz};
                    Pos stand = difference;  // the differences on `axes` made 1
                    bool differs = false;
                    for (int axis = 0; axis < 3; ++axis) {
                        if (!(axes >> axis & 1)) continue;
                        differs = differs || coordinate(stand, axis) != 0;
                        coordinate(stand, axis) = 1;
                    }
                    if (differs && isGood(relations[r], difference, origin) !=
                                       isGood(relations[r], stand, origin))
                        return false;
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
// Sorting the slices makes reordered states alike. Every slice's bits take
// the same number of bytes, and the end mark keeps the slices apart: a
// place in a slice and an object (a scene holds at most 150) are below 150,
// never the mark's 255.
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
    if (const auto known = floors_.find(key); known != floors_.end()) {
        known->second = std::max(known->second, floor);
    } else if (bytes_ < capacityBytes) {
        floors_.emplace(key, floor);
        bytes_ += key.size() + bytesPerEntry;
    }
}

}  // namespace vuro::placement
