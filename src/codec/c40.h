// C40 text coder (compression type 5, used for the message resources) -- see c40.cpp.
#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "codec/octets.h"

namespace yv::codec {

// Result codes of the C40 coder (the numbers are those of CDataCompressor).
enum class C40Status : uint8_t {
    Ok = 0,
    Full = 2,          // the output limit was reached; the output is cut
    ZeroInPair = 4,    // a zero byte where the second byte of a pair was expected
    TruncatedRaw = 5,  // a raw byte or run announced past the end of the stream
    BadSymbol = 6,     // a pair whose value exceeds 39 * 1600 + 39 * 40 + 39
};

namespace c40 {

// Appends the C40 stream of `in`, including its terminating zero byte.
void Compresse(ByteView in, Octets& out);

// Decodes a C40 stream: stops at the end of `in` or at a zero byte where a pair would start.
// At most `nMax` bytes are appended (beyond that: Full, output cut).
C40Status Decompresse(ByteView in, Octets& out, size_t nMax = std::numeric_limits<size_t>::max());

// Size a caller reserves for decoding `n` coded bytes (CDataCompressor's rule: n * 1.5 + 2).
inline size_t TailleDecodage(size_t n) {
    return n + n / 2 + 2;
}

}  // namespace c40

// Decoding of a compressed message resource into a wide string (CDataCompressor::s_nDeCompress):
// the C40 stream decodes to UTF-8 text (encoding 1) or UTF-16LE text (encoding 2).  Invalid
// sequences become U+FFFD.  Fails on a corrupt stream.
std::optional<std::wstring> DecompresseRessource(ByteView donnees, int nEncodage);

}  // namespace yv::codec
