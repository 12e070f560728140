// The tight bound: narrowing the cells of each group of unplaced objects to
// those that a completion paying the group no more than its share can use,
// and counting the parts of each group that fail on their own.

#include <algorithm>
#include <span>
#include <string>

#include "placement_bounds.h"
#include "placement_matching.h"

namespace vuro::placement {

const std::vector<std::vector<Bounds::Arc>>& Bounds::arcs(int level) {
    auto& arcs = arcs_[level];
    if (!arcs.empty() || level == problem_.count) return arcs;
    arcs.resize(problem_.count - level);
    for (int k = level; k < problem_.count; ++k)
        for (const Link& link : problem_.earlier[k])
            if (link.other >= level) {
                // The earlier object's cells for the later one's cell, and
                // the later one's cells for the earlier one's cell.
                arcs[k - level].push_back({link.other, &near_.get(link.mask, false).fewest});
                arcs[link.other - level].push_back({k, &near_.get(link.mask, true).fewest});
            }
    return arcs;
}

// An unplaced object whose earlier partners are all placed has its counts
// fixed. At its turn it takes a free cell of its smallest count among the
// cells then free. If more cells of the smallest count are free now than
// objects come before it, one of them is still free then: it pays exactly
// that count, on one of those cells, in every completion. The cells held by
// loose objects (which a sibling may hold elsewhere) count as taken, and
// each loose object could take one more such cell.
std::vector<bool> Bounds::boundToSmallestCount(const PartialLayout& layout, int level) const {
    const int unplaced = problem_.count - level;
    const int loose = layout.loose.size();
    std::vector<bool> bound(unplaced, false);
    for (int i = 0; i < unplaced; ++i) {
        if (problem_.lastEarlier[level + i] >= level) continue;
        CellSet cheapest;
        layout.smallestOpenCount(level + i, cheapest);
        int free = 0;
        cheapest.anyOf([&](int c) {
            free += layout.isFree(c) && !layout.loose.has(c);
            return false;
        });
        bound[i] = free > i + loose;
    }
    return bound;
}

int Bounds::Tight::total() const {
    int sum = shared;
    for (int value : bound) sum += value;
    return sum;
}

namespace {

// Failing parts up to this size are tried without each of their terms; on
// larger ones the narrowings, one per term, cost more than they cut.
constexpr std::size_t largestPartToTry = 24;

// Narrows the cells of the objects `members` (indices from the level on)
// against each other: a cell goes when some relation set toward another
// member has no cell of that member to suit it, or when another member is
// left with only that cell. Returns a member left without a cell, or -1.
// Drops every cell of a member that no assignment of distinct cells to all
// members can give it: a cell is kept when some such assignment uses it.
// With one assignment at hand, a member can move to a cell held by another
// exactly when that other can move on in turn, along a chain that ends on a
// cell nobody holds or comes back round. Returns a member that cannot get a
// cell of its own when they cannot all, else -1; `dropped` gets the members
// that lost cells.
int keepMatchable(const std::vector<int>& members, std::vector<CellSet>& cells,
                  std::vector<int>& dropped, WorkBudget& budget) {
    const int count = static_cast<int>(members.size());
    std::vector<CellSet> wishes(count);
    for (int k = 0; k < count; ++k) wishes[k] = cells[members[k]];
    Matching matching(wishes);
    budget.spent += count;
    if (matching.size() < count) return members.front();
    std::vector<int> held(count, noCell);
    CellSet taken;
    for (int c = 0; c < cellCount; ++c)
        if (const int k = matching.holder(c); k != noObject) {
            held[k] = c;
            taken.add(c);
        }
    // next(k): the members that may take k's cell, kept in one list.
    std::vector<int> nextStart(count + 1);
    std::vector<int> nextList;
    for (int k = 0; k < count; ++k) {
        nextStart[k] = static_cast<int>(nextList.size());
        for (int m = 0; m < count; ++m)
            if (m != k && wishes[m].has(held[k])) nextList.push_back(m);
    }
    nextStart[count] = static_cast<int>(nextList.size());
    auto next = [&](int k) {
        return std::span(nextList).subspan(nextStart[k], nextStart[k + 1] - nextStart[k]);
    };
    budget.spent += count;
    // Members that can leave their cell: those that want a free cell, and
    // those that want the cell of one that can leave.
    std::vector<bool> movable(count, false);
    std::vector<int> stack;
    for (int k = 0; k < count; ++k) {
        CellSet freeWishes = wishes[k];
        for (int w = 0; w < 3; ++w) freeWishes.words[w] &= ~taken.words[w];
        if (!freeWishes.empty()) {
            movable[k] = true;
            stack.push_back(k);
        }
    }
    while (!stack.empty()) {
        const int m = stack.back();
        stack.pop_back();
        for (int k : next(m))
            if (!movable[k]) {
                movable[k] = true;
                stack.push_back(k);
            }
    }
    // Members on a common cycle of "m may take k's cell" can all pass their
    // cells round it.
    std::vector<int> component(count, -1), low(count, 0), order(count, -1), onStack;
    std::vector<bool> inStack(count, false);
    int counter = 0, components = 0;
    auto connect = [&](auto& self, int k) -> void {
        order[k] = low[k] = counter++;
        onStack.push_back(k);
        inStack[k] = true;
        for (int m : next(k)) {
            if (order[m] < 0) {
                self(self, m);
                low[k] = std::min(low[k], low[m]);
            } else if (inStack[m]) {
                low[k] = std::min(low[k], order[m]);
            }
        }
        if (low[k] == order[k]) {
            while (true) {
                const int m = onStack.back();
                onStack.pop_back();
                inStack[m] = false;
                component[m] = components;
                if (m == k) break;
            }
            ++components;
        }
    };
    for (int k = 0; k < count; ++k)
        if (order[k] < 0) connect(connect, k);
    // m keeps cell c when c is free, its own, held by a member that can
    // leave it, or held by a member on a common cycle with m.
    for (int m = 0; m < count; ++m) {
        CellSet kept;
        wishes[m].anyOf([&](int c) {
            const int k = matching.holder(c);
            if (k == noObject || k == m || movable[k] || component[k] == component[m]) kept.add(c);
            return false;
        });
        if (!(kept == wishes[m])) {
            cells[members[m]] = kept;
            dropped.push_back(members[m]);
        }
    }
    return -1;
}

// `since`, when given, holds the members whose cells changed since the
// cells of all were last narrowed to a fixpoint; only their partners need a
// new look.
// `matchable`: whether the cells are also narrowed to those that some
// assignment of distinct cells can give (keepMatchable).
template <typename Arcs>
int narrow(const std::vector<int>& members, const std::vector<bool>& isMember, const Arcs& arcsOf,
           const std::vector<std::vector<int>>& setAside, int level, std::vector<CellSet>& cells,
           WorkBudget& budget, const std::vector<int>* since = nullptr, bool matchable = true) {
    std::vector<int> queue = since != nullptr ? *since : members;
    std::vector<bool> queued(isMember.size(), false);
    for (int i : queue) queued[i] = true;
    auto changed = [&](int i) {
        if (!queued[i]) {
            queued[i] = true;
            queue.push_back(i);
        }
    };
    for (std::size_t next = 0; next < queue.size(); ++next) {
        const int i = queue[next];
        queued[i] = false;
        // Cells of i's partners that lost their partner cells on i.
        for (const auto& arc : arcsOf[i]) {
            const int j = arc.other - level;
            if (!isMember[j] ||
                std::find(setAside[i].begin(), setAside[i].end(), j) != setAside[i].end())
                continue;
            ++budget.spent;
            // The cells of j that suit some cell of i, gathered from the
            // side with fewer cells: the relation set seen from i (the cells
            // of j that suit each cell of i) or from j.
            CellSet kept;
            if (cells[i].size() <= cells[j].size()) {
                cells[i].anyOf([&](int c) {
                    for (int w = 0; w < 3; ++w) kept.words[w] |= (*arc.fewest)[c].words[w];
                    return false;
                });
                kept.intersectWith(cells[j]);
            } else {
                const std::vector<CellSet>& suits =
                    *std::find_if(arcsOf[j].begin(), arcsOf[j].end(), [&](const auto& back) {
                         return back.other == level + i;
                     })->fewest;
                cells[j].anyOf([&](int c) {
                    if (cells[i].intersects(suits[c])) kept.add(c);
                    return false;
                });
            }
            if (kept == cells[j]) continue;
            cells[j] = kept;
            if (kept.empty()) return j;
            changed(j);
        }
        // A member left with one cell takes it from every other.
        if (cells[i].size() == 1) {
            for (int j : members) {
                if (j == i || !cells[j].intersects(cells[i])) continue;
                for (int w = 0; w < 3; ++w) cells[j].words[w] &= ~cells[i].words[w];
                if (cells[j].empty()) return j;
                changed(j);
            }
        }
        // Once the relations keep every cell, the cells of their own that
        // the members need may drop more.
        if (matchable && next + 1 == queue.size()) {
            std::vector<int> dropped;
            if (const int left = keepMatchable(members, cells, dropped, budget); left >= 0)
                return left;
            for (int j : dropped) {
                if (cells[j].empty()) return j;
                changed(j);
            }
        }
    }
    return -1;
}

// What narrowing must look at again (its `since`) once the terms around
// `changed` are new to cells that were narrowed without them: those members
// and their partners among the members, and the members of `settled` left
// with one cell, which `changed` did not give up.
template <typename Arcs>
std::vector<int> toLookAgain(const std::vector<int>& changed, const std::vector<int>& settled,
                             const std::vector<bool>& isMember, const Arcs& arcsOf, int level,
                             const std::vector<CellSet>& cells) {
    std::vector<int> since;
    std::vector<bool> queued(isMember.size(), false);
    auto look = [&](int i) {
        if (isMember[i] && !queued[i]) {
            queued[i] = true;
            since.push_back(i);
        }
    };
    for (int a : changed) {
        look(a);
        for (const auto& arc : arcsOf[a]) look(arc.other - level);
    }
    for (int i : settled)
        if (cells[i].size() == 1) look(i);
    return since;
}

enum class Assignment { found, none, unknown };

// Narrowing can keep cells that no assignment uses once all members have
// cells of their own; this search settles whether one exists. It fixes a
// member to each of its cells in turn and narrows again, until every member
// has one cell (an assignment that meets every term) or every choice fails
// (none exists). After `nodeLimit` choices, or once the budget has run out,
// it gives up. With a witness, it tries each member's cell there first and
// records the assignment it finds.
//
// The member it fixes is the one with the fewest cells per conflict: how
// often, over all searches so far, a member was left without cells or had
// just been fixed when that happened (one more, so that none counts as
// one). The members that the searches keep failing on are thus settled
// first, and a search that cannot succeed fails after fewer choices; on
// groups that compete for cells this decides many searches that the fewest
// cells alone leave undecided after their choices. The order changes
// nothing but how soon a search decides: none is still a proof.
template <typename Arcs>
class AssignmentSearch {
  public:
    AssignmentSearch(const std::vector<int>& members, const Arcs& arcsOf, int level, int nodeLimit,
                     std::vector<std::int64_t>& conflicts, WorkBudget& budget,
                     Bounds::Witness* witness = nullptr)
        : members_(members),
          arcsOf_(arcsOf),
          level_(level),
          nodeLimit_(nodeLimit),
          conflicts_(conflicts),
          budget_(budget),
          witness_(witness),
          isMember_(arcsOf.size(), false),
          setAside_(arcsOf.size()) {
        for (int i : members_) isMember_[i] = true;
    }

    // Narrows `cells` (after a choice, only from the member `fixed`), then
    // fixes a member and settles each choice. After a choice, the cells are
    // narrowed without keepMatchable: a member left with one cell still
    // takes it from the others, and the matching step, which costs as much
    // as all arcs together, seldom drops a cell that the next choices would
    // not.
    Assignment settle(std::vector<CellSet> cells, int fixed = -1) {
        const std::vector<int> since{fixed};
        if (const int empty = narrow(members_, isMember_, arcsOf_, setAside_, level_, cells,
                                     budget_, fixed >= 0 ? &since : nullptr, fixed < 0);
            empty >= 0) {
            ++conflicts_[level_ + empty];
            if (fixed >= 0) ++conflicts_[level_ + fixed];
            return Assignment::none;
        }
        int chosen = -1;
        for (int i : members_)
            if (cells[i].size() > 1 && (chosen < 0 || fewerPerConflict(i, chosen, cells)))
                chosen = i;
        if (chosen < 0) {  // each member has a cell of its own
            if (witness_ != nullptr) record(cells);
            return Assignment::found;
        }
        bool gaveUp = false;
        auto settleOn = [&](int c) {
            if (++nodes_ > nodeLimit_ || budget_.exhausted()) {
                gaveUp = true;
                return true;
            }
            std::vector<CellSet> next = cells;
            next[chosen] = CellSet{};
            next[chosen].add(c);
            const Assignment below = settle(std::move(next), chosen);
            gaveUp = below == Assignment::unknown;
            return below == Assignment::found || gaveUp;
        };
        bool found = false;
        if (witness_ != nullptr) {
            const int hinted = witness_->cell[level_ + chosen];
            if (hinted != noCell && cells[chosen].has(hinted)) {
                found = settleOn(hinted);
                cells[chosen].remove(hinted);
            }
        }
        if (!found && !gaveUp) found = cells[chosen].anyOf(settleOn);
        if (gaveUp) return Assignment::unknown;
        return found ? Assignment::found : Assignment::none;
    }

  private:
    // Whether member i has fewer cells per conflict than member j.
    bool fewerPerConflict(int i, int j, const std::vector<CellSet>& cells) const {
        return cells[i].size() * (conflicts_[level_ + j] + 1) <
               cells[j].size() * (conflicts_[level_ + i] + 1);
    }

    void record(const std::vector<CellSet>& cells) {
        const int search = ++witness_->searches;
        for (int i : members_)
            cells[i].anyOf([&](int c) {
                witness_->cell[level_ + i] = c;
                witness_->search[level_ + i] = search;
                return true;
            });
    }

    const std::vector<int>& members_;
    const Arcs& arcsOf_;
    int level_;
    int nodeLimit_;
    std::vector<std::int64_t>& conflicts_;
    WorkBudget& budget_;
    Bounds::Witness* witness_;
    std::vector<bool> isMember_;
    const std::vector<std::vector<int>> setAside_;  // none: every relation counts
    int nodes_ = 0;
};

// Choices the search for a group on the empty grid may make before it gives
// up; it runs once per group.
constexpr int emptyGridAssignmentNodes = 4000;
// Choices the search for the groups met as a whole may make at one node.
constexpr int jointAssignmentNodes = 100;

}  // namespace

// On the empty grid every cell suits every object, and a layout of the group
// pays at least the fewest violations of each of its relation sets; one more
// when no assignment of distinct cells meets them all.
int Bounds::emptyGridTerms(int level, const std::vector<int>& group, WorkBudget& budget) {
    const Tables& t = tables();
    int terms = 0;
    for (int k : group)
        for (const Link& link : problem_.earlier[k])
            if (link.other >= level) terms += t.pairMinimum[link.mask];
    const auto& arcsOf = arcs(level);
    std::vector<int> members;
    for (int k : group) members.push_back(k - level);
    const int unplaced = problem_.count - level;
    std::vector<CellSet> cells(unplaced);
    for (int i : members)
        for (int c = 0; c < cellCount; ++c) cells[i].add(c);
    AssignmentSearch search(members, arcsOf, level, emptyGridAssignmentNodes, conflicts_, budget);
    return terms + (search.settle(cells) == Assignment::none ? 1 : 0);
}

// A completion that pays a set of objects no more than its share of the sum
// puts each of them on a free cell of its smallest count, each relation set
// between two of them on a pair of distinct cells where the fewest fail, and
// no two of them on one cell. Narrowing keeps every cell that such a
// completion can use, so a member left without a cell, or members that
// cannot all get distinct cells, prove that the set pays one more. Sets
// that share no object share no term of the sum, so each such set found
// adds one: after a failure, the smallest ball of relations around the
// member left without a cell that fails on its own is set aside, and the
// rest of the group is narrowed again without it.
Bounds::Tight Bounds::tightBound(const PartialLayout& layout, int level, int enough,
                                 WorkBudget& budget) {
    const int unplaced = problem_.count - level;
    Tight tight;
    if (unplaced == 0) return tight;
    const Tables& t = tables();
    const Forest& groups = forest(level, 0);
    std::vector<std::vector<int>> members(groups.treeLeftOut.size());
    for (std::size_t i = 0; i < groups.order.size(); ++i)
        members[groups.tree[i]].push_back(groups.order[i] - level);
    tight.bound.assign(members.size(), 0);
    std::vector<CellSet> start(unplaced);
    std::vector<int> smallest(unplaced);
    for (std::size_t g = 0; g < members.size(); ++g)
        for (int i : members[g]) {
            smallest[i] = layout.smallestOpenCount(level + i, start[i]);
            tight.bound[g] += smallest[i];
            for (const Link& link : problem_.earlier[level + i])
                if (link.other >= level) tight.bound[g] += t.pairMinimum[link.mask];
        }
    budget.spent += unplaced;
    const std::vector<bool> bound = boundToSmallestCount(layout, level);
    const Narrowed* parent = narrowedParent(layout, level);
    for (int c = 0; c < cellCount; ++c) tight.levelCells.add(c);
    // Per object: the partners whose relations are set aside.
    std::vector<std::vector<int>> setAside(unplaced);
    std::vector<CellSet> cells(unplaced);
    int total = tight.total();
    std::vector<bool> wholeMet(members.size(), false);
    std::vector<std::vector<int>> metRests;
    Narrowed& saved = narrowed_[level];
    saved.restMet.assign(members.size(), false);
    saved.balls.assign(members.size(), {});
    saved.inRest.assign(unplaced, false);
    for (std::size_t g = 0; g < members.size() && total < enough; ++g) {
        const bool inherits = parent != nullptr &&
                              inheritsCells(*parent, members[g], smallest, layout.cell[level - 1]);
        FailingParts parts = failingParts(members[g], bound, start, cells, setAside, level,
                                          enough - total, inherits ? parent : nullptr, budget);
        tight.bound[g] += parts.count;
        total += parts.count;
        wholeMet[g] = parts.count == 0;
        if (g == 0 && parts.restHoldsLevelObject) tight.levelCells = cells[0];
        // Whether every completion misses one term more is left to
        // missedBesides: it costs a narrowing per term of each part, more
        // than it cuts wherever the other bounds cut the same nodes (on long
        // chains, nearly everywhere), so the search asks for it only where
        // they did not. A part that is not a ball ends the narrowing before
        // the rest is met, so a met rest means every part is a ball.
        if (parts.count > 0 && parts.restMet) {
            ++tight.recountable;
            if (parts.rest.size() > 1) metRests.push_back(parts.rest);
        }
        saved.restMet[g] = parts.restMet;
        for (int i : parts.rest) saved.inRest[i] = true;
        saved.balls[g] = std::move(parts.balls);
    }
    if (total < enough)
        shareCells(members, wholeMet, metRests, total + 1 >= enough, cells, level, tight, budget);
    saved.owner = layout.owner;
    saved.open = layout.openCells();
    saved.smallest = std::move(smallest);
    saved.group.assign(unplaced, 0);
    saved.size.assign(members.size(), 0);
    for (std::size_t g = 0; g < members.size(); ++g) {
        for (int i : members[g]) saved.group[i] = static_cast<int>(g);
        saved.size[g] = static_cast<int>(members[g].size());
    }
    saved.cells = std::move(cells);
    saved.valid = true;
    return tight;
}

Bounds::Tight Bounds::untightened(int level) {
    Tight tight;
    narrowed_[level].valid = false;
    if (level == problem_.count) return tight;
    tight.bound.assign(forest(level, 0).treeLeftOut.size(), 0);
    for (int c = 0; c < cellCount; ++c) tight.levelCells.add(c);
    return tight;
}

Bounds::Tight Bounds::tightBoundWhereWorth(const PartialLayout& layout, int level, int enough,
                                           int cheaper, CutTally& margins, WorkBudget& budget) {
    const int margin = enough - 1 - cheaper;
    if (!margins.worthRunning(margin)) return untightened(level);
    Tight tight = tightBound(layout, level, enough, budget);
    if (tight.total() >= enough) margins.cut(margin);
    return tight;
}

// Narrows `group` and, while it fails, sets aside the smallest ball of
// relations around the member left without a cell that fails on its own and
// narrows the rest again: a completion that pays a set of objects no more
// than its share of the sum meets every term of it, so each failing part
// costs one more, and parts that share no term add up. Stops at `limit`
// parts. With `parent` given (see inheritsCells), the parent's balls that
// still fail are set aside first, and the first narrowing starts from the
// cells the parent kept.
Bounds::FailingParts Bounds::failingParts(const std::vector<int>& group,
                                          const std::vector<bool>& held,
                                          const std::vector<CellSet>& start,
                                          std::vector<CellSet>& cells,
                                          std::vector<std::vector<int>>& setAside, int level,
                                          int limit, const Narrowed* parent, WorkBudget& budget) {
    const auto& arcsOf = arcs(level);
    const int unplaced = problem_.count - level;
    std::vector<bool> isMember(unplaced, false);
    FailingParts parts;
    std::vector<int> rest = group;
    // Sets aside the terms of a failing ball: its relations, and the counts
    // of its members that are not held to their smallest count; a held
    // member stays, held to its cells, for other balls to meet.
    auto setAsideBall = [&](const std::vector<int>& ball) {
        parts.balls.push_back(ball);
        for (int a : ball)
            for (int b : ball)
                if (a != b) setAside[a].push_back(b);
        std::erase_if(rest, [&](int i) {
            return !held[i] && std::find(ball.begin(), ball.end(), i) != ball.end();
        });
    };
    // The parent's balls that do not hold the object it placed still fail
    // here: their members start from no more cells (see inheritsCells), and
    // no more of their relations are set aside. Parent indices count from
    // the level before, one further. A ball left out gives its terms back
    // to the rest, whose cells must then be looked at again.
    std::vector<int> changed;
    if (parent != nullptr) {
        for (const std::vector<int>& parentBall : parent->balls[parent->group[group.front() + 1]]) {
            if (std::find(parentBall.begin(), parentBall.end(), 0) != parentBall.end()) {
                for (int i : parentBall)
                    if (i > 0) changed.push_back(i - 1);
                continue;
            }
            if (++parts.count == limit) return parts;
            std::vector<int> ball;
            for (int i : parentBall) ball.push_back(i - 1);
            setAsideBall(ball);
        }
    }
    while (!rest.empty()) {
        for (int i : rest) {
            isMember[i] = true;
            cells[i] = start[i];
            if (parent == nullptr) continue;
            // A cell the parent dropped from its rest is one that no
            // assignment meeting the parent's rest uses, and one meeting this
            // rest meets that too (see inheritsCells). A member outside the
            // parent's rest starts afresh, to be narrowed against its
            // partners as well as they against it.
            if (!parent->inRest[i + 1]) {
                changed.push_back(i);
                for (const Arc& arc : arcsOf[i]) changed.push_back(arc.other - level);
                continue;
            }
            cells[i].intersectWith(parent->cells[i + 1]);
            if (!(cells[i] == parent->cells[i + 1])) changed.push_back(i);
        }
        std::erase_if(changed, [&](int i) { return !isMember[i]; });
        const int left = narrow(rest, isMember, arcsOf, setAside, level, cells, budget,
                                parent != nullptr ? &changed : nullptr);
        parent = nullptr;
        changed.clear();
        for (int i : rest) isMember[i] = false;
        if (left < 0) {
            // The rest shares no term with the parts set aside: with the
            // level's object on a cell it dropped, the rest pays one more.
            parts.restHoldsLevelObject = std::find(rest.begin(), rest.end(), 0) != rest.end();
            break;
        }
        if (++parts.count == limit) return parts;
        // The smallest ball around `left` that fails on its own.
        std::vector<bool> inRest(unplaced, false);
        for (int i : rest) inRest[i] = true;
        // Each layer narrows on from the cells the smaller ball kept: a
        // larger ball has more terms, so it keeps no cell that the smaller
        // one dropped, and narrowing from there ends where narrowing from
        // the start would. Only the new members, the members they relate
        // to, and the members left with one cell need a look.
        std::vector<int> ball{left};
        isMember[left] = true;
        cells[left] = start[left];
        std::vector<int> since{left};
        bool fails = false;
        while (true) {
            if (narrow(ball, isMember, arcsOf, setAside, level, cells, budget, &since) >= 0) {
                fails = true;
                break;
            }
            const std::size_t before = ball.size();
            for (std::size_t k = 0; k < before; ++k)
                for (const Arc& arc : arcsOf[ball[k]])
                    if (const int j = arc.other - level; inRest[j] && !isMember[j]) {
                        isMember[j] = true;
                        ball.push_back(j);
                        cells[j] = start[j];
                    }
            if (ball.size() == before) break;
            since = toLookAgain(std::vector<int>(ball.begin() + before, ball.end()),
                                std::vector<int>(ball.begin(), ball.begin() + before), isMember,
                                arcsOf, level, cells);
        }
        for (int i : ball) isMember[i] = false;
        // A failure that needed cells taken by objects outside the ball is
        // the whole rest's.
        if (!fails) return parts;
        setAsideBall(ball);
    }
    parts.restMet = true;
    parts.rest = rest;
    return parts;
}

// What the tight bound saved for the level gives each group's balls, its
// rest and the cells the rest was narrowed to; the smallest-count cells that
// the narrowing started from are taken again.
//
// A completion that costs no more than the total pays every group exactly
// its bound, each group its share and one term per ball, so no term of a
// met rest fails, and the members of every met rest stand on the cells that
// rest was narrowed to. Where `shared` adds one, one of the groups met as a
// whole may pay that one, so only the rests of groups with balls count. A
// group recounted under that premise that misses one more shows that no
// completion costs the total: one more for the total, not for the group
// (the premise needs every other group at its bound), so the recount stops
// at the first.
int Bounds::missedBesides(const PartialLayout& layout, int level, const Tight& tight,
                          WorkBudget& budget) {
    const int total = tight.total();
    if (tight.recountable == 0) return total;
    const Narrowed& saved = narrowed_[level];
    const std::vector<bool> held = boundToSmallestCount(layout, level);
    const int unplaced = problem_.count - level;
    std::vector<std::vector<int>> members(saved.size.size());
    for (int i = 0; i < unplaced; ++i) members[saved.group[i]].push_back(i);
    CellSet everyCell;
    for (int c = 0; c < cellCount; ++c) everyCell.add(c);
    std::vector<CellSet> metRests(unplaced, everyCell);
    for (int i = 0; i < unplaced; ++i)
        if (const int g = saved.group[i];
            saved.restMet[g] && saved.inRest[i] && (tight.shared == 0 || !saved.balls[g].empty()))
            metRests[i] = saved.cells[i];
    std::vector<CellSet> start(unplaced);
    for (std::size_t g = 0; g < members.size(); ++g) {
        if (saved.balls[g].empty() || !saved.restMet[g]) continue;
        FailingParts parts;
        parts.count = static_cast<int>(saved.balls[g].size());
        parts.balls = saved.balls[g];
        parts.restMet = true;
        // The group's own members outside what is left may stand anywhere.
        std::vector<CellSet> elsewhere = metRests;
        for (int i : members[g]) {
            layout.smallestOpenCount(level + i, start[i]);
            if (saved.inRest[i]) parts.rest.push_back(i);
            elsewhere[i] = everyCell;
        }
        budget.spent += static_cast<std::int64_t>(members[g].size());
        for (std::size_t tried = 0; tried < parts.balls.size(); ++tried)
            if (missesOneMore(members[g], parts, tried, held, start, saved.cells, elsewhere, layout,
                              level, budget))
                return total + 1;
    }
    return total;
}

// Every completion misses a term of each failing part, which fails on its
// own. Take the group without the terms of every part but the one tried:
// what is left holds that part, and shares no term with the others. If a
// completion missed no more than one term of what is left, what is left
// without that term would narrow without a failure, and the term would be
// one of the part's (without any other, the part is still there and
// fails); so when what is left still fails without each single term of the
// part, every completion misses one more than the parts. The terms are the
// relation sets between members of a part, and the counts of its members
// that are not held to their smallest count (a held member pays exactly
// that in every completion the search reaches, and may stand in several
// parts). A term is missed alone only where the search may leave its owner
// on a cell where it fails (see mayBeStuck), so a term whose owner cannot be
// is not tried. REQUIRES: every part is a ball (parts.balls) and the rest
// was met. `tried` names the ball tried. `restCells`: the cells that the
// rest of the group (parts.rest) was narrowed to without the parts.
// `elsewhere`: the cells of each object outside what is left, in every
// completion in question.
bool Bounds::missesOneMore(const std::vector<int>& group, const FailingParts& parts,
                           std::size_t tried, const std::vector<bool>& held,
                           const std::vector<CellSet>& start, const std::vector<CellSet>& restCells,
                           const std::vector<CellSet>& elsewhere, const PartialLayout& layout,
                           int level, WorkBudget& budget) {
    const std::vector<int>& ball = parts.balls[tried];
    if (ball.size() > largestPartToTry) return false;
    const auto& arcsOf = arcs(level);
    const int unplaced = problem_.count - level;
    const CellSet open = layout.openCells();
    std::vector<bool> isMember(unplaced, false);
    for (int i : group) isMember[i] = true;
    // The other parts' terms stay aside: their members that are not held
    // leave the group, and the relations between their held members are
    // set aside.
    std::vector<std::vector<int>> othersAside(unplaced);
    for (std::size_t other = 0; other < parts.balls.size(); ++other) {
        if (other == tried) continue;
        for (int a : parts.balls[other]) {
            if (!held[a]) isMember[a] = false;
            for (int b : parts.balls[other])
                if (b != a) othersAside[a].push_back(b);
        }
    }
    std::vector<int> left;
    for (int i : group)
        if (isMember[i]) left.push_back(i);
    // An assignment that meets every term of what is left but one of the
    // part meets every term of the rest, so it uses only cells that the
    // rest was narrowed to: narrowing what is left from there without that
    // term still keeps every cell it uses, and a failure still proves that
    // none exists. Narrowing keeps the largest cells below its start that
    // every term leaves as they are, in whatever order it looks at the
    // terms, and leaving terms out only keeps more; the rest's cells were
    // narrowed with every term of the rest, so only the terms the rest left
    // out need a look: those of the part's members, and the one cell of a
    // member of the rest that has one, which the part's members did not
    // give up.
    std::vector<CellSet> from = start;
    for (int i : parts.rest) from[i] = restCells[i];
    const std::vector<int> since = toLookAgain(ball, parts.rest, isMember, arcsOf, level, from);
    // Whether what is left still fails with the relation set between a and
    // b left out too, or, when b < 0, with a's count left out.
    std::vector<CellSet> cells;
    auto stillFails = [&](int a, int b) {
        std::vector<std::vector<int>> setAside = othersAside;
        cells = from;
        if (b < 0) {
            cells[a] = open;
        } else {
            setAside[a].push_back(b);
            setAside[b].push_back(a);
        }
        return narrow(left, isMember, arcsOf, setAside, level, cells, budget, &since) >= 0;
    };
    // The terms, (a, -1) for a's count. Most groups narrow without the one
    // term that a mistake in the scene put there, and the same term tends
    // to be the one again and again: the terms that have let a group narrow
    // most often are tried first. The order changes only how soon the
    // answer is known.
    std::vector<std::pair<int, int>> terms;
    for (int a : ball) {
        if (!held[a] && !(start[a] == open)) terms.emplace_back(a, -1);
        for (const Arc& arc : arcsOf[a])
            if (const int b = arc.other - level;
                b > a && std::find(ball.begin(), ball.end(), b) != ball.end())
                terms.emplace_back(a, b);
    }
    auto slot = [&](std::pair<int, int> term) {
        const int second = term.second < 0 ? problem_.count : level + term.second;
        return (level + term.first) * (problem_.count + 1) + second;
    };
    std::stable_sort(terms.begin(), terms.end(), [&](auto x, auto y) {
        return termsLeftOut_[slot(x)] > termsLeftOut_[slot(y)];
    });
    CellSet free;
    for (int c = 0; c < cellCount; ++c)
        if (layout.isFree(c) && !layout.loose.has(c)) free.add(c);
    for (const auto& term : terms) {
        if (stillFails(term.first, term.second)) continue;
        const int owner = term.second < 0 ? term.first : term.second;
        if (!mayBeStuck(owner, isMember, start[owner], free, cells, elsewhere, layout.loose.size(),
                        level, budget))
            continue;
        ++termsLeftOut_[slot(term)];
        return false;
    }
    return true;
}

// A term that a completion misses alone belongs to its owner: the later
// object of a relation set, or the object whose count it is. At its turn the
// owner takes a free cell of its smallest count toward the objects placed
// then: the placed objects now, whose counts stay, and its earlier partners
// among the unplaced objects. With one such partner on a cell p (or none),
// a cell of the owner's smallest count now, free now, where the relation
// set toward p fails its fewest, counts less than the cell it took, which
// pays more for the missed term and the same for every other. So each such
// cell, the room, was taken by then, by the objects placed before it (one
// cell each, on their cells), and by the loose objects (one more each).
// Where fewer of them can reach the room than it holds, for every cell the
// partner can take, the owner never misses the term alone. With two or more
// earlier partners unplaced, nothing is claimed.
bool Bounds::mayBeStuck(int owner, const std::vector<bool>& isMember, const CellSet& cheapest,
                        const CellSet& free, const std::vector<CellSet>& cells,
                        const std::vector<CellSet>& elsewhere, int loose, int level,
                        WorkBudget& budget) {
    int partner = -1;
    int mask = 0;
    for (const Link& link : problem_.earlier[level + owner])
        if (link.other >= level) {
            if (partner >= 0) return true;
            partner = link.other - level;
            mask = link.mask;
        }
    auto cellsOf = [&](int i) -> const CellSet& { return isMember[i] ? cells[i] : elsewhere[i]; };
    CellSet suits = cheapest;
    suits.intersectWith(free);
    // Whether as many objects before the owner may take a cell of `room` as
    // it has cells.
    auto filled = [&](const CellSet& room) {
        ++budget.spent;
        const int size = room.size();
        int taking = loose;
        for (int i = 0; i < owner && taking < size; ++i)
            if (i != partner && cellsOf(i).intersects(room)) ++taking;
        return taking >= size;
    };
    if (partner < 0) return filled(suits);
    const std::vector<CellSet>& fewest = near_.get(mask, true).fewest;
    return cellsOf(partner).anyOf([&](int p) {
        CellSet room = fewest[p];
        room.intersectWith(suits);
        return filled(room);
    });
}

// The node one level up, if the last tight bound there was taken on this
// layout before the object of that level was placed, and no cell has opened
// since. The placed object's own cell may stay open to the bounds (a loose
// object, see the exact search): it was open to the parent as well, and an
// object without later partners changes no count of the objects after it,
// so the open cells and every count are the parent's.
const Bounds::Narrowed* Bounds::narrowedParent(const PartialLayout& layout, int level) const {
    if (level == 0) return nullptr;
    const Narrowed& parent = narrowed_[level - 1];
    const int placed = layout.cell[level - 1];
    if (!parent.valid || placed == noCell || parent.owner[placed] != noObject) return nullptr;
    for (int c = 0; c < cellCount; ++c) {
        if (c != placed && layout.owner[c] != parent.owner[c]) return nullptr;
        if (layout.isOpen(c) && !parent.open.has(c)) return nullptr;
    }
    return &parent;
}

// A group keeps what the parent narrowed when it was a whole group there,
// whose rest (after its failing balls were set aside) was met, and every
// member has the same smallest count. Every member's cells of that count
// can only have lost cells taken since (its counts only grew, by the
// relations toward the object placed since). So each ball of the parent
// that does not hold the placed object still fails, and an assignment that
// meets every term of the rest now, together with the object placed since
// on its cell, met every term of the parent's rest: it uses only cells that
// the parent kept for the members of its rest. That holds for a group that
// was whole in the parent, and for the rest of the placed object's group
// when that rest is one group and the placed object stood outside the
// parent's rest or on a cell the parent kept for it: its relations toward
// its partners then fail no more than their counts show, which is their
// fewest. Terms that the parent set aside and this group does not (a ball
// that held the placed object) can only narrow further. The argument needs
// every member of the parent's rest but the placed object in this rest: a
// member held to its smallest count in the parent still is, since it has
// no relation to the placed object (its partners were all placed before),
// so its counts did not change, the open and the loose cells only shrank
// and one fewer object comes before it.
bool Bounds::inheritsCells(const Narrowed& parent, const std::vector<int>& group,
                           const std::vector<int>& smallest, int placed) const {
    const int parentGroup = parent.group[group.front() + 1];
    const int size = static_cast<int>(group.size());
    if (!parent.restMet[parentGroup]) return false;
    if (parentGroup == parent.group[0]) {
        if (parent.size[parentGroup] != size + 1 ||
            (parent.inRest[0] && !parent.cells[0].has(placed)))
            return false;
    } else if (parent.size[parentGroup] != size) {
        return false;
    }
    for (int i : group)
        if (parent.group[i + 1] != parentGroup || parent.smallest[i + 1] != smallest[i])
            return false;
    return true;
}

// The groups met as a whole keep their objects on their narrowed cells; they
// can all be met at once only if those objects can all get cells of their
// own, and only if an assignment of such cells meets every term of every
// group at once (fitTogether). If either fails, some group pays one more
// than its bound. Likewise for each cell of `level`'s object on which it
// leaves the others no cells of their own.
//
// In a completion that pays every group exactly its bound, a group with
// failing parts pays one term per part and none of its met rest (see
// missedBesides): the members of the rest stand on the cells the rest was
// narrowed to and meet every relation between them at its fewest. So they
// too must fit beside the groups met as a whole. (A member of a part stays
// in the rest only where it is held to its smallest count, which needs its
// earlier partners placed: of two objects that a relation joins, the later
// is not held. So every relation between members of the rest is the
// rest's.) Where they do not fit, some group pays one more. This runs only
// where one more cuts the node, and then leaves the recount out: its
// premise, every group with parts at its bound, is what this one more may
// break.
void Bounds::shareCells(const std::vector<std::vector<int>>& members,
                        const std::vector<bool>& wholeMet,
                        const std::vector<std::vector<int>>& metRests, bool oneMoreCuts,
                        const std::vector<CellSet>& cells, int level, Tight& tight,
                        WorkBudget& budget) {
    std::vector<int> held;
    // The objects of the groups met as a whole that hold a relation, and how
    // many such groups there are.
    std::vector<int> related;
    int relatedGroups = 0;
    for (std::size_t g = 0; g < members.size(); ++g)
        if (wholeMet[g]) {
            held.insert(held.end(), members[g].begin(), members[g].end());
            if (members[g].size() == 1) continue;
            related.insert(related.end(), members[g].begin(), members[g].end());
            ++relatedGroups;
        }
    // Objects with at least as many cells as there are objects held always
    // find one free; the level's object stays in, to be tried on its cells.
    std::vector<CellSet> wishes;
    int levelWish = -1;
    for (int i : held)
        if (i == 0 || cells[i].size() < static_cast<int>(held.size())) {
            if (i == 0) levelWish = static_cast<int>(wishes.size());
            wishes.push_back(cells[i]);
        }
    // One object alone always finds a cell.
    const bool match = wishes.size() > 1;
    Matching matching(wishes);
    if (match) budget.spent += static_cast<std::int64_t>(wishes.size());
    if ((match && matching.size() < static_cast<int>(wishes.size())) ||
        (relatedGroups > 1 && !fitTogether(related, cells, level, budget))) {
        tight.shared = 1;
        return;
    }
    if (oneMoreCuts && !metRests.empty() && relatedGroups + static_cast<int>(metRests.size()) > 1) {
        for (const std::vector<int>& rest : metRests)
            related.insert(related.end(), rest.begin(), rest.end());
        if (!fitTogether(related, cells, level, budget)) {
            tight.shared = 1;
            tight.recountable = 0;
            return;
        }
    }
    if (!match || levelWish < 0) return;
    tight.levelCells.anyOf([&](int c) {
        ++budget.spent;
        if (!matching.canTake(levelWish, c)) tight.blocked.add(c);
        return false;
    });
}

// Each group met as a whole has an assignment of its own, yet two groups may
// need the same cells. A short search for one assignment of all their
// objects on their narrowed cells, meeting every relation set between them
// at its fewest, settles that where it can (it gives up after
// jointAssignmentNodes choices). The last assignment found, the witness,
// often still holds one level down: if every object here was placed by one
// search and still has its cell there among its narrowed cells, they stand
// on distinct cells and meet every term between them, and no search is
// needed. The search's answer depends on nothing but the objects and their
// cells (the relation sets between them are the scene's), and the search
// often meets the same objects on the same cells again, where the objects
// placed since took none of their cells: such a search gets the answer it
// got before (none is a proof about these objects and cells; any other
// answer cuts nothing). False only when no assignment exists.
bool Bounds::fitTogether(std::vector<int> objects, const std::vector<CellSet>& cells, int level,
                         WorkBudget& budget) {
    std::sort(objects.begin(), objects.end());
    budget.spent += static_cast<std::int64_t>(objects.size());
    const int search = witness_.search[level + objects.front()];
    if (search > 0 && std::all_of(objects.begin(), objects.end(), [&](int i) {
            return witness_.search[level + i] == search && cells[i].has(witness_.cell[level + i]);
        }))
        return true;
    // An object fits one byte: a scene has at most 150.
    std::string key;
    for (int i : objects) {
        key.push_back(static_cast<char>(level + i));
        for (std::uint64_t word : cells[i].words)
            for (int b = 0; b < 8; ++b) key.push_back(static_cast<char>(word >> (8 * b)));
    }
    if (const auto known = jointAnswers_.find(key); known != jointAnswers_.end())
        return known->second;
    std::vector<CellSet> start(cells.size());
    for (int i : objects) start[i] = cells[i];
    AssignmentSearch assignments(objects, arcs(level), level, jointAssignmentNodes, conflicts_,
                                 budget, &witness_);
    const bool mayFit = assignments.settle(std::move(start)) != Assignment::none;
    if (jointAnswerBytes_ < jointAnswerCapacity) {
        jointAnswerBytes_ += key.size() + bytesPerAnswer;
        jointAnswers_.emplace(std::move(key), mayFit);
    }
    return mayFit;
}

}  // namespace vuro::placement
