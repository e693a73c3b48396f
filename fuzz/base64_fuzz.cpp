// Fuzz target: Base64 decoders (both forms).
#include <cstddef>
#include <cstdint>

#include "codec/text_encodings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const yv::codec::ByteView in(reinterpret_cast<const std::byte*>(data), size);
    yv::codec::Octets out;
    // The same bytes are decoded as text twice, once with the flag set and once clear, and both
    // calls write into one output buffer.
    yv::codec::DecodeBase64(yv::codec::asText(in), true, out);
    yv::codec::DecodeBase64(yv::codec::asText(in), false, out);
    return 0;
}
