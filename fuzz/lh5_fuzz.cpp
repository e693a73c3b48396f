// Fuzz target: -lh5- decoder.  The first 3 bytes give the size to decode (at most 64 KiB), the
// rest is the coded stream.  Never crashes; a success has exactly the asked size, a failure
// gives nothing.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "codec/lh5.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    const size_t n = (size_t(data[0]) | size_t(data[1]) << 8 | size_t(data[2]) << 16) & 0xFFFF;
    std::vector<uint8_t> out;
    const auto s = yv::codec::lh5::DecodeMemoire(data + 3, size - 3, n, out);
    if (s == yv::codec::lh5::Lh5Status::Ok ? out.size() != n : !out.empty()) std::abort();
    return 0;
}
