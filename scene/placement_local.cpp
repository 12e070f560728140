#include "placement_local.h"

#include <algorithm>
#include <array>
#include <random>

namespace vuro::placement {

namespace {

class PathSearch {
  public:
    PathSearch(const Problem& problem, const Path& path)
        : problem_(problem), layout_(problem), current_(path), paid_(problem.count) {
        oldOwner_.fill(noObject);
        for (int object = 0; object < problem.count; ++object) {
            paid_[object] = layout_.counts[object][path.cells[object]];
            layout_.place(problem, object, path.cells[object]);
            oldOwner_[path.cells[object]] = object;
        }
    }

    const Path& current() const { return current_; }

    // Moves the object of `level` to another of its candidates, drawn at
    // random, and places every later object again: the new path (trialCost()),
    // which accept() keeps and reject() undoes, is the old one where the
    // object has no other candidate. False once the budget has run out,
    // which ends the search in the middle of the move.
    bool tryMove(int level, NodeCounter& nodes, std::mt19937_64& random) {
        level_ = level;
        for (int object = problem_.count - 1; object >= level; --object)
            layout_.remove(problem_, object);
        trial_ = current_;
        trialPaid_ = paid_;
        for (int object = level; object < problem_.count; ++object) {
            if (!nodes.enter()) return false;
            trial_.cost -= paid_[object];
            const int best = layout_.smallestCount(object);
            int chosen = object == level ? another(object, best, random) : noCell;
            if (const int old = current_.cells[object];
                chosen == noCell && layout_.isFree(old) && layout_.counts[object][old] == best)
                chosen = old;
            if (chosen == noCell) chosen = closest(object, best);
            layout_.place(problem_, object, chosen);
            trial_.cells[object] = chosen;
            trialPaid_[object] = best;
            trial_.cost += best;
        }
        return true;
    }

    int trialCost() const { return trial_.cost; }

    void accept() {
        for (int object = level_; object < problem_.count; ++object)
            oldOwner_[current_.cells[object]] = noObject;
        for (int object = level_; object < problem_.count; ++object)
            oldOwner_[trial_.cells[object]] = object;
        current_ = trial_;
        paid_ = trialPaid_;
    }

    void reject() {
        for (int object = problem_.count - 1; object >= level_; --object)
            layout_.remove(problem_, object);
        for (int object = level_; object < problem_.count; ++object)
            layout_.place(problem_, object, current_.cells[object]);
    }

    // The objects that pay for a broken relation, and their earlier
    // partners: moving one of them may mend it.
    std::vector<int> payers() const {
        std::vector<int> objects;
        for (int object = 0; object < problem_.count; ++object) {
            bool pays = paid_[object] > 0;
            for (const Link& link : problem_.later[object]) pays = pays || paid_[link.other] > 0;
            if (pays) objects.push_back(object);
        }
        return objects;
    }

  private:
    // A candidate of `object` (a free cell of count `best`) other than its
    // old cell, drawn at random; noCell if there is none.
    int another(int object, int best, std::mt19937_64& random) const {
        std::vector<int> others;
        for (int c = 0; c < cellCount; ++c)
            if (c != current_.cells[object] && layout_.isFree(c) &&
                layout_.counts[object][c] == best)
                others.push_back(c);
        if (others.empty()) return noCell;
        return others[random() % others.size()];
    }

    // The candidate of `object` that breaks the fewest relations toward its
    // later partners on their old cells, then one that takes no later
    // object's old cell; the last in scan order among equals, as the search
    // takes them.
    int closest(int object, int best) const {
        const Tables& t = tables();
        int chosen = noCell;
        int chosenScore = unreachable;
        for (int c = cellCount - 1; c >= 0; --c) {
            if (!layout_.isFree(c) || layout_.counts[object][c] != best) continue;
            int score = 0;
            for (const Link& link : problem_.later[object])
                score += 2 * t.fails(link.mask, current_.cells[link.other], c);
            score += oldOwner_[c] > object ? 1 : 0;
            if (score < chosenScore) {
                chosenScore = score;
                chosen = c;
            }
        }
        return chosen;
    }

    const Problem& problem_;
    PartialLayout layout_;
    Path current_;
    std::vector<int> paid_;                  // per object: its count on its cell
    std::array<int, cellCount> oldOwner_{};  // per cell: its object on current_
    int level_ = 0;
    Path trial_;
    std::vector<int> trialPaid_;
};

// Whether to take a move that costs `worse` more than the path it leaves,
// `done` sixteenths of the way through the steps: with a chance of
// 2^-(worse * k), k growing from 3 to 29 (a temperature falling from about
// 0.5 to 0.05 relations). Whole numbers only, so that every machine takes
// the same moves.
bool takeWorse(int worse, int done, std::mt19937_64& random) {
    static constexpr std::array<int, 16> bitsPerRelation = {3,  3,  4,  5,  5,  6,  7,  8,
                                                            10, 11, 13, 15, 17, 20, 24, 29};
    const int bits = worse * bitsPerRelation[std::clamp(done, 0, 15)];
    return bits < 64 && random() >> (64 - bits) == 0;
}

}  // namespace

Path improvePath(const Problem& problem, const Path& path, int provenCost, WorkBudget& budget,
                 Progress& progress, const ProgressReport& report) {
    if (problem.count == 0) return path;
    PathSearch search(problem, path);
    NodeCounter nodes(budget, progress, report);
    Path best = path;
    std::mt19937_64 random;  // default seed: the same moves every run
    const std::int64_t start = budget.spent;
    const std::int64_t length = std::max<std::int64_t>(1, budget.limit - start);
    while (best.cost > provenCost) {
        const std::vector<int> payers = search.payers();
        // Now and then any object, so that no object is left out for good.
        const int level = payers.empty() || random() % 4 == 0
                              ? static_cast<int>(random() % problem.count)
                              : payers[random() % payers.size()];
        if (!search.tryMove(level, nodes, random)) break;
        const int worse = search.trialCost() - search.current().cost;
        const int done = static_cast<int>(16 * (budget.spent - start) / length);
        if (worse > 0 && !takeWorse(worse, done, random)) {
            search.reject();
            continue;
        }
        search.accept();
        if (search.current().cost < best.cost) {
            best = search.current();
            progress.bestCost = best.cost;
        }
    }
    return best;
}

}  // namespace vuro::placement
