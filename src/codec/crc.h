// Checksums: CRC-32 (zlib's), CRC-16 (polynomial 0x1021) and Adler-32 -- see crc.cpp.
#pragma once

#include <cstdint>

#include "codec/octets.h"

namespace yv::codec {

// CRC-32 of `data` continuing from `nInit` (a previous result, 0 to start): the register starts
// at ~nInit and the result is the inverted register, so Crc32(b, Crc32(a)) == Crc32(a + b).
// Same values as zlib's crc32(); the check value of "123456789" is 0xCBF43926.
uint32_t Crc32(ByteView data, uint32_t nInit = 0);
// The portable table-driven path alone (for tests and benchmarks).
uint32_t Crc32Tables(ByteView data, uint32_t nInit = 0);
// True when the running CPU has the carry-less multiply path.
bool bCrc32Accelere();

// The paths of Crc32, fastest last: tables (everywhere), 128-bit carry-less multiplication
// (PCLMULQDQ), 512-bit carry-less multiplication (VPCLMULQDQ with AVX-512).  Crc32 takes the
// fastest one the CPU has; Crc32Par takes the given one, or the fastest below it the CPU has.
enum class Crc32Voie { Tables, Clmul, Vpclmul };
bool bCrc32Voie(Crc32Voie v);
uint32_t Crc32Par(Crc32Voie v, ByteView data, uint32_t nInit = 0);

// CRC-16 with polynomial 0x1021, register starting at 0, each byte shifted in at the low end
// (register = (register << 8 | byte) ^ table[register >> 8]); no final augmentation.
uint16_t Crc16(ByteView data, uint16_t nInit = 0);

// Adler-32 as zlib computes it, but started from 0 instead of 1 (both sums start at 0).
uint32_t Adler32Zero(ByteView data);

}  // namespace yv::codec
