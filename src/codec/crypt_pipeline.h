// Crypte / Decrypte on bytes: optional compression, encryption and text encoding -- see
// crypt_pipeline.cpp.
#pragma once

#include <cstdint>

#include "codec/compresseur.h"
#include "codec/ciphers.h"
#include "codec/text_encodings.h"

namespace yv::codec {

// The mode word: bits 0..15 cipher method (0 none, 1 home-made, 2 RC5-8, 3 RC5-16), bits 16..25
// compression method (0 none, 1 LZW, 2 C40), bit 26 (0x4000000) the ANSI flag.
struct ModeCrypte {
    int nMethode;
    int nCompression;
    bool bAnsi;
};
inline ModeCrypte DecodeModeCrypte(uint32_t nMode) {
    return {int(nMode & 0xFFFF), int((nMode >> 16) & 0x3FF), (nMode & 0x4000000u) != 0};
}
inline constexpr uint32_t kModeCrypteAnsi = 0x4000000u;

enum class CrypteStatus : uint8_t {
    Ok,
    BadMethod,       // cipher method above 3 (error 80280)
    KeyFailed,       // the password cannot be installed (error 80281)
    EmptyPassword,   // empty password on the Unicode-string path (error 80282)
    BadCompression,  // compression method 3 or more (error 80550)
    BadEncoding,     // encoding number outside 0..4
    Corrupt,         // Decrypte: the data does not decompress
};

// What the caller hands in.  The binding prepares the bytes: a buffer or ANSI string as is; a
// Unicode string either as code page 1252 bytes (ANSI flag set) or as 32-bit little-endian code
// units (bUnicode: kept as Unicode).
struct CrypteValeur {
    ByteView donnees;
    bool bUnicode = false;        // the bytes are a Unicode string's 32-bit units
    uint8_t nGenre = kGenreAnsi;  // container kind when compressed as a buffer
};

// Checks the methods, then compresses and encrypts as the mode says: `octets` views the bytes to
// encode, held in `travail` when a step changed them (else the value's own bytes).
CrypteStatus CrypteOctets(const CrypteValeur& valeur, ByteView motDePasse, uint32_t nMode,
                          int nEncodage, Octets& travail, ByteView& octets);

// Appends the protected bytes (encoding 0) or the encoded text (ASCII, encodings 1..4).
CrypteStatus Crypte(const CrypteValeur& valeur, ByteView motDePasse, uint32_t nMode, int nEncodage,
                    Octets& out);

// Appends the recovered bytes.  `donnees` is the encoded text (as 8-bit characters) when
// nEncodage != 0, else the protected bytes.
CrypteStatus Decrypte(ByteView donnees, ByteView motDePasse, uint32_t nMode, int nEncodage,
                      Octets& out);

}  // namespace yv::codec
