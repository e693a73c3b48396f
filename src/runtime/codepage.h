// Code pages and conversion between 8-bit text and wide (UTF-32) text.
//
// A code page number names an 8-bit character set the Windows way (1252 Western, 65001 UTF-8,
// 28591..28599 ISO-8859-1..9, ...).  Conversions run through the C library's iconv between the
// code page's iconv name and 32-bit little-endian units; a number that is not known, and 0,
// mean Windows-1252.
//
// MultiByteToWideChar / WideCharToMultiByte follow the Win32 conventions: a length of -1 means
// null-terminated and then the terminator is converted (and counted) too; a null destination or
// a destination size of 0 only counts; the answer is the number of units written (or needed),
// 0 on failure (destination too small, conversion impossible).  An input sequence that is not
// valid in the source set becomes '?' and conversion continues one unit further; a character
// the destination set cannot represent becomes the caller's default string ("?" when none) and
// sets *pbDefautUtilise.
#pragma once

#include <cstdint>

namespace yv::rt {
inline constexpr int kCodePageDefaut = 1252;
inline constexpr int kCodePageUTF8 = 65001;
// iconv name of a code page ("CP1252" for any unknown number).
const char* pszNomIconv(int nCodePage) noexcept;
}  // namespace yv::rt

int MultiByteToWideChar(uint32_t nCodePage, uint32_t dwFlags, const char* pSource, int nSource,
                        wchar_t* pDest, int nDest) noexcept;
int WideCharToMultiByte(uint32_t nCodePage, uint32_t dwFlags, const wchar_t* pSource, int nSource,
                        char* pDest, int nDest, const char* pszDefaut,
                        int* pbDefautUtilise) noexcept;

// Current 8-bit code page of the host's locale interface (1252 without one, or when it answers
// 0).
int STR_nGetCurrentCodePage() noexcept;
