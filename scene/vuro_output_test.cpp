// Runs the built vuro program through whole dialogues, from the directory
// answer to the written picture.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "dialogue_test_support.h"
#include "image_tools.h"
#include "run_program.h"
#include "test_files.h"

namespace vuro {

namespace {

namespace fs = std::filesystem;

// rot.xpm, 3 x 2 and lopsided: red, green, blue over dark blue-grey,
// transparent, blue. gross.xpm, 150 x 1, is too wide for every cell.
const char* const rotXpm =
    "/* XPM */\nstatic char *rot[] = {\n\"3 2 5 1\",\n\"r c #FF0000\",\n\"g c #00FF00\",\n"
    "\"b c #0000FF\",\n\"d c #123456\",\n\"  c None\",\n\"rgb\",\n\"d b\"\n};\n";
const std::string grossXpm =
    "\"150 1 1 1\",\n\"r c #FF0000\",\n\"" + std::string(150, 'r') + "\"\n";

// One painted canvas pixel, counted from the left and top edges, with the colour as 0xRRGGBB.
struct Pixel {
    int left;
    int top;
    std::uint32_t value;
};

// The pixels of rot.xpm drawn with its corner at (left, top).
std::vector<Pixel> rotAt(int left, int top) {
    // The middle of the lower row is transparent, so it has no entry and the canvas stays visible
    // there.
    return {{left, top, 0xFF0000},
            {left + 1, top, 0x00FF00},
            {left + 2, top, 0x0000FF},
            {left, top + 1, 0x123456},
            {left + 2, top + 1, 0x0000FF}};
}

// Writes the lowest byte first: 5000 is 0x1388 and becomes 88 13 00 00. The caller must leave room
// for `size` bytes from `at` on.
void putLittleEndian(std::string& bytes, std::size_t at, std::uint32_t value, int size) {
    for (int i = 0; i < size; ++i) bytes[at + i] = static_cast<char>(value >> (8 * i));
}

// The file that a white 400 x 300 canvas with `pixels` painted on it gives.
std::string expectedBmp(const std::vector<Pixel>& pixels) {
    // 14 bytes of file header, 40 of info header and four bytes per pixel. Fields not set below
    // stay zero, among them the compression field at 30, which means uncompressed.
    std::string bytes(54 + 4 * 400 * 300, '\0');
    bytes[0] = 'B';
    bytes[1] = 'M';
    // The size of the whole file, 480054 bytes, followed by the offset at which the pixels start.
    putLittleEndian(bytes, 2, 54 + 480000, 4);
    putLittleEndian(bytes, 10, 54, 4);
    // The info header opens with its own length. The positive height further down means that rows
    // are stored from the bottom up.
    putLittleEndian(bytes, 14, 40, 4);
    putLittleEndian(bytes, 18, 400, 4);
    putLittleEndian(bytes, 22, 300, 4);
    // One plane with 32 bits per pixel, so rows need no padding.
    putLittleEndian(bytes, 26, 1, 2);
    putLittleEndian(bytes, 28, 32, 2);
    putLittleEndian(bytes, 34, 480000, 4);
    // The horizontal and vertical resolution, in pixels per metre.
    putLittleEndian(bytes, 38, 5000, 4);
    putLittleEndian(bytes, 42, 5000, 4);
    putLittleEndian(bytes, 46, 1, 4);  // the canvas lists one colour, white
    // Each white pixel is FF FF FF 00; the fourth byte carries no colour but is still compared
    // with the written file.
    for (std::size_t at = 54; at < bytes.size(); at += 4) putLittleEndian(bytes, at, 0xFFFFFF, 4);
    for (const Pixel& p : pixels)  // bottom row first
        putLittleEndian(bytes, 54 + 4 * ((299 - p.top) * 400 + p.left), p.value, 4);
    return bytes;
}

// A working directory with the picture directories bilder/ (rot.xpm) and
// gross/ (gross.xpm), removed at the end of the test.
class PictureWorkDir {
  public:
    // Both directories are made before the pictures are written into them. A dialogue chooses one
    // with its first line: "default" loads rot, "gross" loads gross.
    PictureWorkDir() {
        fs::create_directory(dir_.file("bilder"));
        fs::create_directory(dir_.file("gross"));
        writeFile(dir_.file("bilder/rot.xpm"), rotXpm);
        writeFile(dir_.file("gross/gross.xpm"), grossXpm);
    }
    const std::string& path() const { return dir_.path(); }

    // The files written besides the picture directories.
    std::set<std::string> written() const {
        std::set<std::string> names;
        // The walk is recursive, so a file written into an unexpected subdirectory is noticed as
        // well. It does not follow directory symlinks, which matters when bilder is a link.
        for (const auto& entry : fs::recursive_directory_iterator(path())) {
            std::string name = entry.path().lexically_relative(path()).string();
            // rfind with position 0 tests for a prefix: "bilder/rot.xpm" is dropped, while
            // "bild.bmp" is kept. A test's output name must therefore not begin with "bilder" or
            // "gross".
            if (name.rfind("bilder", 0) != 0 && name.rfind("gross", 0) != 0) names.insert(name);
        }
        return names;
    }

    std::string read(const std::string& name) const { return readFile(dir_.file(name)); }

  private:
    TempDir dir_;
};

const std::string searched = ".\n";
const std::string asked = "Schreiben nach: ";
const std::string done = "Geschrieben!\n";
// The message for input that runs out at the path question, including when a failed write has led
// to a second question.
const std::string noPath =
    "Die Eingabe endete, bevor ein Dateiname genannt wurde. Es wird kein Bild geschrieben.\n";

// One dialogue and what it must produce. `name` becomes part of the test's name, so it may hold
// only letters and digits.
struct Case {
    const char* name;
    std::string input;
    std::string out;
    std::string err;
    int status;
    std::string file;           // the file that must be written, if any
    std::vector<Pixel> pixels;  // what it shows besides white
};

// GoogleTest finds this by argument-dependent lookup and shows the name in its messages; otherwise
// it would print the raw bytes of the struct.
void PrintTo(const Case& c, std::ostream* out) {
    *out << c.name;
}

class Dialogue : public testing::TestWithParam<Case> {};

TEST_P(Dialogue, RunsToTheWrittenPicture) {
    const Case& c = GetParam();
    PictureWorkDir dir;

    const RunResult result = runProgram(VURO_PATH, c.input, dir.path());

    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(result.err, c.err);
    EXPECT_EQ(result.status, c.status);
    // A dialogue that ends without a picture must not leave a partial or empty file behind either.
    if (c.file.empty()) {
        EXPECT_EQ(dir.written(), std::set<std::string>());
    } else {
        EXPECT_EQ(dir.written(), std::set<std::string>{c.file});
        const std::string bytes = dir.read(c.file);
        EXPECT_EQ(bytes.size(), 54u + 480000u);
        // Compared inside EXPECT_TRUE because EXPECT_EQ would print both strings of 480054 bytes
        // on a difference.
        EXPECT_TRUE(bytes == expectedBmp(c.pixels)) << "the written picture differs";
    }
}

const std::string rot = opening + loaded("rot");

// The corners follow from the cells: a picture in (x, y, z) starts 50x + 20z - 80 from the left
// and 50y + 10z - 40 from the top. The first object gets (5, 4, 4) when nothing else is placed,
// which gives (250, 200).
INSTANTIATE_TEST_SUITE_P(
    Vuro, Dialogue,
    testing::Values(
        Case{"emptySceneIsAllWhite",
             "default\n;\nbild.bmp\n",
             rot + prompts(1) + searched + asked + done,
             "",
             0,
             "bild.bmp",
             {}},
        Case{"aloneInTheFrontCorner", "default\nrot#1 neben rot#1\n;\nbild.bmp\n",
             rot + prompts(2) + searched + asked + done, "", 0, "bild.bmp", rotAt(250, 200)},
        Case{"leftOfAnother", "default\nrot#1 links von rot#2\n;\nbild.bmp\n",
             rot + prompts(2) + searched + asked + done, "", 0, "bild.bmp",
             [] {
                 // rot#1 stands in (4, 4, 4), one cell or 50 pixels left of rot#2. The two
                 // pictures do not overlap, so the order of the pixels here has no effect.
                 std::vector<Pixel> pixels = rotAt(200, 200);
                 for (Pixel p : rotAt(250, 200)) pixels.push_back(p);
                 return pixels;
             }()},
        Case{"aboveInTheSecondRow",
             "default\nDas Rot#1 ist \xFC"
             "ber dem Rot#2.\n;\nbild.bmp\n",
             rot + prompts(2) + searched + asked + done, "", 0, "bild.bmp",
             [] {
                 // rot#1 stands in (5, 3, 4); one row up takes 50 pixels off the top distance.
                 std::vector<Pixel> pixels = rotAt(250, 150);
                 for (Pixel p : rotAt(250, 200)) pixels.push_back(p);
                 return pixels;
             }()},
        Case{"contradictionInTheSecondPass",
             "default\nrot#1 links von rot#2\nrot#1 rechts von rot#2\n;\nbild.bmp\n",
             rot + prompts(3) + searched + asked + done, "", 0, "bild.bmp",
             [] {
                 // rot#1 takes the corner cell first. In (4, 4, 4) rot#2 breaks just one of the
                 // two sentences, which the second pass allows, and the output still shows a
                 // single ".".
                 std::vector<Pixel> pixels = rotAt(200, 200);  // rot#2
                 for (Pixel p : rotAt(250, 200)) pixels.push_back(p);
                 return pixels;
             }()},
        Case{"pathIsOneWordAfterBlankLines",
             "default\n;\n\n\n  mein bild.bmp\n",
             rot + prompts(1) + searched + asked + done,
             "",
             0,
             "mein",
             {}},
        Case{"clippedAtTheRightEdge", "gross\ngross#1 neben gross#1\n;\nbild.bmp\n",
             opening + loaded("gross") + prompts(2) + searched + asked + done,
             "Hinweis: Das Objekt gross#1 in Zelle (5, 4, 4) ist am Bildrand "
             "abgeschnitten.\n",
             0, "bild.bmp",
             [] {
                 std::vector<Pixel> pixels;  // the overlay never paints column 399
                 // The picture would cover columns 250 to 399 of row 200, so 149 of its 150 pixels
                 // remain.
                 for (int left = 250; left < 399; ++left) pixels.push_back({left, 200, 0xFF0000});
                 return pixels;
             }()},
        Case{"missingDirectory",
             "default\n;\nfehlt/bild.bmp\n",
             rot + prompts(1) + searched + asked + asked,
             "Could not write file!\nDie Datei \"fehlt/bild.bmp\" kann nicht geschrieben "
             "werden: Das Verzeichnis existiert nicht.\n" +
                 noPath,
             1,
             "",
             {}},
        Case{"pathIsADirectory",
             "default\n;\nbilder\n",
             rot + prompts(1) + searched + asked + asked,
             "Could not write file!\nDie Datei \"bilder\" kann nicht geschrieben werden: "
             "Das ist ein Verzeichnis, keine Datei.\n" +
                 noPath,
             1,
             "",
             {}},
        // The whole word is the path; the part before the zero
        // byte is not written instead.
        Case{"pathWithAZeroByte",
             std::string("default\n;\nbild\0.bmp\n", 20),
             rot + prompts(1) + searched + asked + asked,
             "Could not write file!\nDie Datei \"bild" + std::string(1, '\0') +
                 ".bmp\" kann nicht geschrieben werden: Der Name enth\xE4lt ein Nullbyte.\n" +
                 noPath,
             1,
             "",
             {}},
        Case{"inputEndsBeforeThePath",
             "default\n;\n \n",
             rot + prompts(1) + searched + asked,
             noPath,
             1,
             "",
             {}}),
    [](const testing::TestParamInfo<Case>& info) { return info.param.name; });

// The shipped examples run from a directory that holds the shipped pictures,
// and draw what the pictures beside them in docs/ show (compared where
// ImageMagick can read those; the test is marked skipped where it cannot).
TEST(Examples, DrawTheShippedPictures) {
    for (const std::string name : {"szene", "widerspruch"}) {
        SCOPED_TRACE(name);
        PictureWorkDir dir;
        // The fixture's own bilder holds just rot.xpm and has to go first, since a link cannot be
        // created where a directory exists.
        fs::remove_all(dir.path() + "/bilder");
        fs::create_directory_symlink(fs::path(REPOSITORY_ROOT) / "bilder", dir.path() + "/bilder");
        std::ifstream example(fs::path(REPOSITORY_ROOT) / "beispiele" / (name + ".txt"));
        const std::string input{std::istreambuf_iterator<char>(example),
                                std::istreambuf_iterator<char>()};

        const RunResult result = runProgram(VURO_PATH, input, dir.path());

        // An empty error stream also means that no object was clipped and no sentence was ignored.
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(result.status, 0);
        EXPECT_TRUE(result.out.ends_with("vuro> .\nSchreiben nach: Geschrieben!\n"));
        ASSERT_EQ(dir.written(), std::set<std::string>{name + ".bmp"});
        const std::string bmp = dir.read(name + ".bmp");
        ASSERT_EQ(bmp.size(), 54u + 480000u);

        // Without the tool the loop goes on, so the dialogue and the file size are still checked
        // for both examples.
        if (!std::filesystem::exists(imageMagickConvert)) continue;
        const std::string png = (fs::path(REPOSITORY_ROOT) / "docs" / (name + ".png")).string();
        // Writes the picture to standard output as bare samples, three bytes per pixel from the
        // top row down and without a header.
        const RunResult converted =
            runProgram(imageMagickConvert, "", "", {png, "-depth", "8", "rgb:-"});
        ASSERT_EQ(converted.status, 0) << converted.err;
        const std::string& rgb = converted.out;
        // The size check, 360000 bytes, keeps the indexing below within the dump.
        ASSERT_EQ(rgb.size(), 3u * 400u * 300u);
        // The assertion stops at the first differing pixel instead of reporting up to 120000 of
        // them. The fourth BMP byte has no counterpart in the dump and is left out.
        for (int y = 0; y < 300; ++y)
            for (int x = 0; x < 400; ++x) {
                // The top-left pixel is the first in the dump but starts the last stored row of
                // the BMP, at 54 + 4 * 119600 = 478454.
                const std::size_t inBmp = 54 + 4 * static_cast<std::size_t>((299 - y) * 400 + x);
                const std::size_t inRgb = 3 * static_cast<std::size_t>(y * 400 + x);
                // BMP pixels are blue, green, red; the raw dump is red, green, blue.
                ASSERT_TRUE(bmp[inBmp] == rgb[inRgb + 2] && bmp[inBmp + 1] == rgb[inRgb + 1] &&
                            bmp[inBmp + 2] == rgb[inRgb])
                    << "pixel " << x << "," << y;
            }
    }
    // Stands after the loop because skipping leaves the test; placed earlier, it would also drop
    // the checks that need no tool.
    SKIP_WITHOUT_TOOL(imageMagickConvert);
}

}  // namespace

}  // namespace vuro
