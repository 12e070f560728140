#include "labyrinth.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <fstream>
#include <iomanip>
#include <istream>
#include <optional>
#include <ostream>
#include <stdexcept>

namespace mouse {

namespace {

constexpr int fileLines = 2 * labyrinthSize + 1;  // also the characters per line

bool inMap(int x, int y) {
    return x >= 0 && x < labyrinthSize && y >= 0 && y < labyrinthSize;
}

// A drawing takes about 1 KB. Only this many bytes from the start of the file
// are read, so that a file without end (such as /dev/zero) or with endless
// lines cannot keep the program reading for ever; the file is taken to end
// there, and what lies beyond counts as missing.
constexpr std::size_t maxFileBytes = 1 << 20;

// The first 31 lines of the file's first MiB, each cut to its first 31
// characters.
std::array<std::string, fileLines> readDrawing(const char* fileName) {
    std::ifstream file(fileName, std::ios::binary);
    if (!file)
        throw std::runtime_error(std::string("Fehler: Die Labyrinth-Quelldatei \"") + fileName +
                                 "\" kann nicht ge\xF6"
                                 "ffnet werden.");
    constexpr int end = std::char_traits<char>::eof();
    std::size_t bytesRead = 0;
    auto next = [&] { return bytesRead++ < maxFileBytes ? file.get() : end; };
    std::array<std::string, fileLines> lines;
    for (std::string& line : lines) {
        // The rest of an over-long line is skipped, so the next line is
        // still the next line of the drawing.
        for (int c = next(); c != end && c != '\n'; c = next())
            if (line.size() < fileLines) line.push_back(static_cast<char>(c));
    }
    if (file.bad())
        throw std::runtime_error(std::string("Fehler: Die Labyrinth-Quelldatei \"") + fileName +
                                 "\" kann nicht gelesen werden.");
    return lines;
}

bool isWall(const std::array<std::string, fileLines>& lines, int line, int column) {
    return static_cast<std::size_t>(column) < lines[line].size() && lines[line][column] == '#';
}

// What the mouse remembers of one displacement from its start.
struct Trace {
    bool visited = false;
    // The number of visited displacements and of candidates when the mouse
    // last stood here.
    std::size_t visitedCount = 0;
    std::size_t candidateCount = 0;
};

struct Side {
    int wall;
    int dx;
    int dy;
    MoveKind step;
};

// In the order in which the mouse prefers them.
constexpr std::array<Side, 4> sides{{
    {wallNorth, 0, 1, stepNorth},
    {wallSouth, 0, -1, stepSouth},
    {wallWest, -1, 0, stepWest},
    {wallEast, 1, 0, stepEast},
}};

}  // namespace

Labyrinth::Labyrinth(const char* fileName) {
    const std::array<std::string, fileLines> lines = readDrawing(fileName);
    for (int x = 0; x < labyrinthSize; ++x) {
        for (int y = 0; y < labyrinthSize; ++y) {
            const int centreLine = 29 - 2 * y;
            const int centreColumn = 2 * x + 1;
            int code = 0;
            if (y == labyrinthSize - 1 || isWall(lines, centreLine - 1, centreColumn))
                code += wallNorth;
            if (y == 0 || isWall(lines, centreLine + 1, centreColumn)) code += wallSouth;
            if (x == 0 || isWall(lines, centreLine, centreColumn - 1)) code += wallWest;
            if (x == labyrinthSize - 1 || isWall(lines, centreLine, centreColumn + 1))
                code += wallEast;
            cells[x][y] = static_cast<unsigned char>(code);
        }
    }
}

std::vector<Move> Labyrinth::simulateMouse(int startX, int startY, int cheeseX, int cheeseY) const {
    // Range checks before counting from 0, so no coordinate can overflow.
    if (startX < 1 || startX > labyrinthSize || startY < 1 || startY > labyrinthSize)
        throw std::out_of_range("start outside the labyrinth");
    const Pos start{startX - 1, startY - 1};
    // A cheese outside the map stays outside it (at -1 or 15), never reached.
    const Pos cheese{std::clamp(cheeseX, 0, labyrinthSize + 1) - 1,
                     std::clamp(cheeseY, 0, labyrinthSize + 1) - 1};

    std::vector<Pos> candidates;
    for (int x = 0; x < labyrinthSize; ++x)
        for (int y = 0; y < labyrinthSize; ++y)
            if (cells[x][y] == cells[start.x][start.y]) candidates.push_back({x, y});

    // The mouse never leaves the map, so it stays within 14 cells of its
    // start in each direction, and the neighbours it looks at within 15.
    constexpr int reach = labyrinthSize;
    std::array<std::array<Trace, 2 * reach + 1>, 2 * reach + 1> traces{};
    auto trace = [&](int dx, int dy) -> Trace& { return traces[dx + reach][dy + reach]; };

    std::vector<Move> report;
    std::size_t visitedCount = 0;
    int dx = 0;
    int dy = 0;
    for (;;) {
        if (candidates.size() == 1) {
            report.push_back({startPlace, candidates.front().x + 1, candidates.front().y + 1});
            break;
        }
        if (start.x + dx == cheese.x && start.y + dy == cheese.y) {
            report.push_back({startPlace, cheeseX - dx, cheeseY - dy});
            report.push_back({mouseEats, 0, 0});
            break;
        }

        // The walk from here depends only on where the mouse stands, where it
        // has been and which candidates are left. Visited displacements only
        // grow and candidates only shrink, so equal counts mean the mouse
        // stands here exactly as it stood here last time: from now on it
        // would walk the same round again and again.
        Trace& here = trace(dx, dy);
        if (here.visited && here.visitedCount == visitedCount &&
            here.candidateCount == candidates.size()) {
            report.push_back({startUnknown, 0, 0});
            break;
        }
        if (!here.visited) {
            here.visited = true;
            ++visitedCount;
        }
        here.visitedCount = visitedCount;
        here.candidateCount = candidates.size();

        // A side that leads off the map counts as a wall even if `cells`
        // was changed to say otherwise.
        const int code = cells[start.x + dx][start.y + dy];
        std::optional<Side> firstOpen;
        std::optional<Side> firstFresh;
        for (const Side& side : sides) {
            if (code & side.wall || !inMap(start.x + dx + side.dx, start.y + dy + side.dy))
                continue;
            if (!firstOpen) firstOpen = side;
            if (!firstFresh && !trace(dx + side.dx, dy + side.dy).visited) firstFresh = side;
        }
        if (!firstOpen) {  // walled in on all four sides
            report.push_back({startUnknown, 0, 0});
            break;
        }
        const Side side = firstFresh ? *firstFresh : *firstOpen;
        report.push_back({side.step, 0, 0});
        dx += side.dx;
        dy += side.dy;

        const int seen = cells[start.x + dx][start.y + dy];
        std::erase_if(candidates, [&](const Pos& p) {
            return !inMap(p.x + dx, p.y + dy) || cells[p.x + dx][p.y + dy] != seen;
        });
    }
    return report;
}

std::string formatReport(const std::vector<Move>& report) {
    std::string text = "Die Maus verh\xE4lt sich wie folgt:\n";
    for (const Move& move : report) {
        switch (move.kind) {
            case stepNorth:
                text += "Ein Schritt nach Norden\n";
                break;
            case stepSouth:
                text +=
                    "Ein Schritt nach S\xFC"
                    "den\n";
                break;
            case stepWest:
                text += "Ein Schritt nach Westen\n";
                break;
            case stepEast:
                text += "Ein Schritt nach Osten\n";
                break;
            case mouseEats:
                text += "Die Maus frisst\n";
                break;
            case startPlace:
                text += "Die Starstelle der Maus war [" + std::to_string(move.x) + "," +
                        std::to_string(move.y) + "]\n";
                break;
            case startUnknown:
                text += "Die Maus kann ihre Startstelle nicht bestimmen\n";
                break;
            default:
                break;
        }
    }
    return text;
}

namespace {

// Thrown with a message for the user when an answer cannot be used.
struct BadAnswer {
    std::string message;
    bool inputEnded = false;  // the input ended while a question waited for its answer
};

// A file name on Linux has at most 4095 bytes and a coordinate a few digits;
// a longer answer is refused as soon as it is that long, so input without
// white space (/dev/zero, say) cannot grow one answer until memory runs out.
constexpr std::size_t longestAnswer = 4096;

std::string readWord(std::istream& in, const std::string& what) {
    std::string word;
    if (!(in >> std::setw(longestAnswer + 1) >> word))
        throw BadAnswer{"Fehler: Die Eingabe endet, bevor die " + what + " angegeben ist.", true};
    if (word.size() > longestAnswer)
        throw BadAnswer{"Fehler: Die " + what + " ist l\xE4nger als " +
                        std::to_string(longestAnswer) + " Zeichen."};
    return word;
}

int readCoordinate(std::istream& in, const std::string& what) {
    const std::string word = readWord(in, what);
    // A whole number is digits after one optional sign; from_chars takes a
    // "-" but not a "+", so a "+" is skipped here and must not be followed
    // by a second sign.
    const char* first = word.data();
    const char* last = word.data() + word.size();
    const bool plus = first != last && *first == '+';
    if (plus) ++first;
    int value = 0;
    const auto [end, error] = std::from_chars(first, last, value);
    if (first == last || (plus && *first == '-') || end != last ||
        error == std::errc::invalid_argument)
        throw BadAnswer{"Fehler: Die " + what + " \"" + word + "\" ist keine ganze Zahl."};
    if (error == std::errc::result_out_of_range || value < 1 || value > labyrinthSize)
        throw BadAnswer{"Fehler: Die " + what + " \"" + word + "\" liegt nicht zwischen 1 und 15."};
    return value;
}

}  // namespace

int runLabyrinthDialogue(std::istream& in, std::ostream& out, std::ostream& err,
                         bool questionsShareTerminal) {
    int status = 1;
    try {
        out << "Labyrinth-Quelldatei: " << std::flush;
        const std::string fileName = readWord(in, "Labyrinth-Quelldatei");
        out << "Startkoordinaten:\n\tx: " << std::flush;
        const int startX = readCoordinate(in, "Startkoordinate x");
        out << "\ty: " << std::flush;
        const int startY = readCoordinate(in, "Startkoordinate y");
        out << "K\xE4sekoordinaten:\n\tx: " << std::flush;
        const int cheeseX = readCoordinate(in, "K\xE4sekoordinate x");
        out << "\ty: " << std::flush;
        const int cheeseY = readCoordinate(in, "K\xE4sekoordinate y");

        // The name goes to the platform up to its first zero byte; opening
        // that shorter name would read a file that nobody named.
        if (fileName.find('\0') != std::string::npos)
            throw BadAnswer{"Fehler: Die Labyrinth-Quelldatei \"" + fileName +
                            "\" kann nicht ge\xF6"
                            "ffnet werden: Der Name enth\xE4lt ein Nullbyte."};
        const Labyrinth labyrinth(fileName.c_str());
        out << formatReport(labyrinth.simulateMouse(startX, startY, cheeseX, cheeseY));
        status = 0;
    } catch (const BadAnswer& bad) {
        // The message starts on a line of its own rather than after the
        // question; the line end goes to `err`, so `out` stays as it is.
        if (bad.inputEnded && questionsShareTerminal) err << '\n';
        err << bad.message << '\n';
    } catch (const std::runtime_error& failure) {
        err << failure.what() << '\n';
    }
    // A report that did not reach the output is a failure, too.
    if (!out.flush()) {
        err << "Fehler: Die Ausgabe konnte nicht geschrieben werden.\n";
        return 1;
    }
    return status;
}

}  // namespace mouse
