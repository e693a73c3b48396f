// Fuzz target: C40 decoder, with and without an output limit, and the resource text decoder.
#include <cstddef>
#include <cstdint>

#include "codec/c40.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const yv::codec::ByteView in(reinterpret_cast<const std::byte*>(data), size);
    yv::codec::Octets out;
    yv::codec::c40::Decompresse(in, out);
    out.clear();
    yv::codec::c40::Decompresse(in, out, size / 3);
    yv::codec::DecompresseRessource(in, size & 1 ? 1 : 2);
    return 0;
}
