// The fast hairpin search against the literal one. The input bytes become a
// strand (A, C, G and U stay, every other byte is mapped onto one of them);
// the strand is also searched with its reverse complement appended behind a
// short loop, which gives it one long stem to find. Any difference aborts.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "rna.h"

namespace strand {

namespace {

char base(unsigned char byte) {
    switch (byte) {
        case 'A':
        case 'C':
        case 'G':
        case 'U':
            return static_cast<char>(byte);
        default:
            return "ACGU"[byte & 3];
    }
}

void compare(std::string_view strand) {
    const Stem expected = findStemLiteral(strand);
    if (findStem(strand) != expected) std::abort();
    if (findStemWith<std::int32_t>(strand) != expected) std::abort();
    if (findStemWith<std::int64_t>(strand) != expected) std::abort();
}

}  // namespace

}  // namespace strand

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    const std::string_view raw(reinterpret_cast<const char*>(bytes), size);
    bool onlyBases = true;
    for (char c : raw) onlyBases = onlyBases && strand::base(static_cast<unsigned char>(c)) == c;
    const std::optional<std::string> complement = strand::complementOf(raw);
    if (complement.has_value() != onlyBases) std::abort();

    std::string bases;
    for (char c : raw) bases.push_back(strand::base(static_cast<unsigned char>(c)));
    strand::compare(bases);

    std::string hairpin = bases + "AAA";
    for (auto c = bases.rbegin(); c != bases.rend(); ++c)
        hairpin.push_back(*c == 'A' ? 'U' : *c == 'U' ? 'A' : *c == 'C' ? 'G' : 'C');
    strand::compare(hairpin);
    return 0;
}
