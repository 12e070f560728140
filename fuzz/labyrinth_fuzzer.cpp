// The labyrinth file reader and the mouse's walk. The input's first line holds
// the start and cheese coordinates (four decimal numbers, any values); the
// rest is the labyrinth file. The walk must end, and its report must be one
// the mouse can have walked.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "labyrinth.h"
#include "support.h"

namespace mouse {

namespace {

const std::string& mapPath() {
    static const TempDirectory directory("fuzz_labyrinth_");
    static const std::string path = directory.path() + "/labyrinth.txt";
    return path;
}

// Coordinates counted from 1, as the walk takes them.
bool onMap(long long x, long long y) {
    return x >= 1 && x <= labyrinthSize && y >= 1 && y <= labyrinthSize;
}

// Replays the report on the map: every step leaves the mouse's cell through
// an open side, and the report ends with the start place (and the meal, if
// the mouse stands on the cheese) or with the note that the start is unknown.
void checkReport(const Labyrinth& labyrinth, const std::vector<Move>& report, int startX,
                 int startY, int cheeseX, int cheeseY) {
    int x = startX - 1;
    int y = startY - 1;
    std::size_t i = 0;
    for (; i < report.size() && report[i].kind <= stepEast; ++i) {
        const Move& move = report[i];
        if (move.x != 0 || move.y != 0) std::abort();
        const int wall[] = {wallNorth, wallSouth, wallWest, wallEast};
        const int dx[] = {0, 0, -1, 1};
        const int dy[] = {1, -1, 0, 0};
        if (labyrinth.cells[x][y] & wall[move.kind]) std::abort();
        x += dx[move.kind];
        y += dy[move.kind];
        if (!onMap(x + 1, y + 1)) std::abort();
    }
    const std::size_t left = report.size() - i;
    if (left == 1 && report[i].kind == startUnknown) return;
    if (left == 0 || report[i].kind != startPlace) std::abort();
    // The mouse's own start always stays possible, so a start place is its own.
    if (report[i].x != startX || report[i].y != startY) std::abort();
    if (left == 1) return;
    if (left != 2 || report[i + 1].kind != mouseEats) std::abort();
    if (x + 1 != cheeseX || y + 1 != cheeseY) std::abort();
}

}  // namespace

}  // namespace mouse

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(bytes), size);
    const std::size_t lineEnd = input.find('\n');
    const std::string_view coordinates = input.substr(0, lineEnd);
    const std::string_view drawing =
        lineEnd == std::string_view::npos ? std::string_view() : input.substr(lineEnd + 1);

    int startX = 0, startY = 0, cheeseX = 0, cheeseY = 0;
    std::istringstream numbers{std::string(coordinates)};
    numbers >> startX >> startY >> cheeseX >> cheeseY;

    {
        std::ofstream file(mouse::mapPath(), std::ios::binary | std::ios::trunc);
        file.write(drawing.data(), static_cast<std::streamsize>(drawing.size()));
        if (!file.flush()) std::abort();
    }
    const mouse::Labyrinth labyrinth(mouse::mapPath().c_str());
    for (const auto& column : labyrinth.cells)
        for (unsigned char code : column)
            if (code > 15) std::abort();

    std::vector<mouse::Move> report;
    try {
        report = labyrinth.simulateMouse(startX, startY, cheeseX, cheeseY);
    } catch (const std::out_of_range&) {
        if (mouse::onMap(startX, startY)) std::abort();
        return 0;
    }
    if (!mouse::onMap(startX, startY)) std::abort();
    mouse::checkReport(labyrinth, report, startX, startY, cheeseX, cheeseY);
    (void)mouse::formatReport(report);
    return 0;
}
