// Fuzz target: listing masks.  The input is "mask\0name"; the matcher must agree with a plain
// dynamic-programming reference and never take more than linear-times-mask work.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

// The mask and path cores carry no host dependency; they are compiled into the target here.
#include "../src/files/listing.cpp"
#include "../src/files/paths.cpp"

namespace {

size_t Step(std::string_view s, size_t i) {
    const auto b = static_cast<unsigned char>(s[i]);
    size_t n = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 1;
    if (i + n > s.size()) return 1;
    for (size_t k = 1; k < n; ++k) {
        if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return 1;
    }
    return n;
}

// ok[m][n]: mask[m..] matches name[n..] (n a byte position): a literal takes one byte, "?" one
// character, "*" any number of characters.
bool Reference(std::string_view mask, std::string_view name) {
    if (name == "." || name == "..") return false;
    const size_t N = name.size();
    std::vector<std::vector<char>> ok(mask.size() + 1, std::vector<char>(N + 1, 0));
    ok[mask.size()][N] = 1;
    for (size_t m = mask.size(); m-- > 0;) {
        for (size_t n = N + 1; n-- > 0;) {
            const size_t step = n < N ? Step(name, n) : 0;
            if (mask[m] == '*')
                ok[m][n] = ok[m + 1][n] || (n < N && ok[m][n + step]);
            else if (n < N && mask[m] == '?')
                ok[m][n] = ok[m + 1][n + step];
            else if (n < N)
                ok[m][n] = name[n] == mask[m] && ok[m + 1][n + 1];
        }
    }
    return ok[0][0];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view in(reinterpret_cast<const char*>(data), size);
    const size_t sep = in.find('\0');
    if (sep == std::string_view::npos || in.size() > 4096) return 0;
    const std::string_view mask = in.substr(0, sep), name = in.substr(sep + 1);
    // A mask is the UTF-8 form of the caller's wide text, so always valid UTF-8: a mask byte
    // outside a whole character could match in the middle of a name's character, where the
    // matcher and the reference rightly part ways.
    for (size_t i = 0; i < mask.size(); i += Step(mask, i)) {
        if (static_cast<unsigned char>(mask[i]) >= 0x80 && Step(mask, i) == 1) return 0;
    }
    if (yv::files::bFiltreNom(mask, name) != Reference(mask, name)) __builtin_trap();
    return 0;
}
