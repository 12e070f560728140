#pragma once

#include <cstdint>
#include <istream>
#include <vector>

namespace vuro {

// A pixel: 0x00RRGGBB. White, 0xFFFFFF, is the canvas and transparent colour.
using color = std::uint32_t;

// A raster picture, stored column by column: data[x][y] is the pixel in
// column x (0 = leftmost) and row y (0 = top row). Every failure is thrown
// as a std::string holding the message.
//
// Invariant: data holds exactly `width` columns of exactly `height` pixels.
class Pixmap {
  public:
    std::vector<color> colors;  // distinct colours of the picture, as each constructor sets them
    int width = 0;
    int height = 0;
    std::vector<std::vector<color>> data;

    // An empty picture: 0 x 0, no colours.
    Pixmap();
    // Note the order: rows first. Every pixel is `fill`; colors is {fill}.
    // REQUIRES: height >= 0 and width >= 0, else a message is thrown.
    Pixmap(int height, int width, color fill);
    // Reads an XPM picture from the current position of `in`, stopping after
    // the last pixel string. Memory follows the pixel strings actually read,
    // never a size that the values string merely claims. On failure the
    // message is thrown and `in` is left where reading stopped.
    explicit Pixmap(std::istream& in);

    // Makes the raster `width` columns of `height` pixels, keeping existing
    // pixels and filling new ones with 0. Leaves the width/height members and
    // colors alone. REQUIRES: width >= 0 and height >= 0, else a message is thrown.
    void createData(int width, int height);

    // Copies `picture` with its top-left corner at row `top`, column `left`,
    // skipping pixels equal to `transparent`. Throws, drawing nothing, when
    // `top` or `left` is negative, when the picture would reach this raster's
    // last column (left + picture.width >= width) or run past its last row
    // (top + picture.height > height). The colour list is left alone.
    void layOver(const Pixmap& picture, int top, int left, color transparent);

    // Writes the picture as an uncompressed 32-bit BMP file. The picture
    // goes to a new file in the directory of `path` that then replaces
    // `path`: a new file gets the mode rw-rw-r-- (before the umask), a
    // replaced one keeps its permission bits, its owner and, where the
    // process may give it, its group. A symbolic link is followed and its
    // final target replaced; of a file with several hard links only the name
    // `path` gets the picture, the other names keep the old content. An
    // existing file that this process may not write is refused. Written in
    // place instead: an existing file that is not a regular one (a device, a
    // FIFO), and another user's file whose owner the new file cannot take
    // (then every name of it gets the picture). A path that names a
    // descriptor of this process (/dev/stdout, /dev/fd/N) is written through
    // it, at its position. Throws "Could not write file!" when the picture
    // cannot be written completely, or is too large for the format's 32-bit
    // size fields; then any earlier file is left as it was (but one written
    // in place, which is left cut short), no other file is left behind, and
    // `*failure` (when given) holds the error number of the failing step
    // (EFBIG for a picture too large for the format).
    void write(const char* path, int* failure = nullptr) const;
};

}  // namespace vuro
