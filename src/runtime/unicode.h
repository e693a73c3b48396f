// Unicode forms and fixed character sets: UTF-8, UTF-16, UTF-32, Windows-1252, 7-bit ASCII,
// and 64-bit integers as text.
//
// UTF-8 decoding takes the length of a sequence from its lead byte through TabUTF8len (indexed
// by the lead byte's upper six bits): 00-7F 1, 80-BF 0 (not a lead), C0-DF 2, E0-EF 3, F0-F7 4,
// F8-FB 5, FC-FF 6.  The code point is the lead byte's payload bits (5, 4, 3, 2 or 1 for lengths
// 2 to 6) followed by the low 6 bits of each following byte.  A byte that cannot lead, and a
// sequence cut short by the end of the text (or by a zero byte), decode as '?' and the decoder
// moves one byte on.  UTF-8 encoding writes the standard forms up to U+10FFFF and '?' for larger
// values.  UTF-16 units are char16_t; surrogate pairs are combined, a lone surrogate is kept as
// it is.  Functions returning a pointer return a malloc'd, null-terminated buffer (null on
// failure) that the caller frees.  Lengths of -1 mean null-terminated.
#pragma once

#include <cstddef>
#include <cstdint>

// ------------------------------------------------------------------------------- UTF-8
extern const uint8_t TabUTF8len[64];
int STR_nGetNbByteUTF8(unsigned char cLead) noexcept;
// Decodes the character at *pp and advances; a zero byte is not passed.
wchar_t UTF8_GetNext(const char** pp) noexcept;
// Same, never reading at or beyond pFin.
wchar_t UTF8next(const char** pp, const char* pFin) noexcept;
wchar_t UTF8FirstChar(const char* psz) noexcept;
// Characters of null-terminated UTF-8 text / of its first nOctets bytes.
int StrLenUTF8(const char* psz) noexcept;
inline int UTF8Len(const char* psz) noexcept {
    return StrLenUTF8(psz);
}
int StrNLenUTF8(const char* p, int nOctets) noexcept;
// Bytes needed for one character / for nCar characters (-1: null-terminated, no terminator).
int UTF8ByteLen(wchar_t c) noexcept;
int UTF8ByteLenTotal(const wchar_t* psz, int nCar = -1) noexcept;
// Encodes one code point into p (room for 4 bytes); answers the bytes written.
int UTF32ToUTF8(uint32_t c, char* p) noexcept;
// Decodes one character from nOctets bytes; *pnLu receives the bytes used.
uint32_t UTF8ToUTF32(const char* p, int nOctets, int* pnLu) noexcept;
// Wide -> UTF-8 into pDest of nDest bytes (terminated when room remains); answers the bytes
// written without terminator, or the bytes needed when pDest is null; -1 when too small.
int nWideToUTF8(const wchar_t* pSource, int nCar, char* pDest, int nDest) noexcept;
char* WideToUTF8(const wchar_t* pSource, int nCar = -1) noexcept;
// UTF-8 -> wide: characters needed / written (same conventions as nWideToUTF8).
int UTF8ToWideLen(const char* pSource, int nOctets = -1) noexcept;
int nUTF8ToWide(const char* pSource, int nOctets, wchar_t* pDest, int nDest) noexcept;
wchar_t* UTF8ToWide(const char* pSource, int nOctets = -1) noexcept;
int UTF8ToUTF16Len(const char* pSource, int nOctets = -1) noexcept;
int UTF8ToUTF16(const char* pSource, int nOctets, char16_t* pDest, int nDest) noexcept;
// Strict check: well-formed shortest forms up to U+10FFFF, no surrogates.
bool UTF8Valide(const char* p, int nOctets) noexcept;
// Code page <-> UTF-8 through wide text.
char* MultiByteToUTF8(int nCodePage, const char* pSource, int nOctets = -1) noexcept;
char* UTF8ToMultiByte(int nCodePage, const char* pSource, int nOctets = -1) noexcept;
char* MultiByteToUTF8_CurrentCharset(const char* pSource, int nOctets = -1) noexcept;
char* UTF8ToMultiByte_CurrentCharset(const char* pSource, int nOctets = -1) noexcept;

// ------------------------------------------------------------------------------ UTF-16
int utf16len(const char16_t* p) noexcept;
int utf16nlen(const char16_t* p, int nMax) noexcept;
// Copies at most n units and terminates when room remains (like wcsncpy).
char16_t* utf16ncpy(char16_t* pDest, const char16_t* pSource, int n) noexcept;
// Case-insensitive comparison of at most n units / search.
int utf16nicmp(const char16_t* a, const char16_t* b, int n) noexcept;
const char16_t* utf16niutf16(const char16_t* p, const char16_t* pCherche, int n) noexcept;
// UTF-16 -> wide: characters written (or needed when pDest is null), -1 when too small.
int UTF16ToWideChar(const char16_t* pSource, int nUnites, wchar_t* pDest, int nDest) noexcept;
// Wide -> UTF-16: units written (or needed), -1 when too small.
int WideCharToUTF16(const wchar_t* pSource, int nCar, char16_t* pDest, int nDest) noexcept;
char* UTF16ToUtf8(const char16_t* pSource, int nUnites = -1) noexcept;
char* UTF16ToMultiByte(int nCodePage, const char16_t* pSource, int nUnites = -1) noexcept;
char16_t* MultiByteToUTF16(int nCodePage, const char* pSource, int nOctets = -1) noexcept;

// ------------------------------------------------------------------------------ UTF-32
// wchar_t is UTF-32 here: plain copies of n units; answer n.
int UTF32ToWideChar(const uint32_t* pSource, int n, wchar_t* pDest) noexcept;
int WideCharToUTF32(const wchar_t* pSource, int n, uint32_t* pDest) noexcept;

// ---------------------------------------------------------------------- Windows-1252
// Whether c has a Windows-1252 byte (the published table, 0x80-0x9F assignments included), and
// which.
bool STR_bIsCp1252(wchar_t c, unsigned char* pbyOut = nullptr) noexcept;
bool STR_bIsCp1252(const wchar_t* psz) noexcept;
unsigned char STR_ToCP1252(wchar_t c, unsigned char byDefaut = '?',
                           bool* pbEchec = nullptr) noexcept;
// Byte -> character; the five unassigned bytes give the code point of the same value.
wchar_t STR_FromCP1252(unsigned char by) noexcept;
// Characters written (or needed when pDest is null), -1 when too small.
int STR_CP1252ToWideChar(const char* pSource, int nOctets, wchar_t* pDest, int nDest) noexcept;

// ------------------------------------------------------------------------------ 7-bit
bool STR_bIsANSI7(const wchar_t* psz) noexcept;
char STR_ToAnsi7(wchar_t c, char cDefaut = '?') noexcept;
wchar_t STR_FromAnsi7(char c) noexcept;

// ---------------------------------------------------------------------------- numbers
// 64-bit integer as text in radix 2..36 (lower-case digits); answers pBuffer (room for 66).
wchar_t* _i64towNrx(int64_t n, wchar_t* pBuffer, int nBase) noexcept;
wchar_t* _ui64towNrx(uint64_t n, wchar_t* pBuffer, int nBase) noexcept;
char* _i64toaNrx(int64_t n, char* pBuffer, int nBase) noexcept;
char* _ui64toaNrx(uint64_t n, char* pBuffer, int nBase) noexcept;
// Leading blanks, optional sign, decimal digits; stops at the first other character; 0 when
// none; saturates at the 64-bit limits.
int64_t _wtoi64Nrx(const wchar_t* psz) noexcept;
double wtof(const wchar_t* psz) noexcept;
// Value with nChiffres significant digits (%g style) into pBuffer; answers pBuffer.
wchar_t* _wgcvt(double d, int nChiffres, wchar_t* pBuffer) noexcept;
