/*
 * Tests the scene generators mostly by properties of their output; only the chains must equal
 * stored files. User-like scenes are judged by applying isGood to each sentence at the hidden
 * cells. The last test joins the two ways of building a scene: interpreted writes it as text and
 * feeds the lines through process and resort, TestScene builds it directly, and recorded brings
 * both results into one form that can be compared.
 */
#include "scene_generators.h"

#include <gtest/gtest.h>

#include <deque>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <tuple>

#include "interpreter.h"

namespace vuro {

namespace {

// A file that cannot be opened is reported by name; readSceneText then throws, because it finds no
// ";" line.
GeneratedScene fixture(const std::string& file) {
    std::ifstream in(std::string(SCENE_TESTDATA_DIR) + "/" + file);
    EXPECT_TRUE(in) << file;
    return readSceneText(in);
}

// How many sentences fail in the scene's hidden picture.
int failingInHiddenPicture(const GeneratedScene& scene) {
    // Needs a scene from userLikeScene: the other generators leave hidden empty, and indexing it
    // would run past the end.
    int failing = 0;
    for (const Triple& s : scene.sentences)
        if (!isGood(relations[s.relation], scene.hidden[s.carrier], scene.hidden[s.reference]))
            ++failing;
    return failing;
}

// objects, density, groups
using UserLikeCase = std::tuple<int, Density, int>;

class UserLike : public testing::TestWithParam<UserLikeCase> {};

TEST_P(UserLike, EverySentenceButTheMistakesHoldsInTheHiddenPicture) {
    const auto [objects, density, groups] = GetParam();
    for (unsigned seed = 1; seed <= 5; ++seed)
        for (int mistakes = 0; mistakes <= 3; ++mistakes) {
            const GeneratedScene scene = userLikeScene(objects, density, mistakes, seed, groups);
            SCOPED_TRACE("seed " + std::to_string(seed) + ", mistakes " + std::to_string(mistakes));
            // These two checks are ASSERTs because failingInHiddenPicture indexes hidden by
            // instance number.
            ASSERT_EQ(scene.objectCount(), objects);
            ASSERT_EQ(scene.hidden.size(), static_cast<std::size_t>(objects));
            std::set<std::tuple<int, int, int>> cells;
            for (Pos p : scene.hidden) {
                EXPECT_TRUE(p.x >= 0 && p.x < gridWidth && p.y >= 0 && p.y < gridHeight &&
                            p.z >= 0 && p.z < gridDepth);
                cells.insert({p.x, p.y, p.z});
            }
            // The set drops duplicates, so a smaller size means a shared cell.
            EXPECT_EQ(cells.size(), static_cast<std::size_t>(objects))
                << "two objects share a cell";
            // Only an upper bound holds with mistakes, as a scene may have fewer sentences to
            // falsify. One object gives just "neben" itself, which is never changed, so 3
            // requested mistakes yield 0.
            if (mistakes == 0)
                EXPECT_EQ(failingInHiddenPicture(scene), 0);
            else
                EXPECT_LE(failingInHiddenPicture(scene), mistakes);
            EXPECT_EQ(userLikeScene(objects, density, mistakes, seed, groups).sentences,
                      scene.sentences);
        }
}

// 1 and 150 objects are the ends of the range userLikeScene accepts. 60 objects in 3 groups make
// 20 a group.
INSTANTIATE_TEST_SUITE_P(
    SizesAndDensities, UserLike,
    testing::Values(UserLikeCase{1, Density::sparse, 1}, UserLikeCase{2, Density::dense, 1},
                    UserLikeCase{10, Density::sparse, 1}, UserLikeCase{40, Density::dense, 1},
                    UserLikeCase{60, Density::sparse, 3}, UserLikeCase{100, Density::dense, 4},
                    UserLikeCase{150, Density::sparse, 1}, UserLikeCase{150, Density::dense, 2}));

TEST(UserLike, UsesEverySevenWords) {
    // Depends on the seed: nothing in the generator forces all seven relations into one scene, so
    // a change to the order of its random draws can fail this test.
    std::set<int> used;
    for (const Triple& s : userLikeScene(60, Density::dense, 0, 7).sentences)
        used.insert(s.relation);
    EXPECT_EQ(used.size(), static_cast<std::size_t>(relationCount));
}

TEST(RandomScene, NamesEveryObjectAndRelatesNoneToItself) {
    for (unsigned seed = 1; seed <= 10; ++seed) {
        // With 22 sentences the first 15 drawn take carriers 0 to 14 in turn, which guarantees
        // that all 15 objects are named.
        const GeneratedScene scene = randomScene(15, 22, seed);
        EXPECT_EQ(scene.objectCount(), 15);
        ASSERT_EQ(scene.sentences.size(), 22u);
        for (const Triple& s : scene.sentences) EXPECT_NE(s.carrier, s.reference);
    }
}

TEST(ChainScene, ReproducesTheKetteScenes) {
    // Sentences hold only indices, so the names need a comparison of their own.
    EXPECT_EQ(chainScene(92, 5).sentences, fixture("kette92.txt").sentences);
    EXPECT_EQ(chainScene(92, 5).names, fixture("kette92.txt").names);
    EXPECT_EQ(chainScene(94, 5).sentences, fixture("kette94.txt").sentences);
    EXPECT_EQ(chainScene(94, 5).names, fixture("kette94.txt").names);
}

TEST(ReadSceneText, RefusesALineOfAnotherFormAndAMissingEnd) {
    // "links" without "von" is no phrase of the table. The second text has a valid sentence but
    // ends before ";".
    std::istringstream noRelation("default\nhaus#1 links haus#2\n;\n");
    EXPECT_THROW(readSceneText(noRelation), std::runtime_error);
    std::istringstream noEnd("default\nhaus#1 links von haus#2\n");
    EXPECT_THROW(readSceneText(noEnd), std::runtime_error);
}

// Each instance's relation lists by names, in the order of the scene list.
using Recorded = std::vector<std::pair<std::string, std::map<int, std::vector<std::string>>>>;

// Names stand in for object pointers, which differ between two builds of the same scene. The order
// of instances and of each reference list is kept, so it counts in the comparison.
Recorded recorded(const std::vector<Object*>& scene) {
    Recorded result;
    for (const Object* instance : scene) {
        std::map<int, std::vector<std::string>> lists;
        for (const auto& [relation, references] : instance->relationMap)
            for (const Object* reference : references)
                lists[static_cast<int>(relation - relations)].push_back(reference->name);
        result.push_back({instance->name, lists});
    }
    return result;
}

// The scene the interpreter and the normalisation make of the written text.
Recorded interpreted(const GeneratedScene& scene) {
    std::vector<Object> library;
    for (const char* picture : {"auto", "baum", "blume", "frau", "haus", "hund", "katze", "mann",
                                "sonne", "turm", "vogel", "wolke"})
        library.emplace_back(picture, Pixmap(1, 1, 0xFFFFFF));
    // Going through writeSceneText tests the written form as well.
    std::ostringstream text;
    writeSceneText(scene, text);
    std::istringstream lines(text.str());
    std::string line;
    std::getline(lines, line);  // directory
    std::map<std::string, Object*> names;
    std::vector<Object*> list;
    // A deque leaves its elements in place when it grows at the end, so pointers to earlier
    // instances stay valid. A growing vector would copy the objects and lose their relations.
    std::deque<Object> instances;
    while (std::getline(lines, line) && line != ";")
        process(library, names, list, line.c_str(), instances);
    for (Object* instance : list) resort(instance);
    return recorded(list);
}

TEST(TestScene, MakesTheInstancesTheInterpreterMakes) {
    // The generated inputs include sentences that contradict a picture or have none behind them,
    // so agreement does not rest on consistent scenes.
    for (const GeneratedScene& scene :
         {fixture("zwoelf.txt"), userLikeScene(30, Density::dense, 2, 3), randomScene(15, 22, 4)})
        EXPECT_EQ(recorded(TestScene(scene.names, scene.sentences).list()), interpreted(scene));
}

}  // namespace

}  // namespace vuro
