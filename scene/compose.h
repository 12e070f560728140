#pragma once

#include <string>
#include <vector>

#include "layout.h"
#include "pixmap.h"

namespace vuro {

inline constexpr int canvasWidth = 400;
inline constexpr int canvasHeight = 300;

// Where the top-left corner of a picture in `cell` lands on the canvas: each
// step back in depth moves it 20 pixels to the left and 10 pixels up.
inline int cellTop(Pos cell) {
    return 50 * cell.y + 10 * cell.z - 40;
}
inline int cellLeft(Pos cell) {
    return 50 * cell.x + 20 * cell.z - 80;
}

// An instance whose picture the canvas cannot hold whole at its cell.
struct ClippedObject {
    const Object* object;
    Pos cell;
    bool partlyVisible;  // false when no part of the picture lies on the canvas
};

// A drawn layout and the instances that were cut at the canvas's edges.
struct Composition {
    Pixmap canvas;
    std::vector<ClippedObject> clipped;  // in drawing order
};

// Draws the pictures of the layout's instances into a white 400 x 300
// canvas, back layer first (z, then x, then y), white being transparent, so
// that nearer layers cover farther ones. A picture that does not fit the
// canvas at its cell is drawn in the part that does (the overlay leaves the
// canvas's last column alone, so that column counts as outside) and listed
// in `clipped`.
Composition compose(const Complex& layout);

// Writes `canvas` as a BMP file at `path`. When writing fails, the writer's
// message is thrown, any earlier file at `path` is left as it was, and
// `*failure` (when given) holds the error number of the failing step. A path
// holding a zero byte is refused the same way, with the error number 0.
void writePicture(const Pixmap& canvas, const std::string& path, int* failure = nullptr);

}  // namespace vuro
