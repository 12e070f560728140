#include "placement_anytime.h"

#include <algorithm>
#include <numeric>

#include "placement_local.h"

namespace vuro::placement {

namespace {

class AnytimeSearch {
  public:
    AnytimeSearch(const Problem& problem, Bounds& bounds, WorkBudget& budget, Progress& progress,
                  const ProgressReport& report)
        : problem_(problem),
          bounds_(bounds),
          budget_(budget),
          progress_(progress),
          nodes_(budget, progress, report),
          layout_(problem) {}

    // One sweep over the paths whose candidates' ranks add up to at most
    // `discrepancies`. False when the budget ran out.
    bool sweep(int discrepancies) {
        limited_ = false;
        return descend(0, 0, discrepancies);
    }
    // A sweep below the node that `cells` leads to at `level`, with up to
    // `discrepancies` steps away from the order of the bounds. False when
    // the budget ran out.
    bool sweepBelow(const std::vector<int>& cells, int level, int discrepancies) {
        int cost = 0;
        for (int object = 0; object < level; ++object) {
            cost += layout_.smallestCount(object);
            layout_.place(problem_, object, cells[object]);
        }
        const bool goOn = descend(level, cost, discrepancies);
        for (int object = level - 1; object >= 0; --object) layout_.remove(problem_, object);
        return goOn;
    }
    // Whether the last sweep left out a candidate for its rank.
    bool limited() const { return limited_; }

    std::vector<int> bestCells;
    int bestCost = unreachable;
    int provenCost = 0;

  private:
    bool descend(int level, int cost, int discrepancies) {
        if (!nodes_.enter()) return false;
        if (level == problem_.count) {
            if (cost < bestCost) {
                bestCost = cost;
                bestCells = layout_.cell;
                progress_.bestCost = cost;
            }
            return true;
        }
        // A path below that cannot cost less than the best met is not worth
        // entering: cut when cost + bound reaches the best cost.
        const int floor =
            bounds_.suffixBound(level, budget_) + bounds_.crossBound(layout_, level, budget_);
        if (cost + floor >= bestCost) return true;
        const Bounds::Tight tight = bounds_.tightBoundWhereWorth(layout_, level, bestCost - cost,
                                                                 floor, narrowingTally_, budget_);
        if (cost + tight.total() >= bestCost) return true;
        const int best = layout_.smallestCount(level);
        CellValues childFloor;
        if (cost + bounds_.forestBounds(layout_, level, tight, bestCost - cost - 1, childFloor,
                                        scratch_, forestTally_, budget_) >=
            bestCost)
            return true;
        // Candidates with the smaller bound first; among equal bounds, in the
        // order the exact search takes them.
        std::vector<int> candidates;
        bool letThrough = false;
        for (int cell = cellCount - 1; cell >= 0; --cell)
            if (layout_.isFree(cell) && layout_.counts[level][cell] == best) {
                candidates.push_back(cell);
                letThrough = letThrough || cost + childFloor[cell] < bestCost;
            }
        // As in the exact search, groups of failing parts are recounted
        // only where that can cut the node and a candidate is let through.
        if (tight.recountable > 0 && letThrough && cost + tight.total() + 1 >= bestCost &&
            cost + bounds_.missedBesides(layout_, level, tight, budget_) >= bestCost)
            return true;
        // Among equal bounds, the cell that leaves the later partners the
        // most room first: a bound often cannot tell a cell in a corner
        // from one in the open.
        CellValues room;
        for (int cell : candidates) room[cell] = bounds_.room(layout_, level, cell);
        budget_.spent += static_cast<std::int64_t>(candidates.size());
        std::stable_sort(candidates.begin(), candidates.end(), [&](int a, int b) {
            return childFloor[a] != childFloor[b] ? childFloor[a] < childFloor[b]
                                                  : room[a] > room[b];
        });
        for (int rank = 0; rank < static_cast<int>(candidates.size()); ++rank) {
            if (rank > discrepancies) {
                limited_ = true;
                break;
            }
            const int cell = candidates[rank];
            if (cost + childFloor[cell] >= bestCost) continue;
            layout_.place(problem_, level, cell);
            const bool goOn = descend(level + 1, cost + best, discrepancies - rank);
            layout_.remove(problem_, level);
            if (!goOn) return false;
            if (bestCost <= provenCost) return true;
        }
        return true;
    }

    const Problem& problem_;
    Bounds& bounds_;
    WorkBudget& budget_;
    Progress& progress_;
    NodeCounter nodes_;
    bool limited_ = false;

    PartialLayout layout_;
    std::vector<CellValues> scratch_;
    CutTally narrowingTally_;  // by margin
    CutTally forestTally_;     // by kind of forest
};

}  // namespace

AnytimeResult searchAnytime(const Problem& problem, Bounds& bounds,
                            const std::vector<int>& frontCells, int frontCost, int provenCost,
                            const std::vector<int>& deepestCells, int deepestLevel,
                            WorkBudget& budget, Progress& progress, const ProgressReport& report) {
    AnytimeSearch search(problem, bounds, budget, progress, report);
    search.bestCells = frontCells;
    search.bestCost = frontCost;
    search.provenCost = provenCost;
    progress.bestCost = frontCost;
    // Below the deepest node, then below its ancestors at three quarters,
    // half and a quarter of its depth, each with up to two steps away from
    // the order of the bounds: on the user-like scenes out of budget these
    // drew the cheapest layouts (0, 1 or 3 steps, and the deepest node alone
    // or with one or seven ancestors, drew more violations in all).
    constexpr int discrepanciesBelowDeepest = 2;
    constexpr int quarters = 4;
    // Half of the budget for the sweeps, the rest for the local search from
    // the cheapest path they met, which can leave the order of the tree.
    const std::int64_t forLocalSearch = (budget.limit - budget.spent) / 2;
    budget.limit -= forLocalSearch;
    bool goOn = true;
    for (int depth = quarters; goOn && depth >= 1 && search.bestCost > provenCost; --depth)
        if (const int level = deepestLevel * depth / quarters; level > 0)
            goOn = search.sweepBelow(deepestCells, level, discrepanciesBelowDeepest);
    for (int discrepancies = 0; goOn && search.bestCost > provenCost; ++discrepancies) {
        if (!search.sweep(discrepancies)) break;
        // A sweep that left nothing out searched the whole tree.
        if (!search.limited()) provenCost = search.bestCost;
    }
    budget.limit += forLocalSearch;
    const Path cheapest = improvePath(problem, {search.bestCells, search.bestCost}, provenCost,
                                      budget, progress, report);
    AnytimeResult result;
    result.cells = cheapest.cells;
    result.cost = cheapest.cost;
    result.provenCost = provenCost;
    return result;
}

}  // namespace vuro::placement
