// Runs the built vuro program on scenes that put objects in cells where
// their pictures stick out of the canvas, and compares the written picture
// with one drawn here from the picture files and the cells that vuro-layout
// reports.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "dialogue_test_support.h"
#include "run_program.h"

namespace vuro {

namespace {

namespace fs = std::filesystem;

constexpr std::uint32_t white = 0xFFFFFF;

// A picture of bilder/, pixels row by row from the top. Read here on its
// own: the shipped pictures use one character per pixel and the colours
// "#RRGGBB" and "None".
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
};

Picture readShippedPicture(const std::string& path) {
    const std::string text = readFile(path);
    std::vector<std::string> quoted;
    for (std::size_t open = text.find('"'); open != std::string::npos;) {
        const std::size_t close = text.find('"', open + 1);
        quoted.push_back(text.substr(open + 1, close - open - 1));
        open = text.find('"', close + 1);
    }
    Picture picture;
    if (quoted.empty()) throw std::runtime_error("no picture in " + path);
    int colourCount = 0;
    std::istringstream(quoted.at(0)) >> picture.width >> picture.height >> colourCount;
    std::map<char, std::uint32_t> colours;
    for (int i = 1; i <= colourCount; ++i) {
        const std::size_t hash = quoted.at(i).find('#');
        colours[quoted[i][0]] = hash == std::string::npos
                                    ? white
                                    : std::stoul(quoted[i].substr(hash + 1, 6), nullptr, 16);
    }
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x)
            picture.pixels.push_back(colours.at(quoted.at(1 + colourCount + y).at(x)));
    return picture;
}

struct Placed {
    std::string name;
    int x, y, z;
};

// The cells that vuro-layout gives the scene of `input`, and what it wrote on
// standard error.
std::vector<Placed> layoutOf(const std::string& input, std::string& err) {
    const RunResult result = runProgram(VURO_LAYOUT_PATH, input, REPOSITORY_ROOT);
    EXPECT_EQ(result.status, 0);
    err = result.err;
    // The cells follow the search's "." after the last prompt.
    std::istringstream lines(result.out.substr(result.out.find("vuro> .\n") + 8));
    std::vector<Placed> placed;
    for (Placed p; lines >> p.name && p.name != "cost";) {
        lines >> p.x >> p.y >> p.z;
        placed.push_back(p);
    }
    return placed;
}

// Draws the scene back to front (z, then x, then y) on a white canvas, each
// picture with its corner 50x + 20z - 80 from the left and 50y + 10z - 40
// from the top. Pixels outside rows 0 to 299 and columns 0 to 398 are left
// out (the overlay never paints column 399), and so are white ones. Each
// picture that does not lie whole inside that area gets a note in `notes`.
std::vector<std::uint32_t> drawHere(std::vector<Placed> placed, std::string& notes) {
    std::sort(placed.begin(), placed.end(), [](const Placed& a, const Placed& b) {
        return std::tie(a.z, a.x, a.y) < std::tie(b.z, b.x, b.y);
    });
    std::vector<std::uint32_t> canvas(400 * 300, white);
    for (const Placed& p : placed) {
        const Picture picture = readShippedPicture(std::string(REPOSITORY_ROOT) + "/bilder/" +
                                                   p.name.substr(0, p.name.find('#')) + ".xpm");
        const int left = 50 * p.x + 20 * p.z - 80, top = 50 * p.y + 10 * p.z - 40;
        int inside = 0;
        for (int y = 0; y < picture.height; ++y)
            for (int x = 0; x < picture.width; ++x) {
                const int column = left + x, row = top + y;
                if (column < 0 || column >= 399 || row < 0 || row >= 300) continue;
                ++inside;
                const std::uint32_t value = picture.pixels[y * picture.width + x];
                if (value != white) canvas[row * 400 + column] = value;
            }
        if (inside == picture.width * picture.height) continue;
        notes += "Hinweis: Das Objekt " + p.name + " in Zelle (" + std::to_string(p.x) + ", " +
                 std::to_string(p.y) + ", " + std::to_string(p.z) + ") ist " +
                 (inside > 0 ? "am Bildrand abgeschnitten.\n"
                             : "nicht sichtbar, es liegt ganz au\xDF"
                               "erhalb des Bildes.\n");
    }
    return canvas;
}

class ClippedScene : public testing::TestWithParam<const char*> {};

TEST_P(ClippedScene, IsWrittenWholeWithANotePerClippedObject) {
    const std::string name = GetParam();
    const std::string input = readFile(std::string(TESTDATA_DIR) + "/" + name + ".txt");
    std::string searchErr;
    const std::vector<Placed> placed = layoutOf(input, searchErr);
    std::string notes;
    const std::vector<std::uint32_t> canvas = drawHere(placed, notes);
    ASSERT_FALSE(notes.empty()) << "the scene no longer lands objects in undrawable cells";

    WorkDir dir;
    fs::remove_all(dir.path() + "/bilder");
    fs::create_directory_symlink(fs::path(REPOSITORY_ROOT) / "bilder", dir.path() + "/bilder");
    const RunResult result = runProgram(VURO_PATH, input, dir.path());

    EXPECT_EQ(result.status, 0);
    EXPECT_TRUE(result.out.ends_with(".\nSchreiben nach: Geschrieben!\n"));
    EXPECT_EQ(result.err, searchErr + notes);
    // The last line names the output file.
    const std::string path = input.substr(input.rfind('\n', input.size() - 2) + 1);
    const std::string written = readFile(dir.path() + "/" + path.substr(0, path.size() - 1));
    ASSERT_EQ(written.size(), 54u + 480000u);
    EXPECT_TRUE(written == canvasBmp(canvas)) << "the written picture differs";
}

// stapel: five objects stacked with "xber". vierzig: 40 objects, the sun in
// the far top-left corner with a row, a column and a line of objects held
// to it, so that many land where nothing or part of them can be seen.
INSTANTIATE_TEST_SUITE_P(Scenes, ClippedScene, testing::Values("stapel", "vierzig"));

}  // namespace

}  // namespace vuro
