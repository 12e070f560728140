#pragma once

// What every unit of the placement search shares: cells as indices, the
// violations of each relation set at each offset between two cells, sets of
// cells, the scene as index lists, and the work budget.

#include <array>
#include <bit>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <vector>

#include "layout.h"

namespace vuro::placement {

inline constexpr int cellCount = gridCells;
inline constexpr int noObject = -1;
inline constexpr int noCell = -1;
// Larger than any cost; sums of a few of them do not overflow.
inline constexpr int unreachable = std::numeric_limits<int>::max() / 4;

// A cell index runs x, then y, then z, z the fastest: the scan order.
Pos cellPos(int cell);
int cellIndex(Pos p);

// A set of relations is a bit mask over the indices of the table `relations`.
inline constexpr int maskCount = 1 << relationCount;

// Differences between two cells: x -5..5, y -4..4, z -4..4.
inline constexpr int offsetCount = (2 * gridWidth - 1) * (2 * gridHeight - 1) * (2 * gridDepth - 1);

struct Tables {
    // violated[mask][offset]: how many relations of mask fail for an object
    // whose position minus its reference's position is offset.
    std::array<std::array<std::uint8_t, offsetCount>, maskCount> violated{};
    // The fewest relations of mask that any two distinct cells violate.
    std::array<int, maskCount> pairMinimum{};
    // offset[b][a]: the index of the difference cell a minus cell b. A row
    // holds every carrier toward one reference, so that the loops over the
    // carriers read it in order.
    std::array<std::array<std::int16_t, cellCount>, cellCount> offset{};

    // How many relations of `mask`, carried by an object on cell `carrier`
    // toward one on cell `reference`, fail.
    int fails(int mask, int carrier, int reference) const {
        return violated[mask][offset[reference][carrier]];
    }
};

const Tables& tables();

struct CellSet {
    std::array<std::uint64_t, 3> words{};

    void add(int cell) { words[cell >> 6] |= std::uint64_t{1} << (cell & 63); }
    void remove(int cell) { words[cell >> 6] &= ~(std::uint64_t{1} << (cell & 63)); }
    void intersectWith(const CellSet& other) {
        for (int w = 0; w < 3; ++w) words[w] &= other.words[w];
    }
    bool empty() const { return (words[0] | words[1] | words[2]) == 0; }
    bool operator==(const CellSet&) const = default;
    bool has(int cell) const { return words[cell >> 6] >> (cell & 63) & 1; }
    bool intersects(const CellSet& other) const {
        return ((words[0] & other.words[0]) | (words[1] & other.words[1]) |
                (words[2] & other.words[2])) != 0;
    }
    int size() const {
        return std::popcount(words[0]) + std::popcount(words[1]) + std::popcount(words[2]);
    }
    // Calls visit(cell) for each cell in ascending order until it returns true.
    template <typename Visit>
    bool anyOf(Visit visit) const {
        for (int w = 0; w < 3; ++w)
            for (std::uint64_t bits = words[w]; bits != 0; bits &= bits - 1)
                if (visit(w * 64 + std::countr_zero(bits))) return true;
        return false;
    }
};

using CellValues = std::array<int, cellCount>;
// One byte per cell, padded to the cells of whole words.
using CellBytes = std::array<std::uint8_t, 192>;

// The cells where `values` holds `value`, and a set as a byte of 1 or 0 per
// cell. Both run without a branch per cell, as the bounds' inner loops need:
// which cells hold a value is hard to predict.
CellSet cellsHolding(const CellValues& values, int value);
CellBytes bytesOf(const CellSet& cells);

// The relation set between two objects of the scene, seen from one of them.
struct Link {
    int other;
    int mask;  // relations listed by the later object toward the earlier one
};

// The scene as the search sees it: objects by their index in the scene list,
// which is the order of placement.
struct Problem {
    int count = 0;
    std::vector<std::vector<Link>> earlier;  // per object: relations toward earlier objects
    std::vector<std::vector<Link>> later;    // per object: later objects related to it
    std::vector<int> firstEarlier;  // per object: its first related earlier object, or count
    std::vector<int> lastEarlier;   // per object: its last related earlier object, or -1
    // For each relation set of the scene, per reference cell: how many of
    // its relations fail for a carrier on each cell. Placing an object adds
    // such a row to a partner's counts, in a loop the compiler turns into
    // vector code; placing and removing objects is much of the fallback's
    // work.
    using FailRows = std::array<std::array<std::uint8_t, cellCount>, cellCount>;
    std::map<int, FailRows> failRows;  // by mask
};

// Only the later object's lists count, and each reference once per relation;
// references to the object itself always hold and are left out.
Problem makeProblem(const std::vector<Object*>& scene);

// Work spent by the search, in steps: search nodes and objects bounded. The
// count depends only on the scene, so every machine stops at the same point.
struct WorkBudget {
    std::int64_t limit = 0;
    std::int64_t spent = 0;

    bool exhausted() const { return spent > limit; }
};

// What a long search reports now and then: the pass's allowance, the cost
// that every layout is proven to reach, and the cost of the best layout met
// so far.
struct Progress {
    int allowance = 0;
    int provenCost = 0;
    int bestCost = 0;
    bool fallback = false;  // the exact search ran out; the fallback looks for cheap layouts
    bool finished = false;  // the last report: the search is over
};
using ProgressReport = std::function<void(const Progress&)>;

// The budget as a search spends it: each node entered costs a step, and
// every so many steps a long search reports its progress.
class NodeCounter {
  public:
    NodeCounter(WorkBudget& budget, Progress& progress, const ProgressReport& report)
        : budget_(budget), progress_(progress), report_(report) {}

    // Counts one node; false once the budget has run out.
    bool enter() {
        if (++budget_.spent > budget_.limit) return false;
        if (report_ && budget_.spent >= nextReport_) {
            nextReport_ = budget_.spent + reportEvery;
            report_(progress_);
        }
        return true;
    }

  private:
    static constexpr std::int64_t reportEvery = 1 << 16;

    WorkBudget& budget_;
    Progress& progress_;
    const ProgressReport& report_;
    std::int64_t nextReport_ = 0;
};

// The objects placed so far and every object's count per cell toward them.
struct PartialLayout {
    explicit PartialLayout(const Problem& problem);

    void place(const Problem& problem, int object, int cell);
    void remove(const Problem& problem, int object);
    bool isFree(int cell) const { return owner[cell] == noObject; }
    // The smallest count of `object` over the free cells.
    int smallestCount(int object) const;

    // Bounds count a cell as open when it is free or held by an object of
    // `loose`: treating taken cells as free can only lower a bound, so it
    // stays true, and it stays true whichever of those cells the objects
    // hold.
    bool isOpen(int cell) const { return owner[cell] == noObject || loose.has(cell); }
    // The smallest count of `object` over the open cells, and the open
    // cells where it has it.
    int smallestOpenCount(int object, CellSet& cheapest) const;
    CellSet openCells() const;

    std::vector<CellValues> counts;  // per object and cell: violations toward placed objects
    std::array<int, cellCount> owner;
    std::vector<int> cell;  // per object: its cell, or noCell
    CellSet loose;
};

// Places every object on the first candidate of its level (the last free
// cell of smallest count in scan order) and returns the cells; `cost` gets
// the path's cost.
std::vector<int> frontPath(const Problem& problem, int& cost);

// The layout with object i of `scene` on cells[i].
Complex layoutOf(const std::vector<Object*>& scene, const std::vector<int>& cells, int cost);

}  // namespace vuro::placement
