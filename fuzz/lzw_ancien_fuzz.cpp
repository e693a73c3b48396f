// Fuzz target: old LZW block decoder (methods 2 and 0).
#include <cstddef>
#include <cstdint>

#include <cstdlib>

#include "codec/lzw_ancien.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const yv::codec::ByteView in(reinterpret_cast<const std::byte*>(data), size);
    yv::codec::Octets out;
    // On success the header is read again from the same input, and the decoded length must equal
    // the size it records; otherwise the process aborts.
    if (yv::codec::DecompresseVieuxLZW(in, out) == yv::codec::BlocStatus::Ok) {
        auto e = yv::codec::LisEnteteBloc(in);
        if (!e || out.size() != e->dwTailleDecodee) std::abort();
    }
    return 0;
}
