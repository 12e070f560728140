// The raster itself: constructors, copies, sizing and the overlay.

#include "pixmap.h"

#include <gtest/gtest.h>

#include <climits>

#include "pixmap_test_support.h"

namespace vuro {

namespace {

// Checks the raster's storage, sizing and overlay through its public members. Pixels are held as
// data[x][y], a vector of columns with row 0 at the top, so expected values are either lists of
// columns or go through rowsOf. Argument order differs between calls: the filling constructor
// takes height before width, createData takes width before height, and layOver takes top before
// left. Refusals arrive as thrown std::string messages, which are compared whole, and the raster
// is then checked to be unchanged.
constexpr color kWhite = 0xFFFFFF;
const std::string kDoesNotFit = "Doesn't fit!#Pixmap::layOver(Pixmap&,int, int,color);";

// The unequal sides expose swapped arguments: 300 rows by 400 columns must give 400 vectors of 300
// pixels.
TEST(PixmapRaster, FillingConstructorTakesRowsFirst) {
    Pixmap canvas(300, 400, kWhite);
    EXPECT_EQ(canvas.width, 400);
    EXPECT_EQ(canvas.height, 300);
    ASSERT_EQ(canvas.data.size(), 400u);
    for (const auto& column : canvas.data) EXPECT_EQ(column, std::vector<color>(300, kWhite));
    EXPECT_EQ(canvas.colors, std::vector<color>{kWhite});
}

TEST(PixmapRaster, DefaultPictureIsEmpty) {
    const Pixmap empty;
    EXPECT_EQ(empty.width, 0);
    EXPECT_EQ(empty.height, 0);
    EXPECT_TRUE(empty.data.empty());
    EXPECT_TRUE(empty.colors.empty());
}

// Growing from 3 columns of 2 to 4 columns of 3 turns each {5, 5} into {5, 5, 0} and appends {0,
// 0, 0}; shrinking to 1 by 1 then keeps only the top left pixel.
TEST(PixmapRaster, CreateDataKeepsExistingPixelsAndPadsWithZero) {
    Pixmap picture(2, 3, 5);  // 3 columns of 2
    picture.createData(4, 3);
    ASSERT_EQ(picture.data.size(), 4u);
    for (int x = 0; x < 3; ++x) EXPECT_EQ(picture.data[x], (std::vector<color>{5, 5, 0}));
    EXPECT_EQ(picture.data[3], (std::vector<color>{0, 0, 0}));
    picture.createData(1, 1);
    EXPECT_EQ(picture.data, (std::vector<std::vector<color>>{{5}}));
    // The members and the colour list are the caller's business.
    EXPECT_EQ(picture.width, 3);
    EXPECT_EQ(picture.height, 2);
    EXPECT_EQ(picture.colors, std::vector<color>{5});
}

TEST(PixmapRaster, NegativeSizesAreRefusedWithoutTouchingTheRaster) {
    const std::string fillMessage = "Negative size!#Pixmap::Pixmap(int, int, color);";
    const std::string createMessage = "Negative size!#Pixmap::createData(int, int);";
    struct Case {
        int height, width;
    };
    // Each side is negative alone, then both together; the last case pairs INT_MIN with a zero
    // side, so an empty raster does not excuse a negative size.
    for (Case c : {Case{-1, 2}, Case{2, -1}, Case{-1, -1}, Case{0, INT_MIN}}) {
        SCOPED_TRACE(std::to_string(c.height) + " x " + std::to_string(c.width));
        try {
            Pixmap(c.height, c.width, kWhite);
            ADD_FAILURE() << "no message";
        } catch (const std::string& message) {
            EXPECT_EQ(message, fillMessage);
        }
        Pixmap picture(2, 3, 5);
        try {
            picture.createData(c.width, c.height);
            ADD_FAILURE() << "no message";
        } catch (const std::string& message) {
            EXPECT_EQ(message, createMessage);
        }
        // The refusal has to come before any resizing, so all 3 columns of two pixels are still
        // there.
        EXPECT_EQ(picture.data, (std::vector<std::vector<color>>(3, {5, 5})));
    }
}

// The fit test on a 400 x 300 raster: the last column may not be reached,
// the last row may.
TEST(PixmapOverlay, FitTestBorders) {
    struct Case {
        const char* name;
        int pictureWidth, pictureHeight, top, left;
        bool fits;
    };
    // With left 250, a width of 149 ends at 399 and fits, while 150 ends at 400 and is refused.
    // With top 200, a height of 100 ends at 300 and still fits. Empty pictures follow the same
    // rule. The INT_MAX offsets must be refused although offset plus size exceeds the int range.
    const Case cases[] = {
        {"top left corner", 10, 10, 0, 0, true},
        {"right border reached", 150, 1, 0, 250, false},
        {"one column short of the right border", 149, 1, 0, 250, true},
        {"bottom border reached", 1, 100, 200, 0, true},
        {"one row past the bottom border", 1, 101, 200, 0, false},
        {"negative top, partly inside", 10, 10, -1, 5, false},
        {"negative left, partly inside", 10, 10, 5, -1, false},
        {"empty picture at the right border", 0, 0, 0, 400, false},
        {"empty picture at the bottom border", 0, 0, 300, 0, true},
        {"offsets far outside", 1, 1, INT_MAX, INT_MAX, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Pixmap canvas(300, 400, kWhite);
        const Pixmap picture(c.pictureHeight, c.pictureWidth, kRed);
        if (c.fits) {
            EXPECT_NO_THROW(canvas.layOver(picture, c.top, c.left, kWhite));
            // An empty picture has no corner pixels to look up; at top 300 the index would lie
            // past the end of the column.
            if (c.pictureWidth > 0) {
                EXPECT_EQ(canvas.data[c.left][c.top], kRed);
                EXPECT_EQ(canvas.data[c.left + c.pictureWidth - 1][c.top + c.pictureHeight - 1],
                          kRed);
            }
        } else {
            try {
                canvas.layOver(picture, c.top, c.left, kWhite);
                ADD_FAILURE() << "accepted";
            } catch (const std::string& message) {
                EXPECT_EQ(message, kDoesNotFit);
            }
            EXPECT_EQ(canvas.data, Pixmap(300, 400, kWhite).data);
        }
        // Holds for accepted overlays too: painting red does not add red to the colour list.
        EXPECT_EQ(canvas.colors, std::vector<color>{kWhite});
    }
}

TEST(PixmapOverlay, TransparentPixelsKeepWhatIsUnderneath) {
    const color grey = 0x808080, green = 0x00FF00;
    Pixmap canvas = pictureFromRows({
        {grey, grey, grey, grey, grey},
        {grey, kBlue, grey, grey, grey},
        {grey, grey, grey, grey, grey},
    });
    // pictureFromRows fills with 0 and then writes the pixels directly, so the list is set by hand
    // here.
    canvas.colors = {grey};
    const Pixmap first = pictureFromRows({
        {kWhite, kRed},
        {kRed, kWhite},
    });
    const Pixmap second = pictureFromRows({
        {green, kWhite},
    });
    canvas.layOver(first, 0, 1, kWhite);
    canvas.layOver(second, 1, 2, kWhite);
    EXPECT_EQ(rowsOf(canvas), (std::vector<std::vector<color>>{
                                  {grey, grey, kRed, grey, grey},
                                  {grey, kRed, green, grey, grey},
                                  {grey, grey, grey, grey, grey},
                              }));
    EXPECT_EQ(canvas.colors, std::vector<color>{grey});

    // Another transparent colour: now white pixels paint and red ones do not.
    canvas.layOver(first, 0, 1, kRed);
    // The canvas still carries the earlier overlays: the red pixels left in place come from them,
    // and white now replaces the green in row 1.
    EXPECT_EQ(rowsOf(canvas)[0], (std::vector<color>{grey, kWhite, kRed, grey, grey}));
    EXPECT_EQ(rowsOf(canvas)[1], (std::vector<color>{grey, kRed, kWhite, grey, grey}));
}

}  // namespace

}  // namespace vuro
