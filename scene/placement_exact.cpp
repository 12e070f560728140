#include "placement_exact.h"

#include <algorithm>
#include <string>

#include "placement_axes.h"
#include "placement_failed.h"

namespace vuro::placement {

namespace {

// The bound from the coordinates alone may spend this share of the budget
// before the first pass: on scenes where it proves little, its search for
// relations to leave out grows fast, and the passes need the budget more.
constexpr int axesShare = 16;
// At a node, it stops after this many steps and cuts nothing.
constexpr std::int64_t axesWorkPerNode = 65536;
// Up to this many candidates, a node looks ahead before it builds forests.
constexpr int fewCandidates = 8;
// Up to this many, the look ahead alone values the candidates: the forests
// seldom cut one that it did not, each of their kinds costs a tree
// calculation, and every child's own forests see the object placed.
constexpr int lookaheadAloneUpTo = 2;

enum class Outcome { found, failed, exhausted };

// Whether the coordinates' bound pays at the nodes of a level. A call
// costs steps, and a cut spares the subtree that the node would have
// searched; the subtrees searched at the level tell what one costs. The
// bound runs where its cuts spared more than its calls cost, during a
// level's first calls, and on every 64th node besides. Leaving it out
// only cuts fewer nodes.
class AxesWorth {
  public:
    explicit AxesWorth(int levels) : levels_(levels + 1) {}

    bool worthRunning(int level) {
        Level& l = levels_[level];
        ++l.nodes;
        return l.calls < firstCalls || l.nodes % sampleEvery == 0 || l.subtrees == 0 ||
               l.cuts * (l.subtreeSteps / l.subtrees) > l.callSteps;
    }
    void called(int level, std::int64_t steps, bool cut) {
        Level& l = levels_[level];
        ++l.calls;
        l.callSteps += steps;
        l.cuts += cut;
    }
    // A node of `level` whose search below, bounds included, took `steps`.
    void searched(int level, std::int64_t steps) {
        ++levels_[level].subtrees;
        levels_[level].subtreeSteps += steps;
    }

  private:
    static constexpr std::int64_t firstCalls = 32;
    static constexpr std::int64_t sampleEvery = 64;
    struct Level {
        std::int64_t nodes = 0;
        std::int64_t calls = 0;
        std::int64_t callSteps = 0;
        std::int64_t cuts = 0;
        std::int64_t subtrees = 0;
        std::int64_t subtreeSteps = 0;
    };
    std::vector<Level> levels_;
};

class ExactSearch {
  public:
    // `axesAtNodes`: whether nodes ask the coordinates' bound, only where it
    // settled the whole scene within its share (where it cannot, its search
    // grows at every node) and saw more there than the other bounds.
    ExactSearch(const Problem& problem, Bounds& bounds, WorkBudget& budget, Progress& progress,
                const ProgressReport& report, bool axesAtNodes)
        : problem_(problem),
          bounds_(bounds),
          budget_(budget),
          nodes_(budget, progress, report),
          layout_(problem),
          childFloors_(problem.count),
          lookaheadFloors_(problem.count),
          failed_(problem),
          axesAtNodes_(axesAtNodes),
          axesWorth_(problem.count) {}

    // One pass; on failure `floor` is a lower bound, above the allowance, on
    // the cost of every complete path.
    Outcome pass(int allowance, int& floor) { return descend(0, 0, allowance, floor); }

    const std::vector<int>& cells() const { return layout_.cell; }
    int foundCost() const { return foundCost_; }
    int deepestLevel() const { return deepestLevel_; }
    const std::vector<int>& deepestCells() const { return deepestCells_; }

  private:
    // Searches below a node of `level` reached with `cost`. On failure,
    // `floor` is a lower bound, above allowance - cost, on the cost that any
    // path below the node adds.
    Outcome descend(int level, int cost, int allowance, int& floor) {
        if (!nodes_.enter()) return Outcome::exhausted;
        if (level > deepestLevel_ || (level == deepestLevel_ && cost < deepestCost_)) {
            deepestLevel_ = level;
            deepestCost_ = cost;
            deepestCells_ = layout_.cell;
        }
        if (level == problem_.count) {
            foundCost_ = cost;
            return Outcome::found;
        }
        // A node whose state failed before, with a floor that this node's
        // cost cannot afford, fails again. Its subtree is not searched, so
        // no one knows which cells its nodes would choose among: every watch
        // is touched, and no loose sibling above is skipped because of it.
        const std::string key = failed_.key(layout_, level);
        if (const int known = failed_.floor(key); cost + known > allowance) {
            floor = known;
            for (Watch& watch : watches_)
                if (!watch.touched) touch(watch);
            return Outcome::failed;
        }
        const std::int64_t before = budget_.spent;
        const Outcome outcome = search(level, cost, allowance, floor);
        if (outcome == Outcome::failed) failed_.remember(key, floor);
        if (!cutByAxes_) axesWorth_.searched(level, budget_.spent - before);
        cutByAxes_ = false;
        return outcome;
    }

    Outcome search(int level, int cost, int allowance, int& floor) {
        touchWanted(level);
        // The cheaper bound first; the wider ones only where they are needed.
        floor = bounds_.suffixBound(level, budget_) + bounds_.crossBound(layout_, level, budget_);
        if (cost + floor > allowance) return Outcome::failed;
        const int cheaper = floor;
        const int best = layout_.smallestCount(level);
        int candidates = 0;
        for (int cell = 0; cell < cellCount; ++cell) candidates += isCandidate(level, best, cell);
        // With few candidates, the look ahead at each of them comes before
        // the narrowing: it sees the relations of this level's object to its
        // partners exactly, where a forest through the object leaves some
        // out, and it often cuts every candidate on its own, sparing the
        // node its narrowing. (An object without a later partner gives it
        // nothing to value.)
        const bool lookFirst =
            candidates > 1 && candidates <= fewCandidates && !problem_.later[level].empty();
        std::vector<int> extra;
        Bounds::Lookahead ahead;
        bool lookedAhead = false;
        if (lookFirst) {
            extra = noteCandidates(level, best, candidates);
            ahead = bounds_.lookahead(layout_, level, scratch_, budget_);
            lookedAhead = true;
            if (lookAheadCuts(level, cost, allowance, best, ahead, extra, floor))
                return Outcome::failed;
        }
        const Bounds::Tight tight = bounds_.tightBoundWhereWorth(
            layout_, level, allowance - cost + 1, cheaper, narrowingTally_, budget_);
        floor = std::max(floor, tight.total());
        if (cost + floor > allowance) return Outcome::failed;
        if (!lookFirst) extra = noteCandidates(level, best, candidates);
        // A lone candidate goes down without this node's look ahead and
        // forests: for that one cell they value nearly what the child's own
        // bounds value with the object placed, and on long forced runs they
        // were two of each node's three tree calculations. Bounds only cut,
        // so leaving them out changes no result, only the node where a
        // failure shows. A watched cell that could become a candidate here
        // still needs them (see Watch).
        if (candidates == 1 && extra.empty()) {
            int cell = cellCount - 1;
            while (!isCandidate(level, best, cell)) --cell;
            layout_.place(problem_, level, cell);
            int below = 0;
            const Outcome outcome = descend(level + 1, cost + best, allowance, below);
            if (outcome != Outcome::failed) return outcome;
            layout_.remove(problem_, level);
            floor = best + below;
            return Outcome::failed;
        }
        if (!lookFirst) {
            ahead = bounds_.lookahead(layout_, level, scratch_, budget_);
            lookedAhead = ahead.next != nullptr && candidates <= fewCandidates;
            if (lookedAhead && lookAheadCuts(level, cost, allowance, best, ahead, extra, floor))
                return Outcome::failed;
        }
        CellValues& lookaheadFloors = lookaheadFloors_[level];
        CellValues& childFloors = childFloors_[level];
        // Where the look ahead valued every candidate, the forests run only
        // where they cut beyond it (see CutTally; classes of 3, 4, 5-6 and
        // 7-8 candidates), and never for one or two.
        const bool lookaheadSuffices = lookedAhead && extra.empty();
        const int forestClass = candidates <= 3 ? 0 : candidates == 4 ? 1 : candidates <= 6 ? 2 : 3;
        if (lookaheadSuffices && (candidates <= lookaheadAloneUpTo ||
                                  !forestsAfterLookahead_.worthRunning(forestClass))) {
            childFloors.fill(0);
        } else {
            floor = bounds_.forestBounds(layout_, level, tight, allowance - cost, childFloors,
                                         scratch_, forestTally_, budget_);
            if (lookaheadSuffices && forestsCutMore(level, best, allowance - cost, floor))
                forestsAfterLookahead_.cut(forestClass);
            if (cost + floor > allowance) return Outcome::failed;
        }
        // Groups of failing parts are recounted only where that can cut the
        // node and a candidate is still let through: elsewhere the node
        // fails anyway, and the recount costs a narrowing per term of each
        // part.
        if (tight.recountable > 0 && cost + tight.total() + 1 > allowance &&
            letsThrough(level, best, allowance - cost, lookedAhead)) {
            floor = std::max(floor, bounds_.missedBesides(layout_, level, tight, budget_));
            if (cost + floor > allowance) return Outcome::failed;
        }
        // The coordinates' bound, where it pays (AxesWorth): it sees
        // contradictions through many objects and runs that leave the grid.
        if (axesAtNodes_ && axesWorth_.worthRunning(level)) {
            const std::int64_t before = budget_.spent;
            const int axes =
                axesBound(problem_, layout_, level, allowance - cost + 1, budget_, axesWorkPerNode)
                    .fewest;
            const bool cuts = cost + axes > allowance;
            axesWorth_.called(level, budget_.spent - before, cuts);
            if (cuts) {
                cutByAxes_ = true;
                floor = axes;
                return Outcome::failed;
            }
        }
        for (int w : extra) {
            const int cell = watches_[w].cell;
            if (cost + childFloors[cell] <= allowance &&
                cost + best + bounds_.lookaheadBound(ahead, cell, scratch_, budget_) <= allowance)
                touch(watches_[w]);
        }
        floor = unreachable;
        // An object with no partner among the later objects changes what
        // comes after it only through the cell it takes.
        const bool loose = problem_.later[level].empty() && candidates > 1;
        CellSet alike;  // candidates whose subtree is known to fail like one already searched
        for (int cell = cellCount - 1; cell >= 0; --cell) {
            if (!isCandidate(level, best, cell)) continue;
            if (alike.has(cell)) {  // fails, one over the allowance at least (see Watch)
                floor = std::min(floor, allowance - cost + 1);
                continue;
            }
            if (cost + childFloors[cell] > allowance) {
                floor = std::min(floor, childFloors[cell]);
                continue;
            }
            if (const int childFloor =
                    lookedAhead ? lookaheadFloors[cell]
                                : best + bounds_.lookaheadBound(ahead, cell, scratch_, budget_);
                cost + childFloor > allowance) {
                floor = std::min(floor, childFloor);
                continue;
            }
            layout_.place(problem_, level, cell);
            if (loose) watch(cell);
            int below = 0;
            const Outcome outcome = descend(level + 1, cost + best, allowance, below);
            if (outcome != Outcome::failed) return outcome;
            if (loose) alike = unwatch(cell, alike);
            layout_.remove(problem_, level);
            floor = std::min(floor, best + below);
        }
        return Outcome::failed;
    }

    // Values each candidate by the look ahead (lookaheadFloors_), with
    // `floor` the smallest; whether that cuts the node. A watched cell, once
    // free, would be one more candidate here: a cut node touches the watches
    // whose cell the look ahead would let through.
    bool lookAheadCuts(int level, int cost, int allowance, int best, const Bounds::Lookahead& ahead,
                       const std::vector<int>& extra, int& floor) {
        CellValues& lookaheadFloors = lookaheadFloors_[level];
        floor = unreachable;
        for (int cell = cellCount - 1; cell >= 0; --cell) {
            if (!isCandidate(level, best, cell)) continue;
            lookaheadFloors[cell] = best + bounds_.lookaheadBound(ahead, cell, scratch_, budget_);
            floor = std::min(floor, lookaheadFloors[cell]);
        }
        if (cost + floor <= allowance) return false;
        for (int w : extra)
            if (cost + best + bounds_.lookaheadBound(ahead, watches_[w].cell, scratch_, budget_) <=
                allowance)
                touch(watches_[w]);
        return true;
    }

    // Whether `cell` is one of the node's candidates: free, and of the
    // smallest count `best` of `level`'s object.
    bool isCandidate(int level, int best, int cell) const {
        return layout_.isFree(cell) && layout_.counts[level][cell] == best;
    }

    // Whether a candidate passes the node's child floors and, where the
    // node looked ahead, its look ahead; `limit`: what a path below may
    // still add.
    bool letsThrough(int level, int best, int limit, bool lookedAhead) const {
        const CellValues& childFloors = childFloors_[level];
        const CellValues& lookaheadFloors = lookaheadFloors_[level];
        for (int cell = 0; cell < cellCount; ++cell)
            if (isCandidate(level, best, cell) && childFloors[cell] <= limit &&
                (!lookedAhead || lookaheadFloors[cell] <= limit))
                return true;
        return false;
    }

    // Whether the forests, with the node's floor `floor`, cut the node or a
    // candidate that the look ahead let through; `limit`: what a path below
    // may still add.
    bool forestsCutMore(int level, int best, int limit, int floor) const {
        if (floor > limit) return true;
        const CellValues& childFloors = childFloors_[level];
        const CellValues& lookaheadFloors = lookaheadFloors_[level];
        for (int cell = 0; cell < cellCount; ++cell)
            if (isCandidate(level, best, cell) && childFloors[cell] > limit &&
                lookaheadFloors[cell] <= limit)
                return true;
        return false;
    }

    // Siblings alike. A loose object (no later partner) on cell c and on
    // another candidate cell d lead to the same counts and the same cost
    // below; the subtrees differ only in c being taken instead of d. The
    // subtree on c is searched with c open to every bound (layout_.loose),
    // so each of its cuts holds with d taken and c free as well. Freeing c
    // changes no choice below if no node there would have c among its
    // smallest counts; taking d changes none if d is not among the cells of
    // a node whose choice the taken cells could empty. Then the subtree on d
    // fails as the subtree on c did, and is skipped. Its floor is only known
    // to be above the allowance: below c, the cell c itself may have been
    // an extra candidate cut by a bound lower than the floor returned.
    // With k loose objects watched at once, a node's choice can lose up to k
    // cells, so every cell of a choice of at most k cells is kept in
    // tightCells_, and skipped siblings must avoid them all.
    struct Watch {
        int cell;
        bool touched = false;   // a node below had the cell among its smallest counts
        std::size_t tightFrom;  // where this watch's part of tightCells_ starts
    };

    // A touched watch skips no sibling, so its cell need not stay open to
    // the bounds below any more: they see it taken, as it is.
    void touch(Watch& watch) {
        watch.touched = true;
        layout_.loose.remove(watch.cell);
    }

    // An unplaced object whose partners are all placed has its counts fixed.
    // If a watched cell is cheaper for it than every free cell, its node,
    // once reached, finds a smaller count there than its smallest and
    // touches the watch; touching it now lets the bounds on the way see the
    // cell taken.
    void touchWanted(int level) {
        for (int object = level; object < problem_.count; ++object) {
            if (problem_.firstEarlier[object] >= level || problem_.lastEarlier[object] >= level)
                continue;
            int smallest = -1;  // taken once per object, when a watch needs it
            for (Watch& watch : watches_) {
                if (watch.touched) continue;
                if (smallest < 0) smallest = layout_.smallestCount(object);
                if (layout_.counts[object][watch.cell] < smallest) touch(watch);
            }
        }
    }

    void watch(int cell) {
        watches_.push_back({cell, false, tightCells_.size()});
        layout_.loose.add(cell);
    }

    // Ends the watch of the last subtree, which failed on `cell`, and returns
    // `alike` with the candidates that now fail alike added.
    CellSet unwatch(int cell, CellSet alike) {
        const Watch watch = watches_.back();
        watches_.pop_back();
        layout_.loose.remove(cell);
        if (!watch.touched) {
            CellSet kept;
            for (std::size_t i = watch.tightFrom; i < tightCells_.size(); ++i)
                kept.add(tightCells_[i]);
            for (int c = 0; c < cellCount; ++c)
                if (!kept.has(c)) alike.add(c);
        }
        if (watches_.empty()) tightCells_.clear();
        return alike;
    }

    // What a node choosing among `candidates` cells of count `best` tells the
    // watches. Returns the watches whose cell, once free, would be one more
    // candidate here: whether that candidate would be cut is for the node's
    // bounds to tell.
    std::vector<int> noteCandidates(int level, int best, int candidates) {
        std::vector<int> extra;
        if (watches_.empty()) return extra;
        for (int w = 0; w < static_cast<int>(watches_.size()); ++w) {
            const int count = layout_.counts[level][watches_[w].cell];
            if (count < best) touch(watches_[w]);  // the smallest count itself would change
            if (count == best && !watches_[w].touched) extra.push_back(w);
        }
        if (candidates > static_cast<int>(watches_.size())) return extra;
        for (int c = 0; c < cellCount; ++c)
            if (isCandidate(level, best, c)) tightCells_.push_back(c);
        return extra;
    }

    const Problem& problem_;
    Bounds& bounds_;
    WorkBudget& budget_;
    NodeCounter nodes_;

    PartialLayout layout_;
    int foundCost_ = 0;
    // The deepest node entered (the cheapest first met among the deepest):
    // its level, cost, and every object's cell on its path.
    int deepestLevel_ = -1;
    int deepestCost_ = 0;
    std::vector<int> deepestCells_;
    std::vector<CellValues> scratch_;          // the values of the tree calculations
    std::vector<CellValues> childFloors_;      // per level: what a path pays below each cell
    std::vector<CellValues> lookaheadFloors_;  // per level: the same from the look ahead
    std::vector<Watch> watches_;               // the loose objects placed, outermost first
    std::vector<int> tightCells_;              // cells of small choices below the watches
    FailedNodes failed_;
    CutTally narrowingTally_;         // by margin
    CutTally forestTally_;            // by kind of forest
    CutTally forestsAfterLookahead_;  // by number of candidates
    const bool axesAtNodes_;
    AxesWorth axesWorth_;
    bool cutByAxes_ = false;  // the last node searched was cut by the coordinates' bound
};

}  // namespace

// Every path of a failed pass runs through a node that was cut, so no path
// costs less than the smallest cost + bound among the cut nodes: the next
// pass tried has that allowance, and never more than the front path's cost.
ExactResult searchExactly(const Problem& problem, Bounds& bounds,
                          const std::vector<int>& frontCells, int frontCost, WorkBudget& budget,
                          Progress& progress, const ProgressReport& report) {
    const int suffix = bounds.suffixBound(0, budget);
    const AxesBound axes =
        axesBound(problem, PartialLayout(problem), 0, frontCost, budget, budget.limit / axesShare);
    ExactSearch search(problem, bounds, budget, progress, report,
                       axes.complete && axes.fewest > suffix);
    ExactResult result;
    int allowance = std::min(std::max(suffix, axes.fewest), frontCost);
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
        if (outcome == Outcome::exhausted) {
            result.deepestLevel = search.deepestLevel();
            result.deepestCells = search.deepestCells();
            break;
        }
        allowance = std::min(floor, frontCost);
    }
    result.allowance = allowance;
    return result;
}

}  // namespace vuro::placement
