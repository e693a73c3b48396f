// Fuzz target: diffApplique on a fixed source: the delta is the input.
#include <cstddef>
#include <cstdint>

#include <cstdlib>

#include "codec/diff.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const yv::codec::ByteView in(reinterpret_cast<const std::byte*>(data), size);
    static const yv::codec::Octets source = [] {
        yv::codec::Octets s(4096);
        for (size_t i = 0; i < s.size(); ++i) s[i] = std::byte(i * 7 + i / 13);
        return s;
    }();
    yv::codec::Octets out;
    if (yv::codec::DiffApplique(source, in, out) != yv::codec::DiffStatus::Ok && !out.empty())
        std::abort();
    return 0;
}
