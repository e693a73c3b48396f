// Fuzz target: hexadecimal buffers and integers, HTML colours, colour components given as text
// and sexagesimal angles (hex.h, colours.h). Input: one parameter byte, then text NUL
// second text NUL third text.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "entree_fuzz.h"
#include "numbers/colours.h"
#include "numbers/hex.h"
#include "numbers/numeric_tests.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace yv::num;
    auto parts = yv::fuzz::Parts(data, size, 3);
    const uint8_t p = yv::fuzz::Octet(parts[0]);
    const std::wstring a = yv::fuzz::Large(parts[0]);
    const std::wstring b = yv::fuzz::Large(parts[1]);
    const std::wstring c = yv::fuzz::Large(parts[2]);

    // Unit sizes around the allowed ones (1, 2, 4, 8, with or without the dump flag).
    static constexpr int32_t kUnites[] = {
        0, 1, 2, 4, 8, 3, -1, HEXA_DUMP | 1, HEXA_DUMP | 4, HEXA_DUMP | 8, 16, 0x7FFFFFFF};
    const int32_t nUnite = kUnites[p % std::size(kUnites)];
    std::vector<std::byte> buf;
    std::wstring morceau;
    HexaVersBuffer(a, nUnite, buf, morceau);
    std::wstring out;
    if (!buf.empty()) {
        BufferVersHexa(buf, nUnite, (p >> 4) * 3 | ((p & 0x80) ? HEXA_GRAND_BOUTIEN : 0), out);
        uint64_t u;
        double r;
        BufferVersEntier(buf, p % 9, static_cast<int32_t>(p >> 4), u);
        BufferVersReel(buf, p % 9, (p & 0x10) ? 8 : 4, r);
    }
    uint64_t v;
    HexaVersEntier(a, v);
    TexteEstNumerique(a);

    int32_t couleur;
    HTMLVersRVB(a, couleur);
    std::wstring fautif;
    RVB(a, b, c, couleur, fautif);
    if (const auto angle = SexagesimalVersDecimal(a)) DecimalVersSexagesimal(*angle);
    return 0;
}
