#include "placement_exact.h"

#include <algorithm>

namespace placement {

namespace {

// How often, in budget steps, a long search reports its progress.
constexpr std::int64_t reportEvery = 1 << 16;

// Up to this many candidates, a node looks ahead before it builds forests.
constexpr int fewCandidates = 8;

enum class Outcome { found, failed, exhausted };

class ExactSearch {
public:
    ExactSearch(const Problem& problem, Bounds& bounds, WorkBudget& budget, Progress& progress,
                const ProgressReport& report)
        : problem_(problem),
          bounds_(bounds),
          budget_(budget),
          progress_(progress),
          report_(report),
          layout_(problem),
          childFloors_(problem.count),
          lookaheadFloors_(problem.count) {}

    // One pass; on failure `floor` is a lower bound, above the allowance, on
    // the cost of every complete path.
    Outcome pass(int allowance, int& floor) { return descend(0, 0, allowance, floor); }

    const std::vector<int>& cells() const { return layout_.cell; }
    int foundCost() const { return foundCost_; }

private:
    // Searches below a node of `level` reached with `cost`. On failure,
    // `floor` is a lower bound, above allowance - cost, on the cost that any
    // path below the node adds.
    Outcome descend(int level, int cost, int allowance, int& floor) {
        if (++budget_.spent > budget_.limit) return Outcome::exhausted;
        if (report_ && budget_.spent >= nextReport_) {
            nextReport_ = budget_.spent + reportEvery;
            report_(progress_);
        }
        if (level == problem_.count) {
            foundCost_ = cost;
            return Outcome::found;
        }
        // The cheaper bound first; the wider one only where it is needed.
        floor = bounds_.suffixBound(level, budget_) + bounds_.crossBound(layout_, level, budget_);
        if (cost + floor > allowance) return Outcome::failed;
        const Bounds::Tight tight = bounds_.tightBound(layout_, level, budget_);
        floor = std::max(floor, tight.total());
        if (cost + floor > allowance) return Outcome::failed;
        // With few candidates, the look ahead at each of them comes first: it
        // sees the relations of this level's object to its partners exactly,
        // where a forest through the object leaves some out, and it often
        // cuts every candidate before the forests are needed.
        const int best = layout_.smallestCount(level);
        const Bounds::Lookahead ahead = bounds_.lookahead(layout_, level, scratch_, budget_);
        CellValues& lookaheadFloors = lookaheadFloors_[level];
        int candidates = 0;
        for (int cell = 0; cell < cellCount; ++cell)
            candidates += layout_.isFree(cell) && layout_.counts[level][cell] == best;
        const bool lookedAhead = ahead.next != nullptr && candidates <= fewCandidates;
        if (lookedAhead) {
            floor = unreachable;
            for (int cell = cellCount - 1; cell >= 0; --cell) {
                if (!layout_.isFree(cell) || layout_.counts[level][cell] != best) continue;
                lookaheadFloors[cell] = best + bounds_.lookaheadBound(layout_, ahead, cell, scratch_, budget_);
                floor = std::min(floor, lookaheadFloors[cell]);
            }
            if (cost + floor > allowance) return Outcome::failed;
        }
        // Every forest hangs from this level's object, so its tree through
        // the object, valued at each cell, bounds every child at once: a
        // layout with the object at cell p pays at least the other trees'
        // minima plus that tree's value at p.
        CellValues& childFloors = childFloors_[level];
        childFloors.fill(0);
        for (int kind = 0; kind < forestKinds; ++kind) {
            floor = bounds_.forestBound(layout_, level, kind, tight, kindFloors_, scratch_, budget_);
            if (cost + floor > allowance) return Outcome::failed;
            for (int c = 0; c < cellCount; ++c) childFloors[c] = std::max(childFloors[c], kindFloors_[c]);
        }
        floor = unreachable;
        for (int cell = cellCount - 1; cell >= 0; --cell) {
            if (!layout_.isFree(cell) || layout_.counts[level][cell] != best) continue;
            if (cost + childFloors[cell] > allowance) {
                floor = std::min(floor, childFloors[cell]);
                continue;
            }
            if (const int childFloor =
                    lookedAhead ? lookaheadFloors[cell]
                                : best + bounds_.lookaheadBound(layout_, ahead, cell, scratch_, budget_);
                cost + childFloor > allowance) {
                floor = std::min(floor, childFloor);
                continue;
            }
            layout_.place(problem_, level, cell);
            int below = 0;
            const Outcome outcome = descend(level + 1, cost + best, allowance, below);
            if (outcome != Outcome::failed) return outcome;
            layout_.remove(problem_, level);
            floor = std::min(floor, best + below);
        }
        return Outcome::failed;
    }

    const Problem& problem_;
    Bounds& bounds_;
    WorkBudget& budget_;
    Progress& progress_;
    const ProgressReport& report_;
    std::int64_t nextReport_ = reportEvery;

    PartialLayout layout_;
    int foundCost_ = 0;
    std::vector<CellValues> scratch_;        // the values of the tree calculations
    CellValues kindFloors_;                   // one forest's bounds per cell of the level's object
    std::vector<CellValues> childFloors_;     // per level: what a path pays below each cell
    std::vector<CellValues> lookaheadFloors_;  // per level: the same from the look ahead
};

}  // namespace

// Every path of a failed pass runs through a node that was cut, so no path
// costs less than the smallest cost + bound among the cut nodes: the next
// pass tried has that allowance, and never more than the front path's cost.
ExactResult searchExactly(const Problem& problem, Bounds& bounds, const std::vector<int>& frontCells,
                          int frontCost, WorkBudget& budget, Progress& progress,
                          const ProgressReport& report) {
    ExactSearch search(problem, bounds, budget, progress, report);
    ExactResult result;
    int allowance = std::min(bounds.suffixBound(0, budget), frontCost);
    while (true) {
        if (allowance == frontCost) {
            result.found = true;
            result.cells = frontCells;
            result.cost = frontCost;
            break;
        }
        progress.allowance = allowance;
        progress.provenCost = allowance;
        int floor = 0;
        const Outcome outcome = search.pass(allowance, floor);
        if (outcome == Outcome::found) {
            result.found = true;
            result.cells = search.cells();
            result.cost = search.foundCost();
            break;
        }
        if (outcome == Outcome::exhausted) break;
        allowance = std::min(floor, frontCost);
    }
    result.allowance = allowance;
    return result;
}

}  // namespace placement
