/*
 * Checks the relation table, the inverse lookup and the copying rules of Object. The expected
 * phrases and components are written out by hand, so a reordered or changed entry fails here. The
 * object tests fill relationMap with pointers to local objects and compare those pointers, not
 * what they point to.
 */
#include "relations.h"

#include <gtest/gtest.h>

#include "scene_test_support.h"

namespace vuro {

namespace {

TEST(Relations, TableHoldsTheSevenPhrasesInOrder) {
    const char* phrases[] = {"links von", "rechts von", "neben", "vor", "hinter", "xber", "unter"};
    const int components[][3] = {{-1, 0, 0}, {1, 0, 0},  {0, 0, 0}, {0, 0, 1},
                                 {0, 0, -1}, {0, -1, 0}, {0, 1, 0}};
    for (int i = 0; i < relationCount; ++i) {
        EXPECT_EQ(relations[i].phrase, phrases[i]);
        EXPECT_EQ(relations[i].dx, components[i][0]) << i;
        EXPECT_EQ(relations[i].dy, components[i][1]) << i;
        EXPECT_EQ(relations[i].dz, components[i][2]) << i;
    }
}

TEST(Relations, InverseOfEachEntry) {
    // Position i holds the index of entry i's inverse: links (-1, 0, 0) pairs with rechts (1, 0,
    // 0). Comparing pointers demands the table entry itself, not an equal copy.
    const int inverse[] = {rechts, links, neben, hinter, vor, unter, xber};
    for (int i = 0; i < relationCount; ++i)
        EXPECT_EQ(getInverse(&relations[i]), &relations[inverse[i]]) << i;
}

TEST(Relations, InverseComparesComponentsOnly) {
    const Relation right(1, 0, 0);
    EXPECT_EQ(getInverse(&right), &relations[links]);
    // Its negation (-1, -1, 0) matches no entry, since none has two nonzero components.
    const Relation diagonal(1, 1, 0, "schr\xE4g");
    EXPECT_EQ(getInverse(&diagonal), nullptr);
}

TEST(Objects, DefaultIsAWhiteFiftyByFiftyNothing) {
    const Object object;
    EXPECT_EQ(object.name, "nothing");
    ASSERT_EQ(object.image.width, 50);
    ASSERT_EQ(object.image.height, 50);
    for (const auto& column : object.image.data)
        for (color pixel : column) EXPECT_EQ(pixel, 0xFFFFFFu);
    EXPECT_TRUE(object.relationMap.empty());
}

TEST(Objects, CopyStartsWithoutRelationsAndAssignmentCopiesThem) {
    Object reference("baum", Pixmap(1, 1, 0));
    Object source("haus", Pixmap(2, 3, 0x123456));
    source.relationMap[&relations[links]].push_back(&reference);

    const Object copy(source);
    EXPECT_EQ(copy.name, "haus");
    // Pixmap takes the height first: Pixmap(2, 3, ...) is 3 wide.
    EXPECT_EQ(copy.image.width, 3);
    EXPECT_EQ(copy.image.data, source.image.data);
    EXPECT_TRUE(copy.relationMap.empty());

    Object assigned;
    assigned = source;
    EXPECT_EQ(assigned.name, "haus");
    EXPECT_EQ(assigned.relationMap, source.relationMap);
    // Growing the source's list afterwards shows that the assigned object has a vector of its own.
    source.relationMap[&relations[links]].push_back(&assigned);
    EXPECT_EQ(assigned.relationMap[&relations[links]], std::vector<Object*>{&reference});

    // The alias makes the next line a self-assignment, which must keep the list.
    const Object& sameObject = assigned;
    assigned = sameObject;
    EXPECT_EQ(assigned.relationMap[&relations[links]], std::vector<Object*>{&reference});
}

TEST(Objects, RelationMapOrdersAsTheTable) {
    Object object, reference;
    // Inserted against table order, so begin() yields links only if the map sorts by table
    // address.
    object.relationMap[&relations[unter]].push_back(&reference);
    object.relationMap[&relations[links]].push_back(&reference);
    ASSERT_EQ(object.relationMap.size(), 2u);
    EXPECT_EQ(object.relationMap.begin()->first->phrase, "links von");
}

}  // namespace

}  // namespace vuro
