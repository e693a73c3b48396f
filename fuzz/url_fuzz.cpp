// Fuzz target: URL decoder.
#include <cstddef>
#include <cstdint>

#include "codec/text_encodings.h"

// Decodes each input as URL text and drops the result, so only a crash or sanitizer report counts.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const yv::codec::ByteView in(reinterpret_cast<const std::byte*>(data), size);
    (void)yv::codec::URLDecode(yv::codec::asText(in));
    return 0;
}
