#include "labyrinth.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "test_files.h"

namespace mouse {

// Readable failure messages.
void PrintTo(const Move& move, std::ostream* out) {
    *out << "{" << move.kind << "," << move.x << "," << move.y << "}";
}

namespace {

namespace fs = std::filesystem;

// The 31 lines of a drawing: a closed border and no inner walls.
std::vector<std::string> openField() {
    std::vector<std::string> lines(31, "#" + std::string(29, ' ') + "#");
    lines.front() = lines.back() = std::string(31, '#');
    return lines;
}

std::string joinLines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

class LabyrinthFiles : public ::testing::Test {
  protected:
    std::string write(const std::string& text) {
        const std::string path = dir.file("maze" + std::to_string(files++) + ".txt");
        writeFile(path, text);
        return path;
    }
    Labyrinth read(const std::string& text) { return Labyrinth(write(text).c_str()); }

    TempDir dir;
    int files = 0;
};

std::vector<Move> steps(MoveKind kind, int count) {
    return std::vector<Move>(count, {kind, 0, 0});
}

std::vector<Move> operator+(std::vector<Move> a, const std::vector<Move>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

const Move north{stepNorth, 0, 0}, south{stepSouth, 0, 0}, west{stepWest, 0, 0};
const Move eats{mouseEats, 0, 0}, unknown{startUnknown, 0, 0};
Move startAt(int x, int y) {
    return {startPlace, x, y};
}

// --- the map -------------------------------------------------------------

TEST_F(LabyrinthFiles, OpenFieldHasWallsOnlyAlongTheBorder) {
    const Labyrinth field = read(joinLines(openField()));
    for (int x = 0; x < 15; ++x) {
        for (int y = 0; y < 15; ++y) {
            const int expected =
                (y == 14 ? 8 : 0) + (y == 0 ? 4 : 0) + (x == 0 ? 2 : 0) + (x == 14 ? 1 : 0);
            EXPECT_EQ(field.cells[x][y], expected) << "cell " << x << "," << y;
        }
    }
    EXPECT_EQ(field.cells[0][14], 10);
    EXPECT_EQ(field.cells[14][14], 9);
    EXPECT_EQ(field.cells[0][0], 6);
    EXPECT_EQ(field.cells[14][0], 5);
}

// An inner wall counts in the codes of both cells it separates, with rows
// counted from the bottom of the drawing and columns from its left.
TEST_F(LabyrinthFiles, InnerWallsBelongToBothNeighbours) {
    std::vector<std::string> lines = openField();
    lines[28][3] = '#';  // between (1, 0) and (1, 1)
    lines[23][6] = '#';  // between (2, 3) and (3, 3)
    const Labyrinth map = read(joinLines(lines));
    EXPECT_EQ(map.cells[1][0], wallSouth + wallNorth);
    EXPECT_EQ(map.cells[1][1], wallSouth);
    EXPECT_EQ(map.cells[2][3], wallEast);
    EXPECT_EQ(map.cells[3][3], wallWest);
    EXPECT_EQ(map.cells[1][2], 0);
    EXPECT_EQ(map.cells[13][1], 0);  // the mirror image of (1, 1) stays open
}

TEST_F(LabyrinthFiles, OnlyTheHashCharacterIsAWall) {
    std::vector<std::string> lines = openField();
    lines[26][3] = 'X';  // north of (1, 1)
    lines[27][2] = '|';  // west of (1, 1)
    lines[27][4] = '#';  // east of (1, 1)
    const Labyrinth map = read(joinLines(lines));
    EXPECT_EQ(map.cells[1][1], wallEast);
    EXPECT_EQ(map.cells[1][2], 0);
    EXPECT_EQ(map.cells[0][1], wallWest);
    EXPECT_EQ(map.cells[2][1], wallWest);
}

// Files that are not drawn exactly: every character that is missing is an
// opening, anything past 31 lines or 31 characters or past the first MiB of
// the file is ignored, and the border is a wall whatever the file says.
struct OddFile {
    const char* name;
    std::string text;
};
void PrintTo(const OddFile& file, std::ostream* out) {
    *out << file.name;
}

class OddFiles : public LabyrinthFiles, public ::testing::WithParamInterface<OddFile> {};

TEST_P(OddFiles, ReadLikeTheOpenField) {
    const Labyrinth map = read(GetParam().text);
    const Labyrinth field = read(joinLines(openField()));
    for (int x = 0; x < 15; ++x)
        for (int y = 0; y < 15; ++y)
            EXPECT_EQ(map.cells[x][y], field.cells[x][y]) << "cell " << x << "," << y;
}

std::string withCrLf() {
    std::string text;
    for (const std::string& line : openField()) text += line + "\r\n";
    return text;
}

std::string withLongLines() {
    std::vector<std::string> lines = openField();
    for (std::string& line : lines) line += "# # # # # # #";
    return joinLines(lines) + std::string(31, '#') + "\n";  // and a 32nd line
}

std::string withOpenBorder() {
    std::vector<std::string> lines = openField();
    lines.front() = "#  " + std::string(28, '#');
    lines.back() = std::string(30, '#');
    lines[5][0] = ' ';
    lines[9][30] = '.';
    lines[11].resize(30);
    return joinLines(lines);
}

// A first line of 1 MiB, then walls everywhere that are never read.
std::string withWallsAfterTheFirstMiB() {
    return std::string(1 << 20, '#') + "\n" +
           joinLines(std::vector<std::string>(31, std::string(31, '#')));
}

INSTANTIATE_TEST_SUITE_P(
    Maps, OddFiles,
    ::testing::Values(OddFile{"Empty", ""}, OddFile{"NoLineEnds", std::string(31, '#')},
                      OddFile{"ShortLinesAndTooFewLines", "#\n\n#   #\n"},
                      OddFile{"CarriageReturns", withCrLf()},
                      OddFile{"LinesTooLongAndTooMany", withLongLines()},
                      OddFile{"OpenBorder", withOpenBorder()},
                      OddFile{"WallsAfterTheFirstMiB", withWallsAfterTheFirstMiB()}),
    [](const auto& info) { return std::string(info.param.name); });

// The lines after an over-long line keep their place in the drawing.
TEST_F(LabyrinthFiles, OverLongLineDoesNotShiftTheNextLines) {
    std::vector<std::string> lines = openField();
    lines[1] += std::string(5000, '#');
    lines[28][3] = '#';
    const Labyrinth map = read(joinLines(lines));
    EXPECT_EQ(map.cells[1][0], wallSouth + wallNorth);
    EXPECT_EQ(map.cells[3][14], wallNorth);
}

// A file without end and without line ends is read only in part: its
// characters, none of them "#", make the open field.
TEST_F(LabyrinthFiles, EndlessFileIsReadOnlyInPart) {
    const Labyrinth map("/dev/zero");
    const Labyrinth field = read(joinLines(openField()));
    for (int x = 0; x < 15; ++x)
        for (int y = 0; y < 15; ++y)
            EXPECT_EQ(map.cells[x][y], field.cells[x][y]) << "cell " << x << "," << y;
}

TEST_F(LabyrinthFiles, MissingFileIsReported) {
    const std::string path = dir.file("nichts.txt");
    try {
        Labyrinth map(path.c_str());
        FAIL() << "no exception";
    } catch (const std::runtime_error& failure) {
        EXPECT_EQ(std::string(failure.what()), "Fehler: Die Labyrinth-Quelldatei \"" + path +
                                                   "\" kann nicht ge\xF6"
                                                   "ffnet werden.");
    }
}

TEST_F(LabyrinthFiles, DirectoryIsReported) {
    try {
        Labyrinth map(dir.path().c_str());
        FAIL() << "no exception";
    } catch (const std::runtime_error& failure) {
        EXPECT_EQ(std::string(failure.what()), "Fehler: Die Labyrinth-Quelldatei \"" + dir.path() +
                                                   "\" kann nicht gelesen werden.");
    }
}

// --- the walk ------------------------------------------------------------

struct Walk {
    const char* name;
    int startX, startY, cheeseX, cheeseY;
    std::vector<Move> report;
};
void PrintTo(const Walk& walk, std::ostream* out) {
    *out << walk.name;
}

class OpenFieldWalks : public LabyrinthFiles, public ::testing::WithParamInterface<Walk> {};

TEST_P(OpenFieldWalks, Report) {
    const Walk& walk = GetParam();
    const Labyrinth field = read(joinLines(openField()));
    EXPECT_EQ(field.simulateMouse(walk.startX, walk.startY, walk.cheeseX, walk.cheeseY),
              walk.report);
}

// From (8, 8) to the top row, then sweeping west one column at a time down
// and up, until the step into the north-west corner.
std::vector<Move> sweepFromTheMiddle() {
    std::vector<Move> report = steps(stepNorth, 7);
    MoveKind along = stepSouth;
    for (int column = 0; column < 6; ++column) {
        report = report + std::vector<Move>{west} + steps(along, 14);
        along = along == stepSouth ? stepNorth : stepSouth;
    }
    return report + std::vector<Move>{west, startAt(8, 8)};
}

INSTANTIATE_TEST_SUITE_P(
    Examples, OpenFieldWalks,
    ::testing::Values(Walk{"CheeseTwoNorth", 8, 8, 8, 10, {north, north, startAt(8, 8), eats}},
                      Walk{"CheeseSevenNorth", 8, 1, 8, 8,
                           steps(stepNorth, 7) + std::vector{startAt(8, 1), eats}},
                      Walk{"StartOnCheese", 8, 8, 8, 8, {startAt(8, 8), eats}},
                      Walk{"UniqueCorner", 1, 1, 9, 9, {startAt(1, 1)}},
                      Walk{"UniqueCornerOnCheese", 1, 1, 1, 1, {startAt(1, 1)}},
                      Walk{"IntoTheCorner", 2, 2, 9, 9,
                           steps(stepNorth, 13) + std::vector{west, startAt(2, 2)}},
                      Walk{"SweepMissesCheese", 8, 8, 1, 1, sweepFromTheMiddle()}),
    [](const auto& info) { return std::string(info.param.name); });

// Counted apart from the step list above: 7 steps north, six columns of one
// step west and 14 along, one step west into the corner, then the start.
TEST_F(LabyrinthFiles, SweepFromTheMiddleTakes98Steps) {
    const Labyrinth field = read(joinLines(openField()));
    EXPECT_EQ(field.simulateMouse(8, 8, 1, 1).size(), 98u + 1u);
}

TEST_F(LabyrinthFiles, StartOutsideTheMapIsRefused) {
    const Labyrinth field = read(joinLines(openField()));
    EXPECT_THROW(field.simulateMouse(0, 5, 1, 1), std::out_of_range);
    EXPECT_THROW(field.simulateMouse(5, 16, 1, 1), std::out_of_range);
    // Extreme values are refused too, not counted from 0 with an overflow.
    EXPECT_THROW(field.simulateMouse(INT_MIN, 5, 1, 1), std::out_of_range);
    EXPECT_THROW(field.simulateMouse(5, INT_MIN, 1, 1), std::out_of_range);
    EXPECT_THROW(field.simulateMouse(INT_MAX, INT_MAX, 1, 1), std::out_of_range);
}

TEST_F(LabyrinthFiles, CheeseOutsideTheMapIsNeverReached) {
    const Labyrinth field = read(joinLines(openField()));
    const std::vector<Move> intoTheCorner = steps(stepNorth, 13) + std::vector{west, startAt(2, 2)};
    EXPECT_EQ(field.simulateMouse(2, 2, 0, 0), intoTheCorner);
    EXPECT_EQ(field.simulateMouse(2, 2, INT_MIN, INT_MIN), intoTheCorner);
    EXPECT_EQ(field.simulateMouse(2, 2, INT_MAX, 16), intoTheCorner);
}

// Two corridors, four cells long, that look the same: the mouse walks up
// one into its dead end and then back and forth for ever.
TEST_F(LabyrinthFiles, LookAlikeDeadEndsStopTheWalk) {
    std::vector<std::string> lines = openField();
    for (int corridorX : {3, 10}) {
        const int column = 2 * corridorX + 1;
        for (int line = 23; line <= 29; line += 2)
            lines[line][column - 1] = lines[line][column + 1] = '#';
        lines[22][column] = '#';  // the dead end's north wall
    }
    const Labyrinth map = read(joinLines(lines));
    const std::vector<Move> upAndToAndFro =
        steps(stepNorth, 3) + std::vector{south, north, unknown};
    EXPECT_EQ(map.simulateMouse(4, 1, 15, 15), upAndToAndFro);
    // Walking up the other one, the mouse sees the same and stops the same way.
    EXPECT_EQ(map.simulateMouse(11, 1, 15, 15), upAndToAndFro);
}

TEST_F(LabyrinthFiles, WalledInStart) {
    std::vector<std::string> lines = openField();
    auto wallIn = [&](int x, int y) {
        lines[28 - 2 * y][2 * x + 1] = lines[30 - 2 * y][2 * x + 1] = '#';
        lines[29 - 2 * y][2 * x] = lines[29 - 2 * y][2 * x + 2] = '#';
    };
    wallIn(4, 4);
    EXPECT_EQ(read(joinLines(lines)).simulateMouse(5, 5, 1, 1), std::vector{startAt(5, 5)});
    wallIn(9, 9);
    EXPECT_EQ(read(joinLines(lines)).simulateMouse(5, 5, 1, 1), std::vector{unknown});
    EXPECT_EQ(read(joinLines(lines)).simulateMouse(5, 5, 5, 5), (std::vector{startAt(5, 5), eats}));
}

// The mouse's walk taken one step at a time by its rules, without any stop for a
// walk that repeats itself; instead, every state the mouse has been in is
// remembered in full, and the walk counts as endless when a state comes back.
// The walk from a state depends on nothing else, so a state that comes back
// comes back for ever.
struct LiteralWalk {
    std::vector<Move> report;
    bool endless = false;
};

LiteralWalk walkLiterally(const Labyrinth& map, int startX, int startY, int cheeseX, int cheeseY) {
    using Displacement = std::pair<int, int>;
    const int sx = startX - 1, sy = startY - 1;
    auto code = [&](int x, int y) { return map.cells[x][y]; };
    auto inside = [](int x, int y) { return x >= 0 && x < 15 && y >= 0 && y < 15; };

    std::vector<Displacement> candidates;
    for (int x = 0; x < 15; ++x)
        for (int y = 0; y < 15; ++y)
            if (code(x, y) == code(sx, sy)) candidates.push_back({x, y});
    std::set<Displacement> visited;
    std::set<std::tuple<Displacement, std::set<Displacement>, std::vector<Displacement>>> states;
    LiteralWalk walk;
    int dx = 0, dy = 0;
    for (;;) {
        if (candidates.size() == 1) {
            walk.report.push_back(startAt(candidates[0].first + 1, candidates[0].second + 1));
            return walk;
        }
        if (sx + dx == cheeseX - 1 && sy + dy == cheeseY - 1) {
            walk.report.push_back(startAt(cheeseX - dx, cheeseY - dy));
            walk.report.push_back(eats);
            return walk;
        }
        visited.insert({dx, dy});
        if (!states.insert({{dx, dy}, visited, candidates}).second) {
            walk.endless = true;
            return walk;
        }
        const int open = code(sx + dx, sy + dy) ^ 15;
        const int sideWalls[4] = {8, 4, 2, 1};
        const int moveX[4] = {0, 0, -1, 1}, moveY[4] = {1, -1, 0, 0};
        int chosen = -1;
        for (int i = 0; i < 4 && chosen < 0; ++i)
            if ((open & sideWalls[i]) && !visited.count({dx + moveX[i], dy + moveY[i]})) chosen = i;
        for (int i = 0; i < 4 && chosen < 0; ++i)
            if (open & sideWalls[i]) chosen = i;
        if (chosen < 0) {
            walk.endless = true;
            return walk;
        }
        walk.report.push_back({chosen, 0, 0});
        dx += moveX[chosen];
        dy += moveY[chosen];
        std::erase_if(candidates, [&](const Displacement& p) {
            return !inside(p.first + dx, p.second + dy) ||
                   code(p.first + dx, p.second + dy) != code(sx + dx, sy + dy);
        });
    }
}

// Random drawings: a random tile of walls repeated over the map, with a few
// walls added at random, so that many cells look alike and many walks cannot
// end. The mouse's report must be the literal walk's report, and it must give
// up exactly when the literal walk repeats itself.
TEST_F(LabyrinthFiles, WalkAgreesWithTheLiteralWalkOnRandomMaps) {
    std::mt19937 random(20261216);
    auto percent = [&] { return std::uniform_int_distribution(0, 99)(random); };
    int endless = 0, ended = 0;
    for (int round = 0; round < 200; ++round) {
        const int tileLines = 2 * std::uniform_int_distribution(1, 8)(random);
        const int tileColumns = 2 * std::uniform_int_distribution(1, 8)(random);
        const int tileWallsInPercent = std::uniform_int_distribution(0, 40)(random);
        const int extraWallsInPercent = std::uniform_int_distribution(0, 10)(random);
        std::vector<std::string> tile(tileLines, std::string(tileColumns, ' '));
        for (std::string& tileLine : tile)
            for (char& c : tileLine)
                if (percent() < tileWallsInPercent) c = '#';
        std::vector<std::string> lines = openField();
        for (int line = 1; line < 30; ++line)
            for (int column = 1 + line % 2; column < 30; column += 2)
                if (tile[line % tileLines][column % tileColumns] == '#' ||
                    percent() < extraWallsInPercent)
                    lines[line][column] = '#';
        const Labyrinth map = read(joinLines(lines));
        for (int walk = 0; walk < 10; ++walk) {
            std::uniform_int_distribution coordinate(1, 15);
            const int startX = coordinate(random), startY = coordinate(random);
            const int cheeseX = coordinate(random), cheeseY = coordinate(random);
            const LiteralWalk expected = walkLiterally(map, startX, startY, cheeseX, cheeseY);
            std::vector<Move> report = expected.report;
            if (expected.endless) report.push_back(unknown);
            ASSERT_EQ(map.simulateMouse(startX, startY, cheeseX, cheeseY), report)
                << joinLines(lines) << startX << "," << startY << " " << cheeseX << "," << cheeseY;
            ++(expected.endless ? endless : ended);
        }
    }
    // The sample must hold walks of both sorts to mean anything.
    EXPECT_GT(endless, 100) << endless << " endless, " << ended << " ended";
    EXPECT_GT(ended, 100);
}

// --- the printed report ----------------------------------------------------

TEST(FormatReport, OneLinePerRecord) {
    const std::vector<Move> report{north, south,   west,      {stepEast, 0, 0}, startAt(12, 3),
                                   eats,  unknown, {7, 1, 1}, {-1, 0, 0}};
    EXPECT_EQ(formatReport(report),
              "Die Maus verh\xE4lt sich wie folgt:\n"
              "Ein Schritt nach Norden\n"
              "Ein Schritt nach S\xFC"
              "den\n"
              "Ein Schritt nach Westen\n"
              "Ein Schritt nach Osten\n"
              "Die Starstelle der Maus war [12,3]\n"
              "Die Maus frisst\n"
              "Die Maus kann ihre Startstelle nicht bestimmen\n");
}

}  // namespace

}  // namespace mouse
