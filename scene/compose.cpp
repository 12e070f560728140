#include "compose.h"

#include <algorithm>

namespace vuro {

namespace {

constexpr color white = 0xFFFFFF;

// The columns [left, right) and rows [top, bottom) of `picture`.
Pixmap cutOut(const Pixmap& picture, int left, int right, int top, int bottom) {
    Pixmap piece(bottom - top, right - left, white);
    for (int x = left; x < right; ++x)
        std::copy(picture.data[x].begin() + top, picture.data[x].begin() + bottom,
                  piece.data[x - left].begin());
    return piece;
}

}  // namespace

Composition compose(const Complex& layout) {
    Composition result{Pixmap(canvasHeight, canvasWidth, white), {}};
    for (int z = 0; z < gridDepth; ++z)
        for (int x = 0; x < gridWidth; ++x)
            for (int y = 0; y < gridHeight; ++y) {
                const Object* object = layout.grid[x][y][z];
                if (object == nullptr) continue;
                const Pos cell{x, y, z};
                const int top = cellTop(cell), left = cellLeft(cell);
                const Pixmap& picture = object->image;
                // The part of the picture that the overlay takes: every row
                // of the canvas, every column but its last.
                const int firstColumn = std::max(0, -left);
                const int endColumn = std::min(picture.width, canvasWidth - 1 - left);
                const int firstRow = std::max(0, -top);
                const int endRow = std::min(picture.height, canvasHeight - top);
                if (firstColumn == 0 && firstRow == 0 && endColumn == picture.width &&
                    endRow == picture.height) {
                    result.canvas.layOver(picture, top, left, white);
                    continue;
                }
                const bool partlyVisible = firstColumn < endColumn && firstRow < endRow;
                result.clipped.push_back({object, cell, partlyVisible});
                if (partlyVisible)
                    result.canvas.layOver(cutOut(picture, firstColumn, endColumn, firstRow, endRow),
                                          top + firstRow, left + firstColumn, white);
            }
    return result;
}

void writePicture(const Pixmap& canvas, const std::string& path, int* failure) {
    // A path with a zero byte cannot reach the platform whole; writing to the
    // shorter path would put the picture where nobody asked for it.
    if (path.find('\0') != std::string::npos) {
        if (failure != nullptr) *failure = 0;
        throw std::string("Could not write file!");
    }
    canvas.write(path.c_str(), failure);
}

}  // namespace vuro
