// Code-page table and the iconv-based conversions (see codepage.h).
#include "runtime/codepage.h"

#include <iconv.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <cwchar>
#include <initializer_list>

#include "abi/host_api.h"
#include "abi/information.h"

namespace yv::rt {

// Maps a code page number to its iconv name: 1250..1258 index the CP125x table (1252 gives index
// 2, "CP1252"), 28591..28599 index the ISO-8859 table (28595 gives "ISO-8859-5"), the listed
// numbers have their own names, and every other number, 0 included, falls back to "CP1252".
const char* pszNomIconv(int n) noexcept {
    static constexpr const char* kCp125x[] = {"CP1250", "CP1251", "CP1252", "CP1253", "CP1254",
                                              "CP1255", "CP1256", "CP1257", "CP1258"};
    static constexpr const char* kIso8859[] = {"ISO-8859-1", "ISO-8859-2", "ISO-8859-3",
                                               "ISO-8859-4", "ISO-8859-5", "ISO-8859-6",
                                               "ISO-8859-7", "ISO-8859-8", "ISO-8859-9"};
    if (n >= 1250 && n <= 1258) return kCp125x[n - 1250];
    if (n >= 28591 && n <= 28599) return kIso8859[n - 28591];
    switch (n) {
        case 1:
            return "CP437";
        case 866:
            return "CP866";
        case 874:
            return "CP874";
        case 932:
            return "CP932";
        case 936:
            return "CP936";
        case 949:
            return "CP949";
        case 950:
            return "CP950";
        case 1047:
            return "IBM1047";
        case 1361:
            return "CP1361";
        case 20127:
            return "US-ASCII";
        case 20866:
            return "KOI8-R";
        case 20932:
            return "EUC-JP";
        case 20936:
            return "GB2312";
        case 28603:
            return "ISO-8859-13";
        case 28605:
            return "ISO-8859-15";
        case 50220:
            return "ISO-2022-JP";
        case 51949:
            return "EUC-KR";
        case 54936:
            return "GB18030";
        case 65001:
            return "UTF-8";
        default:
            return "CP1252";
    }
}

namespace {

// Opens code page -> 32-bit units (or the reverse).  The 32-bit side is named "UCS4LE" first
// and "UTF32LE" when the C library does not know that name (glibc knows only the second).
iconv_t OuvreIconv(int nCodePage, bool bVersLarge) {
    const char* pszCp = pszNomIconv(nCodePage);
    // Each name is tried in turn; the first descriptor that opens is returned, and -1 only when
    // both fail.
    for (const char* pszLarge : {"UCS4LE", "UTF32LE"}) {
        iconv_t cd = bVersLarge ? iconv_open(pszLarge, pszCp) : iconv_open(pszCp, pszLarge);
        if (cd != reinterpret_cast<iconv_t>(-1)) return cd;
    }
    return reinterpret_cast<iconv_t>(-1);
}

// A few descriptors per thread: opening one costs far more than a short conversion.
class CCacheIconv {
  public:
    // Runs at thread exit for the thread_local cache and closes every descriptor still held.
    ~CCacheIconv() {
        for (auto& e : m_tab)
            if (e.cd != kInvalide) iconv_close(e.cd);
    }
    // A hit must match both the code page and the direction, since each descriptor converts one
    // way only.
    iconv_t Obtient(int nCodePage, bool bVersLarge) {
        for (auto& e : m_tab)
            if (e.cd != kInvalide && e.nCodePage == nCodePage && e.bVersLarge == bVersLarge) {
                // Clears any shift state left by the previous conversion on this descriptor, so
                // stateful sets such as ISO-2022-JP start fresh.
                iconv(e.cd, nullptr, nullptr, nullptr, nullptr);  // back to the initial state
                return e.cd;
            }
        // A failed open leaves the cache untouched; a new descriptor takes the round-robin slot,
        // so the seventh distinct pair evicts and closes slot 0's descriptor.
        iconv_t cd = OuvreIconv(nCodePage, bVersLarge);
        if (cd == kInvalide) return cd;
        Entree& e = m_tab[m_nProchain];
        m_nProchain = (m_nProchain + 1) % kTaille;
        if (e.cd != kInvalide) iconv_close(e.cd);
        e = {nCodePage, bVersLarge, cd};
        return cd;
    }

  private:
    static inline const iconv_t kInvalide = reinterpret_cast<iconv_t>(-1);
    static constexpr int kTaille = 6;
    struct Entree {
        int nCodePage = 0;
        bool bVersLarge = false;
        iconv_t cd = kInvalide;
    };
    Entree m_tab[kTaille];
    int m_nProchain = 0;
};

// Each thread has its own cache because iconv descriptors carry conversion state, so no locking is
// needed.
thread_local CCacheIconv t_cache;

// Runs one conversion.  nUniteSource: bytes of one source unit (skipped on an invalid input);
// pRemplace/nRemplace: bytes written for an invalid or unrepresentable unit.  Answers the bytes
// written (or needed when pDest is null), or -1.
int64_t nConvertit(iconv_t cd, const char* pSource, size_t nSource, size_t nUniteSource,
                   char* pDest, size_t nDest, const char* pRemplace, size_t nRemplace,
                   int* pbRemplace) {
    // iconv's prototype takes a non-const pointer, but it only reads the input.
    char* pIn = const_cast<char*>(pSource);
    size_t nIn = nSource;
    int64_t nTotal = 0;
    char tmp[512];
    bool bFin = false;
    while (!bFin) {
        char* pOut;
        size_t nOut;
        // In counting mode the output goes to a scratch buffer that is overwritten each pass; only
        // the byte total is kept.
        if (pDest == nullptr) {
            pOut = tmp;
            nOut = sizeof tmp;
        } else {
            pOut = pDest + nTotal;
            nOut = nDest - static_cast<size_t>(nTotal);
        }
        const size_t nOutAvant = nOut;
        size_t r;
        if (nIn > 0) {
            r = iconv(cd, &pIn, &nIn, &pOut, &nOut);
        } else {
            // Once all input is consumed, a call with no input writes the closing shift sequence;
            // only its success ends the loop.
            r = iconv(cd, nullptr, nullptr, &pOut, &nOut);  // closing shift sequence
            if (r != static_cast<size_t>(-1)) bFin = true;
        }
        const int err = errno;
        // iconv advances the output pointer even when it fails, so bytes are counted before the
        // error is examined.
        nTotal += static_cast<int64_t>(nOutAvant - nOut);
        // Callers return int, so a total above INT_MAX is a failure.
        if (nTotal > INT_MAX) return -1;
        if (r != static_cast<size_t>(-1)) continue;
        if (err == E2BIG) {
            // E2BIG while counting just means the scratch buffer is full, so the loop runs again;
            // with a real destination it means too small.
            if (pDest == nullptr) continue;
            return -1;
        }
        // An invalid or incomplete sequence with input left gets the replacement and skips one
        // source unit: 1 byte for 8-bit input, 4 bytes for wide input, fewer if the input ends
        // first.
        if ((err == EILSEQ || err == EINVAL) && nIn > 0) {
            if (pDest != nullptr) {
                // The replacement must fit completely, otherwise the whole conversion fails.
                if (nDest - static_cast<size_t>(nTotal) < nRemplace) return -1;
                std::memcpy(pDest + nTotal, pRemplace, nRemplace);
            }
            nTotal += static_cast<int64_t>(nRemplace);
            if (pbRemplace) *pbRemplace = 1;
            const size_t nSaut = nIn < nUniteSource ? nIn : nUniteSource;
            pIn += nSaut;
            nIn -= nSaut;
            continue;
        }
        return -1;
    }
    return nTotal;
}

}  // namespace
}  // namespace yv::rt

int MultiByteToWideChar(uint32_t nCodePage, uint32_t /*dwFlags*/, const char* pSource, int nSource,
                        wchar_t* pDest, int nDest) noexcept {
    // dwFlags is ignored; nDest counts wide characters and is turned into bytes below.
    if (pSource == nullptr || nSource < -1 || nDest < 0) return 0;
    // With -1 the terminator is included, so "abc" gives n = 4.
    const size_t n = nSource == -1 ? std::strlen(pSource) + 1 : static_cast<size_t>(nSource);
    if (n == 0) return 0;
    iconv_t cd = yv::rt::t_cache.Obtient(static_cast<int>(nCodePage), true);
    if (cd == reinterpret_cast<iconv_t>(-1)) return 0;
    const wchar_t cRemplace = L'?';
    const bool bCompte = pDest == nullptr || nDest == 0;
    const int64_t r =
        yv::rt::nConvertit(cd, pSource, n, 1, bCompte ? nullptr : reinterpret_cast<char*>(pDest),
                           bCompte ? 0 : static_cast<size_t>(nDest) * sizeof(wchar_t),
                           reinterpret_cast<const char*>(&cRemplace), sizeof cRemplace, nullptr);
    // The byte count becomes wide characters: "abc" with -1 writes 16 bytes, giving 4.
    return r < 0 ? 0 : static_cast<int>(r / static_cast<int64_t>(sizeof(wchar_t)));
}

int WideCharToMultiByte(uint32_t nCodePage, uint32_t /*dwFlags*/, const wchar_t* pSource,
                        int nSource, char* pDest, int nDest, const char* pszDefaut,
                        int* pbDefautUtilise) noexcept {
    if (pSource == nullptr || nSource < -1 || nDest < 0) return 0;
    const size_t n = nSource == -1 ? std::wcslen(pSource) + 1 : static_cast<size_t>(nSource);
    // The upper bound keeps n * sizeof(wchar_t) from overflowing size_t.
    if (n == 0 || n > SIZE_MAX / sizeof(wchar_t)) return 0;
    iconv_t cd = yv::rt::t_cache.Obtient(static_cast<int>(nCodePage), false);
    if (cd == reinterpret_cast<iconv_t>(-1)) return 0;
    // The replacement is also written for input that is invalid, not only for unrepresentable
    // characters, and both set *pbDefautUtilise.
    if (pszDefaut == nullptr || *pszDefaut == 0) pszDefaut = "?";
    const bool bCompte = pDest == nullptr || nDest == 0;
    const int64_t r = yv::rt::nConvertit(
        cd, reinterpret_cast<const char*>(pSource), n * sizeof(wchar_t), sizeof(wchar_t),
        bCompte ? nullptr : pDest, bCompte ? 0 : static_cast<size_t>(nDest), pszDefaut,
        std::strlen(pszDefaut), pbDefautUtilise);
    // The answer is in bytes, which for an 8-bit destination are its units.
    return r < 0 ? 0 : static_cast<int>(r);
}

int STR_nGetCurrentCodePage() noexcept {
    // Without a locale interface, or when it answers 0, the default 1252 is used.
    void* pi = CInformationDLL::ms_piInfoLocale;
    if (pi == nullptr) return yv::rt::kCodePageDefaut;
    const int n = yv::host::locale::nCodePage(pi);
    return n == 0 ? yv::rt::kCodePageDefaut : n;
}
