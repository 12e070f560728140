// Independent image tools as judges: ImageMagick reads the BMP files we
// write, netpbm writes XPM files for our reader. Each check is skipped, with
// a note saying so, where the tool is not installed.

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "image_tools.h"
#include "pixmap.h"
#include "pixmap_test_support.h"
#include "run_program.h"

namespace vuro {

namespace {

using Rows = std::vector<std::vector<color>>;

// Rows of distinct colours, no two pixels alike.
Rows distinctColours(int width, int height) {
    Rows rows(static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            rows[y].push_back(
                static_cast<color>((x * 17) << 16 | (y * 19) << 8 | (x * y * 7) % 256));
    return rows;
}

// Plain (text) PPM of the rows.
std::string ppmText(const Rows& rows) {
    std::ostringstream out;
    out << "P3\n" << rows[0].size() << ' ' << rows.size() << "\n255\n";
    for (const auto& row : rows) {
        for (color value : row)
            out << (value >> 16 & 0xFF) << ' ' << (value >> 8 & 0xFF) << ' ' << (value & 0xFF)
                << ' ';
        out << '\n';
    }
    return out.str();
}

// The rows of a binary PPM with maximum value 255, as ImageMagick writes it.
Rows parsePpm(const std::string& ppm) {
    std::istringstream in(ppm);
    std::string magic;
    int width = 0, height = 0, maximum = 0;
    in >> magic >> width >> height >> maximum;
    in.get();
    EXPECT_EQ(magic, "P6");
    EXPECT_EQ(maximum, 255);
    Rows rows(static_cast<std::size_t>(height));
    for (auto& row : rows)
        for (int x = 0; x < width; ++x) {
            unsigned char rgb[3] = {};
            in.read(reinterpret_cast<char*>(rgb), 3);
            row.push_back(static_cast<color>(rgb[0] << 16 | rgb[1] << 8 | rgb[2]));
        }
    EXPECT_TRUE(in) << "PPM shorter than its header says";
    return rows;
}

// What ImageMagick sees in a BMP file we wrote.
Rows imageMagickRows(const std::string& bmpPath) {
    const RunResult result =
        runProgram(imageMagickConvert, "", "", {bmpPath, "-depth", "8", "ppm:-"});
    EXPECT_EQ(result.status, 0) << result.err;
    return parsePpm(result.out);
}

TEST(PixmapTools, ImageMagickReadsOurBmpPixelForPixel) {
    SKIP_WITHOUT_TOOL(imageMagickConvert);
    const struct {
        const char* name;
        Rows rows;
    } cases[] = {
        {"F red on blue, 5 x 7", kFShapeRows},
        {"one pixel", {{0x102030}}},
        {"one row", {{0xFF0000, 0x00FF00, 0x0000FF}}},
        {"one column", {{0xFF0000}, {0x00FF00}, {0x0000FF}}},
        {"distinct colours, 13 x 11", distinctColours(13, 11)},
    };
    TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file("picture.bmp");
        pictureFromRows(c.rows).write(path.c_str());
        EXPECT_EQ(imageMagickRows(path), c.rows);
    }
}

// The number of characters per pixel in the values string of an XPM text.
int charsPerPixel(const std::string& xpm) {
    std::istringstream values(xpm.substr(xpm.find('"') + 1));
    int width = 0, height = 0, colours = 0, chars = 0;
    values >> width >> height >> colours >> chars;
    return chars;
}

TEST(PixmapTools, OurReaderReadsNetpbmXpm) {
    SKIP_WITHOUT_TOOL(netpbmPpmToXpm);
    const struct {
        const char* name;
        Rows rows;
        int charsPerPixel;
    } cases[] = {
        {"F red on blue", kFShapeRows, 1},
        {"90 colours", distinctColours(10, 9), 1},
        {"195 colours", distinctColours(15, 13), 2},
    };
    TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string ppmPath = dir.file("picture.ppm");
        writeFile(ppmPath, ppmText(c.rows));
        const RunResult xpm = runProgram(netpbmPpmToXpm, "", "", {"-hexonly", ppmPath});
        ASSERT_EQ(xpm.status, 0) << xpm.err;
        EXPECT_EQ(charsPerPixel(xpm.out), c.charsPerPixel);
        try {
            const Pixmap picture = readXpm(xpm.out);
            EXPECT_EQ(rowsOf(picture), c.rows);
        } catch (const std::string& message) {
            ADD_FAILURE() << message << "\n" << xpm.out;
        }
    }
}

// The whole road: netpbm's XPM through our reader and writer into ImageMagick.
TEST(PixmapTools, NetpbmXpmToOurBmpToImageMagick) {
    SKIP_WITHOUT_TOOL(netpbmPpmToXpm);
    SKIP_WITHOUT_TOOL(imageMagickConvert);
    TempDir dir;
    writeFile(dir.file("f.ppm"), ppmText(kFShapeRows));
    const RunResult xpm = runProgram(netpbmPpmToXpm, "", "", {"-hexonly", dir.file("f.ppm")});
    ASSERT_EQ(xpm.status, 0) << xpm.err;
    const std::string bmpPath = dir.file("f.bmp");
    readXpm(xpm.out).write(bmpPath.c_str());
    EXPECT_EQ(imageMagickRows(bmpPath), kFShapeRows);
}

}  // namespace

}  // namespace vuro
