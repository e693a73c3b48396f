// Identifiers as text (see guid_core.h).
#include "datautil/guid_core.h"

#include <cstdio>
#include <cstring>

#include "runtime/portability.h"

namespace yv::guid {

std::wstring Formate(const uint8_t (&o)[16], bool bAccolades) {
    // o[3] is widened before the shift so that a byte of 0x80 or more does not overflow a signed
    // int. Bytes 78 56 34 12 give d1 = 0x12345678.
    uint32_t d1 = o[0] | o[1] << 8 | o[2] << 16 | static_cast<uint32_t>(o[3]) << 24;
    unsigned d2 = o[4] | o[5] << 8, d3 = o[6] | o[7] << 8;
    wchar_t t[48];
    const wchar_t* format = bAccolades ? L"{%08x-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x}"
                                       : L"%08x%04x%04x%02x%02x%02x%02x%02x%02x%02x%02x";
    // The braced form is 38 characters plus the terminator, within the 48.
    swprintf(t, 48, format, d1, d2, d3, o[8], o[9], o[10], o[11], o[12], o[13], o[14], o[15]);
    return t;
}

std::wstring Nouveau(bool bAccolades) {
    _GUID g{};
    UuidCreate(&g);
    uint8_t o[16];
    // The structure's 16 bytes are formatted in memory order.
    std::memcpy(o, &g, 16);
    return Formate(o, bAccolades);
}

}  // namespace yv::guid
