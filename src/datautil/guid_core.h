// Globally unique identifiers as text: a time-based identifier (the portability layer's
// UuidCreate), written as 32 lower-case hexadecimal digits, or in braces with dashes.  The
// first field is read as a little-endian 32-bit number, the next two as little-endian 16-bit
// numbers, the last eight bytes one by one.
#pragma once

#include <cstdint>
#include <string>

namespace yv::guid {

std::wstring Formate(const uint8_t (&octets)[16], bool bAccolades);
std::wstring Nouveau(bool bAccolades);

}  // namespace yv::guid
