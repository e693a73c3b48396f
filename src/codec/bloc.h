// Compressed blocks: the common frame of the block compressors.
//
// A block starts with a method byte and little-endian lengths:
//
//   method 0 (stored)        : 00 | stored length (4) | the bytes
//   method 2 (old LZW) and 4 : method | coded length (4) | plain length (4) | 00 00 | code stream
//
// The total size is stored length + 5, or coded length + 11.  The C40 text coder (method 5 of the
// dispatcher) writes no block frame at all: its stream is self-terminating.
#pragma once

#include <cstdint>
#include <optional>

#include "codec/octets.h"

namespace yv::codec {

enum : uint8_t { kBlocStocke = 0, kBlocVieuxLZW = 2, kBlocLZW = 4 };
inline constexpr size_t kEnteteStocke = 5;
inline constexpr size_t kEnteteCode = 11;

// Result of every block decoder.
enum class BlocStatus : uint8_t {
    Ok,
    Truncated,      // the block is shorter than its header says
    UnknownMethod,  // method byte not handled by this decoder
    Corrupt,        // impossible code, wrong length, over-long string...
    Memoire,        // the output memory could not be had
};

struct BlocEntete {
    uint8_t nMethode;
    uint32_t dwTailleCodee;    // stored length (method 0) or length of the code stream
    uint32_t dwTailleDecodee;  // plain length
    size_t nTailleEntete;      // 5 or 11
    uint64_t TailleTotale() const { return uint64_t(nTailleEntete) + dwTailleCodee; }
};

// Reads the frame of a block of method 0, 2 or 4.  Fails when the header itself is short or the
// method is unknown; does not check that the payload is all there (see bBlocComplet).
std::optional<BlocEntete> LisEnteteBloc(ByteView bloc);
inline bool bBlocComplet(const BlocEntete& e, ByteView bloc) {
    return e.TailleTotale() <= bloc.size();
}

// Appends a stored block (method 0) holding `in`.
void EcritBlocStocke(ByteView in, Octets& out);

// Writes the 11-byte header of a coded block at `p`.
void EcritEnteteCode(uint8_t* p, uint8_t nMethode, uint32_t dwCodee, uint32_t dwDecodee);

// Decodes a stored block (appends its bytes).
BlocStatus DecodeBlocStocke(ByteView bloc, Octets& out);

}  // namespace yv::codec
