// The check of a finished layout, shared by the scene fuzz targets.
#pragma once

#include <cstdlib>
#include <vector>

#include "layout.h"

namespace vuro {

// A complete layout of `scene`: every object on its own cell, the grid and
// the positions agreeing, and `cost` the sum of the counts that each object
// has toward the objects placed before it.
inline void checkLayout(const std::vector<Object*>& scene, const Complex& layout) {
    Complex partial;
    int cost = 0;
    for (Object* object : scene) {
        const auto found = layout.positions.find(object);
        if (found == layout.positions.end()) std::abort();
        const Pos p = found->second;
        if (p.x < 0 || p.x >= gridWidth || p.y < 0 || p.y >= gridHeight || p.z < 0 ||
            p.z >= gridDepth)
            std::abort();
        if (layout.grid[p.x][p.y][p.z] != object) std::abort();
        if (partial.grid[p.x][p.y][p.z] != nullptr) std::abort();
        cost += unfulfilled(object, p, partial);
        partial.grid[p.x][p.y][p.z] = object;
        partial.positions[object] = p;
    }
    if (cost != layout.cost) std::abort();
    int occupied = 0;
    for (const auto& plane : layout.grid)
        for (const auto& line : plane)
            for (Object* cell : line) occupied += cell != nullptr;
    if (occupied != static_cast<int>(scene.size())) std::abort();
}

}  // namespace vuro
