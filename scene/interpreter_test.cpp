/*
 * Feeds sentences to the interpreter and compares two results: the text on standard error and the
 * scene afterwards, written out as one string. A single test walks through a table of sentences,
 * with a new scene for each entry. Separate tests cover the copied picture, the limit of 150
 * instances and the byte rules of normalizeWord. The scenes share one constant library, whose
 * order matters to some results.
 */
#include "interpreter.h"

#include <gtest/gtest.h>

#include <iostream>

#include "scene_test_support.h"

namespace vuro {

namespace {

using namespace std::string_literals;

// The one-pixel picture carries `fill`, which tells the copies of different library objects apart.
Object libraryObject(const std::string& name, color fill) {
    return Object(name, Pixmap(1, 1, fill));
}

// "a" stands before "a#b" because both match the word "a#b#1" and the first has to win. "Zelt" has
// a capital, which no normalised word contains, and "bxr" is what "Bär" in Latin-1 is normalised
// to. The picture test relies on positions 1 and 5.
const std::vector<Object> library = {
    libraryObject("haus", 1), libraryObject("baum", 2), libraryObject("turm", 3),
    libraryObject("bxr", 4),  libraryObject("Zelt", 5), libraryObject("a", 6),
    libraryObject("a#b", 7),
};

// State that lasts over several sentences, so a later line can refer to instances of an earlier
// one. `names` and `list` point into `instances`, so a copied Scene would still refer to the
// original's instances.
struct Scene {
    std::deque<Object> instances;
    std::map<std::string, Object*> names;
    std::vector<Object*> list;

    // Runs the lines through the interpreter; returns what it wrote to standard error.
    std::string process(const std::vector<std::string>& lines) {
        CapturedStream err(std::cerr);
        for (const std::string& line : lines)
            vuro::process(library, names, list, line.c_str(), instances);
        return err.text();
    }

    // The scene as "name relation:reference,reference|name ...", after checking
    // that the list, the name map and the owner agree.
    std::string describe() const {
        // EXPECT rather than ASSERT, which cannot be used in a function that returns a value.
        EXPECT_EQ(names.size(), list.size());
        EXPECT_EQ(instances.size(), list.size());
        std::string text;
        for (std::size_t i = 0; i < list.size(); ++i) {
            const Object* object = list[i];
            EXPECT_EQ(object, &instances[i]);
            EXPECT_EQ(names.at(object->name), object);
            if (i > 0) text += "|";
            text += object->name;
            // Follows the order of the map, not that of the sentences: "links von" comes before
            // "unter" even when recorded second.
            for (const auto& [relation, references] : object->relationMap) {
                text += " " + relation->phrase + ":";
                for (std::size_t r = 0; r < references.size(); ++r)
                    text += (r > 0 ? "," : "") + references[r]->name;
            }
        }
        return text;
    }
};

const std::string incomplete = "Dieser Satz ist nicht vollst\xE4ndig. Ignoriert.\n";
const std::string anotherObject = "Ein weiterer Objektidentifier wurde gefunden. Ignoriert.\n";
const std::string anotherRelation = "Weiterer Relationidentifier. Ignoriert.\n";

struct Case {
    const char* what;
    std::vector<std::string> lines;
    std::string err;
    // Final state as describe() gives it; empty when every sentence was rolled back.
    std::string scene;
};

// Literals are split after \xFC and the like because the hex escape would otherwise take in the b
// and e of "ber". The `s` suffix keeps a byte 0 inside a string, where a plain literal would end.
// When a sentence with a third object is rejected, the notice already written remains although the
// scene is rolled back, so both messages are expected.
const Case cases[] = {
    {"empty line", {""}, incomplete, ""},
    {"white space only", {" \t\r\v\f "}, incomplete, ""},
    {"plain sentence, full stop blanked",
     {"Das Haus#1 steht links von dem Baum#1."},
     "",
     "haus#1 links von:baum#1|baum#1"},
    {"first object carries the relation",
     {"Links von dem Baum#1 steht das Haus#1"},
     "",
     "baum#1 links von:haus#1|haus#1"},
    {"capitals", {"HAUS#1 LINKS VON BAUM#1"}, "", "haus#1 links von:baum#1|baum#1"},
    {"comma after the first phrase word",
     {"haus#1 Links, von baum#1"},
     "",
     "haus#1 links von:baum#1|baum#1"},
    {"dash breaks the phrase", {"haus#1 links - von baum#1"}, incomplete, ""},
    {"word breaks the phrase", {"haus#1 links nicht von baum#1"}, incomplete, ""},
    {"von alone", {"haus#1 von baum#1"}, incomplete, ""},
    {"latin-1 ue",
     {"haus#1 ist \xFC"
      "ber baum#1"},
     "",
     "haus#1 xber:baum#1|baum#1"},
    {"xber typed", {"haus#1 xber baum#1"}, "", "haus#1 xber:baum#1|baum#1"},
    {"capital umlaut not folded",
     {"haus#1 \xDC"
      "ber baum#1"},
     incomplete,
     ""},
    {"utf-8 ue not folded",
     {"haus#1 \xC3\xBC"
      "ber baum#1"},
     incomplete,
     ""},
    {"umlaut in an object word", {"B\xE4r#1 unter Haus#1"}, "", "bxr#1 unter:haus#1|haus#1"},
    {"name without #", {"haus neben baum#1"}, incomplete, ""},
    {"capital library name never matches", {"zelt#1 neben haus#1"}, incomplete, ""},
    {"empty suffix", {"haus# neben baum#"}, "", "haus# neben:baum#|baum#"},
    {"self relation", {"Haus#1 neben haus#1"}, "", "haus#1 neben:haus#1"},
    {"trailing punctuation keeps one byte 0",
     {"haus#1 neben baum#1", "haus#1). neben baum#1"},
     "",
     "haus#1 neben:baum#1|baum#1|haus#1\0 neben:baum#1"s},
    {"third object",
     {"haus#1 links von baum#1 und turm#1"},
     anotherObject,
     "haus#1 links von:baum#1|baum#1"},
    {"third object in a rejected sentence",
     {"haus#1 baum#1 turm#1"},
     anotherObject + incomplete,
     ""},
    {"second relation", {"haus#1 vor baum#1 hinter"}, anotherRelation, "haus#1 vor:baum#1|baum#1"},
    {"second two-word relation reported once",
     {"haus#1 rechts von baum#1 links von"},
     anotherRelation,
     "haus#1 rechts von:baum#1|baum#1"},
    {"both directions recorded separately",
     {"haus#1 links von baum#1", "baum#1 rechts von haus#1"},
     "",
     "haus#1 links von:baum#1|baum#1 rechts von:haus#1"},
    {"repeated sentence changes nothing",
     {"haus#1 links von baum#1", "Haus#1 links von Baum#1."},
     "",
     "haus#1 links von:baum#1|baum#1"},
    {"second reference appended",
     {"haus#1 links von baum#1", "haus#1 links von turm#1"},
     "",
     "haus#1 links von:baum#1,turm#1|baum#1|turm#1"},
    {"relations listed in table order",
     {"haus#1 unter baum#1", "haus#1 links von turm#1"},
     "",
     "haus#1 links von:turm#1 unter:baum#1|baum#1|turm#1"},
    {"rollback keeps known instances, new name can be created again",
     {"haus#1 links von baum#1", "haus#1 und turm#1", "turm#1 neben haus#1"},
     incomplete,
     "haus#1 links von:baum#1|baum#1|turm#1 neben:haus#1"},
    {"two library names match: one instance from the first",
     {"a#b#1 neben haus#1"},
     "",
     "a#b#1 neben:haus#1|haus#1"},
};

TEST(Process, Cases) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Scene scene;
        EXPECT_EQ(scene.process(c.lines), c.err);
        EXPECT_EQ(scene.describe(), c.scene);
    }
}

TEST(Process, InstanceCopiesPictureOfFirstMatchingLibraryObject) {
    Scene scene;
    scene.process({"a#b#1 neben baum#7"});
    ASSERT_EQ(scene.list.size(), 2u);
    EXPECT_EQ(scene.list[0]->image.data, library[5].image.data);
    EXPECT_EQ(scene.list[1]->image.data, library[1].image.data);
}

TEST(Process, SceneStopsAtOneHundredFiftyInstances) {
    Scene scene;
    // i runs 1, 3, ... 149: 75 sentences with two new instances each.
    for (int i = 1; i <= 149; i += 2)
        scene.process({"haus#" + std::to_string(i) + " neben haus#" + std::to_string(i + 1)});
    ASSERT_EQ(scene.list.size(), 150u);
    const std::string before = scene.describe();
    const std::string full =
        "Die Szene hat schon 150 Objekte, mehr passen nicht ins Bild. Ignoriert.\n";

    // haus#1 is known, but baum#1 would be number 151.
    EXPECT_EQ(scene.process({"haus#1 links von baum#1"}), full);
    EXPECT_EQ(scene.describe(), before);
    EXPECT_EQ(scene.process({"haus#1 unter haus#150"}), "");
    EXPECT_EQ(scene.list.size(), 150u);
    // "neben" and "unter"; the refused "links von" left no entry.
    EXPECT_EQ(scene.list[0]->relationMap.size(), 2u);
}

TEST(Process, SentenceThatWouldPassTheLimitIsRolledBackWhole) {
    Scene scene;
    // 74 sentences make 148 instances; the one after the loop adds only haus#149.
    for (int i = 1; i <= 147; i += 2)
        scene.process({"haus#" + std::to_string(i) + " neben haus#" + std::to_string(i + 1)});
    scene.process({"haus#149 neben haus#1"});
    ASSERT_EQ(scene.list.size(), 149u);
    const std::string before = scene.describe();

    // baum#1 takes place 150 before turm#1 fails, so the rollback has an instance to remove.
    EXPECT_EQ(scene.process({"baum#1 neben turm#1"}),
              "Die Szene hat schon 150 Objekte, mehr passen nicht ins Bild. Ignoriert.\n");
    EXPECT_EQ(scene.describe(), before);
    // Succeeds only if that place was given back.
    EXPECT_EQ(scene.process({"baum#1 neben haus#1"}), "");
    EXPECT_EQ(scene.list.size(), 150u);
}

TEST(NormalizeWord, ByteRules) {
    EXPECT_EQ(normalizeWord("\xE4\xF6\xFC"), "xxx");
    // Four bytes 0 stay, as only a trailing one is dropped and here the last byte is "a".
    EXPECT_EQ(normalizeWord("\xC4\xD6\xDC\xDF"
                            "a"),
              "\0\0\0\0a"s);
    EXPECT_EQ(normalizeWord("AbZ#9"), "abz#9");
    // The leading 0 stays and one of the two trailing ones goes.
    EXPECT_EQ(normalizeWord("(haus#1)."), "\0haus#1\0"s);
    EXPECT_EQ(normalizeWord("."), "");
    EXPECT_EQ(normalizeWord(""), "");
}

}  // namespace

}  // namespace vuro
