#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

namespace mouse {

// A cell of the map, counted from 0: x the column from the west, y the row
// from the south.
struct Pos {
    std::int32_t x;
    std::int32_t y;
};

// The kinds of records in the mouse's report.
enum MoveKind : std::int32_t {
    stepNorth = 0,
    stepSouth = 1,
    stepWest = 2,
    stepEast = 3,
    mouseEats = 4,
    startPlace = 5,
    // The walk cannot narrow the start place down: it has begun to repeat
    // itself, or the mouse is walled in and cannot move.
    startUnknown = 6,
};

// One record of the mouse's report. `x` and `y` are the start place, counted
// from 1, for a record of kind startPlace, and 0 otherwise.
struct Move {
    std::int32_t kind;
    std::int32_t x;
    std::int32_t y;

    bool operator==(const Move&) const = default;
};

// Wall codes: the sum of the walls a cell has on its sides.
constexpr int wallNorth = 8;
constexpr int wallSouth = 4;
constexpr int wallWest = 2;
constexpr int wallEast = 1;

constexpr int labyrinthSize = 15;

// A labyrinth of 15 x 15 cells drawn in a text file of 31 lines of 31
// characters: cell (x, y) has its centre at character 2x + 1 of line
// 29 - 2y, and each of its four sides is the character next to the centre in
// that direction; a side is a wall exactly when that character is "#".
//
// Files that are not drawn exactly so are read this way: only the first 31
// lines and the first 31 characters of each line count, and a character that
// the file does not supply is an opening. Reading stops after the first MiB
// of the file; whatever comes after it counts as not supplied. The outer border is always a wall,
// whatever the file draws there, so the mouse can never leave the map.
class Labyrinth {
  public:
    // Reads the map from the file. Throws std::runtime_error, whose message
    // is meant for the user, when the file cannot be opened or read.
    explicit Labyrinth(const char* fileName);

    // Lets a mouse that knows the map, but not its start cell, walk from
    // (startX, startY) until only one start cell is possible or it stands on
    // the cheese at (cheeseX, cheeseY). Coordinates count from 1, columns
    // from the west and rows from the south. A walk that cannot end (it has
    // begun to repeat itself, or the mouse is walled in) ends with a record
    // of kind startUnknown instead. Throws std::out_of_range when the start
    // lies outside the map; a cheese outside the map is never reached.
    std::vector<Move> simulateMouse(int startX, int startY, int cheeseX, int cheeseY) const;

    // The wall code of every cell, indexed [x][y].
    unsigned char cells[labyrinthSize][labyrinthSize];
};

// The report as the program prints it: the heading line and one line per
// record.
std::string formatReport(const std::vector<Move>& report);

// The whole dialogue of the labyrinth program: asks for the file and the four
// coordinates on `out`, reads the answers from `in`, then reads the map and
// prints the mouse's report. Returns the exit status: 0 after a report, 1
// after a message on `err` about an answer or the file (then no report) or
// about output that could not be written. A file name with a zero byte is
// refused. When `questionsShareTerminal` (`out` and `err` go to the same
// terminal) and the input ends while a question waits, the message about it
// starts on a new line.
int runLabyrinthDialogue(std::istream& in, std::ostream& out, std::ostream& err,
                         bool questionsShareTerminal = false);

}  // namespace mouse
