// Helpers shared by the text-parser fuzz targets: the input is cut into parts at NUL bytes
// (a mask or format, then a value, ...) and each part is decoded from UTF-8 to wide text.
// Bytes that do not start a valid sequence are kept as their own code (U+0080-U+00FF), so
// every input gives some text and odd code points still reach the parsers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace yv::fuzz {

// Splits at the first `n - 1` NUL bytes; missing parts are empty.
inline std::vector<std::string_view> Parts(const uint8_t* data, size_t size, size_t n) {
    std::vector<std::string_view> parts;
    std::string_view s(reinterpret_cast<const char*>(data), size);
    while (parts.size() + 1 < n) {
        const size_t p = s.find('\0');
        if (p == std::string_view::npos) break;
        parts.push_back(s.substr(0, p));
        s.remove_prefix(p + 1);
    }
    parts.push_back(s);
    parts.resize(n);
    return parts;
}

inline std::wstring Large(std::string_view s) {
    std::wstring out;
    out.reserve(s.size());
    size_t i = 0;
    while (i < s.size()) {
        const auto b = static_cast<uint8_t>(s[i]);
        const size_t len = b < 0x80         ? 1
                           : (b >> 5) == 6  ? 2
                           : (b >> 4) == 14 ? 3
                           : (b >> 3) == 30 ? 4
                                            : 0;
        uint32_t c = 0;
        bool ok = len != 0 && i + len <= s.size();
        if (ok) {
            c = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
            for (size_t k = 1; k < len; ++k) {
                const auto t = static_cast<uint8_t>(s[i + k]);
                if ((t >> 6) != 2) {
                    ok = false;
                    break;
                }
                c = (c << 6) | (t & 0x3F);
            }
        }
        if (ok) {
            out.push_back(static_cast<wchar_t>(c));
            i += len;
        } else {
            out.push_back(static_cast<wchar_t>(b));
            ++i;
        }
    }
    return out;
}

// Takes the first byte of a part as a small parameter (0 when empty).
inline uint8_t Octet(std::string_view& s) {
    if (s.empty()) return 0;
    const auto b = static_cast<uint8_t>(s[0]);
    s.remove_prefix(1);
    return b;
}

}  // namespace yv::fuzz
