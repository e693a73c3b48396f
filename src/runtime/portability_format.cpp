// Wide printf with Win32 conventions, and message formatting.
//
// Win32 and the C library disagree on the string directives of wide printf formats: in a Win32
// wide format %s takes a wide string and %S an 8-bit one, the C library reads %s as an 8-bit
// (multibyte) string and %ls as a wide one.  ConvertFormatWinToUnix rewrites a format
// directive by directive: "%" [position "n$"] [flags] [width | "*" ["n$"]] ["." precision |
// ".*" ["n$"]] [size prefix] conversion.  Only the size prefix and the conversion letter can
// change (see portability.h for the table); everything else is copied.  The converted format
// is built in a 512-character stack buffer, on the heap when longer.
//
// FormatMessageWin interprets the Win32 message language for string templates:
//   %1..%99        insert n, formatted with "s" or with the printf format between "!"s
//                  ("%1!d!"); "*" in that format takes the width/precision from insert n and
//                  moves the value to the next insert number
//   %n             hard line break (CR LF)        %r carriage return   %t tab
//   %b, "% "       space                          %% %. %!  the character itself
//   %0             end of the message (no final line break)
// The low byte of the flags is the maximum line width: 0 keeps the template's own line breaks;
// any other value turns them into spaces, and a value below 0xFF also wraps the text at that
// many characters (at the last space, or inside a word longer than a line).  The result is
// limited to (size rounded down to a multiple of 0x10000) + 0x10000 characters with its
// terminator, which also bounds what a template's widths can make.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <cwctype>

#include "runtime/portability.h"

namespace {

// Bounded writer that keeps counting past the end of its buffer.
struct FormatWriter {
    wchar_t* p;
    size_t nCap;
    size_t n = 0;
    void Put(wchar_t c) {
        if (p != nullptr && n + 1 < nCap) p[n] = c;
        ++n;
    }
    void Put(const wchar_t* s) {
        while (*s != L'\0') Put(*s++);
    }
    void Finish() {
        if (p != nullptr && nCap > 0) p[n < nCap ? n : nCap - 1] = L'\0';
    }
};

bool bIsDigit(wchar_t c) {
    return c >= L'0' && c <= L'9';
}

// Copies "digits$" at f[i] when present.
void CopyPosition(const wchar_t* f, size_t& i, FormatWriter& w) {
    size_t j = i;
    while (bIsDigit(f[j])) ++j;
    if (j > i && f[j] == L'$') {
        while (i <= j) w.Put(f[i++]);
    }
}

enum class Size { None, H, L, Other };

}  // namespace

size_t ConvertFormatWinToUnix(const wchar_t* f, wchar_t* pszDest, size_t nDest) noexcept {
    FormatWriter w{pszDest, nDest};
    if (f == nullptr) {
        w.Finish();
        return 0;
    }
    size_t i = 0;
    while (f[i] != L'\0') {
        if (f[i] != L'%') {
            w.Put(f[i++]);
            continue;
        }
        w.Put(f[i++]);
        if (f[i] == L'%') {
            w.Put(f[i++]);
            continue;
        }
        CopyPosition(f, i, w);
        while (f[i] == L'-' || f[i] == L'+' || f[i] == L' ' || f[i] == L'#' || f[i] == L'0' ||
               f[i] == L'\'')
            w.Put(f[i++]);
        if (f[i] == L'*') {
            w.Put(f[i++]);
            CopyPosition(f, i, w);
        } else {
            while (bIsDigit(f[i])) w.Put(f[i++]);
        }
        if (f[i] == L'.') {
            w.Put(f[i++]);
            if (f[i] == L'*') {
                w.Put(f[i++]);
                CopyPosition(f, i, w);
            } else {
                while (bIsDigit(f[i])) w.Put(f[i++]);
            }
        }
        // Size prefix: h and l/w are held back until the conversion letter is known.
        Size size = Size::None;
        for (;;) {
            const wchar_t c = f[i];
            if (c == L'h' && f[i + 1] == L'h') {
                w.Put(L"hh");
                i += 2;
                size = Size::Other;
            } else if (c == L'h') {
                size = Size::H;
                ++i;
            } else if (c == L'l' && f[i + 1] == L'l') {
                w.Put(L"ll");
                i += 2;
                size = Size::Other;
            } else if (c == L'l' || c == L'w') {
                size = Size::L;
                ++i;
            } else if (c == L'I' && f[i + 1] == L'6' && f[i + 2] == L'4') {
                w.Put(L"ll");
                i += 3;
                size = Size::Other;
            } else if (c == L'I' && f[i + 1] == L'3' && f[i + 2] == L'2') {
                i += 3;  // 32-bit: the default size
                size = Size::Other;
            } else if (c == L'I') {
                w.Put(L'z');  // pointer-sized integer
                ++i;
                size = Size::Other;
            } else if (c == L'L' || c == L'q' || c == L'j' || c == L'z' || c == L't') {
                w.Put(f[i++]);
                size = Size::Other;
            } else {
                break;
            }
        }
        const wchar_t conv = f[i];
        const bool bString = conv == L's' || conv == L'S';
        const bool bChar = conv == L'c' || conv == L'C';
        if ((bString || bChar) && size != Size::Other) {
            // Wide unless: S or C without prefix, or an h prefix.
            const bool bWide =
                size == Size::L || (size == Size::None && (conv == L's' || conv == L'c'));
            if (bWide) w.Put(L'l');
            w.Put(bString ? L's' : L'c');
            ++i;
            continue;
        }
        if (size == Size::H) w.Put(L'h');
        if (size == Size::L) w.Put(L'l');
        if (conv == L'\0') break;
        w.Put(f[i++]);
    }
    w.Finish();
    return w.n;
}

namespace {

// Holds a converted format: on the stack up to 512 characters, on the heap beyond.
class ConvertedFormat {
  public:
    explicit ConvertedFormat(const wchar_t* pszFormat) {
        const size_t n = ConvertFormatWinToUnix(pszFormat, nullptr, 0) + 1;
        m_psz = n <= kStack ? m_szStack : static_cast<wchar_t*>(std::malloc(n * sizeof(wchar_t)));
        if (m_psz != nullptr) ConvertFormatWinToUnix(pszFormat, m_psz, n);
    }
    ~ConvertedFormat() {
        if (m_psz != m_szStack) std::free(m_psz);
    }
    ConvertedFormat(const ConvertedFormat&) = delete;
    ConvertedFormat& operator=(const ConvertedFormat&) = delete;
    const wchar_t* psz() const { return m_psz; }

  private:
    static constexpr size_t kStack = 512;
    wchar_t m_szStack[kStack];
    wchar_t* m_psz;
};

// Formats into a malloc'd wide string (a memory stream grows as needed).
int nFormatAlloc(wchar_t** ppsz, const wchar_t* pszFormat, va_list args) {
    *ppsz = nullptr;
    wchar_t* p = nullptr;
    size_t n = 0;
    FILE* stream = open_wmemstream(&p, &n);
    if (stream == nullptr) return -1;
    const int r = vfwprintf(stream, pszFormat, args);
    if (fclose(stream) != 0 || r < 0) {
        std::free(p);
        return -1;
    }
    *ppsz = p;
    return static_cast<int>(n);
}

// vswprintf that keeps the truncated text, terminated, when the output does not fit.
int nFormatTerminated(wchar_t* pszBuffer, size_t nSize, const wchar_t* pszFormat, va_list args) {
    if (pszBuffer == nullptr || nSize == 0 || pszFormat == nullptr) return -1;
    va_list copy;
    va_copy(copy, args);
    int r = vswprintf(pszBuffer, nSize, pszFormat, args);
    if (r < 0) {
        wchar_t* pFull = nullptr;
        const int nFull = nFormatAlloc(&pFull, pszFormat, copy);
        if (nFull < 0) {
            pszBuffer[0] = L'\0';
        } else {
            const size_t nCopy = static_cast<size_t>(nFull) < nSize ? nFull : nSize - 1;
            std::wmemcpy(pszBuffer, pFull, nCopy);
            pszBuffer[nCopy] = L'\0';
            std::free(pFull);
        }
    }
    va_end(copy);
    return r;
}

class ErrnoKeeper {
  public:
    ErrnoKeeper() : m_n(errno) {}
    ~ErrnoKeeper() { errno = m_n; }

  private:
    int m_n;
};

}  // namespace

int vsnwprintfWin(wchar_t* pszBuffer, size_t nSize, const wchar_t* pszFormat,
                  va_list args) noexcept {
    ErrnoKeeper keep;
    if (pszBuffer == nullptr || nSize == 0 || pszFormat == nullptr) return -1;
    ConvertedFormat format(pszFormat);
    if (format.psz() == nullptr) return -1;
    return vswprintf(pszBuffer, nSize, format.psz(), args);
}

int vswprintfWin(wchar_t* pszBuffer, size_t nSize, const wchar_t* pszFormat,
                 va_list args) noexcept {
    return vsnwprintfWin(pszBuffer, nSize, pszFormat, args);
}

int snwprintfWin(wchar_t* pszBuffer, size_t nSize, const wchar_t* pszFormat, ...) noexcept {
    va_list args;
    va_start(args, pszFormat);
    const int r = vsnwprintfWin(pszBuffer, nSize, pszFormat, args);
    va_end(args);
    return r;
}

int swprintfWin(wchar_t* pszBuffer, size_t nSize, const wchar_t* pszFormat, ...) noexcept {
    va_list args;
    va_start(args, pszFormat);
    const int r = vsnwprintfWin(pszBuffer, nSize, pszFormat, args);
    va_end(args);
    return r;
}

int vsznwprintfWin(wchar_t* pszBuffer, size_t nSize, const wchar_t* pszFormat,
                   va_list args) noexcept {
    ErrnoKeeper keep;
    if (pszBuffer == nullptr || nSize == 0 || pszFormat == nullptr) return -1;
    ConvertedFormat format(pszFormat);
    if (format.psz() == nullptr) {
        pszBuffer[0] = L'\0';
        return -1;
    }
    return nFormatTerminated(pszBuffer, nSize, format.psz(), args);
}

int sznwprintfWin(wchar_t* pszBuffer, size_t nSize, const wchar_t* pszFormat, ...) noexcept {
    va_list args;
    va_start(args, pszFormat);
    const int r = vsznwprintfWin(pszBuffer, nSize, pszFormat, args);
    va_end(args);
    return r;
}

int vaswprintf(wchar_t** ppszResult, const wchar_t* pszFormat, va_list args) noexcept {
    ErrnoKeeper keep;
    if (ppszResult == nullptr) return -1;
    *ppszResult = nullptr;
    if (pszFormat == nullptr) return -1;
    ConvertedFormat format(pszFormat);
    if (format.psz() == nullptr) return -1;
    return nFormatAlloc(ppszResult, format.psz(), args);
}

int vsznwprintf(wchar_t* pszBuffer, size_t nSize, const wchar_t* pszFormat, va_list args) noexcept {
    return nFormatTerminated(pszBuffer, nSize, pszFormat, args);
}

int vsznprintf(char* pszBuffer, size_t nSize, const char* pszFormat, va_list args) noexcept {
    if (pszBuffer == nullptr || nSize == 0 || pszFormat == nullptr) return -1;
    const int r = vsnprintf(pszBuffer, nSize, pszFormat, args);
    if (r < 0) pszBuffer[0] = '\0';
    pszBuffer[nSize - 1] = '\0';
    return r;
}

int sznwprintf(wchar_t* pszBuffer, size_t nSize, const wchar_t* pszFormat, ...) noexcept {
    va_list args;
    va_start(args, pszFormat);
    const int r = vsznwprintf(pszBuffer, nSize, pszFormat, args);
    va_end(args);
    return r;
}

int sznprintf(char* pszBuffer, size_t nSize, const char* pszFormat, ...) noexcept {
    va_list args;
    va_start(args, pszFormat);
    const int r = vsznprintf(pszBuffer, nSize, pszFormat, args);
    va_end(args);
    return r;
}

// ------------------------------------------------------------------------------ FormatMessageW

namespace {

// The system's text for an error number, as a malloc'd wide string.
wchar_t* pszSystemText(int nError) {
    char buf[256];
    const char* psz = strerror_r(nError, buf, sizeof buf);
    return yv::rt::pszUtf8ToWideDup(psz);
}

}  // namespace

DWORD FormatMessageW(DWORD dwFlags, const void* pSource, DWORD /*dwMessageId*/,
                     DWORD /*dwLanguageId*/, wchar_t* pszBuffer, DWORD nSize,
                     va_list args) noexcept {
    wchar_t* pszSystem = nullptr;
    const wchar_t* pszTemplate;
    bool bLiteral = (dwFlags & FORMAT_MESSAGE_IGNORE_INSERTS) != 0;
    if ((dwFlags & FORMAT_MESSAGE_FROM_SYSTEM) != 0) {
        pszSystem = pszSystemText(errno);
        pszTemplate = pszSystem;
        bLiteral = true;  // the system's text is not a format
    } else {
        pszTemplate = static_cast<const wchar_t*>(pSource);
    }
    if (pszTemplate == nullptr || pszBuffer == nullptr) {
        std::free(pszSystem);
        errno = EINVAL;
        return 0;
    }
    DWORD nResult = 0;
    if ((dwFlags & FORMAT_MESSAGE_ALLOCATE_BUFFER) != 0) {
        wchar_t* pResult = nullptr;
        int n;
        if (bLiteral) {
            n = static_cast<int>(std::wcslen(pszTemplate));
            pResult = static_cast<wchar_t*>(std::malloc((n + 1) * sizeof(wchar_t)));
            if (pResult != nullptr)
                std::wmemcpy(pResult, pszTemplate, n + 1);
            else
                n = -1;
        } else {
            n = vaswprintf(&pResult, pszTemplate, args);
        }
        if (n >= 0 && nSize > static_cast<DWORD>(n) + 1) {
            auto* pBigger = static_cast<wchar_t*>(std::realloc(pResult, nSize * sizeof(wchar_t)));
            if (pBigger == nullptr) {
                std::free(pResult);
                n = -1;
            } else {
                pResult = pBigger;
                std::wmemset(pResult + n + 1, L'\0', nSize - n - 1);
            }
        }
        *reinterpret_cast<wchar_t**>(pszBuffer) = n >= 0 ? pResult : nullptr;
        nResult = n >= 0 ? static_cast<DWORD>(n) : 0;
    } else if (nSize > 0) {
        if (bLiteral) {
            const size_t n = std::wcslen(pszTemplate);
            if (n < nSize) {
                std::wmemcpy(pszBuffer, pszTemplate, n + 1);
                nResult = static_cast<DWORD>(n);
            } else {
                pszBuffer[0] = L'\0';
                errno = ERANGE;
            }
        } else {
            const int n = vsnwprintfWin(pszBuffer, nSize, pszTemplate, args);
            if (n >= 0) {
                nResult = static_cast<DWORD>(n);
            } else {
                pszBuffer[0] = L'\0';
                errno = ERANGE;
            }
        }
    }
    std::free(pszSystem);
    return nResult;
}

DWORD FormatMessageA(DWORD dwFlags, const void* pSource, DWORD /*dwMessageId*/,
                     DWORD /*dwLanguageId*/, char* pszBuffer, DWORD nSize, va_list args) noexcept {
    char buf[256];
    const char* pszTemplate;
    bool bLiteral = (dwFlags & FORMAT_MESSAGE_IGNORE_INSERTS) != 0;
    if ((dwFlags & FORMAT_MESSAGE_FROM_SYSTEM) != 0) {
        pszTemplate = strerror_r(errno, buf, sizeof buf);
        bLiteral = true;
    } else {
        pszTemplate = static_cast<const char*>(pSource);
    }
    if (pszTemplate == nullptr || pszBuffer == nullptr) {
        errno = EINVAL;
        return 0;
    }
    if ((dwFlags & FORMAT_MESSAGE_ALLOCATE_BUFFER) != 0) {
        char* pResult = nullptr;
        int n;
        if (bLiteral) {
            pResult = strdup(pszTemplate);
            n = pResult != nullptr ? static_cast<int>(std::strlen(pResult)) : -1;
        } else {
            n = vasprintf(&pResult, pszTemplate, args);
            if (n < 0) pResult = nullptr;
        }
        if (n >= 0 && nSize > static_cast<DWORD>(n) + 1) {
            auto* pBigger = static_cast<char*>(std::realloc(pResult, nSize));
            if (pBigger == nullptr) {
                std::free(pResult);
                n = -1;
            } else {
                pResult = pBigger;
                std::memset(pResult + n + 1, 0, nSize - n - 1);
            }
        }
        *reinterpret_cast<char**>(pszBuffer) = n >= 0 ? pResult : nullptr;
        return n >= 0 ? static_cast<DWORD>(n) : 0;
    }
    if (nSize == 0) return 0;
    const int n = bLiteral ? snprintf(pszBuffer, nSize, "%s", pszTemplate)
                           : vsnprintf(pszBuffer, nSize, pszTemplate, args);
    if (n < 0 || static_cast<DWORD>(n) >= nSize) {
        pszBuffer[0] = '\0';
        errno = ERANGE;
        return 0;
    }
    return static_cast<DWORD>(n);
}

// ---------------------------------------------------------------------------- FormatMessageWin

namespace {

constexpr int kMaxInsert = 99;

// The inserts, read once each as one DWORD_PTR, in order (a va_list cannot be read twice).
class InsertArguments {
  public:
    InsertArguments(DWORD dwFlags, va_list* pArguments) : m_pArguments(pArguments) {
        m_bArray = (dwFlags & FORMAT_MESSAGE_ARGUMENT_ARRAY) != 0;
    }
    bool bGet(int k, DWORD_PTR& value) {
        if (k < 1 || k > kMaxInsert || m_pArguments == nullptr) return false;
        if (m_bArray) {
            value = reinterpret_cast<const DWORD_PTR*>(m_pArguments)[k - 1];
            return true;
        }
        while (m_nRead < k) m_aCache[m_nRead++] = va_arg(*m_pArguments, DWORD_PTR);
        value = m_aCache[k - 1];
        return true;
    }

  private:
    va_list* m_pArguments;
    bool m_bArray;
    int m_nRead = 0;
    DWORD_PTR m_aCache[kMaxInsert] = {};
};

// Output of bounded capacity (the terminator included).
struct MessageOutput {
    wchar_t* p;
    size_t nCap;
    size_t n = 0;
    bool bOverflow = false;
    void Put(wchar_t c) {
        if (n + 1 < nCap)
            p[n++] = c;
        else
            bOverflow = true;
    }
    void Put(const wchar_t* s) {
        while (*s != L'\0') Put(*s++);
    }
};

bool bIsIntegerConversion(wchar_t c) {
    return c == L'd' || c == L'i' || c == L'u' || c == L'x' || c == L'X' || c == L'o';
}

// Formats one insert: "%" + the printf format of the insert, taking its value (and any "*"
// width or precision) from the inserts, starting at insert k.
bool bFormatInsert(int k, const wchar_t* pFormat, size_t nFormat, InsertArguments& args,
                   MessageOutput& out) {
    // Rebuild the directive with "*" replaced by the numbers taken from the inserts.
    wchar_t szDirective[64];
    size_t n = 0;
    szDirective[n++] = L'%';
    size_t i = 0;
    const auto bRoom = [&](size_t m) { return n + m < sizeof szDirective / sizeof(wchar_t) - 4; };
    // Flags, width, precision.
    while (i < nFormat && std::wcschr(L"-+ #0", pFormat[i]) != nullptr) {
        if (!bRoom(1)) return false;
        szDirective[n++] = pFormat[i++];
    }
    for (int part = 0; part < 2; ++part) {
        if (part == 1) {
            if (i >= nFormat || pFormat[i] != L'.') break;
            szDirective[n++] = pFormat[i++];
        }
        if (i < nFormat && pFormat[i] == L'*') {
            DWORD_PTR v;
            if (!args.bGet(k++, v)) return false;
            wchar_t szNumber[16];
            swprintf(szNumber, 16, L"%d", static_cast<int>(v));
            if (!bRoom(std::wcslen(szNumber))) return false;
            for (const wchar_t* q = szNumber; *q != L'\0'; ++q) szDirective[n++] = *q;
            ++i;
        } else {
            while (i < nFormat && bIsDigit(pFormat[i])) {
                if (!bRoom(1)) return false;
                szDirective[n++] = pFormat[i++];
            }
        }
    }
    // Size prefix and conversion.
    const size_t nPrefix = i;
    while (i < nFormat && std::wcschr(L"hlwI36L4", pFormat[i]) != nullptr) ++i;
    if (i + 1 != nFormat) return false;  // exactly one conversion letter must follow
    const std::wstring_view prefix(pFormat + nPrefix, i - nPrefix);
    const wchar_t conv = pFormat[i];
    DWORD_PTR v;
    if (!args.bGet(k, v)) return false;

    const size_t nRoom = out.nCap - out.n;
    wchar_t* pDest = out.p + out.n;
    int r;
    const auto put = [&](const wchar_t* pszSuffix) {
        if (!bRoom(std::wcslen(pszSuffix))) return false;
        for (const wchar_t* q = pszSuffix; *q != L'\0'; ++q) szDirective[n++] = *q;
        szDirective[n] = L'\0';
        return true;
    };
    if (conv == L's' || conv == L'S' || conv == L'c' || conv == L'C') {
        // Let the Win32 conversion decide between wide and 8-bit.
        wchar_t szWin[8] = L"%";
        if (prefix.size() > 4) return false;
        size_t m = 1;
        for (const wchar_t c : prefix) szWin[m++] = c;
        szWin[m++] = conv;
        szWin[m] = L'\0';
        wchar_t szUnix[16];
        ConvertFormatWinToUnix(szWin, szUnix, 16);
        if (!put(szUnix + 1)) return false;
        const std::wstring_view converted(szUnix);
        const bool bWide = converted.size() >= 2 && converted[converted.size() - 2] == L'l';
        if (conv == L's' || conv == L'S') {
            if (v == 0) return false;
            r = bWide ? swprintf(pDest, nRoom, szDirective, reinterpret_cast<const wchar_t*>(v))
                      : swprintf(pDest, nRoom, szDirective, reinterpret_cast<const char*>(v));
        } else {
            r = bWide ? swprintf(pDest, nRoom, szDirective, static_cast<wint_t>(v))
                      : swprintf(pDest, nRoom, szDirective,
                                 static_cast<int>(static_cast<unsigned char>(v)));
        }
    } else if (bIsIntegerConversion(conv)) {
        const bool b64 = prefix == L"I64" || prefix == L"ll";
        const bool bSigned = conv == L'd' || conv == L'i';
        const wchar_t szConv[2] = {conv, L'\0'};
        if (b64 && !put(L"ll")) return false;
        if (!put(szConv)) return false;
        if (b64) {
            r = bSigned ? swprintf(pDest, nRoom, szDirective,
                                   static_cast<long long>(static_cast<int64_t>(v)))
                        : swprintf(pDest, nRoom, szDirective, static_cast<unsigned long long>(v));
        } else {
            // Win32 "l" and no prefix are both 32-bit.
            r = bSigned ? swprintf(pDest, nRoom, szDirective,
                                   static_cast<int>(static_cast<uint32_t>(v)))
                        : swprintf(pDest, nRoom, szDirective, static_cast<unsigned>(v));
        }
    } else if (conv == L'p' && prefix.empty()) {
        if (!put(L"p")) return false;
        r = swprintf(pDest, nRoom, szDirective, reinterpret_cast<void*>(v));
    } else {
        return false;  // floating point, %n and unknown letters are refused
    }
    if (r < 0) {
        out.bOverflow = true;
        return false;
    }
    out.n += static_cast<size_t>(r);
    return true;
}

// Wraps the text at nWidth characters per line (CR LF between lines): a line is cut at its last
// space (which is dropped), or inside a word longer than a line.
bool bWrap(MessageOutput& out, size_t nWidth) {
    auto* p = static_cast<wchar_t*>(std::malloc(out.nCap * sizeof(wchar_t)));
    if (p == nullptr) return false;
    MessageOutput wrapped{p, out.nCap};
    size_t nLineStart = 0;  // in wrapped
    size_t nLastSpace = SIZE_MAX;
    for (size_t i = 0; i < out.n; ++i) {
        const wchar_t c = out.p[i];
        if (c == L'\r' || c == L'\n') {
            wrapped.Put(c);
            nLineStart = wrapped.n;
            nLastSpace = SIZE_MAX;
            continue;
        }
        if (wrapped.n - nLineStart == nWidth) {
            if (c == L' ') {  // the break replaces this space
                wrapped.Put(L"\r\n");
                nLineStart = wrapped.n;
                nLastSpace = SIZE_MAX;
                continue;
            }
            if (nLastSpace != SIZE_MAX) {
                // Move the tail after the last space to a new line.
                const size_t nTail = wrapped.n - nLastSpace - 1;
                if (wrapped.n + 2 >= wrapped.nCap) {
                    wrapped.bOverflow = true;
                    break;
                }
                std::wmemmove(wrapped.p + nLastSpace + 2, wrapped.p + nLastSpace + 1, nTail);
                wrapped.p[nLastSpace] = L'\r';
                wrapped.p[nLastSpace + 1] = L'\n';
                wrapped.n += 1;
                nLineStart = nLastSpace + 2;
            } else {
                wrapped.Put(L"\r\n");
                nLineStart = wrapped.n;
            }
            nLastSpace = SIZE_MAX;
        }
        if (c == L' ') nLastSpace = wrapped.n;
        wrapped.Put(c);
    }
    std::free(out.p);
    const bool bOk = !wrapped.bOverflow;
    out = wrapped;
    return bOk;
}

}  // namespace

DWORD FormatMessageWin(DWORD dwFlags, const void* pSource, DWORD dwMessageId,
                       DWORD /*dwLanguageId*/, wchar_t* pszBuffer, DWORD nSize,
                       va_list* pArguments) noexcept {
    if ((dwFlags & FORMAT_MESSAGE_FROM_HMODULE) != 0 || pszBuffer == nullptr) {
        errno = EINVAL;
        return 0;
    }
    wchar_t* pszSystem = nullptr;
    const wchar_t* t;
    if ((dwFlags & FORMAT_MESSAGE_FROM_STRING) != 0) {
        t = static_cast<const wchar_t*>(pSource);
    } else if ((dwFlags & FORMAT_MESSAGE_FROM_SYSTEM) != 0) {
        pszSystem = pszSystemText(static_cast<int>(dwMessageId));
        t = pszSystem;
    } else {
        t = nullptr;
    }
    if (t == nullptr) {
        errno = EINVAL;
        return 0;
    }
    const bool bAllocate = (dwFlags & FORMAT_MESSAGE_ALLOCATE_BUFFER) != 0;
    const bool bIgnoreInserts = (dwFlags & FORMAT_MESSAGE_IGNORE_INSERTS) != 0;
    const DWORD nWidth = dwFlags & FORMAT_MESSAGE_MAX_WIDTH_MASK;
    // The allocated form may grow to the next multiple of 0x10000 characters past the size asked
    // for; the caller's buffer bounds the other.
    const size_t nCap = bAllocate ? static_cast<size_t>(nSize & ~0xFFFFu) + 0x10000u : nSize;
    if (nCap == 0) {
        std::free(pszSystem);
        errno = ERANGE;
        return 0;
    }
    MessageOutput out{static_cast<wchar_t*>(std::malloc(nCap * sizeof(wchar_t))), nCap};
    bool bOk = out.p != nullptr;
    InsertArguments args(dwFlags, pArguments);

    for (size_t i = 0; bOk && t[i] != L'\0' && !out.bOverflow;) {
        const wchar_t c = t[i];
        if (c == L'\r' || c == L'\n') {
            if (nWidth == 0) {
                out.Put(c);
                ++i;
            } else {
                out.Put(L' ');  // a line break of the template is soft
                i += (c == L'\r' && t[i + 1] == L'\n') ? 2 : 1;
            }
            continue;
        }
        if (c != L'%') {
            out.Put(c);
            ++i;
            continue;
        }
        const wchar_t e = t[i + 1];
        if (e == L'\0') {
            out.Put(L'%');
            ++i;
        } else if (e >= L'1' && e <= L'9') {
            int k = e - L'0';
            i += 2;
            if (bIsDigit(t[i])) k = k * 10 + (t[i++] - L'0');
            const wchar_t* pFormat = L"s";
            size_t nFormat = 1;
            const bool bExplicitFormat = t[i] == L'!';
            if (bExplicitFormat) {
                const wchar_t* pEnd = std::wcschr(t + i + 1, L'!');
                if (pEnd == nullptr) {
                    bOk = false;
                    break;
                }
                pFormat = t + i + 1;
                nFormat = static_cast<size_t>(pEnd - pFormat);
                i = static_cast<size_t>(pEnd - t) + 1;
            }
            if (bIgnoreInserts) {
                // The insert goes to the output as it was written ("%1" or "%1!d!").
                wchar_t szInsert[16];
                swprintf(szInsert, 16, L"%%%u", static_cast<unsigned>(k));
                out.Put(szInsert);
                if (bExplicitFormat) {
                    out.Put(L'!');
                    for (size_t m = 0; m < nFormat; ++m) out.Put(pFormat[m]);
                    out.Put(L'!');
                }
            } else {
                bOk = bFormatInsert(k, pFormat, nFormat, args, out);
            }
        } else {
            i += 2;
            switch (e) {
                case L'0':
                    t = L"";  // end of the message
                    i = 0;
                    break;
                case L'n':
                    out.Put(L"\r\n");
                    break;
                case L'r':
                    out.Put(L'\r');
                    break;
                case L't':
                    out.Put(L'\t');
                    break;
                case L'b':
                    out.Put(L' ');
                    break;
                default:
                    out.Put(e);  // "% ", %%, %., %! and anything else: the character itself
                    break;
            }
        }
    }
    if (out.bOverflow) {
        bOk = false;
        errno = ERANGE;
    } else if (!bOk) {
        errno = EINVAL;
    }
    if (bOk && nWidth != 0 && nWidth != FORMAT_MESSAGE_MAX_WIDTH_MASK) bOk = bWrap(out, nWidth);
    std::free(pszSystem);
    if (!bOk) {
        std::free(out.p);
        if (bAllocate)
            *reinterpret_cast<wchar_t**>(pszBuffer) = nullptr;
        else if (nSize > 0)
            pszBuffer[0] = L'\0';
        return 0;
    }
    out.p[out.n] = L'\0';
    if (bAllocate) {
        const size_t nKeep = out.n + 1 > nSize ? out.n + 1 : nSize;
        auto* p = static_cast<wchar_t*>(std::realloc(out.p, nKeep * sizeof(wchar_t)));
        if (p == nullptr) p = out.p;
        if (nKeep > out.n + 1) std::wmemset(p + out.n + 1, L'\0', nKeep - out.n - 1);
        *reinterpret_cast<wchar_t**>(pszBuffer) = p;
        return static_cast<DWORD>(out.n);
    }
    if (out.n + 1 > nSize) {
        std::free(out.p);
        if (nSize > 0) pszBuffer[0] = L'\0';
        errno = ERANGE;
        return 0;
    }
    std::wmemcpy(pszBuffer, out.p, out.n + 1);
    std::free(out.p);
    return static_cast<DWORD>(out.n);
}
