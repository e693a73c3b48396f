// Checksums.
//
// CRC-32: reflected polynomial 0xEDB88320 (0x04C11DB7 bit-reversed), register initialised to
// all ones and inverted at the end, as in zlib, PNG and Ethernet.  Two paths:
// - slicing-by-8: eight 256-entry tables computed at compile time; eight bytes per step;
// - carry-less multiplication (PCLMULQDQ): the data is folded 64 bytes at a time into four
//   128-bit lanes with the constants x^(512+64) mod P and x^512 mod P (bit-reflected), then
//   folded to 128 bits (x^(128+64), x^128), to 64 and 32 bits, and reduced with Barrett's
//   method (mu = x^64 / P).  The constants are those of Intel's white paper "Fast CRC Computation
//   for Generic Polynomials Using PCLMULQDQ Instruction" for the reflected CRC-32 polynomial.
//   The path is compiled with a target attribute and chosen at run time, so the library keeps
//   running on processors without it (and i386 builds need no global -m flag);
// - VPCLMULQDQ on 512-bit registers: four registers of four lanes each take 256 bytes per
//   step, each register folded by 2048 bits (x^(2048+32), x^(2048-32) mod P); the four
//   registers are then folded into one by 512 bits, the remaining 64-byte pieces likewise, and
//   the register's four 128-bit lanes finish on the PCLMULQDQ path above.  Chosen at run time
//   when the CPU has VPCLMULQDQ and AVX-512 (F, VL).
// The fold constants are (x^k mod P) bit-reflected and shifted left by one; the table below
// gives each k.
//
// CRC-16: polynomial 0x1021 most significant bit first, register starting at 0 and updated as
// register = ((register << 8) | byte) ^ table[register >> 8] (the message is shifted through
// the register without the final two zero bytes of augmentation).
//
// Adler-32 from 0: a = sum of bytes, b = sum of the successive a, both modulo 65521, result
// b << 16 | a; zlib starts a at 1, the binary diff starts it at 0.
#include "codec/crc.h"

#include <array>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define YV_CRC_CLMUL 1
#endif

namespace yv::codec {

namespace {

constexpr std::array<std::array<uint32_t, 256>, 8> kCrcTables = [] {
    std::array<std::array<uint32_t, 256>, 8> t{};
    for (uint32_t n = 0; n < 256; ++n) {
        uint32_t c = n;
        for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        t[0][n] = c;
    }
    for (uint32_t n = 0; n < 256; ++n)
        for (int k = 1; k < 8; ++k) t[k][n] = (t[k - 1][n] >> 8) ^ t[0][t[k - 1][n] & 0xFF];
    return t;
}();

uint32_t RegistreTables(uint32_t c, const uint8_t* p, size_t n) {
    const auto& t = kCrcTables;
    while (n && (reinterpret_cast<uintptr_t>(p) & 7)) {
        c = t[0][(c ^ *p++) & 0xFF] ^ (c >> 8);
        --n;
    }
    while (n >= 8) {
        const uint32_t a = c ^ loadLE32(p);
        const uint32_t b = loadLE32(p + 4);
        c = t[7][a & 0xFF] ^ t[6][(a >> 8) & 0xFF] ^ t[5][(a >> 16) & 0xFF] ^ t[4][a >> 24] ^
            t[3][b & 0xFF] ^ t[2][(b >> 8) & 0xFF] ^ t[1][(b >> 16) & 0xFF] ^ t[0][b >> 24];
        p += 8;
        n -= 8;
    }
    while (n--) c = t[0][(c ^ *p++) & 0xFF] ^ (c >> 8);
    return c;
}

#ifdef YV_CRC_CLMUL
// One 128-bit fold: a * (constants in k) + b.
__attribute__((target("pclmul,sse4.1"))) inline __m128i Plie(__m128i a, __m128i k, __m128i b) {
    const __m128i lo = _mm_clmulepi64_si128(a, k, 0x00);
    const __m128i hi = _mm_clmulepi64_si128(a, k, 0x11);
    return _mm_xor_si128(_mm_xor_si128(hi, lo), b);
}

// Fold constants: k for x^544 and x^480 (512 bits), x^160 and x^96 (128 bits), x^64; the
// reflected polynomial and Barrett's mu; x^2080 and x^2016 (2048 bits).
alignas(16) constexpr uint64_t k1k2[2] = {0x0154442bd4, 0x01c6e41596};
alignas(16) constexpr uint64_t k3k4[2] = {0x01751997d0, 0x00ccaa009e};
alignas(16) constexpr uint64_t k5k0[2] = {0x0163cd6124, 0x0000000000};
alignas(16) constexpr uint64_t poly[2] = {0x01db710641, 0x01f7011641};
// The 512-bit path takes them once per 128-bit lane.
alignas(64) constexpr uint64_t k2048x4[8] = {0x011542778a, 0x01322d1430, 0x011542778a,
                                             0x01322d1430, 0x011542778a, 0x01322d1430,
                                             0x011542778a, 0x01322d1430};
alignas(64) constexpr uint64_t k1k2x4[8] = {0x0154442bd4, 0x01c6e41596, 0x0154442bd4, 0x01c6e41596,
                                            0x0154442bd4, 0x01c6e41596, 0x0154442bd4, 0x01c6e41596};

// Reduces four 128-bit lanes (x1 first in the data) and the n bytes at p (n multiple of 16)
// to the 32-bit register.
__attribute__((target("pclmul,sse4.1"), always_inline)) inline uint32_t ReduitClmul(
    __m128i x1, __m128i x2, __m128i x3, __m128i x4, const uint8_t* p, size_t n) {
    // Four lanes into one.
    __m128i x0 = _mm_load_si128(reinterpret_cast<const __m128i*>(k3k4));
    x1 = Plie(x1, x0, x2);
    x1 = Plie(x1, x0, x3);
    x1 = Plie(x1, x0, x4);
    while (n >= 16) {
        x1 = Plie(x1, x0, _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
        p += 16;
        n -= 16;
    }
    // 128 -> 64 bits.
    __m128i x2b = _mm_clmulepi64_si128(x1, x0, 0x10);
    const __m128i masque = _mm_setr_epi32(~0, 0, ~0, 0);
    x1 = _mm_xor_si128(_mm_srli_si128(x1, 8), x2b);
    x0 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(k5k0));
    x2b = _mm_srli_si128(x1, 4);
    x1 = _mm_and_si128(x1, masque);
    x1 = _mm_xor_si128(_mm_clmulepi64_si128(x1, x0, 0x00), x2b);
    // Barrett reduction to 32 bits.
    x0 = _mm_load_si128(reinterpret_cast<const __m128i*>(poly));
    x2b = _mm_and_si128(x1, masque);
    x2b = _mm_clmulepi64_si128(x2b, x0, 0x10);
    x2b = _mm_and_si128(x2b, masque);
    x2b = _mm_clmulepi64_si128(x2b, x0, 0x00);
    x1 = _mm_xor_si128(x1, x2b);
    return uint32_t(_mm_extract_epi32(x1, 1));
}

// Folds n bytes (n >= 64, multiple of 16) into the register c (not inverted).
__attribute__((target("pclmul,sse4.1"))) uint32_t RegistreClmul(uint32_t c, const uint8_t* p,
                                                                size_t n) {
    __m128i x1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 0x00));
    __m128i x2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 0x10));
    __m128i x3 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 0x20));
    __m128i x4 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 0x30));
    x1 = _mm_xor_si128(x1, _mm_cvtsi32_si128(int(c)));
    __m128i x0 = _mm_load_si128(reinterpret_cast<const __m128i*>(k1k2));
    p += 64;
    n -= 64;
    while (n >= 64) {
        const __m128i x5 = _mm_clmulepi64_si128(x1, x0, 0x00);
        const __m128i x6 = _mm_clmulepi64_si128(x2, x0, 0x00);
        const __m128i x7 = _mm_clmulepi64_si128(x3, x0, 0x00);
        const __m128i x8 = _mm_clmulepi64_si128(x4, x0, 0x00);
        x1 = _mm_clmulepi64_si128(x1, x0, 0x11);
        x2 = _mm_clmulepi64_si128(x2, x0, 0x11);
        x3 = _mm_clmulepi64_si128(x3, x0, 0x11);
        x4 = _mm_clmulepi64_si128(x4, x0, 0x11);
        x1 = _mm_xor_si128(_mm_xor_si128(x1, x5),
                           _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 0x00)));
        x2 = _mm_xor_si128(_mm_xor_si128(x2, x6),
                           _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 0x10)));
        x3 = _mm_xor_si128(_mm_xor_si128(x3, x7),
                           _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 0x20)));
        x4 = _mm_xor_si128(_mm_xor_si128(x4, x8),
                           _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 0x30)));
        p += 64;
        n -= 64;
    }
    return ReduitClmul(x1, x2, x3, x4, p, n);
}

#define YV_CRC_AVX512 "avx512f,avx512vl,vpclmulqdq,pclmul,sse4.1"

__attribute__((target(YV_CRC_AVX512))) inline __m512i Plie512(__m512i a, __m512i k, __m512i b) {
    return _mm512_ternarylogic_epi64(_mm512_clmulepi64_epi128(a, k, 0x00),
                                     _mm512_clmulepi64_epi128(a, k, 0x11), b, 0x96);
}

__attribute__((target(YV_CRC_AVX512))) inline __m512i charge(const uint8_t* q) {
    return _mm512_loadu_si512(q);
}

// Folds n bytes (n >= 256, multiple of 16) into the register c (not inverted).
__attribute__((target(YV_CRC_AVX512))) uint32_t RegistreVpclmul(uint32_t c, const uint8_t* p,
                                                                size_t n) {
    __m512i y1 = _mm512_xor_si512(charge(p), _mm512_zextsi128_si512(_mm_cvtsi32_si128(int(c))));
    __m512i y2 = charge(p + 64), y3 = charge(p + 128), y4 = charge(p + 192);
    p += 256;
    n -= 256;
    const __m512i k4 = _mm512_load_si512(k2048x4);
    while (n >= 256) {
        y1 = Plie512(y1, k4, charge(p));
        y2 = Plie512(y2, k4, charge(p + 64));
        y3 = Plie512(y3, k4, charge(p + 128));
        y4 = Plie512(y4, k4, charge(p + 192));
        p += 256;
        n -= 256;
    }
    const __m512i k1 = _mm512_load_si512(k1k2x4);
    y1 = Plie512(y1, k1, y2);
    y1 = Plie512(y1, k1, y3);
    y1 = Plie512(y1, k1, y4);
    while (n >= 64) {
        y1 = Plie512(y1, k1, charge(p));
        p += 64;
        n -= 64;
    }
    alignas(64) __m128i voies[4];
    _mm512_store_si512(voies, y1);
    return ReduitClmul(voies[0], voies[1], voies[2], voies[3], p, n);
}

const bool kClmul = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
}();
const bool kVpclmul = [] {
    __builtin_cpu_init();
    return kClmul && __builtin_cpu_supports("vpclmulqdq") && __builtin_cpu_supports("avx512f") &&
           __builtin_cpu_supports("avx512vl");
}();
#endif

constexpr std::array<uint16_t, 256> kCrc16Table = [] {
    std::array<uint16_t, 256> t{};
    for (uint32_t n = 0; n < 256; ++n) {
        uint32_t c = n << 8;
        for (int k = 0; k < 8; ++k) c = c & 0x8000 ? (c << 1) ^ 0x1021 : c << 1;
        t[n] = uint16_t(c);
    }
    return t;
}();

}  // namespace

uint32_t Crc32Tables(ByteView data, uint32_t nInit) {
    return ~RegistreTables(~nInit, u8(data), data.size());
}

bool bCrc32Voie(Crc32Voie v) {
    switch (v) {
        case Crc32Voie::Tables:
            return true;
#ifdef YV_CRC_CLMUL
        case Crc32Voie::Clmul:
            return kClmul;
        case Crc32Voie::Vpclmul:
            return kVpclmul;
#endif
        default:
            return false;
    }
}

bool bCrc32Accelere() {
    return bCrc32Voie(Crc32Voie::Clmul);
}

uint32_t Crc32Par(Crc32Voie v, ByteView data, uint32_t nInit) {
    uint32_t c = ~nInit;
    const uint8_t* p = u8(data);
    size_t n = data.size();
#ifdef YV_CRC_CLMUL
    if (v == Crc32Voie::Vpclmul && kVpclmul && n >= 256) {
        const size_t bloc = n & ~size_t(15);
        c = RegistreVpclmul(c, p, bloc);
        p += bloc;
        n -= bloc;
    } else if (v != Crc32Voie::Tables && kClmul && n >= 64) {
        const size_t bloc = n & ~size_t(15);
        c = RegistreClmul(c, p, bloc);
        p += bloc;
        n -= bloc;
    }
#else
    (void)v;
#endif
    return ~RegistreTables(c, p, n);
}

uint32_t Crc32(ByteView data, uint32_t nInit) {
    return Crc32Par(Crc32Voie::Vpclmul, data, nInit);
}

uint16_t Crc16(ByteView data, uint16_t nInit) {
    uint32_t r = nInit;
    for (std::byte b : data) r = ((r << 8) | uint8_t(b)) ^ kCrc16Table[(r >> 8) & 0xFF];
    return uint16_t(r);
}

uint32_t Adler32Zero(ByteView data) {
    constexpr uint32_t kBase = 65521;
    constexpr size_t kNMax = 5552;
    uint32_t a = 0, b = 0;
    const uint8_t* p = u8(data);
    size_t n = data.size();
    while (n) {
        size_t k = n < kNMax ? n : kNMax;
        n -= k;
        while (k--) {
            a += *p++;
            b += a;
        }
        a %= kBase;
        b %= kBase;
    }
    return b << 16 | a;
}

}  // namespace yv::codec
