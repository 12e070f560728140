// Runs the built vuro-layout program.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <random>

#include "dialogue_test_support.h"
#include "placement.h"
#include "run_program.h"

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
        {"no sentence", "default\n;\n", opening + loadedHaus + prompts(1) + ".\ncost 0\npasses 1\n", "", 0},
        {"left of", "default\nhaus#1 links von haus#2\n;\n",
         opening + loadedHaus + prompts(2) + ".\nhaus#1 4 4 4\nhaus#2 5 4 4\ncost 0\npasses 1\n", "", 0},
        {"contradiction", "default\nhaus#1 links von haus#2\nhaus#1 rechts von haus#2\n;\n",
         opening + loadedHaus + prompts(3) + ".\nhaus#1 5 4 4\nhaus#2 4 4 4\ncost 1\npasses 2\n", "", 0},
        {"cycle of three",
         "default\nHaus#1 links von haus#2\nhaus#2 links von haus#3\nhaus#3 links von haus#1\nhaus#3 steht\n;\n",
         opening + loadedHaus + prompts(5) + ".\nhaus#1 5 4 4\nhaus#2 3 4 4\nhaus#3 4 4 4\ncost 1\npasses 2\n",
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

// The front-candidate path, taken straight from the counts: every object in
// turn takes, among the empty cells of its smallest count, the one scanned
// last (x, then y, then z).
std::string frontPathLines(const std::vector<Object*>& scene) {
    Complex layout;
    int cost = 0;
    std::string lines;
    for (Object* object : scene) {
        int best = 1000000000;
        Pos chosen;
        for (int x = 0; x < gridWidth; ++x)
            for (int y = 0; y < gridHeight; ++y)
                for (int z = 0; z < gridDepth; ++z) {
                    if (layout.grid[x][y][z] != nullptr) continue;
                    const int count = unfulfilled(object, Pos{x, y, z}, layout);
                    if (count <= best) {
                        best = count;
                        chosen = Pos{x, y, z};
                    }
                }
        layout.grid[chosen.x][chosen.y][chosen.z] = object;
        layout.positions[object] = chosen;
        cost += best;
        lines += object->name + " " + std::to_string(chosen.x) + " " + std::to_string(chosen.y) + " " +
                 std::to_string(chosen.z) + "\n";
    }
    return lines + "cost " + std::to_string(cost) + "\npasses " + std::to_string(cost + 1) + "\n";
}

TEST(VuroLayout, OutOfBudgetDrawsTheFrontCandidatePathWithAWarning) {
#ifdef SANITIZED_BUILD
    GTEST_SKIP() << "spending the whole budget takes minutes in the unoptimised sanitizer build; "
                    "PlaceScene.OutOfBudgetTakesTheFrontCandidatePath covers running out there";
#endif
    // 40 houses, each related to one or two earlier ones at random: far more
    // work than the budget allows.
    static const char* const phrases[] = {"links von", "rechts von", "neben", "vor", "hinter", "xber", "unter"};
    std::mt19937 random(7);
    std::string input = "default\n";
    std::vector<std::unique_ptr<Object>> owned;
    std::vector<Object*> scene;
    for (int i = 1; i <= 40; ++i) {
        owned.push_back(std::make_unique<Object>("haus#" + std::to_string(i), Pixmap(1, 1, 0xFFFFFF)));
        scene.push_back(owned.back().get());
    }
    int sentences = 0;
    for (int i = 2; i <= 40; ++i)
        for (int k = 0, count = 1 + static_cast<int>(random() % 2); k < count; ++k) {
            const int earlier = 1 + static_cast<int>(random() % static_cast<unsigned>(i - 1));
            const int relation = static_cast<int>(random() % relationCount);
            input += "haus#" + std::to_string(earlier) + " " + phrases[relation] + " haus#" + std::to_string(i) + "\n";
            auto& references = scene[earlier - 1]->relationMap[&relations[relation]];
            if (std::find(references.begin(), references.end(), scene[i - 1]) == references.end())
                references.push_back(scene[i - 1]);
            ++sentences;
        }
    for (Object* object : scene) resort(object);

    WorkDir dir;
    const RunResult result = runProgram(VURO_LAYOUT_PATH, input + ";\n", dir.path());
    EXPECT_EQ(result.out, opening + loadedHaus + prompts(sentences + 1) + ".\n" + frontPathLines(scene));
    EXPECT_EQ(result.err, placementBudgetWarning);
    EXPECT_EQ(result.status, 0);
}

}  // namespace
