#include "placement.h"

#include <algorithm>
#include <array>
#include <bit>
#include <limits>
#include <map>
#include <numeric>
#include <ostream>

const char* const placementBudgetWarning =
    "Warnung: Die Suche hat ihr Arbeitslimit erreicht. Verwendet wird die erste vollst\xE4"
    "ndige Anordnung, nicht unbedingt die beste.\n";

// How the search works.
//
// The passes of the plain search (search.h) accept, with the allowance A, the
// first complete path in depth-first order whose cost is at most A. The cost
// of a path is the number of relations that its final layout violates, each
// counted at the later of its two objects. So the passes end with A = C, the
// smallest cost of any path, and yield the first path of cost C.
//
// This search walks the same tree in the same order, but cuts a node when its
// cost so far plus a lower bound on the cost still to come exceeds A: such a
// subtree holds no path within A, so the first accepted path stays the same.
// The bounds (suffixBound, crossBound, forestBound) each bound the relations
// that any layout of the unplaced objects violates, which is what every path
// below the node pays; each says why where it is computed. Siblings differ
// in one cell only, so a node also bounds each of its candidate cells before
// it places its object there (the forests valued at the object's cells, and
// the look ahead with the next level's forest), and cuts those children
// without entering them.
// Passes are skipped when they are known to fail: the next allowance tried is
// the smallest cost + bound among the cut nodes (every path of the failed
// pass runs through a cut node, so no path costs less), and never more than
// the cost of the front-candidate path, which the pass with that allowance
// accepts first.
//
// The counts of every object are kept per cell and updated as objects are
// placed and removed, instead of being recounted from the relation lists.

namespace {

constexpr int cellCount = gridCells;
constexpr int noObject = -1;
constexpr int noCell = -1;
constexpr int unreachable = std::numeric_limits<int>::max() / 4;

Pos cellPos(int cell) { return {cell / (gridHeight * gridDepth), cell / gridDepth % gridHeight, cell % gridDepth}; }

// Differences between two cells: x -5..5, y -4..4, z -4..4.
constexpr int offsetSpanY = 2 * gridHeight - 1;
constexpr int offsetSpanZ = 2 * gridDepth - 1;
constexpr int offsetCount = (2 * gridWidth - 1) * offsetSpanY * offsetSpanZ;

int offsetIndex(int dx, int dy, int dz) {
    return ((dx + gridWidth - 1) * offsetSpanY + dy + gridHeight - 1) * offsetSpanZ + dz + gridDepth - 1;
}

// A set of relations is a bit mask over the indices of the table `relations`.
constexpr int maskCount = 1 << relationCount;

struct Tables {
    // violated[mask][offset]: how many relations of mask fail for an object
    // whose position minus its reference's position is offset.
    std::array<std::array<std::uint8_t, offsetCount>, maskCount> violated{};
    // The fewest relations of mask that any two distinct cells violate.
    std::array<int, maskCount> pairMinimum{};
    // offset[a][b]: the index of the difference cell a minus cell b.
    std::array<std::array<std::int16_t, cellCount>, cellCount> offset{};
};

const Tables& tables() {
    static const Tables built = [] {
        Tables t;
        const Pos origin{0, 0, 0};
        for (int mask = 0; mask < maskCount; ++mask) {
            t.pairMinimum[mask] = unreachable;
            for (int dx = 1 - gridWidth; dx < gridWidth; ++dx)
                for (int dy = 1 - gridHeight; dy < gridHeight; ++dy)
                    for (int dz = 1 - gridDepth; dz < gridDepth; ++dz) {
                        int count = 0;
                        for (int r = 0; r < relationCount; ++r)
                            if ((mask >> r & 1) && !isGood(relations[r], Pos{dx, dy, dz}, origin)) ++count;
                        t.violated[mask][offsetIndex(dx, dy, dz)] = static_cast<std::uint8_t>(count);
                        if (dx != 0 || dy != 0 || dz != 0) t.pairMinimum[mask] = std::min(t.pairMinimum[mask], count);
                    }
        }
        for (int a = 0; a < cellCount; ++a)
            for (int b = 0; b < cellCount; ++b) {
                const Pos pa = cellPos(a), pb = cellPos(b);
                t.offset[a][b] = static_cast<std::int16_t>(offsetIndex(pa.x - pb.x, pa.y - pb.y, pa.z - pb.z));
            }
        return t;
    }();
    return built;
}

struct CellSet {
    std::array<std::uint64_t, 3> words{};

    void add(int cell) { words[cell >> 6] |= std::uint64_t{1} << (cell & 63); }
    bool has(int cell) const { return words[cell >> 6] >> (cell & 63) & 1; }
    bool intersects(const CellSet& other) const {
        return ((words[0] & other.words[0]) | (words[1] & other.words[1]) | (words[2] & other.words[2])) != 0;
    }
    int size() const {
        return std::popcount(words[0]) + std::popcount(words[1]) + std::popcount(words[2]);
    }
    template <typename Visit>
    bool anyOf(Visit visit) const {
        for (int w = 0; w < 3; ++w)
            for (std::uint64_t bits = words[w]; bits != 0; bits &= bits - 1)
                if (visit(w * 64 + std::countr_zero(bits))) return true;
        return false;
    }
};

// One relation set between two objects of the scene, seen from one of them.
struct Link {
    int other;
    int mask;  // relations listed by the later object toward the earlier one
};

// The largest number of objects that can each take a cell of its own set.
class Matching {
public:
    explicit Matching(const std::vector<CellSet>& wishes) : wishes_(wishes) { owner_.fill(noObject); }

    int size() {
        int matched = 0;
        for (int who = 0; who < static_cast<int>(wishes_.size()); ++who) {
            seen_ = CellSet{};
            if (augment(who)) ++matched;
        }
        return matched;
    }

private:
    bool augment(int who) {
        return wishes_[who].anyOf([&](int cell) {
            if (seen_.has(cell)) return false;
            seen_.add(cell);
            if (owner_[cell] == noObject || augment(owner_[cell])) {
                owner_[cell] = who;
                return true;
            }
            return false;
        });
    }

    const std::vector<CellSet>& wishes_;
    std::array<int, cellCount> owner_;
    CellSet seen_;
};

// The smallest number of violated relations among `members` (indices into
// `earlier`) over every placement on an empty grid, or a lower bound of it.
class ComponentBound {
public:
    ComponentBound(const std::vector<int>& members, const std::vector<std::vector<Link>>& earlier)
        : members_(members) {
        std::map<int, int> local;
        for (int i = 0; i < static_cast<int>(members.size()); ++i) local[members[i]] = i;
        neighbours_.resize(members.size());
        for (int k = 0; k < static_cast<int>(members.size()); ++k)
            for (const Link& link : earlier[members[k]])
                if (auto j = local.find(link.other); j != local.end()) {
                    edges_.push_back({j->second, k, link.mask});
                    neighbours_[k].push_back(static_cast<int>(edges_.size()) - 1);
                    neighbours_[j->second].push_back(static_cast<int>(edges_.size()) - 1);
                }
    }

    int value() {
        const int tree = treeBound();
        if (static_cast<int>(members_.size()) > exactSize) return tree;
        return std::max(tree, exactMinimum(tree));
    }

    // Search nodes that value() spent.
    int work() const { return nodes_; }

private:
    struct Edge {
        int earlier, later, mask;
    };
    static constexpr int exactSize = 10;
    static constexpr int exactNodeLimit = 20000;

    // Order of the members along a breadth-first walk, with the edge that
    // reached each one (-1 for the first).
    void walk(std::vector<int>& order, std::vector<int>& via) const {
        const int count = static_cast<int>(members_.size());
        via.assign(count, -2);
        order.assign(1, 0);
        via[0] = -1;
        for (std::size_t i = 0; i < order.size(); ++i)
            for (int e : neighbours_[order[i]]) {
                const int other = edges_[e].earlier == order[i] ? edges_[e].later : edges_[e].earlier;
                if (via[other] != -2) continue;
                via[other] = e;
                order.push_back(other);
            }
    }

    // The violations of a spanning tree, minimised over placements in which
    // only the two ends of each tree edge need distinct cells, plus the
    // fewest violations of every other edge on its own. Each layout of the
    // members is such a placement and pays each edge once, so no layout
    // violates fewer relations.
    int treeBound() const {
        const Tables& t = tables();
        std::vector<int> order, via;
        walk(order, via);
        int total = 0;
        std::vector<bool> inTree(edges_.size(), false);
        for (int v : order)
            if (via[v] >= 0) inTree[via[v]] = true;
        for (std::size_t e = 0; e < edges_.size(); ++e)
            if (!inTree[e]) total += t.pairMinimum[edges_[e].mask];
        std::vector<std::array<int, cellCount>> best(members_.size());
        for (auto& cells : best) cells.fill(0);
        std::array<int, cellCount> byValue;
        for (auto v = order.rbegin(); v != order.rend(); ++v) {
            if (via[*v] < 0) continue;
            const Edge& edge = edges_[via[*v]];
            const int parent = edge.earlier == *v ? edge.later : edge.earlier;
            const bool childIsLater = edge.later == *v;
            const auto& child = best[*v];
            // Cells in order of the child's value: the walk below stops at
            // the first cell whose value alone reaches the cheapest found.
            std::iota(byValue.begin(), byValue.end(), 0);
            std::stable_sort(byValue.begin(), byValue.end(), [&](int a, int b) { return child[a] < child[b]; });
            for (int p = 0; p < cellCount; ++p) {
                int cheapest = unreachable;
                for (int c : byValue) {
                    if (child[c] >= cheapest) break;
                    if (c == p) continue;
                    const int off = childIsLater ? t.offset[c][p] : t.offset[p][c];
                    cheapest = std::min(cheapest, child[c] + t.violated[edge.mask][off]);
                }
                best[parent][p] += cheapest;
            }
        }
        return total + *std::min_element(best[0].begin(), best[0].end());
    }

    // The true minimum over layouts of the members, found by a bounded
    // depth-first search; `floor` is a known lower bound. Returns the floor
    // when the search runs out of nodes.
    int exactMinimum(int floor) {
        walk(order_, via_);
        position_.assign(members_.size(), -1);
        rank_.assign(members_.size(), 0);
        for (std::size_t i = 0; i < order_.size(); ++i) rank_[order_[i]] = static_cast<int>(i);
        // restMinimum_[i]: the fewest violations of the edges whose later
        // member in walk order comes at i or after.
        restMinimum_.assign(order_.size() + 1, 0);
        for (const Edge& e : edges_)
            restMinimum_[std::max(rank_[e.earlier], rank_[e.later])] += tables().pairMinimum[e.mask];
        for (int i = static_cast<int>(order_.size()) - 1; i >= 0; --i) restMinimum_[i] += restMinimum_[i + 1];
        floor_ = floor;
        incumbent_ = unreachable;
        nodes_ = 0;
        used_.fill(false);
        exactStep(0, 0);
        return nodes_ > exactNodeLimit ? floor : incumbent_;
    }

    void exactStep(std::size_t rank, int cost) {
        if (incumbent_ <= floor_ || nodes_ > exactNodeLimit) return;
        ++nodes_;
        if (cost + restMinimum_[rank] >= incumbent_) return;
        if (rank == order_.size()) {
            incumbent_ = cost;
            return;
        }
        const Tables& t = tables();
        const int member = order_[rank];
        std::array<int, cellCount> added;
        int most = 0;
        for (int cell = 0; cell < cellCount; ++cell) {
            added[cell] = 0;
            if (used_[cell]) continue;
            for (int e : neighbours_[member]) {
                const Edge& edge = edges_[e];
                const int other = edge.earlier == member ? edge.later : edge.earlier;
                if (position_[other] < 0) continue;
                const int off = edge.later == member ? t.offset[cell][position_[other]]
                                                     : t.offset[position_[other]][cell];
                added[cell] += t.violated[edge.mask][off];
            }
            most = std::max(most, added[cell]);
        }
        // Cheapest cells first, so that good layouts are met early.
        for (int value = 0; value <= most; ++value) {
            if (cost + value + restMinimum_[rank + 1] >= incumbent_) return;
            for (int cell = 0; cell < cellCount; ++cell) {
                if (used_[cell] || added[cell] != value) continue;
                used_[cell] = true;
                position_[member] = cell;
                exactStep(rank + 1, cost + value);
                position_[member] = -1;
                used_[cell] = false;
                if (cost + value + restMinimum_[rank + 1] >= incumbent_) return;
            }
        }
    }

    std::vector<int> members_;
    std::vector<Edge> edges_;
    std::vector<std::vector<int>> neighbours_;  // edge indices per member

    std::vector<int> order_, via_, rank_, position_, restMinimum_;
    std::array<bool, cellCount> used_{};
    int floor_ = 0, incumbent_ = 0, nodes_ = 0;
};

enum class Outcome { found, failed, exhausted };

class Search {
public:
    Search(const std::vector<Object*>& scene, std::int64_t budget)
        : scene_(scene), count_(static_cast<int>(scene.size())), budget_(budget) {
        std::map<Object*, int> index;
        for (int i = 0; i < count_; ++i) index[scene[i]] = i;
        earlier_.resize(count_);
        later_.resize(count_);
        firstEarlier_.assign(count_, count_);
        for (int k = 0; k < count_; ++k) {
            // Only the later object's lists count, and each reference once
            // per relation; references to itself always hold.
            std::map<int, int> masks;
            for (int r = 0; r < relationCount; ++r) {
                auto list = scene[k]->relationMap.find(&relations[r]);
                if (list == scene[k]->relationMap.end()) continue;
                for (Object* reference : list->second)
                    if (auto j = index.find(reference); j != index.end() && j->second < k)
                        masks[j->second] |= 1 << r;
            }
            for (auto [j, mask] : masks) {
                earlier_[k].push_back({j, mask});
                later_[j].push_back({k, mask});
                firstEarlier_[k] = std::min(firstEarlier_[k], j);
            }
        }
        counts_.assign(count_, {});
        for (auto& cells : counts_) cells.fill(0);
        owner_.fill(noObject);
        cell_.assign(count_, -1);
        suffixBound_.assign(count_ + 1, -1);
        childFloors_.resize(count_);
        lookaheadFloors_.resize(count_);
        forests_.resize(forestKinds * (count_ + 1));  // never again, so references into it stay valid
    }

    PlacementResult run() {
        PlacementResult result;
        const int frontCost = takeFrontPath();
        int allowance = suffixBound(0);
        Outcome outcome = Outcome::failed;
        while (allowance < frontCost) {
            int floor = 0;
            outcome = descend(0, 0, allowance, floor);
            if (outcome != Outcome::failed) break;
            allowance = std::min(floor, frontCost);
        }
        result.provenCost = allowance;
        if (outcome == Outcome::found) {
            result.layout = layoutOf(cell_, foundCost_);
            result.passes = allowance + 1;
        } else {
            result.layout = layoutOf(frontCells_, frontCost);
            result.passes = frontCost + 1;
            result.budgetExhausted = outcome == Outcome::exhausted;
        }
        result.steps = steps_;
        return result;
    }

private:
    void place(int object, int cell) {
        const Tables& t = tables();
        owner_[cell] = object;
        cell_[object] = cell;
        for (const Link& link : later_[object])
            for (int c = 0; c < cellCount; ++c) counts_[link.other][c] += t.violated[link.mask][t.offset[c][cell]];
    }

    void remove(int object) {
        const Tables& t = tables();
        const int cell = cell_[object];
        for (const Link& link : later_[object])
            for (int c = 0; c < cellCount; ++c) counts_[link.other][c] -= t.violated[link.mask][t.offset[c][cell]];
        owner_[cell] = noObject;
        cell_[object] = -1;
    }

    // The smallest count of `object` over the empty cells.
    int smallestCount(int object) const {
        int best = unreachable;
        for (int c = 0; c < cellCount; ++c)
            if (owner_[c] == noObject) best = std::min(best, counts_[object][c]);
        return best;
    }

    // Places every object on the first candidate of its level and records the
    // cells; returns the path's cost and leaves the grid empty again.
    int takeFrontPath() {
        int cost = 0;
        for (int level = 0; level < count_; ++level) {
            const int best = smallestCount(level);
            int cell = cellCount - 1;
            while (owner_[cell] != noObject || counts_[level][cell] != best) --cell;
            place(level, cell);
            cost += best;
        }
        frontCells_ = cell_;
        for (int level = count_ - 1; level >= 0; --level) remove(level);
        return cost;
    }

    // A lower bound on the relations among the objects from `level` on that
    // every layout violates, whatever the earlier objects do: the sum over
    // the connected groups of these objects (related directly or through
    // others of them) of each group's own minimum on an empty grid. Groups
    // share no relation, and a layout of all objects restricts to a layout of
    // each group, so the minima add up.
    int suffixBound(int level) {
        if (suffixBound_[level] >= 0) return suffixBound_[level];
        std::vector<int> parent(count_);
        std::iota(parent.begin(), parent.end(), 0);
        auto root = [&](int v) {
            while (parent[v] != v) v = parent[v] = parent[parent[v]];
            return v;
        };
        for (int k = level; k < count_; ++k)
            for (const Link& link : earlier_[k])
                if (link.other >= level) parent[root(link.other)] = root(k);
        std::map<int, std::vector<int>> groups;
        for (int k = level; k < count_; ++k) groups[root(k)].push_back(k);
        int total = 0;
        for (auto& [representative, members] : groups) {
            if (members.size() < 2) continue;
            auto known = componentBounds_.find(members);
            if (known == componentBounds_.end()) {
                ComponentBound bound(members, earlier_);
                known = componentBounds_.emplace(members, bound.value()).first;
                steps_ += bound.work();
            }
            total += known->second;
        }
        return suffixBound_[level] = total;
    }

    // A lower bound on the violations between the unplaced objects (from
    // `level` on) and the placed ones. An unplaced object pays at least its
    // smallest count over the empty cells, and pays one more unless it takes
    // a cell of that smallest count. The objects that pay only their
    // smallest count stand in distinct cells, so there are at most as many
    // of them as a largest matching of objects to such cells holds.
    int crossBound(int level) {
        int total = 0;
        std::vector<CellSet> wishes;
        const int unplaced = count_ - level;
        for (int j = level; j < count_; ++j) {
            if (firstEarlier_[j] >= level) continue;  // no placed partner: 0 on every cell
            ++steps_;
            const int best = smallestCount(j);
            CellSet cheapest;
            for (int c = 0; c < cellCount; ++c)
                if (owner_[c] == noObject && counts_[j][c] == best) cheapest.add(c);
            total += best;
            // An object with at least as many cheap cells as there are
            // unplaced objects always finds one free: leave it out.
            if (cheapest.size() < unplaced) wishes.push_back(cheapest);
        }
        if (!wishes.empty()) total += static_cast<int>(wishes.size()) - Matching(wishes).size();
        return total;
    }

    // The unplaced objects (from `level` on) as a forest: each connected
    // group of them walked breadth first from its first object, with the
    // relation set that reached each object, and the relation sets left out.
    struct Forest {
        std::vector<int> order;      // objects, parents before children
        std::vector<int> parent;     // per object of order: its parent, or -1
        std::vector<int> mask;       // per object of order: relations toward the parent
        std::vector<bool> isLater;   // per object of order: whether it is the later one of the two
        int leftOut = 0;             // fewest violations of the relations outside the tree
    };

    // Several forests per level, walked from different objects: they leave
    // out different relations.
    static constexpr int forestKinds = 4;
    // Up to this many candidates, a node looks ahead before it builds forests.
    static constexpr int fewCandidates = 8;

    const Forest& forest(int level, int kind) {
        Forest& f = forests_[forestKinds * level + kind];
        if (!f.order.empty() || level == count_) return f;
        const Tables& t = tables();
        std::vector<std::vector<Link>> around(count_);
        for (int k = level; k < count_; ++k)
            for (const Link& link : earlier_[k])
                if (link.other >= level) {
                    around[k].push_back(link);
                    around[link.other].push_back({k, link.mask});
                }
        if (kind % 2 == 1)
            for (auto& links : around) std::reverse(links.begin(), links.end());
        // The kinds choose their trees by where their walks start ...
        const int unplaced = count_ - level;
        std::vector<std::vector<Link>> tree(count_);
        std::vector<std::pair<int, int>> treeEdges;
        std::vector<bool> reached(count_, false);
        for (int n = 0; n < unplaced; ++n) {
            const int start = level + (n + kind * unplaced / forestKinds) % unplaced;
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
                    treeEdges.push_back({std::min(queue[i], link.other), std::max(queue[i], link.other)});
                }
        }
        // ... and all hang them from this level's object, so that the
        // values of its tree tell what each of its cells leads to.
        std::vector<bool> taken(count_, false);
        for (int n = 0; n < unplaced; ++n) {
            const int root = level + n;
            if (taken[root]) continue;
            taken[root] = true;
            const std::size_t first = f.order.size();
            f.order.push_back(root);
            f.parent.push_back(-1);
            f.mask.push_back(0);
            f.isLater.push_back(false);
            for (std::size_t i = first; i < f.order.size(); ++i) {
                const int v = f.order[i];
                for (const Link& link : tree[v]) {
                    if (taken[link.other]) continue;
                    taken[link.other] = true;
                    f.order.push_back(link.other);
                    f.parent.push_back(static_cast<int>(i));
                    f.mask.push_back(link.mask);
                    f.isLater.push_back(link.other > v);
                }
            }
        }
        std::sort(treeEdges.begin(), treeEdges.end());
        for (int k = level; k < count_; ++k)
            for (const Link& link : earlier_[k])
                if (link.other >= level && !std::binary_search(treeEdges.begin(), treeEdges.end(), std::pair{link.other, k}))
                    f.leftOut += t.pairMinimum[link.mask];
        return f;
    }

    // For a relation set between a child and its parent in the forest: the
    // most relations that can fail, and for each parent cell the child cells
    // where fewer fail, with that number.
    struct NearCells {
        int worst = 0;
        std::vector<std::vector<std::pair<std::uint8_t, std::uint8_t>>> around;  // cell, failures
        std::vector<CellSet> holding;  // for each parent cell: the other child cells where none fail
    };

    const NearCells& nearCells(int mask, bool childIsLater) {
        NearCells& near = nearCells_[mask * 2 + childIsLater];
        if (!near.around.empty()) return near;
        const Tables& t = tables();
        auto fails = [&](int c, int p) { return t.violated[mask][childIsLater ? t.offset[c][p] : t.offset[p][c]]; };
        near.around.resize(cellCount);
        for (int p = 0; p < cellCount; ++p)
            for (int c = 0; c < cellCount; ++c) near.worst = std::max<int>(near.worst, fails(c, p));
        for (int p = 0; p < cellCount; ++p)
            for (int c = 0; c < cellCount; ++c)
                if (c != p && fails(c, p) < near.worst)
                    near.around[p].push_back({static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(fails(c, p))});
        near.holding.resize(cellCount);
        for (int p = 0; p < cellCount; ++p)
            for (int c = 0; c < cellCount; ++c)
                if (c != p && fails(c, p) == 0) near.holding[p].add(c);
        return near;
    }

    // A lower bound on all violations still to come, relations between
    // unplaced objects and toward placed ones alike: the unplaced objects,
    // linked by the relations of a spanning forest, are placed so that each
    // pays its count toward the placed objects on an empty cell, and each
    // tree relation is paid between two distinct cells; every relation
    // outside the forest pays its fewest violations on its own. Every layout
    // of the unplaced objects is such a placement, so none costs less.
    int forestBound(int level, int kind, std::array<int, cellCount>& rootValues) {
        const Forest& f = forest(level, kind);
        const int size = static_cast<int>(f.order.size());
        values_.resize(size);
        for (int i = 0; i < size; ++i) {
            const int object = f.order[i];
            for (int c = 0; c < cellCount; ++c)
                values_[i][c] = owner_[c] != noObject ? unreachable : counts_[object][c];
        }
        steps_ += size;
        int total = f.leftOut;
        for (int i = size - 1; i >= 0; --i) {
            if (f.parent[i] >= 0) {
                mergeChild(f, i);
                continue;
            }
            total += *std::min_element(values_[i].begin(), values_[i].end());
            if (i == 0) rootValues = values_[0];
        }
        return total;
    }

    // The smallest value of the tree of f that spans order[first, end), its
    // root at first, from the values in values_ of its objects.
    int treeMinimum(const Forest& f, int first, int end) {
        for (int i = end - 1; i > first; --i) mergeChild(f, i);
        return *std::min_element(values_[first].begin(), values_[first].end());
    }

    // Adds to the values of the parent of order[i] in f, for each parent
    // cell, the cheapest that the child's subtree pays with the child on
    // another cell.
    void mergeChild(const Forest& f, int i) {
        const auto& child = values_[i];
        auto& parent = values_[f.parent[i]];
        // The cheapest cell for the child besides p pays either the
        // most that the relations can fail, or less at one of the few
        // cells near p listed for this relation set.
        const NearCells& near = nearCells(f.mask[i], f.isLater[i]);
        // The child's cheapest value, and its cheapest value besides
        // the one cell that holds the cheapest alone, if one does.
        int cheapestValue = unreachable;
        for (int c = 0; c < cellCount; ++c) cheapestValue = std::min(cheapestValue, child[c]);
        int holders = 0, lone = -1;
        CellSet cheapestCells;
        for (int c = 0; c < cellCount; ++c)
            if (child[c] == cheapestValue) {
                ++holders;
                lone = c;
                cheapestCells.add(c);
            }
        int secondValue = cheapestValue;
        if (holders == 1) {
            secondValue = unreachable;
            for (int c = 0; c < cellCount; ++c)
                if (c != lone) secondValue = std::min(secondValue, child[c]);
        }
        // Values at or above unreachable stay there: no sum below
        // overflows, and the result is capped.
        if (near.worst == 1) {
            // With at most one failure per cell, the cheapest value is
            // taken at a cell of the child's cheapest value where none
            // fail, if there is one; one more otherwise.
            for (int p = 0; p < cellCount; ++p) {
                if (parent[p] >= unreachable || (p == lone && holders == 1)) continue;
                const bool holds = cheapestCells.intersects(near.holding[p]);
                parent[p] = std::min(unreachable, parent[p] + cheapestValue + (holds ? 0 : 1));
            }
            if (holders > 1 || parent[lone] >= unreachable) return;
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

    // The first forest of the next level, split into the trees that hold a
    // later partner of this level's object and the others.
    struct Lookahead {
        const Forest* next = nullptr;
        std::vector<std::pair<int, int>> trees;  // [first, end) in next->order of each tree with a partner
        std::vector<std::pair<int, int>> partners;  // index in next->order, relation set toward the object
        int fixed = 0;  // the relations left out plus the other trees' minima
    };

    // A child that puts this level's object on cell p pays below it at least
    // what its own first forest shows. That forest is valued here for every
    // p without placing the object: the trees that hold a partner of the
    // object get the partner's count toward p and lose the cell p; the other
    // trees are valued once, with p still free, which can only lower them.
    Lookahead lookahead(int level) {
        Lookahead ahead;
        if (level + 1 >= count_ || later_[level].empty()) return ahead;
        const Forest& next = forest(level + 1, 0);
        ahead.next = &next;
        ahead.fixed = next.leftOut;
        const int size = static_cast<int>(next.order.size());
        for (int first = 0, end = 0; first < size; first = end) {
            end = first + 1;
            while (end < size && next.parent[end] >= 0) ++end;
            bool holdsPartner = false;
            for (int i = first; i < end; ++i)
                for (const Link& link : later_[level])
                    if (link.other == next.order[i]) {
                        holdsPartner = true;
                        ahead.partners.push_back({i, link.mask});
                    }
            if (holdsPartner) {
                ahead.trees.push_back({first, end});
                continue;
            }
            fillValues(next, first, end, noCell);
            ahead.fixed += treeMinimum(next, first, end);
            steps_ += end - first;
        }
        return ahead;
    }

    // What a child with this level's object on `cell` pays below it at least.
    int lookaheadBound(const Lookahead& ahead, int cell) {
        if (ahead.next == nullptr) return 0;
        const Tables& t = tables();
        int total = ahead.fixed;
        for (auto [first, end] : ahead.trees) fillValues(*ahead.next, first, end, cell);
        for (auto [i, mask] : ahead.partners)
            for (int c = 0; c < cellCount; ++c)
                if (values_[i][c] < unreachable) values_[i][c] += t.violated[mask][t.offset[c][cell]];
        for (auto [first, end] : ahead.trees) {
            total += treeMinimum(*ahead.next, first, end);
            steps_ += end - first;
        }
        return total;
    }

    // Values of order[first, end) of f: each object's count on the empty
    // cells other than `taken`.
    void fillValues(const Forest& f, int first, int end, int taken) {
        values_.resize(std::max(values_.size(), f.order.size()));
        for (int i = first; i < end; ++i) {
            const int object = f.order[i];
            for (int c = 0; c < cellCount; ++c)
                values_[i][c] = owner_[c] != noObject || c == taken ? unreachable : counts_[object][c];
        }
    }

    // Searches below a node of `level` reached with `cost`. On failure,
    // `floor` is a lower bound, above allowance - cost, on the cost that any
    // path below the node adds.
    Outcome descend(int level, int cost, int allowance, int& floor) {
        if (++steps_ > budget_) return Outcome::exhausted;
        if (level == count_) {
            foundCost_ = cost;
            return Outcome::found;
        }
        // The cheaper bound first; the wider one only where it is needed.
        floor = suffixBound(level) + crossBound(level);
        if (cost + floor > allowance) return Outcome::failed;
        // With few candidates, the look ahead at each of them comes first:
        // it sees the relations of this level's object to its partners
        // exactly, where a forest through the object leaves some out, and
        // it often cuts every candidate before the forests are needed.
        const int best = smallestCount(level);
        const Lookahead ahead = lookahead(level);
        std::array<int, cellCount>& lookaheadFloors = lookaheadFloors_[level];
        int candidates = 0;
        for (int cell = 0; cell < cellCount; ++cell) candidates += owner_[cell] == noObject && counts_[level][cell] == best;
        const bool lookedAhead = ahead.next != nullptr && candidates <= fewCandidates;
        if (lookedAhead) {
            floor = unreachable;
            for (int cell = cellCount - 1; cell >= 0; --cell) {
                if (owner_[cell] != noObject || counts_[level][cell] != best) continue;
                lookaheadFloors[cell] = best + lookaheadBound(ahead, cell);
                floor = std::min(floor, lookaheadFloors[cell]);
            }
            if (cost + floor > allowance) return Outcome::failed;
        }
        // Every forest hangs from this level's object, so its tree through
        // the object, valued at each cell, bounds every child at once: a
        // layout with the object at cell p pays at least the other trees'
        // minima plus that tree's value at p.
        std::array<int, cellCount>& childFloors = childFloors_[level];
        childFloors.fill(0);
        for (int kind = 0; kind < forestKinds; ++kind) {
            floor = forestBound(level, kind, rootValues_);
            if (cost + floor > allowance) return Outcome::failed;
            const int otherTrees = floor - *std::min_element(rootValues_.begin(), rootValues_.end());
            for (int c = 0; c < cellCount; ++c)
                childFloors[c] = std::max(childFloors[c], std::min(unreachable, otherTrees + rootValues_[c]));
        }
        floor = unreachable;
        for (int cell = cellCount - 1; cell >= 0; --cell) {
            if (owner_[cell] != noObject || counts_[level][cell] != best) continue;
            if (cost + childFloors[cell] > allowance) {
                floor = std::min(floor, childFloors[cell]);
                continue;
            }
            if (const int childFloor = lookedAhead ? lookaheadFloors[cell] : best + lookaheadBound(ahead, cell);
                cost + childFloor > allowance) {
                floor = std::min(floor, childFloor);
                continue;
            }
            place(level, cell);
            int below = 0;
            const Outcome outcome = descend(level + 1, cost + best, allowance, below);
            if (outcome != Outcome::failed) return outcome;
            remove(level);
            floor = std::min(floor, best + below);
        }
        return Outcome::failed;
    }

    Complex layoutOf(const std::vector<int>& cells, int cost) const {
        Complex layout;
        for (int i = 0; i < count_; ++i) {
            const Pos p = cellPos(cells[i]);
            layout.grid[p.x][p.y][p.z] = scene_[i];
            layout.positions[scene_[i]] = p;
        }
        layout.cost = cost;
        return layout;
    }

    const std::vector<Object*>& scene_;
    int count_;
    std::int64_t budget_;
    std::int64_t steps_ = 0;

    std::vector<std::vector<Link>> earlier_;  // per object: relations toward earlier objects
    std::vector<std::vector<Link>> later_;    // per object: later objects related to it
    std::vector<int> firstEarlier_;           // per object: its first related earlier object, or count_

    std::vector<std::array<int, cellCount>> counts_;  // per object and cell: violations toward placed objects
    std::array<int, cellCount> owner_;
    std::vector<int> cell_;
    std::vector<int> frontCells_;
    int foundCost_ = 0;

    std::vector<int> suffixBound_;
    std::map<std::vector<int>, int> componentBounds_;
    std::vector<Forest> forests_;
    std::vector<std::array<int, cellCount>> values_;
    std::array<int, cellCount> rootValues_;               // the last forest's values of its first object
    std::vector<std::array<int, cellCount>> childFloors_;  // per level: what a path pays below each cell
    std::vector<std::array<int, cellCount>> lookaheadFloors_;  // per level: the same from the look ahead
    std::array<NearCells, 2 * maskCount> nearCells_;

};

}  // namespace

PlacementResult placeScene(const std::vector<Object*>& scene, std::int64_t budget, std::ostream& console) {
    PlacementResult result = Search(scene, budget).run();
    console << "." << std::flush;
    return result;
}
