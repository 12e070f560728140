// The XPM reader on arbitrary bytes. A refused picture must be reported by a
// thrown std::string naming the reader, and nothing else; an accepted one must
// keep the raster invariants.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <sstream>
#include <string>

#include "pixmap.h"

using namespace vuro;

namespace {

void checkPicture(const Pixmap& picture) {
    if (picture.width < 0 || picture.height < 0) std::abort();
    if (picture.data.size() != static_cast<std::size_t>(picture.width)) std::abort();
    std::set<color> used;
    for (const auto& column : picture.data) {
        if (column.size() != static_cast<std::size_t>(picture.height)) std::abort();
        used.insert(column.begin(), column.end());
    }
    // The colour list holds every pixel value once, and nothing else.
    const std::set<color> listed(picture.colors.begin(), picture.colors.end());
    if (listed.size() != picture.colors.size() || listed != used) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    std::istringstream in(std::string(reinterpret_cast<const char*>(bytes), size));
    try {
        Pixmap picture(in);
        checkPicture(picture);
    } catch (const std::string& message) {
        // Every refusal names the reader as the place of the failure.
        const std::string place = " Error in pixmap#Pixmap::Pixmap(string);";
        if (message.size() <= place.size() ||
            message.compare(message.size() - place.size(), place.size(), place) != 0)
            std::abort();
    }
    return 0;
}
