// The picture library loader on a directory that holds the input as its one
// ".xpm" file. The loader must come back with that picture exactly when the
// XPM reader accepts the bytes, and with nothing otherwise.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "loader.h"
#include "support.h"

using namespace vuro;

namespace {

const std::string& pictureDirectory() {
    static const TempDirectory directory("fuzz_loader_");
    return directory.path();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(bytes), size);
    {
        std::ofstream file(pictureDirectory() + "/bild.xpm", std::ios::binary | std::ios::trunc);
        file << text;
        if (!file.flush()) std::abort();
    }

    std::vector<Object> library;
    {
        Silence silence;
        library = loadObjects(pictureDirectory());
    }

    std::istringstream in(text);
    try {
        const Pixmap expected(in);
        if (library.size() != 1 || library[0].name != "bild") std::abort();
        const Pixmap& loaded = library[0].image;
        if (loaded.width != expected.width || loaded.height != expected.height ||
            loaded.data != expected.data || loaded.colors != expected.colors)
            std::abort();
        if (!library[0].relationMap.empty()) std::abort();
    } catch (const std::string&) {
        if (!library.empty()) std::abort();
    }
    return 0;
}
