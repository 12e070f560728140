#include "placement_axes.h"

#include <algorithm>
#include <array>

namespace vuro::placement {

namespace {

constexpr int axisCount = 3;
constexpr int axisExtent[axisCount] = {gridWidth, gridHeight, gridDepth};
constexpr int noRelation = -1;

// coordinate[to] - coordinate[from] <= weight, asked for by one relation
// (or, with noRelation, by the grid).
struct Constraint {
    int from;
    int to;
    int weight;
    int relation;
};

int component(const Relation& relation, int axis) {
    return axis == 0 ? relation.dx : axis == 1 ? relation.dy : relation.dz;
}

int coordinate(Pos p, int axis) {
    return axis == 0 ? p.x : axis == 1 ? p.y : p.z;
}

// What relation r, carried by `carrier` toward `reference`, asks on `axis`.
// "neben" keeps the row and allows a step on x and z; a direction asks for
// the same cell on the two other axes, so the two objects, which never
// share a cell, differ on its own axis by one at least.
void addConstraints(int r, int carrier, int reference, int axis, int index,
                    std::vector<Constraint>& constraints) {
    const Relation& relation = relations[r];
    const bool neben = relation.dx == 0 && relation.dy == 0 && relation.dz == 0;
    const int side = component(relation, axis);
    if (neben && axis != 1) {
        constraints.push_back({reference, carrier, 1, index});
        constraints.push_back({carrier, reference, 1, index});
    } else if (side < 0) {
        constraints.push_back({reference, carrier, -1, index});
    } else if (side > 0) {
        constraints.push_back({carrier, reference, -1, index});
    } else {
        constraints.push_back({reference, carrier, 0, index});
        constraints.push_back({carrier, reference, 0, index});
    }
}

class LeftOut {
  public:
    LeftOut(const Problem& problem, const PartialLayout& layout, int level, WorkBudget& budget,
            std::int64_t workLimit)
        : nodes_(problem.count + 1), budget_(budget), stopAt_(budget.spent + workLimit) {
        const int origin = problem.count;
        for (int object = level; object < problem.count; ++object)
            for (const Link& link : problem.earlier[object])
                for (int r = 0; r < relationCount; ++r) {
                    if (!(link.mask >> r & 1)) continue;
                    const int index = static_cast<int>(state_.size());
                    state_.push_back(State::open);
                    for (int axis = 0; axis < axisCount; ++axis)
                        addConstraints(r, object, link.other, axis, index, constraints_[axis]);
                }
        for (int axis = 0; axis < axisCount; ++axis)
            for (int object = 0; object < problem.count; ++object) {
                // A placed object keeps its coordinate; any other may take
                // one from 0 to the grid's extent less one.
                const bool placed = object < level;
                const int at = placed ? coordinate(cellPos(layout.cell[object]), axis) : 0;
                constraints_[axis].push_back(
                    {origin, object, placed ? at : axisExtent[axis] - 1, noRelation});
                constraints_[axis].push_back({object, origin, -at, noRelation});
            }
    }

    // The fewest relations to leave out, at most `most`: each k below it is
    // proved too few. Out of work, the last k not proved too few.
    AxesBound fewest(int most) {
        // Cycles that share no relation each need one left out, so fewer
        // than their count never do.
        std::vector<int> first;
        const int apart = countApartCycles(most, first);
        if (outOfWork_) return {apart, false};
        for (int k = apart; k < most; ++k)
            if (canHold(k) || outOfWork_) return {k, !outOfWork_};
        return {most, true};
    }

  private:
    // A relation packed away is left out while the bound counts cycles
    // that share no relation that may be left out.
    enum class State : char { open, leftOut, kept, packedAway };

    // Whether leaving out at most `k` more relations, none of them kept,
    // lets the constraints of every axis hold. Each cycle that adds up
    // below zero needs one of its relations left out, so cycles that share
    // no open relation need one each: more of them than `k` settle it.
    // Otherwise any choice leaves out an open relation of the first cycle
    // found; the branch for its i-th one keeps the ones before it, so that
    // each choice is met once.
    bool canHold(int k) {
        std::vector<int> choices;
        const int cycles = countApartCycles(k + 1, choices);
        if (outOfWork_ || cycles > k) return false;
        if (cycles == 0) return true;
        bool holds = false;
        for (int relation : choices) {
            state_[relation] = State::leftOut;
            holds = canHold(k - 1);
            state_[relation] = State::kept;
            if (holds || outOfWork_) break;
        }
        for (int relation : choices) state_[relation] = State::open;
        return holds;
    }

    // Counts cycles below zero that share no open relation, up to `most`;
    // a cycle with no open relation counts as `most`, since no choice
    // mends it. `first` gets the open relations of the first cycle.
    int countApartCycles(int most, std::vector<int>& first) {
        std::vector<int> packed;
        int cycles = 0;
        for (int axis = 0; axis < axisCount && cycles < most && !outOfWork_;) {
            if (!contradiction(axis, cycle_)) {
                ++axis;
                continue;
            }
            std::vector<int> open;
            for (int relation : cycle_)
                if (relation != noRelation && state_[relation] == State::open) {
                    state_[relation] = State::packedAway;
                    open.push_back(relation);
                }
            if (open.empty()) {
                cycles = most;
                break;
            }
            if (cycles == 0) first = open;
            packed.insert(packed.end(), open.begin(), open.end());
            ++cycles;
        }
        for (int relation : packed) state_[relation] = State::open;
        return cycles;
    }

    // Bellman and Ford's relaxation from every node at distance 0. Where
    // the constraints that lowered the nodes last run in a circle, that
    // circle adds up below zero; `cycle` gets its relations. Without such
    // a cycle, the distances stop falling within as many rounds as there
    // are nodes.
    bool contradiction(int axis, std::vector<int>& cycle) {
        const std::vector<Constraint>& constraints = constraints_[axis];
        distance_.assign(nodes_, 0);
        via_.assign(nodes_, -1);
        for (int round = 0; round <= nodes_; ++round) {
            int fell = -1;
            for (int c = 0; c < static_cast<int>(constraints.size()); ++c) {
                const Constraint& constraint = constraints[c];
                if (constraint.relation != noRelation &&
                    (state_[constraint.relation] == State::leftOut ||
                     state_[constraint.relation] == State::packedAway))
                    continue;
                if (const int through = distance_[constraint.from] + constraint.weight;
                    through < distance_[constraint.to]) {
                    distance_[constraint.to] = through;
                    via_[constraint.to] = c;
                    fell = constraint.to;
                }
            }
            // A round costs a step per 128 constraints it looks at, about
            // the time of a step elsewhere.
            budget_.spent += static_cast<std::int64_t>(constraints.size() / 128 + 1);
            if (fell < 0) return false;
            if (budget_.spent > stopAt_ || budget_.exhausted()) {
                outOfWork_ = true;
                return false;
            }
            if (circleFrom(fell, constraints, cycle)) return true;
        }
        return false;  // not reached: a cycle below zero shows as a circle by then
    }

    // Follows the constraints that lowered the nodes back from `node`; if
    // that runs in a circle, `cycle` gets its relations.
    bool circleFrom(int node, const std::vector<Constraint>& constraints, std::vector<int>& cycle) {
        seen_.assign(nodes_, false);
        while (!seen_[node]) {
            seen_[node] = true;
            if (via_[node] < 0) return false;
            node = constraints[via_[node]].from;
        }
        std::vector<int> circle;  // the constraints, backwards
        int at = node;
        do {
            circle.push_back(via_[at]);
            at = constraints[via_[at]].from;
        } while (at != node);
        std::reverse(circle.begin(), circle.end());
        shortenThroughOrigin(constraints, circle);
        cycle.clear();
        for (int c : circle) cycle.push_back(constraints[c].relation);
        return true;
    }

    // A circle through the grid's origin asks, between its two bound
    // constraints, for coordinates that drift out of the grid. Any stretch
    // of it that drifts out on its own, closed by the bounds of its two
    // ends, is a circle below zero too: the shortest such stretch gives
    // the fewest relations to choose from, and circles that share none.
    void shortenThroughOrigin(const std::vector<Constraint>& constraints,
                              std::vector<int>& circle) {
        const int origin = nodes_ - 1;
        const auto start = std::find_if(circle.begin(), circle.end(),
                                        [&](int c) { return constraints[c].from == origin; });
        if (start == circle.end()) return;
        std::rotate(circle.begin(), start, circle.end());
        // circle: origin -> stretch[0] -> ... -> stretch[last] -> origin.
        const int inner = static_cast<int>(circle.size()) - 1;
        const int firstBound = static_cast<int>(constraints.size()) - 2 * (nodes_ - 1);
        auto upper = [&](int object) { return constraints[firstBound + 2 * object].weight; };
        auto lower = [&](int object) { return -constraints[firstBound + 2 * object + 1].weight; };
        budget_.spent += static_cast<std::int64_t>(inner) * inner / 128;
        int bestFrom = 0, bestTo = inner - 1;
        for (int from = 1; from < inner; ++from) {
            int sum = upper(constraints[circle[from]].from);
            for (int to = from; to < inner && to - from < bestTo - bestFrom; ++to) {
                sum += constraints[circle[to]].weight;  // now at constraints[circle[to]].to
                if (sum - lower(constraints[circle[to]].to) < 0) {
                    bestFrom = from;
                    bestTo = to;
                    break;
                }
            }
        }
        if (bestFrom == 0 && bestTo == inner - 1) return;
        const int head = constraints[circle[bestFrom]].from;
        const int tail = constraints[circle[bestTo]].to;
        std::vector<int> shorter = {firstBound + 2 * head};
        shorter.insert(shorter.end(), circle.begin() + bestFrom, circle.begin() + bestTo + 1);
        shorter.push_back(firstBound + 2 * tail + 1);
        circle = shorter;
    }

    const int nodes_;  // the objects and the grid's origin
    std::array<std::vector<Constraint>, axisCount> constraints_;
    std::vector<State> state_;  // per relation
    std::vector<int> distance_;
    std::vector<int> via_;  // per node: the constraint that last lowered its distance
    std::vector<bool> seen_;
    std::vector<int> cycle_;
    WorkBudget& budget_;
    const std::int64_t stopAt_;
    bool outOfWork_ = false;
};

}  // namespace

AxesBound axesBound(const Problem& problem, const PartialLayout& layout, int level, int most,
                    WorkBudget& budget, std::int64_t workLimit) {
    return LeftOut(problem, layout, level, budget, workLimit).fewest(most);
}

}  // namespace vuro::placement
