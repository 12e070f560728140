#pragma once

// What the end-to-end tests of vuro and vuro-layout share.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "test_files.h"

namespace vuro {

// A working directory whose picture directory bilder/ holds haus.xpm.
class WorkDir {
  public:
    WorkDir() {
        std::filesystem::create_directory(dir_.file("bilder"));
        writeFile(dir_.file("bilder/haus.xpm"),
                  "\"2 2 2 1\" \"  c None\" \". c #804020\" \". \" \" .\"");
    }
    const std::string& path() const { return dir_.path(); }

  private:
    TempDir dir_;
};

// Both programs greet and ask for the picture directory alike ...
inline const std::string opening =
    "INITIALISIERE...\n"
    "Lade Objekte aus Verzeichnis [\"default\" wird ersetzt durchx \"bilder/\"]: ";
// ... and report loading a picture directory that holds the one picture
// `name`.xpm so (3 entries with "." and "..") ...
inline std::string loaded(const std::string& name) {
    return "Lade Objekte...\n\t3 Dateien gefunden.\n\tObjekt \"" + name +
           "\" geladen.\n1 Objekte geladen.\nFERTIG.\n";
}
// ... such as the one of a WorkDir.
inline const std::string loadedHaus = loaded("haus");

inline std::string prompts(int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += "vuro> ";
    return text;
}

// The BMP file that vuro writes for a 400 x 300 canvas, given its pixels row
// by row from the top, each 0x00RRGGBB.
inline std::string canvasBmp(const std::vector<std::uint32_t>& canvas) {
    std::string bytes(54 + 4 * canvas.size(), '\0');
    const auto put = [&bytes](std::size_t at, std::uint32_t value, int size) {
        for (int i = 0; i < size; ++i) bytes[at + i] = static_cast<char>(value >> (8 * i));
    };
    bytes[0] = 'B';
    bytes[1] = 'M';
    put(2, static_cast<std::uint32_t>(bytes.size()), 4);
    put(10, 54, 4);
    put(14, 40, 4);
    put(18, 400, 4);
    put(22, 300, 4);
    put(26, 1, 2);
    put(28, 32, 2);
    put(34, static_cast<std::uint32_t>(4 * canvas.size()), 4);
    put(38, 5000, 4);
    put(42, 5000, 4);
    put(46, 1, 4);                               // the canvas lists one colour, white
    for (std::size_t row = 0; row < 300; ++row)  // bottom row first
        for (std::size_t column = 0; column < 400; ++column)
            put(54 + 4 * ((299 - row) * 400 + column), canvas[row * 400 + column], 4);
    return bytes;
}

}  // namespace vuro
