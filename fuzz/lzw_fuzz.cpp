// Fuzz target: LZW block decoder (methods 4 and 0): never crashes; a success has the announced
// length.
#include <cstddef>
#include <cstdint>

#include <cstdlib>

#include "codec/lzw.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const yv::codec::ByteView in(reinterpret_cast<const std::byte*>(data), size);
    yv::codec::Octets out;
    if (yv::codec::DecompresseZLW(in, out) == yv::codec::BlocStatus::Ok) {
        auto e = yv::codec::LisEnteteBloc(in);
        if (!e || out.size() != e->dwTailleDecodee) std::abort();
    }
    return 0;
}
