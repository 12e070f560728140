#include "compose.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "test_files.h"

namespace vuro {

namespace {

constexpr color white = 0xFFFFFF;

// A picture from rows of pixels, top row first.
Pixmap picture(const std::vector<std::vector<color>>& rows) {
    Pixmap result(static_cast<int>(rows.size()), static_cast<int>(rows[0].size()), white);
    for (std::size_t y = 0; y < rows.size(); ++y)
        for (std::size_t x = 0; x < rows[y].size(); ++x) result.data[x][y] = rows[y][x];
    return result;
}

// Lopsided, with a white (transparent) pixel: flipped rows or columns show.
const Pixmap lopsided = picture({{0xFF0000, 0x00FF00, 0x0000FF}, {0x123456, white, 0xABCDEF}});

// A white canvas with `drawn` painted at (left, top), transparency included,
// pixel by pixel: those that would land outside rows 0 to 299 and columns 0
// to 398 (the overlay never paints the last column) are left out.
Pixmap expectedCanvas(const Pixmap& drawn, int left, int top) {
    Pixmap canvas(canvasHeight, canvasWidth, white);
    for (int x = 0; x < drawn.width; ++x)
        for (int y = 0; y < drawn.height; ++y) {
            const int column = left + x, row = top + y;
            if (column >= 0 && column < 399 && row >= 0 && row < 300 && drawn.data[x][y] != white)
                canvas.data[column][row] = drawn.data[x][y];
        }
    return canvas;
}

std::string cellName(Pos cell) {
    return "cell" + std::to_string(cell.x) + std::to_string(cell.y) + std::to_string(cell.z);
}

void place(Complex& layout, Object& object, Pos pos) {
    layout.grid[pos.x][pos.y][pos.z] = &object;
    layout.positions[&object] = pos;
}

TEST(Compose, AnEmptyLayoutGivesAWhiteCanvas) {
    const Pixmap canvas = compose(Complex()).canvas;
    EXPECT_EQ(canvas.width, 400);
    EXPECT_EQ(canvas.height, 300);
    EXPECT_EQ(canvas.data, Pixmap(300, 400, white).data);
    EXPECT_EQ(canvas.colors, std::vector<color>{white});
}

struct CellCase {
    Pos cell;
    int left;
    int top;
};

void PrintTo(const CellCase& c, std::ostream* out) {
    *out << cellName(c.cell);
}

class CellTable : public testing::TestWithParam<CellCase> {};

TEST_P(CellTable, DrawsThePictureAtTheCellsCorner) {
    const CellCase& c = GetParam();
    Object object("haus#1", lopsided);
    Complex layout;
    place(layout, object, c.cell);

    const Pixmap canvas = compose(layout).canvas;

    EXPECT_EQ(canvas.data, expectedCanvas(lopsided, c.left, c.top).data);
    EXPECT_EQ(canvas.colors, std::vector<color>{white});
}

INSTANTIATE_TEST_SUITE_P(Corners, CellTable,
                         testing::Values(CellCase{{5, 4, 4}, 250, 200}, CellCase{{2, 2, 2}, 60, 80},
                                         CellCase{{0, 0, 4}, 0, 0}, CellCase{{5, 0, 4}, 250, 0},
                                         CellCase{{0, 4, 4}, 0, 200}, CellCase{{5, 4, 0}, 170, 160},
                                         CellCase{{1, 1, 2}, 10, 30}),
                         [](const testing::TestParamInfo<CellCase>& info) {
                             return cellName(info.param.cell);
                         });

TEST(Compose, NearerLayersAndLaterCellsCoverEarlierOnes) {
    // 60 x 60 squares overlap their neighbours by 10 pixels.
    const Pixmap red(60, 60, 0xFF0000), green(60, 60, 0x00FF00), blue(60, 60, 0x0000FF);
    Object lower("a#1", red), right("b#1", green), back("c#1", blue);
    Complex layout;
    place(layout, lower, {2, 3, 4});  // left 100, top 150
    place(layout, right, {3, 2, 4});  // left 150, top 100: drawn later (x before y)
    place(layout, back, {3, 3, 3});   // left 130, top 140: a farther layer

    const Pixmap canvas = compose(layout).canvas;

    EXPECT_EQ(canvas.data[155][155], 0x00FF00u);  // right covers lower
    EXPECT_EQ(canvas.data[140][170], 0xFF0000u);  // lower covers back
    EXPECT_EQ(canvas.data[170][150], 0x00FF00u);  // right covers back
    EXPECT_EQ(canvas.data[185][185], 0x0000FFu);  // back alone
}

TEST(Compose, WhitePixelsLeaveWhatIsBelow) {
    Pixmap ring(60, 60, 0x000080);
    for (int x = 20; x < 40; ++x)
        for (int y = 20; y < 40; ++y) ring.data[x][y] = white;
    Object front("a#1", ring), back("b#1", Pixmap(60, 60, 0x0000FF));
    Complex layout;
    place(layout, front, {2, 2, 4});  // left 100, top 100
    place(layout, back, {2, 2, 3});   // left 80, top 90

    const Pixmap canvas = compose(layout).canvas;

    EXPECT_EQ(canvas.data[110][110], 0x000080u);
    EXPECT_EQ(canvas.data[130][130], 0x0000FFu);  // through the hole of the ring
    EXPECT_EQ(canvas.data[85][95], 0x0000FFu);
}

// Pictures that do not fit at their cell are drawn in the part that lies on
// the canvas and reported; pictures that fit are drawn whole and not reported.
struct ClipCase {
    Pos cell;
    int width;
    int height;
    bool partlyVisible;
};

void PrintTo(const ClipCase& c, std::ostream* out) {
    *out << cellName(c.cell);
}

class ClipTable : public testing::TestWithParam<ClipCase> {};

// A picture with a different colour in every pixel, white ones included.
Pixmap patterned(int width, int height) {
    Pixmap result(height, width, white);
    for (int x = 0; x < width; ++x)
        for (int y = 0; y < height; ++y)
            result.data[x][y] = (x * 7 + y * 13) % 11 == 0 ? white : color(x * 1000 + y);
    return result;
}

TEST_P(ClipTable, DrawsThePartOnTheCanvasAndReportsTheObject) {
    const ClipCase& c = GetParam();
    const Pixmap image = patterned(c.width, c.height);
    // Drawn first, at the farthest corner, and large enough to cover the canvas.
    Object object("haus#1", image), before("baum#1", Pixmap(340, 479, 0x00AA00));
    Complex layout;
    place(layout, before, {0, 0, 0});
    place(layout, object, c.cell);

    const Composition drawn = compose(layout);

    Pixmap expected = expectedCanvas(before.image, -80, -40);
    for (int x = 0; x < image.width; ++x)
        for (int y = 0; y < image.height; ++y) {
            const int column = cellLeft(c.cell) + x, row = cellTop(c.cell) + y;
            if (column >= 0 && column < 399 && row >= 0 && row < 300 && image.data[x][y] != white)
                expected.data[column][row] = image.data[x][y];
        }
    EXPECT_EQ(drawn.canvas.data, expected.data);
    EXPECT_EQ(drawn.canvas.colors, std::vector<color>{white});
    ASSERT_EQ(drawn.clipped.size(), 2u);  // baum#1 runs past every edge
    EXPECT_EQ(drawn.clipped[0].object, &before);
    EXPECT_TRUE(drawn.clipped[0].partlyVisible);
    EXPECT_EQ(drawn.clipped[1].object, &object);
    EXPECT_EQ(drawn.clipped[1].cell, c.cell);
    EXPECT_EQ(drawn.clipped[1].partlyVisible, c.partlyVisible);
}

INSTANTIATE_TEST_SUITE_P(Cells, ClipTable,
                         testing::Values(ClipCase{{0, 1, 0}, 100, 60, true},   // left -80, top 10
                                         ClipCase{{0, 1, 0}, 80, 60, false},   // left of column 0
                                         ClipCase{{1, 0, 0}, 50, 50, true},    // left -30, top -40
                                         ClipCase{{1, 2, 1}, 50, 50, true},    // left -10
                                         ClipCase{{2, 0, 3}, 50, 30, true},    // top -10
                                         ClipCase{{2, 0, 0}, 50, 40, false},   // ends above row 0
                                         ClipCase{{5, 4, 4}, 150, 10, true},   // reaches column 399
                                         ClipCase{{5, 4, 4}, 10, 101, true}),  // one row too many
                         [](const testing::TestParamInfo<ClipCase>& info) {
                             return cellName(info.param.cell) + "size" +
                                    std::to_string(info.param.width) + "x" +
                                    std::to_string(info.param.height);
                         });

TEST(Compose, TheLargestPictureThatFitsTheFrontCorner) {
    const Pixmap big(100, 149, 0x00FF00);
    Object object("haus#1", big);
    Complex layout;
    place(layout, object, {5, 4, 4});
    const Composition drawn = compose(layout);
    EXPECT_EQ(drawn.canvas.data, expectedCanvas(big, 250, 200).data);
    EXPECT_TRUE(drawn.clipped.empty());
}

// ------------------------------------------------------------ writePicture

class WritePicture : public testing::Test {
  protected:
    TempDir temp;
    const std::string dir = temp.path();
};

TEST_F(WritePicture, AnUnwritablePathThrowsAndLeavesNothing) {
    // A path with a zero byte must not be written as the shorter path before it.
    const std::string withZeroByte = dir + std::string("/scene\0.bmp", 11);
    for (const std::string& path : {dir + "/missing/scene.bmp", dir, std::string(), withZeroByte}) {
        try {
            writePicture(compose(Complex()).canvas, path);
            ADD_FAILURE() << "no throw for " << path;
        } catch (const std::string& message) {
            EXPECT_EQ(message, "Could not write file!");
        }
    }
    EXPECT_TRUE(std::filesystem::is_empty(dir));
}

TEST_F(WritePicture, AFileThatWasThereIsReplacedNotRemoved) {
    const std::string path = dir + "/scene.bmp";
    std::ofstream(path) << std::string(600000, 'x');
    writePicture(compose(Complex()).canvas, path);
    EXPECT_EQ(std::filesystem::file_size(path), 54u + 480000u);
}

}  // namespace

}  // namespace vuro
