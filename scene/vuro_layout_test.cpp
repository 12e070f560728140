// Runs the built vuro-layout program.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>

#include "dialogue_test_support.h"
#include "placement.h"
#include "run_program.h"
#include "terminal_run.h"

namespace vuro {

namespace {

namespace fs = std::filesystem;

TEST(VuroLayout, PrintsCellsCostAndPasses) {
    struct Case {
        const char* what;
        std::string input;
        std::string out;
        std::string err;
        int status;
    };
    const Case cases[] = {
        {"no sentence", "default\n;\n", opening + loadedHaus + prompts(1) + ".\ncost 0\npasses 1\n",
         "", 0},
        {"left of", "default\nhaus#1 links von haus#2\n;\n",
         opening + loadedHaus + prompts(2) + ".\nhaus#1 4 4 4\nhaus#2 5 4 4\ncost 0\npasses 1\n",
         "", 0},
        {"contradiction", "default\nhaus#1 links von haus#2\nhaus#1 rechts von haus#2\n;\n",
         opening + loadedHaus + prompts(3) + ".\nhaus#1 5 4 4\nhaus#2 4 4 4\ncost 1\npasses 2\n",
         "", 0},
        {"cycle of three",
         "default\nHaus#1 links von haus#2\nhaus#2 links von haus#3\nhaus#3 links von "
         "haus#1\nhaus#3 steht\n;\n",
         opening + loadedHaus + prompts(5) +
             ".\nhaus#1 5 4 4\nhaus#2 3 4 4\nhaus#3 4 4 4\ncost 1\npasses 2\n",
         "Dieser Satz ist nicht vollst\xE4ndig. Ignoriert.\n", 0},
        {"input ends before ;", "default\nhaus#1 neben haus#2\n", opening + loadedHaus + prompts(2),
         "Die Eingabe endete vor der Zeile \";\". Es wird kein Bild geschrieben.\n", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WorkDir dir;
        const RunResult result = runProgram(VURO_LAYOUT_PATH, c.input, dir.path());
        EXPECT_EQ(result.out, c.out);
        EXPECT_EQ(result.err, c.err);
        EXPECT_EQ(result.status, c.status);
    }
}

TEST(VuroLayout, OutOfBudgetUsesTheCheapestLayoutMetWithAWarning) {
    // With no budget at all, nothing beyond the front-candidate path is met:
    // haus#1 takes (5, 4, 4), and each later house finds no cell right of
    // the one before, counts 1 everywhere and takes the last cell scanned.
    WorkDir dir;
    const RunResult result = runProgram(
        VURO_LAYOUT_PATH, "default\nhaus#1 links von haus#2\nhaus#2 links von haus#3\n;\n",
        dir.path(), {"--budget", "0"});
    EXPECT_EQ(result.out, opening + loadedHaus + prompts(3) +
                              ".\nhaus#1 5 4 4\nhaus#2 5 4 3\nhaus#3 5 4 2\ncost 2\npasses 3\n");
    EXPECT_EQ(
        result.err,
        "Warnung: Die Suche hat ihr Arbeitslimit erreicht. Verwendet wird die beste gefundene "
        "Anordnung, nicht unbedingt die beste m\xF6gliche. Sie verletzt 2 Beziehungen; keine "
        "davon ist nachweislich unvermeidbar.\n");
    EXPECT_EQ(result.status, 0);
}

// Scenes that once ran out of the budget: chains of 92 and 94 links,
// twelve objects with 16 sentences, and 120 objects in three unrelated
// groups whose relations can all hold (there the searches for the groups'
// joint assignment gave up until they fixed first the objects they kept
// failing on). Each comes out exact, without a warning, in the layout
// recorded, with the repository's pictures; the first three were recorded
// from a search that narrowed at every node (on the chains it now narrows
// at few).
TEST(VuroLayout, HardScenesComeOutExactWithinTheBudget) {
#ifdef SANITIZED_BUILD
    GTEST_SKIP() << "about a second each in the optimised build";
#endif
    for (const std::string name : {"kette92", "kette94", "zwoelf", "gruppen120"}) {
        SCOPED_TRACE(name);
        const std::string testdata = SCENE_TESTDATA_DIR "/";
        const RunResult result =
            runProgram(VURO_LAYOUT_PATH, readFile(testdata + name + ".txt"), REPOSITORY_ROOT);
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(result.status, 0);
        const std::size_t lastPrompt = result.out.rfind("vuro> .\n");
        ASSERT_NE(lastPrompt, std::string::npos);
        EXPECT_EQ(result.out.substr(lastPrompt + 8), readFile(testdata + name + ".layout"));
    }
}

// A search of more than half a second shows how it goes on a terminal, in
// a line cut to the terminal's width: a longer one would wrap, and "\r" would
// then overwrite only its last row. Every overwrite and the final blanking
// stay within the 39 columns a 40-column terminal leaves. zwanzig.txt: 20
// objects with 30 random relations, more than 10,000,000 steps of search;
// the budget keeps the search well past half a second (a step costs about
// 75 times as much in the sanitizer build).
TEST(VuroLayout, TheProgressLineFitsANarrowTerminal) {
#ifdef SANITIZED_BUILD
    const std::string budget = "200000";
#else
    const std::string budget = "10000000";
#endif
    const RunResult result =
        runOnTerminal(VURO_LAYOUT_PATH, readFile(SCENE_TESTDATA_DIR "/zwanzig.txt"),
                      REPOSITORY_ROOT, 40, {"--budget", budget});
    EXPECT_EQ(result.status, 0);
    // What each "\r" starts, up to the next "\r" or line end.
    std::vector<std::string> overwrites;
    for (std::size_t at = result.out.find('\r'); at != std::string::npos;
         at = result.out.find('\r', at + 1))
        overwrites.push_back(
            result.out.substr(at + 1, result.out.find_first_of("\r\n", at + 1) - at - 1));
    ASSERT_GE(overwrites.size(), 2u);
    EXPECT_EQ(overwrites.front().substr(0, 12), "Suche l\xE4uft:");
    EXPECT_NE(std::find(overwrites.begin(), overwrites.end(), std::string(39, ' ')),
              overwrites.end());
    for (const std::string& line : overwrites) EXPECT_LE(line.size(), 39u) << line;
}

TEST(VuroLayout, RefusesArgumentsOtherThanABudget) {
    const std::vector<std::string> wrong[] = {
        {"--budget"},     {"--budget", "-1"}, {"--budget", "12x"},
        {"--budget", ""}, {"--steps", "5"},   {"--budget", "99999999999999999999"}};
    for (const auto& arguments : wrong) {
        SCOPED_TRACE(arguments.back());
        const RunResult result = runProgram(VURO_LAYOUT_PATH, "default\n;\n", "", arguments);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, "Aufruf: vuro-layout [--budget SCHRITTE]\n");
        EXPECT_EQ(result.status, 2);
    }
}

}  // namespace

}  // namespace vuro
