#pragma once

#include <cstdint>
#include <istream>
#include <vector>

// A pixel: 0x00RRGGBB. White, 0xFFFFFF, is the canvas and transparent colour.
using color = std::uint32_t;

// A raster picture, stored column by column: data[x][y] is the pixel in
// column x (0 = leftmost) and row y (0 = top row). Every failure is thrown
// as a std::string holding the message.
//
// Invariant: data holds exactly `width` columns of exactly `height` pixels.
class Pixmap {
public:
    std::vector<color> colors;  // distinct colours of the picture, as described per constructor
    int width = 0;
    int height = 0;
    std::vector<std::vector<color>> data;

    // An empty picture: 0 x 0, no colours.
    Pixmap();
    // Note the order: rows first. Every pixel is `fill`; colors is {fill}.
    // REQUIRES: height >= 0 and width >= 0, else a message is thrown.
    Pixmap(int height, int width, color fill);
    // Reads an XPM picture from the current position of `in`.
    explicit Pixmap(std::istream& in);

    // Makes the raster `width` columns of `height` pixels, keeping existing
    // pixels and filling new ones with 0. Leaves the width/height members and
    // colors alone. REQUIRES: width >= 0 and height >= 0, else a message is thrown.
    void createData(int width, int height);

    // Copies `picture` with its top-left corner at row `top`, column `left`,
    // skipping pixels equal to `transparent`. Throws, drawing nothing, when
    // the picture does not fit (see the fit test in the implementation).
    void layOver(const Pixmap& picture, int top, int left, color transparent);

    // Writes the picture as an uncompressed 32-bit BMP file, creating it with
    // mode rw-rw-r-- (before the umask) or truncating it. Throws
    // "Could not write file!" when the file cannot be opened or written.
    void write(const char* path) const;
};
