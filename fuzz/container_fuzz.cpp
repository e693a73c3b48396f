// Fuzz target: Decompresse container reader.
#include <cstddef>
#include <cstdint>

#include "codec/compresseur.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const yv::codec::ByteView in(reinterpret_cast<const std::byte*>(data), size);
    yv::codec::Octets out;
    // The result is ignored: the target only checks that no input makes the reader crash or
    // overrun memory.
    yv::codec::Decompresse(in, out);
    return 0;
}
