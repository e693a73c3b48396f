// Fuzz target: Decrypte with a fixed password over every method, compression and encoding (the
// first byte picks them).
#include <cstddef>
#include <cstdint>

#include "codec/crypt_pipeline.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const yv::codec::ByteView in(reinterpret_cast<const std::byte*>(data), size);
    if (size == 0) return 0;
    const uint32_t mode = uint32_t(data[0] & 3) | uint32_t((data[0] >> 2) % 3) << 16;
    const int encodage = (data[0] >> 4) % 5;
    yv::codec::Octets out;
    yv::codec::Decrypte(in.subspan(1), yv::codec::asBytes("fixed key"), mode, encodage, out);
    return 0;
}
