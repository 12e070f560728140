#include "placement_bounds.h"

#include <algorithm>
#include <numeric>

#include "placement_matching.h"

namespace vuro::placement {

const NearCells::Entry& NearCells::get(int mask, bool childIsLater) {
    Entry& near = entries_[mask * 2 + childIsLater];
    if (!near.around.empty()) return near;
    const Tables& t = tables();
    auto fails = [&](int c, int p) {
        return childIsLater ? t.fails(mask, c, p) : t.fails(mask, p, c);
    };
    near.around.resize(cellCount);
    for (int p = 0; p < cellCount; ++p)
        for (int c = 0; c < cellCount; ++c) near.worst = std::max(near.worst, fails(c, p));
    for (int p = 0; p < cellCount; ++p)
        for (int c = 0; c < cellCount; ++c)
            if (c != p && fails(c, p) < near.worst)
                near.around[p].push_back(
                    {static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(fails(c, p))});
    near.holding.resize(cellCount);
    near.heldBy.resize(cellCount);
    near.fewest.resize(cellCount);
    for (int p = 0; p < cellCount; ++p)
        for (int c = 0; c < cellCount; ++c) {
            if (c != p && fails(c, p) == 0) {
                near.holding[p].add(c);
                near.heldBy[c].add(p);
            }
            if (c != p && fails(c, p) == t.pairMinimum[mask]) near.fewest[p].add(c);
        }
    return near;
}

void mergeChild(const Forest& forest, int i, std::vector<CellValues>& values,
                NearCells& nearCells) {
    const CellValues& child = values[i];
    CellValues& parent = values[forest.parent[i]];
    // The cheapest cell for the child besides p pays either the most that
    // the relations can fail, or less at one of the few cells near p listed
    // for this relation set.
    const NearCells::Entry& near = nearCells.get(forest.mask[i], forest.isLater[i]);
    // The child's cheapest value, and its cheapest value besides the one
    // cell that holds the cheapest alone, if one does.
    int cheapestValue = child[0];
    for (int v : child) cheapestValue = std::min(cheapestValue, v);
    const bool oneFailure = near.worst == 1;
    // The child's cells of its cheapest value, and with at most one failure
    // per cell, the parent cells where the child can take that value with
    // none failing: those that hold a cheapest child cell.
    const CellSet cheapestCells = cellsHolding(child, cheapestValue);
    const int holders = cheapestCells.size();
    int lone = -1;  // the one cell of the cheapest value, where only one has it
    CellSet held;
    cheapestCells.anyOf([&](int c) {
        lone = c;
        if (oneFailure)
            for (int w = 0; w < 3; ++w) held.words[w] |= near.heldBy[c].words[w];
        return !oneFailure;
    });
    int secondValue = cheapestValue;
    if (holders == 1) {
        secondValue = unreachable;
        for (int c = 0; c < cellCount; ++c)
            if (c != lone) secondValue = std::min(secondValue, child[c]);
    } else {
        lone = -1;
    }
    // Values at or above unreachable stay there: no sum below overflows, and
    // the result is capped.
    if (oneFailure) {
        // The cheapest value is taken at a cell of the child's cheapest value
        // where none fail, if there is one; one more otherwise. So every
        // parent cell pays the cheapest value and one, less one where it
        // holds a cheapest child cell: with that one as a byte per cell, a
        // loop without branches, which the compiler turns into vector code
        // (the merge is most of the search's time on long chains). The lone
        // cell, which the child cannot share, is settled after.
        const int lonesParent = lone >= 0 ? parent[lone] : 0;
        const CellBytes holding = bytesOf(held);
        const int paid = cheapestValue + 1;
        for (int p = 0; p < cellCount; ++p)
            parent[p] = std::min(unreachable, parent[p] + paid - holding[p]);
        if (lone < 0) return;
        parent[lone] = lonesParent;
        if (parent[lone] >= unreachable) return;
        int cheapest = secondValue + 1;
        for (auto [c, fails] : near.around[lone]) cheapest = std::min(cheapest, child[c] + fails);
        parent[lone] = std::min(unreachable, parent[lone] + cheapest);
        return;
    }
    for (int p = 0; p < cellCount; ++p) {
        if (parent[p] >= unreachable) continue;
        int cheapest = (p == lone ? secondValue : cheapestValue) + near.worst;
        for (auto [c, fails] : near.around[p]) cheapest = std::min(cheapest, child[c] + fails);
        parent[p] = std::min(unreachable, parent[p] + cheapest);
    }
}

int treeMinimum(const Forest& forest, int first, int end, std::vector<CellValues>& values,
                NearCells& near) {
    for (int i = end - 1; i > first; --i) mergeChild(forest, i, values, near);
    return *std::min_element(values[first].begin(), values[first].end());
}

Forest spanningForest(const Problem& problem, const std::vector<int>& objects, int kind) {
    const Tables& t = tables();
    Forest f;
    const int size = static_cast<int>(objects.size());
    if (size == 0) return f;
    std::vector<bool> member(problem.count, false);
    for (int v : objects) member[v] = true;
    std::vector<std::vector<Link>> around(problem.count);
    for (int k : objects)
        for (const Link& link : problem.earlier[k])
            if (member[link.other]) {
                around[k].push_back(link);
                around[link.other].push_back({k, link.mask});
            }
    if (kind % 2 == 1)
        for (int v : objects) std::reverse(around[v].begin(), around[v].end());
    // The kinds choose their trees by where their walks start ...
    std::vector<std::vector<Link>> tree(problem.count);
    std::vector<std::pair<int, int>> treeEdges;
    std::vector<bool> reached(problem.count, false);
    for (int n = 0; n < size; ++n) {
        const int start = objects[(n + kind * size / forestKinds) % size];
        if (reached[start]) continue;
        reached[start] = true;
        std::vector<int> queue{start};
        for (std::size_t i = 0; i < queue.size(); ++i)
            for (const Link& link : around[queue[i]]) {
                if (reached[link.other]) continue;
                reached[link.other] = true;
                queue.push_back(link.other);
                tree[queue[i]].push_back(link);
                tree[link.other].push_back({queue[i], link.mask});
                treeEdges.push_back(
                    {std::min(queue[i], link.other), std::max(queue[i], link.other)});
            }
    }
    // ... and all hang them from their smallest object, so that the values
    // of the first tree tell what each cell of the first object leads to.
    std::vector<bool> taken(problem.count, false);
    std::vector<int> treeOf(problem.count, -1);
    for (int root : objects) {
        if (taken[root]) continue;
        taken[root] = true;
        const int treeIndex = static_cast<int>(f.treeLeftOut.size());
        f.treeLeftOut.push_back(0);
        const std::size_t first = f.order.size();
        f.order.push_back(root);
        f.parent.push_back(-1);
        f.mask.push_back(0);
        f.isLater.push_back(false);
        f.tree.push_back(treeIndex);
        treeOf[root] = treeIndex;
        for (std::size_t i = first; i < f.order.size(); ++i) {
            const int v = f.order[i];
            for (const Link& link : tree[v]) {
                if (taken[link.other]) continue;
                taken[link.other] = true;
                f.order.push_back(link.other);
                f.parent.push_back(static_cast<int>(i));
                f.mask.push_back(link.mask);
                f.isLater.push_back(link.other > v);
                f.tree.push_back(treeIndex);
                treeOf[link.other] = treeIndex;
            }
        }
    }
    std::sort(treeEdges.begin(), treeEdges.end());
    for (int k : objects)
        for (const Link& link : problem.earlier[k])
            if (member[link.other] &&
                !std::binary_search(treeEdges.begin(), treeEdges.end(), std::pair{link.other, k})) {
                f.leftOut += t.pairMinimum[link.mask];
                f.treeLeftOut[treeOf[k]] += t.pairMinimum[link.mask];
            }
    return f;
}

namespace {

// The true minimum over layouts of a small group on an empty grid, found by
// a depth-first search that stops after a number of nodes.
class GroupSearch {
  public:
    GroupSearch(const Problem& problem, const std::vector<int>& members) {
        std::map<int, int> local;
        for (int i = 0; i < static_cast<int>(members.size()); ++i) local[members[i]] = i;
        neighbours_.resize(members.size());
        for (int k = 0; k < static_cast<int>(members.size()); ++k)
            for (const Link& link : problem.earlier[members[k]])
                if (auto j = local.find(link.other); j != local.end()) {
                    edges_.push_back({j->second, k, link.mask, &problem.failRows.at(link.mask)});
                    neighbours_[k].push_back(static_cast<int>(edges_.size()) - 1);
                    neighbours_[j->second].push_back(static_cast<int>(edges_.size()) - 1);
                }
    }

    // The minimum, or `floor` (a known lower bound) when the search runs out
    // of nodes.
    int minimum(int floor) {
        walk();
        const int count = static_cast<int>(order_.size());
        position_.assign(count, noCell);
        std::vector<int> rank(count, 0);
        for (int i = 0; i < count; ++i) rank[order_[i]] = i;
        // restMinimum_[i]: the fewest violations of the edges whose later
        // member in walk order comes at i or after.
        restMinimum_.assign(count + 1, 0);
        for (const Edge& e : edges_)
            restMinimum_[std::max(rank[e.earlier], rank[e.later])] += tables().pairMinimum[e.mask];
        for (int i = count - 1; i >= 0; --i) restMinimum_[i] += restMinimum_[i + 1];
        floor_ = floor;
        incumbent_ = unreachable;
        nodes_ = 0;
        used_.fill(false);
        step(0, 0);
        return nodes_ > nodeLimit ? floor : incumbent_;
    }

    int nodes() const { return nodes_; }

  private:
    struct Edge {
        int earlier, later, mask;
        const Problem::FailRows* fails;  // per cell of the earlier: per cell of the later
    };
    static constexpr int nodeLimit = 20000;

    // Members in breadth-first order from the first, so that each one after
    // the first meets a placed partner.
    void walk() {
        std::vector<bool> seen(neighbours_.size(), false);
        order_.assign(1, 0);
        seen[0] = true;
        for (std::size_t i = 0; i < order_.size(); ++i)
            for (int e : neighbours_[order_[i]]) {
                const int other =
                    edges_[e].earlier == order_[i] ? edges_[e].later : edges_[e].earlier;
                if (seen[other]) continue;
                seen[other] = true;
                order_.push_back(other);
            }
    }

    void step(std::size_t rank, int cost) {
        if (incumbent_ <= floor_ || nodes_ > nodeLimit) return;
        ++nodes_;
        if (cost + restMinimum_[rank] >= incumbent_) return;
        if (rank == order_.size()) {
            incumbent_ = cost;
            return;
        }
        const int member = order_[rank];
        // What each cell adds toward the placed partners, one partner at a
        // time: a loop over cells per partner has no branches. The cells
        // taken count unreachable.
        CellValues added;
        for (int cell = 0; cell < cellCount; ++cell) added[cell] = used_[cell] ? unreachable : 0;
        for (int e : neighbours_[member]) {
            const Edge& edge = edges_[e];
            const int at = position_[edge.earlier == member ? edge.later : edge.earlier];
            if (at == noCell) continue;
            const Problem::FailRows& fails = *edge.fails;
            if (edge.later == member)
                for (int cell = 0; cell < cellCount; ++cell) added[cell] += fails[at][cell];
            else
                for (int cell = 0; cell < cellCount; ++cell) added[cell] += fails[cell][at];
        }
        int most = 0;
        for (int value : added) most = std::max(most, value < unreachable ? value : 0);
        // Cheapest cells first, so that good layouts are met early.
        for (int value = 0; value <= most; ++value) {
            if (cost + value + restMinimum_[rank + 1] >= incumbent_) return;
            const bool stop = cellsHolding(added, value).anyOf([&](int cell) {
                used_[cell] = true;
                position_[member] = cell;
                step(rank + 1, cost + value);
                position_[member] = noCell;
                used_[cell] = false;
                return cost + value + restMinimum_[rank + 1] >= incumbent_;
            });
            if (stop) return;
        }
    }

    std::vector<Edge> edges_;
    std::vector<std::vector<int>> neighbours_;  // edge indices per member
    std::vector<int> order_, position_, restMinimum_;
    std::array<bool, cellCount> used_{};
    int floor_ = 0, incumbent_ = 0, nodes_ = 0;
};

// Values of forest.order[first, end): each object's count on the free cells
// other than `taken`.
void fillValues(const PartialLayout& layout, const Forest& forest, int first, int end, int taken,
                std::vector<CellValues>& values) {
    values.resize(std::max(values.size(), forest.order.size()));
    CellValues closed;  // unreachable on the cells no object may take, 0 elsewhere
    for (int c = 0; c < cellCount; ++c)
        closed[c] = !layout.isOpen(c) || c == taken ? unreachable : 0;
    for (int i = first; i < end; ++i) {
        const CellValues& counts = layout.counts[forest.order[i]];
        for (int c = 0; c < cellCount; ++c) values[i][c] = std::max(counts[c], closed[c]);
    }
}

constexpr int exactGroupSize = 10;
// Larger groups nearly always fit on the empty grid, and a search that
// shows when they do not takes too long.
constexpr std::size_t emptyGridGroupSize = 30;

}  // namespace

int groupMinimum(const Problem& problem, const std::vector<int>& members, NearCells& near,
                 WorkBudget& budget) {
    // The tree calculation with every cell free and costing nothing: every
    // layout of the group pays at least the tree's minimum plus the fewest
    // violations of each relation left out of the tree, on its own.
    const Forest forest = spanningForest(problem, members, 0);
    std::vector<CellValues> values(forest.order.size());
    for (CellValues& cells : values) cells.fill(0);
    const int tree = forest.leftOut +
                     treeMinimum(forest, 0, static_cast<int>(forest.order.size()), values, near);
    budget.spent += static_cast<std::int64_t>(members.size());
    if (static_cast<int>(members.size()) > exactGroupSize) return tree;
    GroupSearch search(problem, members);
    const int exact = search.minimum(tree);
    budget.spent += search.nodes();
    return std::max(tree, exact);
}

Bounds::Bounds(const Problem& problem)
    : problem_(problem),
      suffixBound_(problem.count + 1, -1),
      forests_(forestKinds * (problem.count + 1)),
      repeatsEarlierKind_(forestKinds * (problem.count + 1), -1),
      arcs_(problem.count + 1),
      narrowed_(problem.count + 1),
      witness_{std::vector<int>(problem.count, noCell), std::vector<int>(problem.count, 0), 0},
      conflicts_(problem.count, 0),
      termsLeftOut_(static_cast<std::size_t>(problem.count) * (problem.count + 1), 0) {}

// Groups share no relation, and a layout of all objects restricts to a
// layout of each group on an empty grid, so the groups' minima add up.
int Bounds::suffixBound(int level, WorkBudget& budget) {
    if (suffixBound_[level] >= 0) return suffixBound_[level];
    const int count = problem_.count;
    std::vector<int> parent(count);
    std::iota(parent.begin(), parent.end(), 0);
    auto root = [&](int v) {
        while (parent[v] != v) v = parent[v] = parent[parent[v]];
        return v;
    };
    for (int k = level; k < count; ++k)
        for (const Link& link : problem_.earlier[k])
            if (link.other >= level) parent[root(link.other)] = root(k);
    std::map<int, std::vector<int>> groups;
    for (int k = level; k < count; ++k) groups[root(k)].push_back(k);
    int total = 0;
    for (auto& [representative, members] : groups) {
        if (members.size() < 2) continue;
        auto known = groupMinima_.find(members);
        if (known == groupMinima_.end()) {
            int minimum = groupMinimum(problem_, members, near_, budget);
            if (members.size() <= emptyGridGroupSize)
                minimum = std::max(minimum, emptyGridTerms(level, members, budget));
            known = groupMinima_.emplace(members, minimum).first;
        }
        total += known->second;
    }
    return suffixBound_[level] = total;
}

// An unplaced object pays at least its smallest count over the free cells,
// and one more unless it takes a cell of that smallest count. The objects
// that pay only their smallest count stand on distinct cells, so there are
// at most as many of them as a largest matching of objects to such cells
// holds.
int Bounds::crossBound(const PartialLayout& layout, int level, WorkBudget& budget) {
    int total = 0;
    std::vector<CellSet> wishes;
    const int unplaced = problem_.count - level;
    for (int j = level; j < problem_.count; ++j) {
        if (problem_.firstEarlier[j] >= level) continue;  // no placed partner: 0 on every cell
        ++budget.spent;
        CellSet cheapest;
        const int best = layout.smallestOpenCount(j, cheapest);
        total += best;
        // An object with at least as many cheap cells as there are unplaced
        // objects always finds one free: leave it out.
        if (cheapest.size() < unplaced) wishes.push_back(cheapest);
    }
    if (!wishes.empty()) total += static_cast<int>(wishes.size()) - Matching(wishes).size();
    return total;
}

int Bounds::room(const PartialLayout& layout, int level, int cell) {
    CellSet open;
    for (int c = 0; c < cellCount; ++c)
        if (layout.isFree(c) && c != cell) open.add(c);
    int total = 0;
    int least = cellCount;
    for (const Link& link : problem_.later[level]) {
        CellSet suits = near_.get(link.mask, true).holding[cell];
        suits.intersectWith(open);
        total += suits.size();
        least = std::min(least, suits.size());
    }
    return least * (cellCount * relationCount * cellCount) + total;
}

const Forest& Bounds::forest(int level, int kind) {
    Forest& f = forests_[forestKinds * level + kind];
    if (!f.order.empty() || level == problem_.count) return f;
    std::vector<int> unplaced(problem_.count - level);
    std::iota(unplaced.begin(), unplaced.end(), level);
    f = spanningForest(problem_, unplaced, kind);
    return f;
}

bool Bounds::repeatsEarlierKind(int level, int kind) {
    std::int8_t& known = repeatsEarlierKind_[forestKinds * level + kind];
    if (known >= 0) return known == 1;
    // A forest's values depend on its relations, not on the order its walk
    // met them in: each tree's values at its root are the cheapest over its
    // layouts, and the trees and what they leave out are the same.
    auto relationsOf = [&](int k) {
        const Forest& f = forest(level, k);
        std::vector<std::array<int, 3>> links;
        for (std::size_t i = 0; i < f.order.size(); ++i)
            if (f.parent[i] >= 0) {
                const int a = f.order[i];
                const int b = f.order[static_cast<std::size_t>(f.parent[i])];
                links.push_back({std::min(a, b), std::max(a, b), f.mask[i]});
            }
        std::sort(links.begin(), links.end());
        return links;
    };
    const auto relations = relationsOf(kind);
    known = 0;
    for (int earlier = 0; earlier < kind && known == 0; ++earlier)
        known = relationsOf(earlier) == relations ? 1 : 0;
    return known == 1;
}

// In a tree, the unplaced objects pay their counts toward the placed objects
// on free cells, and each tree relation is paid between two distinct cells;
// every relation of the group outside the tree pays its fewest violations
// on its own. Every layout of the group is such a placement, so none costs
// less; its tight bound holds as well, so the larger of the two does.
int Bounds::forestBound(const PartialLayout& layout, int level, int kind, const Tight& tight,
                        CellValues& childFloors, std::vector<CellValues>& scratch,
                        WorkBudget& budget) {
    const Forest& f = forest(level, kind);
    const int size = static_cast<int>(f.order.size());
    fillValues(layout, f, 0, size, noCell, scratch);
    budget.spent += size;
    int total = 0;
    int firstTree = 0;
    for (int i = size - 1; i >= 0; --i) {
        if (f.parent[i] >= 0) {
            mergeChild(f, i, scratch, near_);
            continue;
        }
        const int treeIndex = f.tree[i];
        const int leftOut = f.treeLeftOut[treeIndex];
        const int value =
            std::max(leftOut + *std::min_element(scratch[i].begin(), scratch[i].end()),
                     tight.bound[treeIndex]);
        total += value;
        if (i == 0) firstTree = value;
    }
    // The first tree holds `level`'s object: on cell p it pays its tree value
    // at p, and one more than its tight sum where a tight completion cannot
    // put the object.
    const int otherTrees = total - firstTree;
    const int tightTotal = tight.total();
    for (int c = 0; c < cellCount; ++c) {
        const int treeValue = std::min(unreachable, f.treeLeftOut[0] + scratch[0][c]);
        const int tightValue = tight.bound[0] + (tight.levelCells.has(c) ? 0 : 1);
        childFloors[c] = std::min(unreachable, otherTrees + std::max(treeValue, tightValue));
        if (tight.blocked.has(c)) childFloors[c] = std::max(childFloors[c], tightTotal + 1);
    }
    return total;
}

int Bounds::forestBounds(const PartialLayout& layout, int level, const Tight& tight, int limit,
                         CellValues& childFloors, std::vector<CellValues>& scratch, CutTally& kinds,
                         WorkBudget& budget) {
    static_assert(forestKinds <= CutTally::classes);
    childFloors.fill(0);
    int largest = 0;
    CellValues kindFloors;
    for (int kind = 0; kind < forestKinds; ++kind) {
        if (repeatsEarlierKind(level, kind) || (kind > 0 && !kinds.worthRunning(kind))) continue;
        const int total = forestBound(layout, level, kind, tight, kindFloors, scratch, budget);
        if (kind > 0) {
            bool cut = total > limit && largest <= limit;
            for (int c = 0; c < cellCount && !cut; ++c)
                cut = layout.isFree(c) && kindFloors[c] > limit && childFloors[c] <= limit;
            if (cut) kinds.cut(kind);
        }
        largest = std::max(largest, total);
        if (largest > limit) break;
        for (int c = 0; c < cellCount; ++c)
            childFloors[c] = std::max(childFloors[c], kindFloors[c]);
    }
    return largest;
}

// A child that puts `level`'s object on cell p pays below it at least what
// its own first forest shows. That forest is valued here for every p
// without placing the object, with p free to every member but the object's
// partners, which can only lower it. The trees without a partner are valued
// once. In a tree with partners only the partners and their ancestors
// depend on p: the rest is merged into them once, and for each p only they
// are merged again, each partner with its relations toward p and kept off
// p itself.
Bounds::Lookahead Bounds::lookahead(const PartialLayout& layout, int level,
                                    std::vector<CellValues>& scratch, WorkBudget& budget) {
    Lookahead ahead;
    if (level + 1 >= problem_.count || problem_.later[level].empty()) return ahead;
    const Forest& next = forest(level + 1, 0);
    ahead.next = &next;
    ahead.fixed = next.leftOut;
    const int size = static_cast<int>(next.order.size());
    for (int first = 0, end = 0; first < size; first = end) {
        end = first + 1;
        while (end < size && next.parent[end] >= 0) ++end;
        fillValues(layout, next, first, end, noCell, scratch);
        budget.spent += end - first;
        std::vector<int> mask(end - first, -1);  // per member: its relations toward the object
        std::vector<bool> onPath(end - first, false);  // a partner or an ancestor of one
        for (int i = first; i < end; ++i)
            for (const Link& link : problem_.later[level]) {
                if (link.other != next.order[i]) continue;
                mask[i - first] = link.mask;
                for (int a = i; a >= first && !onPath[a - first]; a = next.parent[a])
                    onPath[a - first] = true;
            }
        if (!onPath[0]) {
            ahead.fixed += treeMinimum(next, first, end, scratch, near_);
            continue;
        }
        for (int i = end - 1; i > first; --i)
            if (!onPath[i - first]) mergeChild(next, i, scratch, near_);
        for (int i = end - 1; i >= first; --i)
            if (onPath[i - first]) ahead.onPaths.push_back({i, mask[i - first], scratch[i]});
        ahead.roots.push_back(first);
    }
    if (layout.loose.empty() && !ahead.roots.empty() && ahead.roots.front() == 0 &&
        next.order[0] == level + 1) {
        ahead.nextChooses = true;
        for (int c = 0; c < cellCount; ++c)
            ahead.nextCounts[c] = layout.isFree(c) ? layout.counts[level + 1][c] : unreachable;
        for (const Link& link : problem_.later[level])
            if (link.other == level + 1) ahead.nextRows = &problem_.failRows.at(link.mask);
    }
    return ahead;
}

int Bounds::lookaheadBound(const Lookahead& ahead, int cell, std::vector<CellValues>& scratch,
                           WorkBudget& budget) {
    if (ahead.next == nullptr) return 0;
    const Tables& t = tables();
    for (const Lookahead::OnPath& entry : ahead.onPaths) {
        CellValues& values = scratch[entry.index];
        values = entry.values;
        if (entry.mask < 0) continue;
        for (int c = 0; c < cellCount; ++c)
            if (values[c] < unreachable) values[c] += t.fails(entry.mask, c, cell);
        values[cell] = unreachable;
    }
    // The child that puts the object on `cell` places the next object on a
    // free cell of its smallest count there: every path below it does, so
    // the tree through that object may leave out its other cells.
    if (ahead.nextChooses) {
        // Plain loops without branches, which the compiler turns into
        // vector code: this runs for every candidate looked at.
        CellValues counts = ahead.nextCounts;
        if (ahead.nextRows != nullptr) {
            const auto& fails = (*ahead.nextRows)[cell];
            for (int c = 0; c < cellCount; ++c) counts[c] += fails[c];
        }
        counts[cell] = unreachable;
        int smallest = unreachable;
        for (int value : counts) smallest = std::min(smallest, value);
        CellValues& next = scratch[0];
        for (int c = 0; c < cellCount; ++c) next[c] = counts[c] > smallest ? unreachable : next[c];
    }
    // Children come after their parents in the forest's order, and the
    // entries are listed last first.
    for (const Lookahead::OnPath& entry : ahead.onPaths)
        if (ahead.next->parent[entry.index] >= 0)
            mergeChild(*ahead.next, entry.index, scratch, near_);
    int total = ahead.fixed;
    for (int root : ahead.roots)
        total = std::min(unreachable,
                         total + *std::min_element(scratch[root].begin(), scratch[root].end()));
    budget.spent += static_cast<std::int64_t>(ahead.onPaths.size());
    return total;
}

}  // namespace vuro::placement
