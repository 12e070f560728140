#pragma once

#include <array>
#include <map>
#include <vector>

#include "relations.h"

namespace vuro {

// A cell of the layout grid: x 0..5 grows to the right, y 0..4 grows
// downward, z 0..4 grows toward the viewer (4 is the front layer).
// (-1, -1, -1) means not placed.
struct Pos {
    int x = -1;
    int y = -1;
    int z = -1;

    bool operator==(const Pos&) const = default;
};

inline constexpr int gridWidth = 6;
inline constexpr int gridHeight = 5;
inline constexpr int gridDepth = 5;
inline constexpr int gridCells = gridWidth * gridHeight * gridDepth;

// One layout. Invariant kept by the search: grid[p.x][p.y][p.z] is o exactly
// when positions[o] is p and p is placed. The layout does not own the objects.
struct Complex {
    std::array<std::array<std::array<Object*, gridDepth>, gridHeight>, gridWidth> grid{};
    std::map<Object*, Pos> positions;
    int cost = 0;  // unfulfilled relations on the search path that completed it
};

// True when `relation`, carried by the object at `a`, holds toward its
// reference at `b`. The comparisons are not strict; "neben" (all components
// 0) asks for the same row and neighbouring or equal x and z.
bool isGood(const Relation& relation, Pos a, Pos b);

// How many of obj's relations toward placed objects fail when obj stands at
// `pos`. Each placed reference counts at most once per relation; unplaced
// references count nothing. Whether the cell is free is not looked at.
int unfulfilled(Object* obj, Pos pos, const Complex& layout);

// Gives every reference of obj the inverse entry: for each relation R and
// each reference o listed under R, obj is appended to o's list under the
// inverse of R. Only adds, never removes or deduplicates. Each list is walked
// as it was when its walk began, so an object beside itself ends.
void resort(Object* obj);

}  // namespace vuro
