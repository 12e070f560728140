/*
 * Checks the geometry of the relations, the count of failing relations and the completion of lists
 * by inverse entries. Tables spell out single cases with their expected results, while sweeps over
 * the grid and random scenes check general properties. A scene's objects and the relations are
 * addressed by index: a Triple names carrier, relation and reference, and listsOf turns the
 * pointer-keyed maps back into indices so that results compare by value. Tests of unfulfilled need
 * both a scene and a Complex; those of resort need no positions.
 */
#include "layout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "scene_test_support.h"

namespace vuro {

namespace {

// Every cell of the grid, for tests that sweep it.
std::vector<Pos> allCells() {
    // Yields 6 * 5 * 5 = 150 cells, all inside the grid; the unplaced position (-1, -1, -1) is not
    // among them.
    std::vector<Pos> cells;
    for (int x = 0; x < gridWidth; ++x)
        for (int y = 0; y < gridHeight; ++y)
            for (int z = 0; z < gridDepth; ++z) cells.push_back({x, y, z});
    return cells;
}

// Writes both halves of the layout so that grid and positions agree. The position must lie inside
// the grid because it is used as an index. An object's former cell is not cleared, so each object
// is placed once per layout.
void place(Complex& layout, Object& object, Pos pos) {
    layout.grid[pos.x][pos.y][pos.z] = &object;
    layout.positions[&object] = pos;
}

// ---------------------------------------------------------------- isGood

struct IsGoodCase {
    // Index into the relations table, not a pointer, so that a case can be written as a constant.
    int relation;
    Pos a;
    Pos b;
    bool holds;
};

// GoogleTest finds this overload through the argument's namespace and uses it to show the
// parameter; without it the struct would be printed as raw bytes.
void PrintTo(const IsGoodCase& c, std::ostream* out) {
    *out << relations[c.relation].phrase;
}

class IsGoodTable : public testing::TestWithParam<IsGoodCase> {};

TEST_P(IsGoodTable, MatchesTheRelationsTest) {
    const IsGoodCase& c = GetParam();
    EXPECT_EQ(isGood(relations[c.relation], c.a, c.b), c.holds)
        << relations[c.relation].phrase << " (" << c.a.x << "," << c.a.y << "," << c.a.z
        << ") against (" << c.b.x << "," << c.b.y << "," << c.b.z << ")";
}

INSTANTIATE_TEST_SUITE_P(
    AllSevenRelations, IsGoodTable,
    testing::Values(
        // links von: smaller or equal x, same row and layer
        IsGoodCase{links, {1, 2, 3}, {4, 2, 3}, true},
        IsGoodCase{links, {4, 2, 3}, {1, 2, 3}, false},
        IsGoodCase{links, {1, 2, 3}, {4, 2, 2}, false},
        IsGoodCase{links, {1, 2, 3}, {4, 1, 3}, false},
        IsGoodCase{links, {3, 2, 3}, {3, 2, 3}, true},
        // rechts von: larger or equal x
        IsGoodCase{rechts, {4, 2, 3}, {1, 2, 3}, true},
        IsGoodCase{rechts, {1, 2, 3}, {4, 2, 3}, false},
        IsGoodCase{rechts, {4, 0, 3}, {1, 2, 3}, false},
        IsGoodCase{rechts, {4, 2, 0}, {1, 2, 3}, false},
        // neben: same row, x and z each at most 1 apart
        IsGoodCase{neben, {2, 1, 3}, {3, 1, 2}, true},
        IsGoodCase{neben, {2, 1, 3}, {2, 2, 3}, false},
        IsGoodCase{neben, {0, 0, 0}, {2, 0, 0}, false},
        IsGoodCase{neben, {3, 1, 3}, {3, 1, 2}, true},
        IsGoodCase{neben, {5, 4, 4}, {4, 4, 4}, true},
        IsGoodCase{neben, {2, 1, 3}, {2, 1, 1}, false},
        IsGoodCase{neben, {1, 1, 1}, {0, 1, 0}, true},
        // vor: larger or equal z, same column and row
        IsGoodCase{vor, {2, 2, 4}, {2, 2, 1}, true}, IsGoodCase{vor, {2, 2, 1}, {2, 2, 4}, false},
        IsGoodCase{vor, {2, 2, 4}, {3, 2, 1}, false}, IsGoodCase{vor, {2, 1, 4}, {2, 2, 1}, false},
        // hinter: smaller or equal z
        IsGoodCase{hinter, {2, 2, 1}, {2, 2, 4}, true},
        IsGoodCase{hinter, {2, 2, 4}, {2, 2, 1}, false},
        IsGoodCase{hinter, {2, 2, 1}, {2, 3, 4}, false},
        IsGoodCase{hinter, {1, 2, 1}, {2, 2, 4}, false},
        // xber: smaller or equal y (higher up), same column and layer
        IsGoodCase{xber, {3, 0, 2}, {3, 4, 2}, true}, IsGoodCase{xber, {3, 4, 2}, {3, 0, 2}, false},
        IsGoodCase{xber, {3, 0, 2}, {3, 4, 1}, false},
        IsGoodCase{xber, {2, 0, 2}, {3, 4, 2}, false},
        // unter: larger or equal y
        IsGoodCase{unter, {3, 4, 2}, {3, 0, 2}, true},
        IsGoodCase{unter, {3, 0, 2}, {3, 4, 2}, false},
        IsGoodCase{unter, {3, 4, 2}, {4, 0, 2}, false},
        IsGoodCase{unter, {3, 4, 2}, {3, 0, 3}, false}),
    [](const testing::TestParamInfo<IsGoodCase>& info) {
        // Test names must be unique within the suite and may not contain spaces. The phrase is
        // followed by the six coordinates, each a single digit in this table, so (1, 2, 3) against
        // (4, 2, 3) ends in _123423.
        const IsGoodCase& c = info.param;
        std::string name = relations[c.relation].phrase + "_";
        for (int v : {c.a.x, c.a.y, c.a.z, c.b.x, c.b.y, c.b.z}) name += std::to_string(v);
        for (char& ch : name)
            if (ch == ' ') ch = '_';
        return name;
    });

TEST(IsGood, EveryRelationHoldsBetweenAPositionAndItself) {
    std::vector<Pos> cells = allCells();
    // The unplaced position is added because the test depends on differences alone: a position
    // minus itself is 0 on each axis, whatever its coordinates, and 0 passes each comparison.
    cells.push_back(Pos());
    for (const Relation& relation : relations)
        for (Pos p : cells) EXPECT_TRUE(isGood(relation, p, p)) << relation.phrase;
}

TEST(IsGood, TheInverseAgreesWithThePositionsSwapped) {
    const std::vector<Pos> cells = allCells();
    // Swapping the positions negates each difference, and the inverse must turn the comparison
    // round to match: links accepts a.x - b.x = -3, so rechts must accept +3. This runs over 150 *
    // 150 = 22500 ordered pairs per relation. ASSERT stops at the first mismatch instead of
    // reporting thousands.
    for (Relation& relation : relations) {
        const Relation& inverse = *getInverse(&relation);
        for (Pos a : cells)
            for (Pos b : cells) ASSERT_EQ(isGood(inverse, b, a), isGood(relation, a, b));
    }
}

// ------------------------------------------------------------ unfulfilled

TEST(Unfulfilled, NothingToCountIsZeroEverywhere) {
    TestScene scene(4);
    Object& lonely = scene[0];
    Object& waiting = scene[1];  // its references are not placed
    Complex layout;
    // A placed object that neither tested object refers to, so its presence must not influence the
    // count.
    place(layout, scene[2], {2, 2, 2});
    scene.record({1, links, 3});  // no positions entry
    scene.record({1, unter, 0});  // an unplaced entry
    // Written directly, since place would use -1 as a grid index. Together with the missing entry
    // of object 3 this covers both ways in which a reference can be unplaced.
    layout.positions[&scene[0]] = Pos();
    for (Pos p : allCells()) {
        EXPECT_EQ(unfulfilled(&lonely, p, layout), 0);
        EXPECT_EQ(unfulfilled(&waiting, p, layout), 0);
    }
}

struct UnfulfilledCase {
    // Serves as the test name as well, so it must be unique in the table and consist of letters,
    // digits or underscores.
    const char* name;
    std::vector<std::pair<int, int>> relations;  // (relation, reference index) on object 0
    Pos tried;
    int expected;
};

void PrintTo(const UnfulfilledCase& c, std::ostream* out) {
    *out << c.name;
}

class UnfulfilledTable : public testing::TestWithParam<UnfulfilledCase> {};

// Object 0 is tried; object 1 stands at (3, 2, 2), object 2 at (0, 0, 0),
// object 3 is not placed.
TEST_P(UnfulfilledTable, CountsEachPlacedReferenceOncePerRelation) {
    const UnfulfilledCase& c = GetParam();
    TestScene scene(4);
    for (auto [relation, reference] : c.relations) scene.append({0, relation, reference});
    Complex layout;
    place(layout, scene[1], {3, 2, 2});
    place(layout, scene[2], {0, 0, 0});
    // The copy reveals a lookup that alters the layout. Searching for the unplaced object 3 must
    // not leave a new entry in positions, as indexing the map would.
    const Complex before = layout;

    EXPECT_EQ(unfulfilled(&scene[0], c.tried, layout), c.expected);
    EXPECT_EQ(layout.positions, before.positions);
    EXPECT_EQ(layout.grid, before.grid);
}

// With object 1 at (3, 2, 2), trying (1, 3, 2) gives the differences (-2, 1, 0): links fits in x,
// but the differing row fails both links and rechts, hence 2. At (0, 4, 0) the differences are
// (-3, 2, -2); no relation tolerates deviations on all three axes, hence 7. In
// unplacedBeforePlaced the skipped object 3 must not end the walk, since object 1 behind it still
// fails.
INSTANTIATE_TEST_SUITE_P(
    Cases, UnfulfilledTable,
    testing::Values(
        UnfulfilledCase{"twiceRightOfIt", {{links, 1}, {links, 1}}, {4, 2, 2}, 1},
        UnfulfilledCase{"twiceLeftOfIt", {{links, 1}, {links, 1}}, {1, 2, 2}, 0},
        UnfulfilledCase{"bothSidesLeft", {{links, 1}, {rechts, 1}}, {1, 2, 2}, 1},
        UnfulfilledCase{"bothSidesRight", {{links, 1}, {rechts, 1}}, {5, 2, 2}, 1},
        UnfulfilledCase{"bothSidesOtherRow", {{links, 1}, {rechts, 1}}, {1, 3, 2}, 2},
        UnfulfilledCase{"bothSidesOtherLayer", {{links, 1}, {rechts, 1}}, {3, 2, 4}, 2},
        UnfulfilledCase{"twoReferencesOneFails", {{neben, 1}, {neben, 2}}, {4, 2, 3}, 1},
        UnfulfilledCase{"twoReferencesBothFail", {{xber, 1}, {xber, 2}}, {5, 3, 3}, 2},
        UnfulfilledCase{"unplacedCountsNothing", {{vor, 3}, {vor, 3}, {hinter, 1}}, {3, 2, 0}, 0},
        UnfulfilledCase{"unplacedBeforePlaced", {{vor, 3}, {vor, 1}}, {3, 2, 0}, 1},
        UnfulfilledCase{"itselfAlwaysPasses", {{links, 0}, {unter, 0}, {neben, 0}}, {5, 0, 1}, 0},
        UnfulfilledCase{
            "allSevenFail",
            {{links, 1}, {rechts, 1}, {neben, 1}, {vor, 1}, {hinter, 1}, {xber, 1}, {unter, 1}},
            {0, 4, 0},
            7}),
    [](const testing::TestParamInfo<UnfulfilledCase>& info) { return info.param.name; });

// ---------------------------------------------------------------- resort

// Every list of the scene, as (carrier, relation) -> reference indices.
using Lists = std::map<std::pair<int, int>, std::vector<int>>;

// Replaces pointers by scene indices, which are stable between runs and can be written in
// expectations. The order and repetitions within each list are kept. A reference to an object
// outside the scene makes index.at throw.
Lists listsOf(const TestScene& scene) {
    std::map<const Object*, int> index;
    for (int i = 0; i < scene.size(); ++i) index[scene.list()[i]] = i;
    Lists lists;
    for (int i = 0; i < scene.size(); ++i)
        for (const auto& [relation, references] : scene.list()[i]->relationMap) {
            // The keys point into the relations table, so subtracting its start gives the
            // relation's index. The entry is created before the references are read; an empty list
            // would therefore show up as a key and fail the comparison.
            std::vector<int>& out = lists[{i, static_cast<int>(relation - relations)}];
            for (const Object* reference : references) out.push_back(index.at(reference));
        }
    return lists;
}

struct ResortCase {
    const char* name;
    int size;
    std::vector<Triple> recorded;
    std::vector<int> order;  // the order in which the instances are normalised
    // Exact lists, so both order and repetition count. For itselfLeft, visiting links appends 0
    // under rechts; rechts comes later in the table, is then visited too and appends 0 under
    // links, giving {0, 0} and {0}. In itselfBesideAndAnother, object 0 starts with {0, 1}, adds
    // itself while walking those two entries, and gains the last 1 when object 1 is normalised.
    Lists expected;
};

void PrintTo(const ResortCase& c, std::ostream* out) {
    *out << c.name;
}

class ResortTable : public testing::TestWithParam<ResortCase> {};

TEST_P(ResortTable, AppendsInverseEntriesWithRepetitions) {
    const ResortCase& c = GetParam();
    TestScene scene(c.size);
    for (const Triple& sentence : c.recorded) scene.record(sentence);
    // The order shows in the result. For 0 links 1, normalising 0 first gives object 1 a rechts
    // entry, which object 1 then answers with a second links entry: {1, 1}. In the order 1, 0,
    // object 1 has nothing to answer yet, and links stays {1}.
    for (int i : c.order) resort(&scene[i]);
    EXPECT_EQ(listsOf(scene), c.expected);
}

// Scene indices in the cases: 0 haus#1, 1 baum#1, 2 turm#1.
INSTANTIATE_TEST_SUITE_P(
    Cases, ResortTable,
    testing::Values(
        ResortCase{"noRelations", 2, {}, {0, 1}, {}},
        ResortCase{"untouchedBystander",
                   3,
                   {{0, links, 1}},
                   {0, 1, 2},
                   {{{0, links}, {1, 1}}, {{1, rechts}, {0}}}},
        ResortCase{
            "oneRelation", 2, {{0, links, 1}}, {0, 1}, {{{0, links}, {1, 1}}, {{1, rechts}, {0}}}},
        ResortCase{"oneRelationOtherOrder",
                   2,
                   {{0, links, 1}},
                   {1, 0},
                   {{{0, links}, {1}}, {{1, rechts}, {0}}}},
        ResortCase{"statedBothWays",
                   2,
                   {{0, links, 1}, {1, rechts, 0}},
                   {0, 1},
                   {{{0, links}, {1, 1, 1}}, {{1, rechts}, {0, 0}}}},
        ResortCase{
            "depthAndHeight",
            2,
            {{0, vor, 1}, {0, xber, 1}},
            {0, 1},
            {{{0, vor}, {1, 1}}, {{0, xber}, {1, 1}}, {{1, hinter}, {0}}, {{1, unter}, {0}}}},
        ResortCase{"besideEachOther",
                   2,
                   {{0, neben, 1}},
                   {0, 1},
                   {{{0, neben}, {1, 1}}, {{1, neben}, {0}}}},
        ResortCase{
            "itselfLeft", 1, {{0, links, 0}}, {0}, {{{0, links}, {0, 0}}, {{0, rechts}, {0}}}},
        ResortCase{"itselfBeside", 1, {{0, neben, 0}}, {0}, {{{0, neben}, {0, 0}}}},
        ResortCase{"itselfBesideAndAnother",
                   2,
                   {{0, neben, 0}, {0, neben, 1}},
                   {0, 1},
                   {{{0, neben}, {0, 1, 0, 1}}, {{1, neben}, {0}}}}),
    [](const testing::TestParamInfo<ResortCase>& info) { return info.param.name; });

// Random scenes: after every instance is normalised, each entry has its
// inverse, and the set of entries is exactly the recorded ones and their
// inverses, whatever the order of normalisation.
TEST(Resort, CompletesEveryEntryByItsInverse) {
    // The fixed seed keeps the sequence of numbers the same on each run, so a reported round can
    // be reproduced with the same library.
    std::mt19937 random(12345);
    for (int round = 0; round < 300; ++round) {
        // One to five objects. With a single object each sentence refers to its own carrier, so
        // self-references are certain to be covered.
        const int size = 1 + static_cast<int>(random() % 5);
        TestScene scene(size);
        // A set, because sentences may repeat and resort adds further copies; what counts is which
        // entries exist, not how often.
        std::set<Triple> wanted;
        const int sentences = static_cast<int>(random() % 8);
        for (int s = 0; s < sentences; ++s) {
            int carrier = static_cast<int>(random() % size);
            int relation = static_cast<int>(random() % relationCount);
            int reference = static_cast<int>(random() % size);
            scene.append({carrier, relation, reference});
            wanted.insert({carrier, relation, reference});
            // One inverse per sentence is enough: the inverse of an inverse is the original, so
            // entries that resort derives from added ones are already wanted.
            wanted.insert({reference, inverseOf(relation), carrier});
        }
        std::vector<int> order(static_cast<std::size_t>(size));
        for (int i = 0; i < size; ++i) order[static_cast<std::size_t>(i)] = i;
        // An object normalised early may receive entries later that it never answers. The set must
        // still be complete, because those entries are themselves answers to existing ones.
        std::shuffle(order.begin(), order.end(), random);
        for (int i : order) resort(&scene[i]);

        std::set<Triple> found;
        for (const auto& [key, references] : listsOf(scene))
            for (int reference : references) found.insert({key.first, key.second, reference});
        // Equality checks both directions: no inverse is missing and no unrelated entry has been
        // added.
        ASSERT_EQ(found, wanted) << "round " << round;
    }
}

}  // namespace

}  // namespace vuro
