// Byte helpers shared by the codec cores.
//
// Every stored or exchanged integer of the codec formats is little-endian and of fixed width;
// these helpers read and write such fields without caring about alignment or the host's byte
// order.  Cores take their input as std::span<const std::byte> and append their output to a
// growable `Octets` buffer (std::vector<std::byte>); internally they work on uint8_t pointers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>
#include <vector>

namespace yv::codec {

using Octets = std::vector<std::byte>;
using ByteView = std::span<const std::byte>;

inline const uint8_t* u8(ByteView v) {
    return reinterpret_cast<const uint8_t*>(v.data());
}
inline uint8_t* u8(Octets& v) {
    return reinterpret_cast<uint8_t*>(v.data());
}

inline ByteView asBytes(std::string_view s) {
    return {reinterpret_cast<const std::byte*>(s.data()), s.size()};
}
inline std::string_view asText(ByteView v) {
    return {reinterpret_cast<const char*>(v.data()), v.size()};
}

inline uint32_t loadLE32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
inline uint16_t loadLE16(const uint8_t* p) {
    return uint16_t(p[0] | p[1] << 8);
}
inline void storeLE32(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}
inline void appendLE32(Octets& out, uint32_t v) {
    uint8_t b[4];
    storeLE32(b, v);
    for (uint8_t x : b) out.push_back(std::byte{x});
}
inline void appendBytes(Octets& out, const void* p, size_t n) {
    const auto* b = static_cast<const std::byte*>(p);
    out.insert(out.end(), b, b + n);
}

}  // namespace yv::codec
