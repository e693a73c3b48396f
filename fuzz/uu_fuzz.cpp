// Fuzz target: UUEncode decoders (standard and product forms).
#include <cstddef>
#include <cstdint>

#include "codec/text_encodings.h"

// Runs the same input text through both UU decoders and ignores whatever they answer.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const yv::codec::ByteView in(reinterpret_cast<const std::byte*>(data), size);
    yv::codec::Octets out;
    yv::codec::DecodeUUStandard(yv::codec::asText(in), out);
    // This decoder is given the same out that the standard decoder may already have written to.
    yv::codec::DecodeUUProduit(yv::codec::asText(in), out);
    return 0;
}
