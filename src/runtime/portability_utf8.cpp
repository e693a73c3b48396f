// UTF-8 <-> wide (UTF-32) conversion for names handed to the system.
//
// Decoding follows the lead byte: 0xxxxxxx one byte, 110xxxxx two, 1110xxxx three, 11110xxx
// four, 111110xx five, 1111110x six (the old long forms are still decoded); each continuation
// byte 10xxxxxx adds 6 bits.  A byte that cannot lead, or a sequence cut short by the end of
// the text or by a byte that is not a continuation, decodes as '?' and the decoder moves on by
// one byte.  Encoding writes the standard 1- to 4-byte forms; code points above 0x10FFFF and
// surrogates are written as '?'.
#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "runtime/portability.h"
#include "runtime/unicode.h"

namespace yv::rt {
namespace {

// Length of the sequence led by a byte (0 for a continuation byte).
constexpr int nUtf8SequenceLength(unsigned char c) {
    if (c < 0x80) return 1;
    if (c < 0xC0) return 0;
    if (c < 0xE0) return 2;
    if (c < 0xF0) return 3;
    if (c < 0xF8) return 4;
    if (c < 0xFC) return 5;
    return 6;
}

// Decodes one character at src[i]; advances i.
wchar_t DecodeOne(std::string_view src, size_t& i) {
    const auto lead = static_cast<unsigned char>(src[i]);
    const int n = nUtf8SequenceLength(lead);
    if (n == 1) {
        ++i;
        return static_cast<wchar_t>(lead);
    }
    if (n == 0 || src.size() - i < static_cast<size_t>(n)) {
        ++i;
        return L'?';
    }
    uint32_t cp = lead & (0x7Fu >> n);
    for (int k = 1; k < n; ++k) {
        const auto c = static_cast<unsigned char>(src[i + k]);
        if ((c & 0xC0) != 0x80) {
            ++i;
            return L'?';
        }
        cp = (cp << 6) | (c & 0x3F);
    }
    i += n;
    return static_cast<wchar_t>(cp);
}

// Encodes one code point into out (4 bytes room); answers the number of bytes.
// A lone surrogate has no UTF-8 form here: it becomes '?'.
int EncodeOne(uint32_t cp, char* out) {
    if (cp >= 0xD800 && cp <= 0xDFFF) {
        out[0] = '?';
        return 1;
    }
    return UTF32ToUTF8(cp, out);
}

}  // namespace

size_t nUtf8ToWide(std::string_view src, wchar_t* pDest, size_t nDest) noexcept {
    size_t nOut = 0;
    size_t i = 0;
    while (i < src.size()) {
        const wchar_t c = DecodeOne(src, i);
        if (pDest != nullptr && nOut + 1 < nDest) pDest[nOut] = c;
        ++nOut;
    }
    if (pDest != nullptr && nDest > 0) pDest[nOut < nDest ? nOut : nDest - 1] = L'\0';
    return nOut;
}

size_t nWideToUtf8(std::wstring_view src, char* pDest, size_t nDest) noexcept {
    size_t nOut = 0;
    size_t nWritten = 0;  // bytes of whole characters written
    bool bFull = false;
    for (const wchar_t wc : src) {
        char buf[4];
        const int n = EncodeOne(static_cast<uint32_t>(wc), buf);
        if (pDest != nullptr && !bFull) {
            if (nWritten + n + 1 <= nDest) {
                std::memcpy(pDest + nWritten, buf, n);
                nWritten += n;
            } else {
                bFull = true;  // never cut a character in two
            }
        }
        nOut += n;
    }
    if (pDest != nullptr && nDest > 0) pDest[nWritten] = '\0';
    return nOut;
}

wchar_t* pszUtf8ToWideDup(const char* psz) noexcept {
    if (psz == nullptr) return nullptr;
    const std::string_view src(psz);
    const size_t n = nUtf8ToWide(src, nullptr, 0);
    auto* p = static_cast<wchar_t*>(std::malloc((n + 1) * sizeof(wchar_t)));
    if (p != nullptr) nUtf8ToWide(src, p, n + 1);
    return p;
}

char* pszWideToUtf8Dup(const wchar_t* psz) noexcept {
    if (psz == nullptr) return nullptr;
    const std::wstring_view src(psz);
    const size_t n = nWideToUtf8(src, nullptr, 0);
    auto* p = static_cast<char*>(std::malloc(n + 1));
    if (p != nullptr) nWideToUtf8(src, p, n + 1);
    return p;
}

std::string sWideToUtf8(std::wstring_view src) {
    std::string r(src.size() * 4 + 1, '\0');
    r.resize(nWideToUtf8(src, r.data(), r.size()));
    return r;
}

std::wstring sUtf8ToWide(std::string_view src) {
    std::wstring r(src.size() + 1, L'\0');
    r.resize(nUtf8ToWide(src, r.data(), r.size()));
    return r;
}

}  // namespace yv::rt
