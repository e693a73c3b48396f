// The value of one hexadecimal digit, for every reader of hexadecimal text.
#pragma once

#include <cstdint>

// 0-15 for 0-9, a-f and A-F (any character type); -1 for anything else.
template <typename C>
constexpr int nValeurChiffreHexa(C c) noexcept {
    const auto u = static_cast<uint32_t>(c);
    if (u >= '0' && u <= '9') return static_cast<int>(u - '0');
    if (u >= 'a' && u <= 'f') return static_cast<int>(u - 'a' + 10);
    if (u >= 'A' && u <= 'F') return static_cast<int>(u - 'A' + 10);
    return -1;
}
