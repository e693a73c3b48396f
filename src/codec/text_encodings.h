// Text encodings of binary data (two Base64 forms, two UUEncode forms) and URL encoding -- see
// text_encodings.cpp for the formats.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "codec/octets.h"

namespace yv::codec {

inline constexpr int kGroupesParLigne = 20;  // 80 characters per line for Base64

// Encoder numbers: 1 Base64 without fill characters, 2 Base64 (RFC 4648 alphabet and "="
// fill), 3 UUEncode (product variant), 4 UUEncode (standard line format).
enum : int { kEncodeBase64NRX = 1, kEncodeBase64 = 2, kEncodeUU = 3, kEncodeUUStandard = 4 };

class CEncodeBase {
  public:
    virtual ~CEncodeBase() = default;
    // Encoded text of `in`; nGroupesParLigne only matters to the Base64 forms (0: one line).
    virtual std::string Encode(ByteView in, int nGroupesParLigne = kGroupesParLigne) const = 0;
    // Appends the bytes of `texte`.  Decoding never fails: unknown characters have a value.
    virtual void Decode(std::string_view texte, Octets& out) const = 0;
    // Appends the encoded text of `in` to `out` (the same characters as Encode).
    virtual void EncodeDans(ByteView in, int nGroupesParLigne, Octets& out) const {
        const std::string s = Encode(in, nGroupesParLigne);
        appendBytes(out, s.data(), s.size());
    }
};

// The encoder of number n (1..4), or null.
std::unique_ptr<CEncodeBase> pclGetEncodeur(int n);

std::string EncodeBase64(ByteView in, bool bRemplissage, int nGroupesParLigne = kGroupesParLigne);
// Characters of the Base64 text of n bytes, and that text written at o.
size_t TailleBase64(size_t n, bool bRemplissage, int nGroupesParLigne);
void EcritBase64(ByteView in, bool bRemplissage, int nGroupesParLigne, char* o);
// Appends the same text to `out`, written in place.
void EncodeBase64Dans(ByteView in, bool bRemplissage, int nGroupesParLigne, Octets& out);
void DecodeBase64(std::string_view texte, bool bRemplissage, Octets& out);
// The same bytes written at o, which has room for TailleMaxDecodeBase64(texte.size()) bytes;
// returns how many were written.
size_t TailleMaxDecodeBase64(size_t n);
size_t DecodeBase64Vers(std::string_view texte, bool bRemplissage, uint8_t* o);
std::string EncodeUUStandard(ByteView in);
size_t TailleUUStandard(size_t n);
void EcritUUStandard(ByteView in, char* o);
void DecodeUUStandard(std::string_view texte, Octets& out);
std::string EncodeUUProduit(ByteView in);
size_t TailleUUProduit(size_t n);
void EcritUUProduit(ByteView in, char* o);

// Any encoder 1..4 (Base64 with kGroupesParLigne): the length of the text of n bytes, and that
// text written at o.  Encoder numbers outside 1..4 give 0 and write nothing.
size_t TailleEncodee(int nEncodage, size_t n);
void EcritEncodee(int nEncodage, ByteView in, char* o);
void DecodeUUProduit(std::string_view texte, Octets& out);

// URL encoding of 8-bit text.  Table 0 keeps ! # $ & ' ( ) * , - . / 0-9 : ; = ? @ A-Z _ a-z;
// table 1 keeps only letters and digits.  Everything else becomes %XX (upper-case hex).
std::string URLEncode(std::string_view texte, int nTable = 0);
// "+" -> space, %XX -> byte, "%26%238364%3B" (an escaped "&#8364;") -> 0x80, the euro sign of
// code page 1252; a "%" with fewer than two characters after it ends the text.
std::string URLDecode(std::string_view texte);

}  // namespace yv::codec
