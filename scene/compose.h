#pragma once

#include <string>
#include <vector>

#include "layout.h"
#include "pixmap.h"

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

// Draws the pictures of the layout's instances into a white 400 x 300
// canvas, back layer first (z, then x, then y), white being transparent, so
// that nearer layers cover farther ones. Throws the overlay's message when a
// picture does not fit the canvas at its cell.
Pixmap compose(const Complex& layout);

// Writes `canvas` as a BMP file at `path`. When writing fails, the
// writer's message is thrown and no partly written picture is left behind
// (the writer removes it). A path holding a zero byte is refused the same way.
void writePicture(const Pixmap& canvas, const std::string& path);

// The phases after the sentence input: completes the relations of every
// instance of `scene`, searches the layout in passes, draws it, asks for the
// output path on standard input and writes the picture there. Returns the
// exit status: 0 once written; 1 after a message on standard error when the
// layout cannot be drawn, the path cannot be written or the input ended
// before a path was named. When the search runs out of its work budget, a
// warning goes to standard error and the front-candidate layout is drawn.
int placeDrawAndWrite(const std::vector<Object*>& scene);
