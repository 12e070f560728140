// Each lower bound of the placement search against the fewest violations
// that a brute-force search finds among the completions of the objects left
// that the search can reach, on random small scenes with a random placed
// prefix. The bounds that relax the search to every layout are held to the
// fewest over every layout, a smaller number. The table of failed nodes is
// held to the same brute force: nodes that share a key have the same fewest
// violations to come.
#include "placement_bounds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <numeric>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "placement_axes.h"
#include "placement_failed.h"
#include "scene_generators.h"
#include "scene_test_support.h"
#include "search.h"

namespace vuro::placement {
namespace {

constexpr int lots = 1'000'000'000;

// The fewest violations still to come over every layout of the objects
// from `first` on, each on its own free cell of `layout`, placed in scene
// order (which is how the search counts: a relation set is paid by its later
// object toward the earlier one). A branch and bound: a partial layout is
// left once what it has paid plus the least that the rest must pay reaches
// the cheapest layout known.
class BruteForce {
  public:
    // Which completions count: every layout, or only those in which each
    // object, in scene order, takes a free cell of its smallest count, as
    // the search does.
    enum class Rule { anyCell, smallestCount };

    BruteForce(const Problem& problem, const PartialLayout& layout, int first, Rule rule)
        : problem_(problem),
          first_(first),
          rule_(rule),
          cell_(layout.cell),
          taken_(cellCount, false) {
        for (int c = 0; c < cellCount; ++c) taken_[c] = !layout.isFree(c);
    }

    // The cheapest cost below `below` of every layout, or `below` when none
    // is cheaper.
    int fewest(int below = lots) {
        best_ = below;
        descend(first_, 0);
        return best_;
    }

    // The same with the first object left on `cell` (free), its count there
    // included.
    int fewestWith(int cell, int below = lots) {
        best_ = below;
        const int count = countAt(first_, cell);
        if (rule_ == Rule::smallestCount && count > smallestCountOf(first_)) return best_;
        place(first_, cell);
        descend(first_ + 1, count);
        unplace(first_, cell);
        return best_;
    }

    // What the first object pays on `cell` toward the placed objects.
    int countAt(int object, int cell) const {
        int count = 0;
        for (const Link& link : problem_.earlier[object])
            count += tables_.fails(link.mask, cell, cell_[link.other]);
        return count;
    }

  private:
    int smallestCountOf(int object) const {
        int smallest = lots;
        for (int c = 0; c < cellCount; ++c)
            if (!taken_[c]) smallest = std::min(smallest, countAt(object, c));
        return smallest;
    }

    void place(int object, int cell) {
        cell_[object] = cell;
        taken_[cell] = true;
    }
    void unplace(int object, int cell) {
        cell_[object] = noCell;
        taken_[cell] = false;
    }

    // Objects from `next` on pay at least their smallest count toward the
    // objects with a cell, and the fewest violations of each relation set
    // among themselves.
    int restFloor(int next) const {
        int floor = 0;
        for (int object = next; object < problem_.count; ++object) {
            int smallest = lots;
            for (int c = 0; c < cellCount; ++c) {
                if (taken_[c]) continue;
                int count = 0;
                for (const Link& link : problem_.earlier[object])
                    if (link.other < next) count += tables_.fails(link.mask, c, cell_[link.other]);
                smallest = std::min(smallest, count);
            }
            floor += smallest;
            for (const Link& link : problem_.earlier[object])
                if (link.other >= next) floor += tables_.pairMinimum[link.mask];
        }
        return floor;
    }

    void descend(int object, int cost) {
        if (cost >= best_) return;
        if (object == problem_.count) {
            best_ = cost;
            return;
        }
        if (object == problem_.count - 1) {  // the last one takes its cheapest free cell
            for (int c = 0; c < cellCount; ++c)
                if (!taken_[c]) best_ = std::min(best_, cost + countAt(object, c));
            return;
        }
        if (cost + restFloor(object) >= best_) return;
        std::vector<std::pair<int, int>> cells;  // count, cell: the cheap ones first
        for (int c = 0; c < cellCount; ++c)
            if (!taken_[c]) cells.push_back({countAt(object, c), c});
        std::sort(cells.begin(), cells.end());
        for (auto [count, c] : cells) {
            if (cost + count >= best_) break;
            if (rule_ == Rule::smallestCount && count > cells.front().first) break;
            place(object, c);
            descend(object + 1, cost + count);
            unplace(object, c);
        }
    }

    const Problem& problem_;
    const Tables& tables_ = tables();
    int first_;
    Rule rule_;
    std::vector<int> cell_;
    std::vector<bool> taken_;
    int best_ = lots;
};

// A random scene of `objects`, each carrying `1 + pick(2)` sentences toward
// another object (or itself now and then), in any of the seven relations.
std::vector<Triple> randomSentences(std::mt19937& random, int objects) {
    auto pick = [&](int below) {
        return static_cast<int>(random() % static_cast<unsigned>(below));
    };
    std::vector<Triple> sentences;
    for (int carrier = 0; carrier < objects; ++carrier)
        for (int said = 1 + pick(2); said > 0; --said) {
            int reference = pick(objects);
            if (reference == carrier && pick(4) != 0) reference = (reference + 1) % objects;
            sentences.push_back({carrier, pick(relationCount), reference});
        }
    return sentences;
}

// Distinct cells for the first `count` objects: half the time anywhere on
// the grid, otherwise crowded into a box of 3 x 3 x 3 cells, so that the
// cells next to them run short.
std::vector<int> randomPrefix(std::mt19937& random, int count) {
    auto pick = [&](int below) {
        return static_cast<int>(random() % static_cast<unsigned>(below));
    };
    const bool crowded = pick(2) == 0;
    const Pos centre{pick(gridWidth), pick(gridHeight), pick(gridDepth)};
    std::vector<int> cells;
    while (static_cast<int>(cells.size()) < count) {
        const int c = pick(cellCount);
        const Pos p = cellPos(c);
        if (crowded && (std::abs(p.x - centre.x) > 1 || std::abs(p.y - centre.y) > 1 ||
                        std::abs(p.z - centre.z) > 1))
            continue;
        if (std::find(cells.begin(), cells.end(), c) == cells.end()) cells.push_back(c);
    }
    return cells;
}

std::string describe(int objects, const std::vector<Triple>& sentences,
                     const std::vector<int>& prefix) {
    std::ostringstream text;
    text << objects << " objects:";
    for (const Triple& s : sentences)
        text << " [o#" << s.carrier << " " << relations[s.relation].phrase << " o#" << s.reference
             << "]";
    text << "; placed:";
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        const Pos p = cellPos(prefix[i]);
        text << " o#" << i << "(" << p.x << "," << p.y << "," << p.z << ")";
    }
    return text.str();
}

// Checks every bound at the level after `prefix`, the cells of the objects
// placed (the last of them is moved half the time).
void checkBoundsAfter(std::mt19937& random, int objects, const std::vector<Triple>& sentences,
                      std::vector<int> prefix) {
    const int level = static_cast<int>(prefix.size());
    const TestScene scene(objects, sentences);
    const Problem problem = makeProblem(scene.list());
    PartialLayout layout(problem);
    Bounds bounds(problem);
    WorkBudget budget{lots};
    // As the search takes it: the tight bound at every level on the way, so
    // that each level starts from what the one before narrowed, which itself
    // started from its own; now and then with a small `enough`, so that a
    // level stops early and the next one cannot start from it, and now and
    // then without narrowing at all (on every fifth cell, which draws nothing
    // from `random`, so the scenes stay those the test has always drawn).
    auto enough = [&] { return random() % 3 == 0 ? 1 + static_cast<int>(random() % 3) : lots; };
    auto tighten = [&](int object) {
        const int limit = enough();
        if (prefix[object] % 5 == 0)
            bounds.untightened(object);
        else
            bounds.tightBound(layout, object, limit, budget);
    };
    for (int object = 0; object + 1 < level; ++object) {
        tighten(object);
        layout.place(problem, object, prefix[object]);
    }
    if (level > 0) {
        // Half the time the last object then takes a cell of its smallest
        // count, as in the search.
        tighten(level - 1);
        if (random() % 2 == 0) {
            const int smallest = layout.smallestCount(level - 1);
            std::vector<int> candidates;
            for (int c = 0; c < cellCount; ++c)
                if (layout.isFree(c) && layout.counts[level - 1][c] == smallest)
                    candidates.push_back(c);
            prefix[level - 1] = candidates[random() % candidates.size()];
        }
        layout.place(problem, level - 1, prefix[level - 1]);
        // An object without a later partner keeps its cell open to the
        // bounds now and then (on every other cell, which draws nothing from
        // `random`, so the scenes stay those the test has always drawn), as
        // the search does for such an object while it watches whether a
        // sibling would fail alike.
        if (problem.later[level - 1].empty() && prefix[level - 1] % 2 == 0)
            layout.loose.add(prefix[level - 1]);
    }
    const std::string label = describe(objects, sentences, prefix) +
                              (layout.loose.empty() ? "" : ", the last cell open to the bounds");

    BruteForce anyLayout(problem, layout, level, BruteForce::Rule::anyCell);
    BruteForce reachable(problem, layout, level, BruteForce::Rule::smallestCount);
    const int best = anyLayout.fewest();
    const int bestReached = reachable.fewest();

    const int suffix = bounds.suffixBound(level, budget);
    const int cross = bounds.crossBound(layout, level, budget);
    EXPECT_LE(suffix + cross, best) << "suffixBound " << suffix << " + crossBound " << cross
                                    << " at level " << level << ": " << label;
    EXPECT_LE(axesBound(problem, layout, level, lots, budget, lots).fewest, best)
        << "axesBound at level " << level << ": " << label;
    // The tight bound knows that some objects must take a cell of their
    // smallest count, so it holds for the completions the search reaches.
    const Bounds::Tight tight = bounds.tightBound(layout, level, lots, budget);
    EXPECT_LE(tight.total(), bestReached) << "tightBound at level " << level << ": " << label;
    EXPECT_LE(bounds.missedBesides(layout, level, tight, budget), bestReached)
        << "missedBesides at level " << level << ": " << label;

    // What a completion with the level's object on a cell pays at least, by
    // the forests of every kind and by the look ahead.
    std::vector<CellValues> scratch;
    std::vector<CellValues> childFloors(forestKinds);
    int largestForest = 0;
    for (int kind = 0; kind < forestKinds; ++kind) {
        const int forest =
            bounds.forestBound(layout, level, kind, tight, childFloors[kind], scratch, budget);
        EXPECT_LE(forest, bestReached)
            << "forestBound of kind " << kind << " at level " << level << ": " << label;
        largestForest = std::max(largestForest, forest);
    }
    // Over every kind at once, leaving out kinds that repeat an earlier
    // kind's forest, the values are the largest of the kinds'.
    CellValues combinedFloors;
    // A tally that has not run yet runs every kind.
    CutTally fresh;
    EXPECT_EQ(
        bounds.forestBounds(layout, level, tight, lots, combinedFloors, scratch, fresh, budget),
        largestForest)
        << "forestBounds at level " << level << ": " << label;
    for (int c = 0; c < cellCount; ++c) {
        int largest = 0;
        for (const CellValues& floors : childFloors) largest = std::max(largest, floors[c]);
        EXPECT_EQ(combinedFloors[c], largest) << "forestBounds at cell " << c << ": " << label;
    }
    // Where the search does not narrow, the forests stand on their own.
    CellValues untightenedFloors;
    EXPECT_LE(bounds.forestBounds(layout, level, bounds.untightened(level), lots, untightenedFloors,
                                  scratch, fresh, budget),
              bestReached)
        << "forestBounds without narrowing at level " << level << ": " << label;
    const Bounds::Lookahead ahead = bounds.lookahead(layout, level, scratch, budget);
    for (int c = 0; c < cellCount && !::testing::Test::HasFailure(); ++c) {
        if (!layout.isFree(c)) continue;
        const Pos p = cellPos(c);
        const int count = anyLayout.countAt(level, c);
        const int lookahead = count + bounds.lookaheadBound(ahead, c, scratch, budget);
        // Only a completion cheaper than a floor can break it. Where no cell
        // is held open, the look ahead keeps the next object to the cells its
        // node chooses among, so it holds for the completions the search
        // reaches.
        BruteForce& judge = layout.loose.empty() ? reachable : anyLayout;
        if (const int cheapest = judge.fewestWith(c, lookahead); cheapest < lookahead)
            ADD_FAILURE() << "count " << count << " + lookaheadBound " << lookahead << " > "
                          << cheapest << " at (" << p.x << "," << p.y << "," << p.z << ") at level "
                          << level << ": " << label;
        int floor = untightenedFloors[c];
        for (const CellValues& floors : childFloors) floor = std::max(floor, floors[c]);
        const int cheapestReached = reachable.fewestWith(c, floor);
        if (cheapestReached == floor) continue;
        for (int kind = 0; kind < forestKinds; ++kind)
            EXPECT_LE(childFloors[kind][c], cheapestReached)
                << "childFloors of kind " << kind << " at (" << p.x << "," << p.y << "," << p.z
                << ") at level " << level << ": " << label;
        EXPECT_LE(untightenedFloors[c], cheapestReached)
            << "childFloors without narrowing at (" << p.x << "," << p.y << "," << p.z
            << ") at level " << level << ": " << label;
    }
    // Where one more for the total would cut the node, the tight bound also
    // fits the rests of groups with failing parts beside the other groups;
    // the recount then starts from what it found.
    const Bounds::Tight cutting =
        bounds.tightBound(layout, level, tight.total() - tight.shared + 1, budget);
    EXPECT_LE(cutting.total(), bestReached)
        << "tightBound where one more cuts, at level " << level << ": " << label;
    EXPECT_LE(bounds.missedBesides(layout, level, cutting, budget), bestReached)
        << "missedBesides where one more cuts, at level " << level << ": " << label;
}

// Checks every bound at the level after a random prefix of one random scene.
void checkBoundsOnRandomScene(std::mt19937& random) {
    const int objects = 4 + static_cast<int>(random() % 4);
    const int left = 2 + static_cast<int>(random() % 3);
    const std::vector<Triple> sentences = randomSentences(random, objects);
    checkBoundsAfter(random, objects, sentences, randomPrefix(random, objects - left));
}

// Every cell but `freeCells`, in a random order: the cells of the objects
// placed on a grid that leaves those free.
std::vector<int> everyCellBut(const std::vector<int>& freeCells, std::mt19937& random) {
    std::vector<int> cells;
    for (int c = 0; c < cellCount; ++c)
        if (std::find(freeCells.begin(), freeCells.end(), c) == freeCells.end()) cells.push_back(c);
    std::shuffle(cells.begin(), cells.end(), random);
    return cells;
}

// A grid all but full: the objects left form two groups, each described by
// relations that hold in a picture of its own on the few free cells, which
// lie inside a box of 3 x 3 x 3 cells, and a few random ones. Each group
// without those fits alone; together they may not. With `takeTurns`, the
// members of the two groups come in a random order among each other, so
// that one group's objects take cells before the other's are placed.
void checkBoundsOnCrowdedScene(std::mt19937& random, bool takeTurns) {
    auto pick = [&](int below) {
        return static_cast<int>(random() % static_cast<unsigned>(below));
    };
    const int left = 4 + pick(3);
    const int firstGroup = 2 + pick(left - 3);
    const int free = left + pick(4);
    const Pos corner{pick(gridWidth - 2), pick(gridHeight - 2), pick(gridDepth - 2)};
    std::vector<int> box;
    for (int c = 0; c < cellCount; ++c) {
        const Pos p = cellPos(c);
        if (p.x >= corner.x && p.x < corner.x + 3 && p.y >= corner.y && p.y < corner.y + 3 &&
            p.z >= corner.z && p.z < corner.z + 3)
            box.push_back(c);
    }
    std::shuffle(box.begin(), box.end(), random);
    std::vector<int> freeCells(box.begin(), box.begin() + free);
    const std::vector<int> prefix = everyCellBut(freeCells, random);
    const int placed = static_cast<int>(prefix.size());
    // The objects left in the order they come, the first group's first.
    std::vector<int> order(left);
    std::iota(order.begin(), order.end(), placed);
    if (takeTurns) {
        std::vector<bool> inFirst(left, false);
        std::fill(inFirst.begin(), inFirst.begin() + firstGroup, true);
        std::shuffle(inFirst.begin(), inFirst.end(), random);
        std::stable_partition(order.begin(), order.end(),
                              [&](int object) { return inFirst[object - placed]; });
    }

    // Each group's picture grows member by member: a member after the first
    // takes a free cell where a relation toward an earlier member holds, and
    // that relation is said; now and then also one toward a placed object.
    const Tables& t = tables();
    std::vector<Triple> sentences;
    auto holdingRelations = [&](int carrierCell, int referenceCell) {
        std::vector<int> holding;
        for (int r = 0; r < relationCount; ++r)
            if (t.fails(1 << r, carrierCell, referenceCell) == 0) holding.push_back(r);
        return holding;
    };
    for (const auto& [first, end] : {std::pair{0, firstGroup}, std::pair{firstGroup, left}}) {
        std::vector<int> picture{freeCells[pick(free)]};
        for (int k = first + 1; k < end; ++k) {
            struct Choice {
                int cell, relation, partner;
            };
            std::vector<Choice> choices;
            for (int c : freeCells) {
                if (std::find(picture.begin(), picture.end(), c) != picture.end()) continue;
                for (int partner = first; partner < k; ++partner)
                    for (int r : holdingRelations(c, picture[partner - first]))
                        choices.push_back({c, r, partner});
            }
            if (choices.empty()) break;
            const Choice chosen = choices[pick(static_cast<int>(choices.size()))];
            picture.push_back(chosen.cell);
            sentences.push_back({order[k], chosen.relation, order[chosen.partner]});
            // Now and then a random relation, which may fail in the picture.
            if (pick(4) == 0)
                sentences.push_back(
                    {order[k], pick(relationCount), order[first + pick(k - first)]});
            if (pick(4) == 0) {
                const int other = pick(placed);
                const std::vector<int> holding = holdingRelations(chosen.cell, prefix[other]);
                if (!holding.empty())
                    sentences.push_back(
                        {order[k], holding[pick(static_cast<int>(holding.size()))], other});
            }
        }
    }
    checkBoundsAfter(random, placed + left, sentences, prefix);
}

// Six cells left: a line of three (or four) along one axis, a cell beside
// the line's first along a second axis, and the rest anywhere. Two pairs are
// told to stand along the line's axis, which a line of three offers to one
// pair at a time; one
// pair is a group of its own, the other the rest of a group whose other
// two members are told to stand along the third axis, which the free cells
// seldom allow, and whose first stands beside the rest's first along the
// second axis. Now and then a random relation besides; the objects come in
// a random order. As in scenes of many objects, a group that fails in part
// must still find room beside the others.
void checkBoundsOnTwoPairsForOneLine(std::mt19937& random) {
    auto pick = [&](int below) {
        return static_cast<int>(random() % static_cast<unsigned>(below));
    };
    // The relations along each axis, one way and the other.
    constexpr int along[3][2] = {{links, rechts}, {xber, unter}, {vor, hinter}};
    constexpr int extent[3] = {gridWidth, gridHeight, gridDepth};
    const int lineAxis = pick(3);
    const int besideAxis = (lineAxis + 1 + pick(2)) % 3;
    const int thirdAxis = 3 - lineAxis - besideAxis;
    // Now and then the line holds both pairs.
    const int length = 3 + pick(2);
    int start[3];
    for (int axis = 0; axis < 3; ++axis)
        start[axis] = pick(extent[axis] - (axis == lineAxis     ? length - 1
                                           : axis == besideAxis ? 1
                                                                : 0));
    auto cellAt = [&](int lineStep, int besideStep) {
        int at[3] = {start[0], start[1], start[2]};
        at[lineAxis] += lineStep;
        at[besideAxis] += besideStep;
        return cellIndex(Pos{at[0], at[1], at[2]});
    };
    std::vector<int> freeCells = {cellAt(0, 1)};
    for (int step = 0; step < length; ++step) freeCells.push_back(cellAt(step, 0));
    while (freeCells.size() < 6)
        if (const int c = pick(cellCount);
            std::find(freeCells.begin(), freeCells.end(), c) == freeCells.end())
            freeCells.push_back(c);
    const std::vector<int> prefix = everyCellBut(freeCells, random);
    const int placed = static_cast<int>(prefix.size());
    // a1, a2, b1, b2, b3, b4 in a random order.
    std::vector<int> object(6);
    std::iota(object.begin(), object.end(), placed);
    std::shuffle(object.begin(), object.end(), random);
    const int a1 = object[0], a2 = object[1], b1 = object[2], b2 = object[3], b3 = object[4],
              b4 = object[5];
    std::vector<Triple> sentences = {
        {a1, along[lineAxis][pick(2)], a2},
        {b2, along[thirdAxis][pick(2)], b1},
        {b3, along[besideAxis][pick(2)], b1},
        {b3, along[lineAxis][pick(2)], b4},
    };
    if (pick(3) == 0) sentences.push_back({object[pick(6)], pick(relationCount), object[pick(6)]});
    checkBoundsAfter(random, cellCount, sentences, prefix);
}

// The cost of the passes' layout bounds every bound taken with nothing
// placed. Returns false, checking nothing, where the passes would take long.
bool checkBoundsAtTheRoot(const TestScene& scene, const std::string& label) {
    if (literalNodes(scene.list(), 600) < 0) return false;
    std::vector<Object*> list = scene.list();
    int passes = 0;
    int literalCost = 0;
    {
        const CapturedStream console(std::cout);
        literalCost = runPasses(list, passes).cost;
    }
    const Problem problem = makeProblem(scene.list());
    const PartialLayout empty(problem);
    Bounds bounds(problem);
    WorkBudget budget{lots};
    const Bounds::Tight tight = bounds.tightBound(empty, 0, lots, budget);
    EXPECT_LE(bounds.suffixBound(0, budget) + bounds.crossBound(empty, 0, budget), literalCost)
        << label;
    EXPECT_LE(axesBound(problem, empty, 0, lots, budget, lots).fewest, literalCost) << label;
    EXPECT_LE(tight.total(), literalCost) << label;
    std::vector<CellValues> scratch;
    CellValues floors;
    for (int kind = 0; kind < forestKinds; ++kind)
        EXPECT_LE(bounds.forestBound(empty, 0, kind, tight, floors, scratch, budget), literalCost)
            << "kind " << kind << ": " << label;
    return true;
}

#ifdef SANITIZED_BUILD
constexpr int scenesPerPart = 10;
#else
constexpr int scenesPerPart = 150;
#endif

void checkBoundsOnScenes(unsigned seed, void (*checkOne)(std::mt19937&)) {
    std::mt19937 random(seed);
    for (int i = 0; i < scenesPerPart && !::testing::Test::HasFailure(); ++i) checkOne(random);
}

// Parts, so that the test runner can run them side by side.
TEST(PlacementBounds, NoneExceedsTheBestCompletionA) {
    checkBoundsOnScenes(11, checkBoundsOnRandomScene);
}
TEST(PlacementBounds, NoneExceedsTheBestCompletionB) {
    checkBoundsOnScenes(12, checkBoundsOnRandomScene);
}
TEST(PlacementBounds, NoneExceedsTheBestCompletionC) {
    checkBoundsOnScenes(13, checkBoundsOnRandomScene);
}
TEST(PlacementBounds, NoneExceedsTheBestCompletionD) {
    checkBoundsOnScenes(14, checkBoundsOnRandomScene);
}
TEST(PlacementBounds, NoneExceedsTheBestCompletionE) {
    checkBoundsOnScenes(16, checkBoundsOnRandomScene);
}
TEST(PlacementBounds, NoneExceedsTheBestCompletionF) {
    checkBoundsOnScenes(17, checkBoundsOnRandomScene);
}
TEST(PlacementBounds, NoneExceedsTheBestCompletionG) {
    checkBoundsOnScenes(18, checkBoundsOnRandomScene);
}
TEST(PlacementBounds, NoneExceedsTheBestCompletionH) {
    checkBoundsOnScenes(19, checkBoundsOnRandomScene);
}

TEST(PlacementBounds, NoneExceedsTheBestCompletionOnACrowdedGrid) {
    checkBoundsOnScenes(15, [](std::mt19937& random) { checkBoundsOnCrowdedScene(random, false); });
}
TEST(PlacementBounds, NoneExceedsTheBestCompletionOnACrowdedGridWhereGroupsTakeTurns) {
    checkBoundsOnScenes(16, [](std::mt19937& random) { checkBoundsOnCrowdedScene(random, true); });
}
TEST(PlacementBounds, NoneExceedsTheBestCompletionWhereTwoPairsNeedOneLine) {
    checkBoundsOnScenes(17, checkBoundsOnTwoPairsForOneLine);
}

// Scenes of the same kind, as many as it takes to find this many that the
// passes end quickly (about one in twenty).
TEST(PlacementBounds, NoneExceedsTheCostOfThePassesAtTheRoot) {
    std::mt19937 random(31);
    for (int checked = 0; checked < scenesPerPart && !::testing::Test::HasFailure();) {
        const int objects = 4 + static_cast<int>(random() % 4);
        const std::vector<Triple> sentences = randomSentences(random, objects);
        checked +=
            checkBoundsAtTheRoot(TestScene(objects, sentences), describe(objects, sentences, {}));
    }
}

// The fewest relations that the coordinates alone show must fail, on scenes
// whose fewest violations are known. `placed`: the cells of the first
// objects, which keep them.
TEST(AxesBound, CountsTheRelationsThatCannotHoldTogether) {
    struct Case {
        const char* what;
        int objects;
        std::vector<Triple> sentences;
        std::vector<Pos> placed;
        int fewest;
    };
    std::vector<Triple> rowOfSeven, columnOfSix;
    for (int i = 0; i < 6; ++i) rowOfSeven.push_back({i, links, i + 1});
    for (int i = 0; i < 5; ++i) columnOfSix.push_back({i, xber, i + 1});
    const std::vector<Case> cases = {
        {"six links von in a row of six cells", 7, rowOfSeven, {}, 1},
        {"five xber in a column of five cells", 6, columnOfSix, {}, 1},
        {"vor and hinter between the same two", 2, {{1, vor, 0}, {1, hinter, 0}}, {}, 1},
        {"a cycle of links von", 3, {{0, links, 1}, {1, links, 2}, {2, links, 0}}, {}, 1},
        {"two cycles that share a relation",
         3,
         {{0, links, 1}, {1, links, 2}, {2, links, 0}, {0, rechts, 1}},
         {},
         1},
        {"rechts von an object placed at the right edge", 2, {{1, rechts, 0}}, {{5, 2, 2}}, 1},
        {"rechts von an object placed one cell from it", 2, {{1, rechts, 0}}, {{4, 2, 2}}, 0},
        {"neben an object placed in the corner", 2, {{1, neben, 0}}, {{0, 0, 0}}, 0},
        {"unter and xber a placed object, and neben each other",
         3,
         {{1, unter, 0}, {2, xber, 0}, {2, neben, 1}},
         {{3, 2, 1}},
         1},
    };
    for (const Case& c : cases) {
        const TestScene scene(c.objects, c.sentences);
        const Problem problem = makeProblem(scene.list());
        PartialLayout layout(problem);
        for (std::size_t i = 0; i < c.placed.size(); ++i)
            layout.place(problem, static_cast<int>(i), cellIndex(c.placed[i]));
        WorkBudget budget{lots};
        const AxesBound bound =
            axesBound(problem, layout, static_cast<int>(c.placed.size()), lots, budget, lots);
        EXPECT_EQ(bound.fewest, c.fewest) << c.what;
        EXPECT_TRUE(bound.complete) << c.what;
    }
}

// On the shipped scenes, the bound meets the cost of the exact layouts,
// within a tenth of the search's budget: the chain of 93 houses needs 12
// of its relations to fail, which shows only through runs of "links von"
// longer than a row.
TEST(AxesBound, MeetsTheCostOfTheShippedScenes) {
    std::ifstream zwoelf(SCENE_TESTDATA_DIR "/zwoelf.txt");
    for (const auto& [scene, cost] :
         {std::pair{readSceneText(zwoelf), 4}, std::pair{chainScene(92, 5), 12}}) {
        const TestScene built(scene.names, scene.sentences);
        const Problem problem = makeProblem(built.list());
        WorkBudget budget{lots};
        EXPECT_EQ(axesBound(problem, PartialLayout(problem), 0, lots, budget, 1'000'000).fewest,
                  cost);
    }
}

// A search that runs out of work keeps what it proved: each smaller number
// was shown too few, and it says that it did not finish.
TEST(AxesBound, OutOfWorkReturnsWhatItProved) {
    const GeneratedScene chain = chainScene(92, 5);
    const TestScene built(chain.names, chain.sentences);
    const Problem problem = makeProblem(built.list());
    WorkBudget budget{lots};
    const AxesBound bound = axesBound(problem, PartialLayout(problem), 0, lots, budget, 100);
    EXPECT_FALSE(bound.complete);
    EXPECT_LT(bound.fewest, 12);
    EXPECT_LE(budget.spent, 100 + 200);
}

// Three cycles that no layout meets, in a row (objects 0, 1, 2), a column
// across the layers (2, 3, 4) and a column across the levels (5, 6, 7),
// joined into one group by 4 beside 5. Object 2, which two cycles share,
// has partners before it, so a ball set aside takes it along: narrowing
// sets aside two failing balls, and only the recount sees that the first
// one misses two terms.
TEST(PlacementBounds, MissedBesidesCountsATermBesideSeveralFailingBalls) {
    const std::vector<Triple> sentences = {
        {0, links, 1}, {1, links, 2}, {2, links, 0}, {2, vor, 3},  {3, vor, 4},
        {4, vor, 2},   {5, xber, 6},  {6, xber, 7},  {7, xber, 5}, {4, neben, 5},
    };
    const TestScene scene(8, sentences);
    const Problem problem = makeProblem(scene.list());
    const PartialLayout empty(problem);
    Bounds bounds(problem);
    WorkBudget budget{lots};
    const Bounds::Tight tight = bounds.tightBound(empty, 0, lots, budget);
    EXPECT_EQ(tight.total(), 2);
    EXPECT_EQ(tight.recountable, 1);
    EXPECT_EQ(bounds.missedBesides(empty, 0, tight, budget), 3);
}

// Six cells are left: three side by side in a row, one above the row's
// first, and two apart. Two pairs must each stand side by side in a row,
// which only that row offers, and it holds one pair. One pair is a group of
// its own; the other is the rest of a group whose two other members are
// told to stand one behind the other, which no two free cells allow (the
// first of them can stand below the rest's first). Each group alone pays
// its bound (0 and 1); only the rest fitted beside the other group shows
// the one more, and only where one more cuts the node. With a fourth cell
// in the row, both pairs fit, and the members of the failing part, whose
// relation is not the rest's, must not make them seem not to.
TEST(PlacementBounds, TheRestOfAFailingGroupMustFitBesideTheOthers) {
    const int placed = cellCount - 6;
    const int a1 = placed, a2 = placed + 1, b1 = placed + 2, b2 = placed + 3, b3 = placed + 4,
              b4 = placed + 5;
    const std::vector<Triple> sentences = {
        {a1, links, a2},
        {b2, hinter, b1},
        {b3, xber, b1},
        {b3, links, b4},
    };
    const TestScene scene(cellCount, sentences);
    const Problem problem = makeProblem(scene.list());
    struct Case {
        Pos lastFree;  // the sixth free cell: apart, or the row's fourth
        int fewest;    // what every completion pays at least, and the bound where one more cuts
    };
    for (const Case& c : {Case{{3, 2, 4}, 2}, Case{{3, 0, 0}, 1}}) {
        const std::vector<Pos> left = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0},
                                       {0, 1, 0}, {5, 4, 4}, c.lastFree};
        const std::string label = "sixth free cell (" + std::to_string(c.lastFree.x) + "," +
                                  std::to_string(c.lastFree.y) + "," +
                                  std::to_string(c.lastFree.z) + ")";
        PartialLayout layout(problem);
        int object = 0;
        for (int cell = 0; cell < cellCount; ++cell)
            if (std::find(left.begin(), left.end(), cellPos(cell)) == left.end())
                layout.place(problem, object++, cell);
        ASSERT_EQ(object, placed);
        Bounds bounds(problem);
        WorkBudget budget{lots};
        EXPECT_EQ(bounds.tightBound(layout, placed, lots, budget).total(), 1) << label;
        const Bounds::Tight cutting = bounds.tightBound(layout, placed, 2, budget);
        EXPECT_EQ(cutting.total(), c.fewest) << label;
        BruteForce reachable(problem, layout, placed, BruteForce::Rule::smallestCount);
        EXPECT_EQ(reachable.fewest(), c.fewest) << label;
        // Where the one more came, the recount's premise (every group with
        // parts at its bound) no longer holds: the one more may be that
        // group's.
        EXPECT_EQ(cutting.recountable, c.fewest == 2 ? 0 : 1) << label;
        EXPECT_LE(bounds.missedBesides(layout, placed, cutting, budget), c.fewest) << label;
    }
}

// Object b's only earlier partner is a, which must stand above P, and two
// objects after b must stand below P and above b. The cheapest completion
// breaks "b neben a" once; but b takes a free cell beside a at its turn,
// and then both later objects break a relation. Only when an object
// placed between a and b may take the one free cell beside a can b be
// forced to break it.
TEST(PlacementBounds, MissedBesidesKnowsWhereTheSearchMustKeepATerm) {
    struct Case {
        bool takerBetween;
        int recounted;
    };
    for (const Case& c : {Case{false, 2}, Case{true, 1}}) {
        // Placed: p (0), two fillers beside the one cell above p (1, 2).
        // Then a, the taker (when there is one), b and the two below p.
        const int a = 3;
        const int taker = c.takerBetween ? 4 : -1;
        const int b = c.takerBetween ? 5 : 4;
        std::vector<Triple> sentences = {
            {a, xber, 0},     {b, neben, a},     {b + 1, unter, 0},
            {b + 1, xber, b}, {b + 2, unter, 0}, {b + 2, xber, b},
        };
        if (taker >= 0) sentences.push_back({taker, neben, 1});
        const TestScene scene(b + 3, sentences);
        const Problem problem = makeProblem(scene.list());
        PartialLayout layout(problem);
        layout.place(problem, 0, cellIndex({0, 1, 0}));
        layout.place(problem, 1, cellIndex({1, 0, 0}));
        layout.place(problem, 2, cellIndex({0, 0, 1}));
        Bounds bounds(problem);
        WorkBudget budget{lots};
        const Bounds::Tight tight = bounds.tightBound(layout, a, lots, budget);
        const std::string label = c.takerBetween ? "with a taker" : "without a taker";
        EXPECT_EQ(tight.total(), 1) << label;
        EXPECT_EQ(bounds.missedBesides(layout, a, tight, budget), c.recounted) << label;
        EXPECT_EQ(BruteForce(problem, layout, a, BruteForce::Rule::smallestCount).fewest(),
                  c.recounted)
            << label;
    }
}

// The tree calculation's merge against its definition: the parent on cell
// p gains the cheapest that the child pays on another cell, its value there
// and the relations between them, for every relation set and side, on child
// values with one cheapest cell or many, and cells out of reach.
TEST(PlacementBounds, MergeChildTakesTheCheapestOtherCell) {
    const Tables& t = tables();
    std::mt19937 random(41);
    auto pick = [&](int below) {
        return static_cast<int>(random() % static_cast<unsigned>(below));
    };
    NearCells near;
    const int trials = scenesPerPart / 10 + 1;
    for (int mask = 1; mask < maskCount && !::testing::Test::HasFailure(); ++mask)
        for (const bool childIsLater : {false, true})
            for (int trial = 0; trial < trials; ++trial) {
                Forest forest;
                forest.order = {0, 1};
                forest.parent = {-1, 0};
                forest.mask = {0, mask};
                forest.isLater = {false, childIsLater};
                std::vector<CellValues> values(2);
                // Few distinct values, so that the cheapest is often held by
                // many cells; now and then by one alone.
                const int spread = 1 + pick(4);
                for (int c = 0; c < cellCount; ++c) {
                    values[0][c] = pick(8) == 0 ? unreachable : pick(5);
                    values[1][c] = pick(10) == 0 ? unreachable : 1 + pick(spread);
                }
                if (pick(3) == 0) values[1][pick(cellCount)] = 0;
                const CellValues parent = values[0];
                const CellValues child = values[1];
                mergeChild(forest, 1, values, near);
                for (int p = 0; p < cellCount; ++p) {
                    int expected = parent[p];
                    if (expected < unreachable) {
                        int cheapest = unreachable;
                        for (int c = 0; c < cellCount; ++c) {
                            if (c == p || child[c] >= unreachable) continue;
                            const int fails =
                                childIsLater ? t.fails(mask, c, p) : t.fails(mask, p, c);
                            cheapest = std::min(cheapest, child[c] + fails);
                        }
                        expected = std::min(unreachable, expected + cheapest);
                    }
                    ASSERT_EQ(values[0][p], expected)
                        << "mask " << mask << (childIsLater ? ", child later" : ", child earlier")
                        << ", parent cell " << p;
                }
            }
}

// A connected group of two or three objects on an empty grid.
TEST(PlacementBounds, GroupMinimumIsAtMostTheFewestViolations) {
    std::mt19937 random(21);
    auto pick = [&](int below) {
        return static_cast<int>(random() % static_cast<unsigned>(below));
    };
    for (int i = 0; i < 4 * scenesPerPart && !::testing::Test::HasFailure(); ++i) {
        const int objects = 2 + pick(2);
        std::vector<Triple> sentences;
        for (int k = 1; k < objects; ++k) sentences.push_back({k, pick(relationCount), pick(k)});
        for (int extra = pick(4); extra > 0; --extra)
            sentences.push_back({pick(objects), pick(relationCount), pick(objects)});
        const TestScene scene(objects, sentences);
        const Problem problem = makeProblem(scene.list());
        const PartialLayout empty(problem);
        std::vector<int> members(objects);
        for (int k = 0; k < objects; ++k) members[k] = k;
        NearCells near;
        WorkBudget budget{lots};
        EXPECT_LE(groupMinimum(problem, members, near, budget),
                  BruteForce(problem, empty, 0, BruteForce::Rule::anyCell).fewest())
            << describe(objects, sentences, {});
    }
}

struct AxesCase {
    std::vector<int> words;
    std::vector<int> equalityOnly;  // the masks of axes (1 x, 2 y, 4 z) compared only for equality
};

TEST(FailedNodes, FindsTheAxesComparedOnlyForEquality) {
    const std::vector<AxesCase> cases = {
        {{}, {1, 2, 3, 4, 5, 6, 7}}, {{links}, {2, 4, 6}},
        {{links, xber}, {4}},        {{neben}, {2}},
        {{vor, unter}, {1}},         {{hinter, rechts}, {2}},
        {{xber}, {1, 4, 5}},         {{vor, hinter}, {1, 2, 3}},
    };
    for (const AxesCase& c : cases) {
        std::vector<Triple> sentences;
        for (std::size_t k = 0; k < c.words.size(); ++k)
            sentences.push_back({static_cast<int>(k) + 1, c.words[k], 0});
        const TestScene scene(static_cast<int>(c.words.size()) + 1, sentences);
        const Problem problem = makeProblem(scene.list());
        for (int axes = 1; axes < 8; ++axes) {
            const bool expected = std::find(c.equalityOnly.begin(), c.equalityOnly.end(), axes) !=
                                  c.equalityOnly.end();
            EXPECT_EQ(comparesOnlyForEquality(problem, axes), expected)
                << "axes " << axes << ": " << describe(scene.size(), sentences, {});
        }
    }
}

// `cells` with the slices of cells that share their coordinates on `axes`
// reordered at random.
std::vector<int> reorderedSlices(std::mt19937& random, const std::vector<int>& cells, int axes) {
    std::vector<Pos> slices;  // the coordinates on `axes` of every slice, the others 0
    for (int c = 0; c < cellCount; ++c) {
        const Pos p = cellPos(c);
        if (((axes & 1) || p.x == 0) && ((axes & 2) || p.y == 0) && ((axes & 4) || p.z == 0))
            slices.push_back(p);
    }
    std::vector<Pos> images = slices;
    std::shuffle(images.begin(), images.end(), random);
    std::vector<int> moved;
    for (int c : cells) {
        Pos p = cellPos(c);
        for (std::size_t s = 0; s < slices.size(); ++s) {
            if (((axes & 1) && slices[s].x != p.x) || ((axes & 2) && slices[s].y != p.y) ||
                ((axes & 4) && slices[s].z != p.z))
                continue;
            if (axes & 1) p.x = images[s].x;
            if (axes & 2) p.y = images[s].y;
            if (axes & 4) p.z = images[s].z;
            break;
        }
        moved.push_back(cellIndex(p));
    }
    return moved;
}

// Random scenes in a few words (so that some axes are often compared only
// for equality), with 2 or 3 objects left. A second prefix comes from the
// first with the slices across some axes reordered, or two placed objects
// exchanged, or both. Where those axes are compared only for equality,
// reordering keeps the fewest violations to come; wherever the two prefixes
// share a key, they have the same fewest violations to come.
TEST(FailedNodes, NodesSharingAKeyHaveTheSameBestCompletion) {
    std::mt19937 random(41);
    auto pick = [&](int below) {
        return static_cast<int>(random() % static_cast<unsigned>(below));
    };
    const std::vector<std::vector<int>> wordSets = {
        {links, rechts, xber, unter},
        {links, rechts},
        {vor, hinter, xber, unter},
        {links, neben, vor},
        {links, rechts, neben, vor, hinter, xber, unter}};
    int sharedAfterAChange = 0;
    for (int i = 0; i < 4 * scenesPerPart && !::testing::Test::HasFailure(); ++i) {
        const std::vector<int>& words = wordSets[pick(static_cast<int>(wordSets.size()))];
        const int objects = 4 + pick(3);
        std::vector<Triple> sentences;
        for (int k = 1; k < objects; ++k)
            sentences.push_back({k, words[pick(static_cast<int>(words.size()))], pick(k)});
        if (pick(2)) sentences.push_back({pick(objects), words[0], pick(objects)});
        const TestScene scene(objects, sentences);
        const Problem problem = makeProblem(scene.list());
        const int level = objects - 2 - pick(2);
        const std::vector<int> first = randomPrefix(random, level);
        std::vector<int> second = first;
        const int axes = 1 + pick(7);
        const bool reorder = pick(3) != 0;
        if (reorder) second = reorderedSlices(random, first, axes);
        const bool exchange = !reorder || pick(2);
        if (exchange) std::swap(second[pick(level)], second[pick(level)]);
        PartialLayout a(problem), b(problem);
        for (int k = 0; k < level; ++k) {
            a.place(problem, k, first[k]);
            b.place(problem, k, second[k]);
        }
        const std::string label =
            describe(objects, sentences, first) + "; and " + describe(objects, sentences, second);
        const int fewestA = BruteForce(problem, a, level, BruteForce::Rule::smallestCount).fewest();
        const int fewestB = BruteForce(problem, b, level, BruteForce::Rule::smallestCount).fewest();
        if (reorder && !exchange && comparesOnlyForEquality(problem, axes)) {
            EXPECT_EQ(fewestA, fewestB) << "reordered across axes " << axes << ": " << label;
        }
        const FailedNodes failed(problem);
        if (failed.key(a, level) == failed.key(b, level)) {
            EXPECT_EQ(fewestA, fewestB) << label;
            sharedAfterAChange += first != second;
        }
    }
    EXPECT_GT(sharedAfterAChange, 0) << "no two different prefixes shared a key";
}

}  // namespace
}  // namespace vuro::placement
