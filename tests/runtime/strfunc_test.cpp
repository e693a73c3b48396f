// Text helpers: locale delegation, fixed tables, UTF forms, code pages, heap buffers, the
// exported line readers and the working string CTString.
#include "runtime/strfunc.h"

#include <gtest/gtest.h>
#include <dlfcn.h>
#include <iconv.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwctype>
#include <string>
#include <vector>

#include "abi/information.h"
#include "runtime/codepage.h"
#include "runtime/tstring.h"
#include "runtime/unicode.h"

namespace {

// Locale interface double: records the last call and answers with code-point rules.
class CLocaleEspion {
  public:
    // The table pointer is the first member and every function in the table takes the spy itself
    // as its first argument, so a call through ms_piInfoLocale reaches these static functions with
    // this object.
    CLocaleEspion() : m_pVtbl(s_vtbl) {}
    void* const* m_pVtbl;
    int nLocale = 0;
    uint32_t dwFlags = 0;
    int nLongA = 0, nLongB = 0;
    // Courante answers with this value, so a test can tell the current locale (1033) apart from
    // the locale a function passes on its own (1024 or 1036).
    int nLocaleCourante = 1033;

  private:
    // Records the arguments, then compares the two strings by code point; a negative length means
    // the string runs to its terminator.
    static int CompareW(CLocaleEspion* s, int loc, uint32_t f, const wchar_t* a, int la,
                        const wchar_t* b, int lb) {
        s->nLocale = loc, s->dwFlags = f, s->nLongA = la, s->nLongB = lb;
        // A length of -1 takes the whole string, so the test below can check that a single
        // character is passed with length 1 and not -1.
        const std::wstring x(a, la < 0 ? std::wcslen(a) : static_cast<size_t>(la));
        const std::wstring y(b, lb < 0 ? std::wcslen(b) : static_cast<size_t>(lb));
        // Flag bit 1 upper-cases both sides before comparing, which is how the case-insensitive
        // calls are checked against "mixed" versus "MiXed".
        if (f & 1) {  // ignore case
            std::wstring ux, uy;
            for (wchar_t c : x) ux += static_cast<wchar_t>(std::towupper(c));
            for (wchar_t c : y) uy += static_cast<wchar_t>(std::towupper(c));
            return ux.compare(uy) * 7;
        }
        return x.compare(y) * 7;  // any sign-carrying value
    }
    // The narrow comparison has no case folding; only the recorded locale and flags are checked
    // for it.
    static int CompareA(CLocaleEspion* s, int loc, uint32_t f, const char* a, int la, const char* b,
                        int lb) {
        s->nLocale = loc, s->dwFlags = f, s->nLongA = la, s->nLongB = lb;
        const std::string x(a, la < 0 ? std::strlen(a) : static_cast<size_t>(la));
        const std::string y(b, lb < 0 ? std::strlen(b) : static_cast<size_t>(lb));
        return x.compare(y);
    }
    // Records locale and flags, then maps case into dst; returns the count written or 0 when dst
    // is too small.
    static int MapW(CLocaleEspion* s, int loc, uint32_t f, const wchar_t* src, int len,
                    wchar_t* dst, int size) {
        s->nLocale = loc, s->dwFlags = f;
        // Flag value 4 is the character-class query of STR_bWhiteCharOrPunctW: 0 for a space or
        // comma, 1 otherwise, so ',' reads as white or punctuation and 'k' does not.
        if (f == 4) return (src[0] == L' ' || src[0] == L',') ? 0 : 1;
        // With len -1 the terminator is mapped too: for "AbC", n is 4.
        const int n = len < 0 ? static_cast<int>(std::wcslen(src)) + 1 : len;
        // A short destination gives 0 with nothing written, the same answer as a failed mapping.
        if (size < n) return 0;
        for (int i = 0; i < n; ++i)
            dst[i] = (f & 1) ? std::towupper(src[i]) : std::towlower(src[i]);
        return n;
    }
    static int MapA(CLocaleEspion* s, int loc, uint32_t f, const char* src, int len, char* dst,
                    int size) {
        s->nLocale = loc, s->dwFlags = f;
        const int n = len < 0 ? static_cast<int>(std::strlen(src)) + 1 : len;
        if (size < n) return 0;
        for (int i = 0; i < n; ++i)
            dst[i] = static_cast<char>((f & 1) ? std::toupper(src[i]) : std::tolower(src[i]));
        return n;
    }
    static int Courante(CLocaleEspion* s) { return s->nLocaleCourante; }
    static int CodePage(CLocaleEspion*) { return 1252; }
    static int Charset(CLocaleEspion*) { return 0; }
    // The seven slots run CompareW, CompareA, MapW, MapA, current locale, code page, charset;
    // reordering them would send each call to a different function.
    static inline void* const s_vtbl[7] = {
        reinterpret_cast<void*>(&CompareW), reinterpret_cast<void*>(&CompareA),
        reinterpret_cast<void*>(&MapW),     reinterpret_cast<void*>(&MapA),
        reinterpret_cast<void*>(&Courante), reinterpret_cast<void*>(&CodePage),
        reinterpret_cast<void*>(&Charset)};
};

// Each test installs a fresh spy as the global locale interface and puts the previous pointer back
// afterwards, so no spy outlives its test.
class LocaleTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The old pointer is saved before it is overwritten; TearDown relies on it.
        m_pAncien = CInformationDLL::ms_piInfoLocale;
        CInformationDLL::ms_piInfoLocale = &m_locale;
    }
    void TearDown() override { CInformationDLL::ms_piInfoLocale = m_pAncien; }
    CLocaleEspion m_locale;
    void* m_pAncien = nullptr;
};

}  // namespace

// Each lambda makes one call, and the spy's fields are read right after it, so they always
// describe that call. Traced: flags 0x10000001 give locale 1033 and flags 1, so the high bit
// selects the current locale and is removed; AcCompare with 1 passes flags 3; CompareA keeps
// 0x10000000 and passes 1036.
TEST_F(LocaleTest, ComparisonsPassLocaleAndFlags) {
    struct {
        const char* nom;
        int (*f)();
        int nLocale;
        uint32_t dwFlags;
        int nResultat;
    } const cas[] = {
        {"CompareW", [] { return STR_nCompareW(L"a", L"b", 0x40); }, 1024, 0x40, -1},
        {"CompareW courante", [] { return STR_nCompareW(L"b", L"a", 0x10000001); }, 1033, 1, 1},
        {"UpCompareW", [] { return STR_nUpCompareW(L"a", L"a"); }, 1024, 1, 0},
        {"AcCompare", [] { return STR_nAcCompare(L"a", L"a", 1); }, 1024, 3, 0},
        {"CompareA", [] { return STR_nCompareA("a", "b", 0x10000000); }, 1036, 0x10000000, -1},
        {"Lexico", [] { return STR_nCompareStringLexicoW(L"a", L"b"); }, 1024, 0x20000000, -1},
        {"Souple", [] { return STR_nCompareCharSoupleW(L'x', L'x'); }, 1024, 3, 0},
        {"SoupleA", [] { return STR_nCompareCharSoupleA('x', 'y'); }, 1036, 3, -1},
    };
    // The spy's comparisons return the difference times 7, yet -1 and 1 are expected, so the
    // functions reduce the answer to its sign.
    for (const auto& c : cas) {
        EXPECT_EQ(c.f(), c.nResultat) << c.nom;
        EXPECT_EQ(m_locale.nLocale, c.nLocale) << c.nom;
        EXPECT_EQ(m_locale.dwFlags, c.dwFlags) << c.nom;
    }
    // The result is ignored; the check is that one character goes out with length 1.
    STR_nCompareCharLexicoW(L'a', L'b');
    EXPECT_EQ(m_locale.nLongA, 1);  // one character, not a null-terminated string
}

// STR_nNullCompare puts null before everything, even an empty string.
TEST_F(LocaleTest, NullAndEmptyOrdering) {
    EXPECT_EQ(STR_nNullCompare(nullptr, L"x"), -1);
    EXPECT_EQ(STR_nNullCompare(L"x", nullptr), 1);
    EXPECT_EQ(STR_nNullCompare(nullptr, nullptr), 0);
    EXPECT_EQ(STR_nNullCompare(nullptr, L""), -1);
    // STR_nEmptyNullCompare treats null and empty as equal, but both still sort before a non-empty
    // string.
    EXPECT_EQ(STR_nEmptyNullCompare(nullptr, L""), 0);
    EXPECT_EQ(STR_nEmptyNullCompare(L"", nullptr), 0);
    EXPECT_EQ(STR_nEmptyNullCompare(nullptr, L"a"), -1);
}

// Wide case mapping passes the current locale (1033), while the narrow STR_ToUpper passes 1024.
TEST_F(LocaleTest, MappingAndReadableTest) {
    wchar_t buf[] = L"AbC";
    STR_ToLower(buf);
    EXPECT_STREQ(buf, L"abc");
    EXPECT_EQ(m_locale.nLocale, 1033);  // wide case mapping uses the current locale
    char a[] = "xY";
    STR_ToUpper(a);
    EXPECT_STREQ(a, "XY");
    EXPECT_EQ(m_locale.nLocale, 1024);
    // Flags 0x10000001 select the current locale and arrive as 1, which the spy maps to upper
    // case: 'q' becomes 'Q'.
    EXPECT_EQ(STR_nMapCharEx(0x10000001, L'q'), L'Q');
    EXPECT_EQ(m_locale.nLocale, 1033);
    EXPECT_EQ(m_locale.dwFlags, 1u);
    // These go through MapW with flags 4; the spy answers 0 for ',' and the function turns that
    // into true.
    EXPECT_TRUE(STR_bWhiteCharOrPunctW(L','));
    EXPECT_FALSE(STR_bWhiteCharOrPunctW(L'k'));
    EXPECT_EQ(m_locale.dwFlags, 4u);
    CTString s(L"MiXed");
    // Case-insensitive search: "xE" matches "Xe" in "MiXed" at index 2.
    EXPECT_EQ(s.nPosI(L"xE"), 2);
    EXPECT_TRUE(s.bEstEgalI(L"mixed"));
}

// Entries are indexed by byte value; a non-letter such as 0xD7 maps to itself.
TEST(StrFunc, LogicalAnsiCompareUsesFixedLatin1Table) {
    // Table entries checked against ISO-8859-1 letter names.
    EXPECT_EQ(pToNoAccentUpper_Latin1[0xE9], 'E');   // é
    EXPECT_EQ(pToNoAccentUpper_Latin1[0xC7], 'C');   // Ç
    EXPECT_EQ(pToNoAccentUpper_Latin1[0xFF], 'Y');   // ÿ
    EXPECT_EQ(pToNoAccentUpper_Latin1[0xF8], 'O');   // ø
    EXPECT_EQ(pToNoAccentUpper_Latin1[0xD7], 0xD7);  // × is not a letter
    struct {
        const char *a, *b;
        int r;
    } const cas[] = {{"\xE9t\xE9", "ETE", 0}, {"abc", "ABD", -1}, {"ab", "a", 1},
                     {"a", "ab", -1},         {"", "", 0},        {"b", "A", 1}};
    // Accents and case are folded before comparing, so "\xE9t\xE9" equals "ETE" and "b" is greater
    // than "A"; a string that extends a prefix is greater.
    for (const auto& c : cas)
        EXPECT_EQ(STR_nCmpLogiqueAnsiFast(c.a, c.b), c.r) << c.a << "|" << c.b;
}

// The four bytes decode to U+1F600, and the byte count read is 4.
TEST(StrFunc, Utf8DecodingAndEncoding) {
    const char smiley[] = "\xF0\x9F\x98\x80";
    EXPECT_EQ(UTF8FirstChar(smiley), 0x1F600);
    int nLu = 0;
    EXPECT_EQ(UTF8ToUTF32(smiley, 4, &nLu), 0x1F600u);
    EXPECT_EQ(nLu, 4);
    // Cut short, a stray continuation byte, an old 5-byte form.
    const char* p = "\xF0\x9F";
    // A sequence cut at 2 of its 4 bytes yields '?' and consumes 1 byte, so decoding picks up
    // again at the next byte.
    EXPECT_EQ(UTF8ToUTF32(p, 2, &nLu), static_cast<uint32_t>('?'));
    EXPECT_EQ(nLu, 1);
    wchar_t w[8];
    // The stray 0x80 becomes '?', then 'a' and the 3-byte euro sign: 3 characters, the terminator
    // not counted here.
    EXPECT_EQ(nUTF8ToWide("\x80"
                          "a\xE2\x82\xAC",
                          -1, w, 8),
              3);
    EXPECT_STREQ(w, L"?a\u20AC");
    // A 0xF8 lead byte announces 5 bytes; 0xBF, a continuation byte, announces 0.
    EXPECT_EQ(STR_nGetNbByteUTF8(0xF8), 5);
    EXPECT_EQ(STR_nGetNbByteUTF8(0xBF), 0);
    char u[16];
    EXPECT_EQ(nWideToUTF8(L"\u00E9\U0001F600", -1, u, 16), 6);
    EXPECT_STREQ(u, "\xC3\xA9\xF0\x9F\x98\x80");
    // A value above U+10FFFF is written as '?', one byte.
    EXPECT_EQ(UTF8ByteLen(static_cast<wchar_t>(0x110000)), 1);  // written as '?'
    EXPECT_EQ(nWideToUTF8(L"abc", -1, u, 2), -1);
    EXPECT_TRUE(UTF8Valide("\xC3\xA9", -1));
    EXPECT_FALSE(UTF8Valide("\xC0\xAF", -1));      // overlong
    EXPECT_FALSE(UTF8Valide("\xED\xA0\x80", -1));  // surrogate
    EXPECT_EQ(StrLenUTF8("a\xC3\xA9"
                         "b"),
              3);
}

// 'a' plus one surrogate pair give 3 UTF-16 units, and converting back gives 2 wide characters.
TEST(StrFunc, Utf16RoundTrip) {
    char16_t u16[8];
    // The terminator is not counted in these results.
    EXPECT_EQ(WideCharToUTF16(L"a\U0001F600", -1, u16, 8), 3);
    EXPECT_EQ(u16[1], 0xD83D);
    EXPECT_EQ(u16[2], 0xDE00);
    wchar_t w[8];
    EXPECT_EQ(UTF16ToWideChar(u16, -1, w, 8), 2);
    EXPECT_EQ(w[1], 0x1F600);
    // The returned buffer is heap memory released with free.
    char* p = UTF16ToUtf8(u16);
    EXPECT_STREQ(p, "a\xF0\x9F\x98\x80");
    std::free(p);
}

// Each byte is converted alone by iconv and by the library; where iconv succeeds, the reverse
// lookup has to give the same byte back.
TEST(StrFunc, Cp1252TableMatchesIconv) {
    // Independent source: the C library's own CP1252 tables.
    iconv_t cd = iconv_open("UTF-32LE", "CP1252");
    ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1));
    for (int b = 0; b < 256; ++b) {
        char in = static_cast<char>(b);
        char* pin = &in;
        size_t nin = 1;
        uint32_t out = 0;
        char* pout = reinterpret_cast<char*>(&out);
        size_t nout = 4;
        const bool bOk = iconv(cd, &pin, &nin, &pout, &nout) != static_cast<size_t>(-1);
        // Resets the conversion state, so a failed byte leaves nothing behind for the next one.
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        unsigned char back = 0;
        if (bOk) {
            EXPECT_EQ(static_cast<uint32_t>(STR_FromCP1252(static_cast<unsigned char>(b))), out)
                << b;
            EXPECT_TRUE(STR_bIsCp1252(static_cast<wchar_t>(out), &back));
            EXPECT_EQ(back, b);
        } else {
            // A byte iconv rejects must not be reported as a CP1252 character when taken as a wide
            // value.
            EXPECT_FALSE(STR_bIsCp1252(static_cast<wchar_t>(b))) << b;  // the 5 holes
        }
    }
    iconv_close(cd);
    bool bEchec = false;
    // A character outside the code page gives the default byte and sets the failure flag.
    EXPECT_EQ(STR_ToCP1252(L'\u4E2D', '#', &bEchec), '#');
    EXPECT_TRUE(bEchec);
}

// With -1 the terminator is converted and counted: "ab" gives 3.
TEST(StrFunc, CodePageConversionConventions) {
    wchar_t w[8];
    // -1: the terminator is converted and counted.
    EXPECT_EQ(MultiByteToWideChar(1252, 0, "ab", -1, w, 8), 3);
    // With no output buffer, the call only reports the size needed.
    EXPECT_EQ(MultiByteToWideChar(1252, 0, "ab", 2, nullptr, 0), 2);
    EXPECT_EQ(MultiByteToWideChar(1252, 0, "abc", 3, w, 2), 0);  // too small
    // Invalid UTF-8 input becomes '?' and conversion goes on.
    EXPECT_EQ(MultiByteToWideChar(65001, 0,
                                  "a\xFF"
                                  "b",
                                  3, w, 8),
              3);
    EXPECT_EQ(w[1], L'?');
    char a[8];
    int bDefaut = 0;
    // The euro sign has no Latin-1 byte: it becomes '?', and the default flag is set.
    EXPECT_EQ(WideCharToMultiByte(28591, 0, L"x\u20ACy", 3, a, 8, nullptr, &bDefaut), 3);
    EXPECT_EQ(std::string(a, 3), "x?y");
    EXPECT_EQ(bDefaut, 1);
    EXPECT_STREQ(yv::rt::pszNomIconv(0), "CP1252");
    EXPECT_STREQ(yv::rt::pszNomIconv(28597), "ISO-8859-7");
    // Code page 0 and an unknown code page both fall back to CP1252.
    EXPECT_STREQ(yv::rt::pszNomIconv(99999), "CP1252");
    // Stateful encoding: the closing shift sequence is written.
    EXPECT_EQ(WideCharToMultiByte(50220, 0, L"\u3042", 1, a, 8, nullptr, nullptr), 8);
}

// STR_nLenW stops at the limit: 3 of 6; a limit of 0 gives 0.
TEST(StrFunc, SmallHelpersAndHeapBuffers) {
    EXPECT_EQ(STR_nLenW(L"abcdef", 3), 3);
    EXPECT_EQ(STR_nLenA("ab", 10), 2);
    EXPECT_EQ(STR_nLenA("ab", 0), 0);
    char b[6] = "ab";
    // Pads with '.' up to size minus one and keeps the terminator: "ab" in 6 becomes "ab...".
    STR_Complete(b, 6, '.');
    EXPECT_STREQ(b, "ab...");
    wchar_t t[] = L"x--";
    STR_SuppressRightCar(t, L'-');
    EXPECT_STREQ(t, L"x");
    EXPECT_TRUE(STR_bNeContientRienDeLisibleW(L" \t\r\n"));
    EXPECT_FALSE(STR_bNeContientRienDeLisibleA(" x"));
    // Only the first n characters are searched; "de" ends at index 5, so 4 misses it and 5 finds
    // it.
    EXPECT_EQ(STR_pszStrnstr(L"abcdef", L"de", 4), nullptr);
    EXPECT_NE(STR_pszStrnstr(L"abcdef", L"de", 5), nullptr);
    wchar_t* p = STR_pszCreateW(L"abcdef", 3);
    EXPECT_STREQ(p, L"abc");
    std::free(p);
    p = STR_pszCreateW(L"ab", L"cd");
    EXPECT_STREQ(p, L"abcd");
    std::free(p);
    p = STRG_pszCreate(4);
    ASSERT_NE(p, nullptr);
    std::free(p);
    wchar_t n[70];
    // INT64_MIN is formatted in full.
    EXPECT_STREQ(_i64towNrx(INT64_MIN, n, 10), L"-9223372036854775808");
    EXPECT_STREQ(_ui64towNrx(255, n, 16), L"ff");
    // Leading spaces are skipped and the digits stop at 'x'; a value past the range clamps to
    // INT64_MAX.
    EXPECT_EQ(_wtoi64Nrx(L"  -42x"), -42);
    EXPECT_EQ(_wtoi64Nrx(L"99999999999999999999"), INT64_MAX);
}

// The line reader returns the count including the newline, and grows the caller's buffer as
// needed.
TEST(StrFunc, ExportedLineAndCharReaders) {
    FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    std::string texte = "first\n" + std::string(300, 'x') + "\nlast\xFF";
    std::fwrite(texte.data(), 1, texte.size(), f);
    std::rewind(f);
    char* buf = nullptr;
    int nTaille = 0;
    // The first call allocates 256 units, which the 301-character line then exceeds.
    EXPECT_EQ(STRG_nGetLineA(&buf, &nTaille, f), 6);
    EXPECT_STREQ(buf, "first\n");
    EXPECT_EQ(nTaille, 256);
    EXPECT_EQ(STRG_nGetLineA(&buf, &nTaille, f), 301);  // the buffer grows
    EXPECT_EQ(std::strlen(buf), 301u);
    // 0xFF is returned as data; only the real end of the stream yields -1.
    EXPECT_EQ(STRG_nGetLineA(&buf, &nTaille, f), 5);  // 0xFF is a character, not the end
    EXPECT_STREQ(buf, "last\xFF");
    EXPECT_EQ(STRG_nGetLineA(&buf, &nTaille, f), -1);
    std::free(buf);

    std::rewind(f);
    const uint8_t octets[] = {0x41, 0x00, 0x3D, 0xD8, 0x00, 0x00};
    std::fwrite(octets, 1, sizeof octets, f);
    std::rewind(f);
    // Reads two bytes, low byte first, and does not join surrogates: 0x41, then 0xD83D.
    EXPECT_EQ(STRG_nGetCharW16(f), 0x41);
    EXPECT_EQ(STRG_nGetCharW16(f), 0xD83D);
    std::rewind(f);
    // Four bytes at once give 0xD83D0041.
    EXPECT_EQ(STRG_nGetCharW(f), 0xD83D0041);
    std::fclose(f);

    FILE* g = std::tmpfile();
    const wchar_t lignes[] = L"ab\ncd";
    std::fwrite(lignes, sizeof(wchar_t), 5, g);
    std::rewind(g);
    wchar_t* wb = nullptr;
    // The count is in bytes: "ab\n" is 3 units of 4 bytes, 12.
    EXPECT_EQ(STRG_nGetLineW(&wb, &nTaille, g), 12);
    EXPECT_STREQ(wb, L"ab\n");
    EXPECT_EQ(STRG_nGetLineW(&wb, &nTaille, g), 8);
    EXPECT_STREQ(wb, L"cd");
    EXPECT_EQ(STRG_nGetLineW(&wb, &nTaille, g), -1);
    std::free(wb);
    std::fclose(g);
}

// A host links to the readers by their C++ names: the library exports each template
// instantiation, and each behaves as its C reader.
TEST(StrFunc, ExportedTemplateInstantiations) {
    // Kept mapped: the library carries its own C++ runtime, whose exception pool (allocated at
    // load time) is only released with the process; unmapping it would strand that block.
    void* h = dlopen(YV_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    ASSERT_NE(h, nullptr) << dlerror();
    using LitCar = int (*)(FILE*);
    // Each reader's width sets the first value: four bytes give 0x00420041, two give 0x41, one
    // gives 0x41.
    const struct {
        const char* nom;
        int attendu;  // first character of the stream below
    } lecteurs[] = {
        {"_Z13STRG_nGetCharIwwEiP8_IO_FILE", 0x00420041},  // STRG_nGetChar<wchar_t, wchar_t>
        {"_Z13STRG_nGetCharIwtEiP8_IO_FILE", 0x0041},      // STRG_nGetChar<wchar_t, unsigned short>
        {"_Z13STRG_nGetCharIccEiP8_IO_FILE", 0x41},        // STRG_nGetChar<char, char>
    };
    FILE* f = std::tmpfile();
    const uint8_t octets[] = {0x41, 0x00, 0x42, 0x00, '\n', 0, 0, 0};
    std::fwrite(octets, 1, sizeof octets, f);
    // The file is rewound for every reader so that each one starts at the first byte.
    for (const auto& l : lecteurs) {
        auto pfn = reinterpret_cast<LitCar>(dlsym(h, l.nom));
        ASSERT_NE(pfn, nullptr) << l.nom;
        std::rewind(f);
        EXPECT_EQ(pfn(f), l.attendu) << l.nom;
    }

    // The exported create function returns a heap buffer released with free.
    auto pfnCree = reinterpret_cast<wchar_t* (*)(int)>(dlsym(h, "_Z14STRG_pszCreateIwEPT_i"));
    ASSERT_NE(pfnCree, nullptr);
    wchar_t* p = pfnCree(3);
    ASSERT_NE(p, nullptr);
    std::free(p);

    // Both line readers are looked up under their mangled names and must be present.
    auto pfnLigneA = reinterpret_cast<int (*)(char**, int*, FILE*)>(
        dlsym(h, "_Z13STRG_nGetLineIcEiPPT_PiP8_IO_FILE"));
    auto pfnLigneW = reinterpret_cast<int (*)(wchar_t**, int*, FILE*)>(
        dlsym(h, "_Z13STRG_nGetLineIwEiPPT_PiP8_IO_FILE"));
    ASSERT_NE(pfnLigneA, nullptr);
    ASSERT_NE(pfnLigneW, nullptr);
    std::rewind(f);
    char* a = nullptr;
    int nTaille = 0;
    // The zero bytes count toward the length, so the result is 5 and not strlen.
    EXPECT_EQ(pfnLigneA(&a, &nTaille, f), 5);  // "A", 0, "B", 0, newline
    std::free(a);
    std::rewind(f);
    wchar_t* w = nullptr;
    EXPECT_EQ(pfnLigneW(&w, &nTaille, f), 8);  // two 32-bit units, the second a newline
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w[0], wchar_t(0x00420041));
    EXPECT_EQ(w[1], L'\n');
    std::free(w);
    std::fclose(f);
    // Because of RTLD_NODELETE, dlclose leaves the library mapped.
    dlclose(h);
}

// An empty CTString has no buffer, yet pszGet still returns "".
TEST(TString, OwningBufferOperations) {
    CTString s;
    // Trim removes spaces at both ends before the positions below are taken.
    EXPECT_EQ(s.pszGetBuffer(), nullptr);
    EXPECT_STREQ(s.pszGet(), L"");
    ASSERT_TRUE(s.Set(L"  Hello World  "));
    s.Trim();
    EXPECT_STREQ(s.pszGet(), L"Hello World");
    EXPECT_EQ(s.nPos(L"o"), 4);
    // nRPos searches from the end: the last 'o' of "Hello World" is at 7.
    EXPECT_EQ(s.nRPos(L'o'), 7);
    EXPECT_EQ(s.nNbOcc(L"l"), 3);
    EXPECT_EQ(s.nPos(L"zz"), -1);
    EXPECT_EQ(CTString().nPos(L"a"), -1);
    EXPECT_STREQ(s.clGauche(5).pszGet(), L"Hello");
    EXPECT_STREQ(s.clDroite(5).pszGet(), L"World");
    EXPECT_STREQ(s.clMilieu(6, 3).pszGet(), L"Wor");
    // Removes 6 characters from index 5, which leaves "Hello".
    EXPECT_STREQ(s.clExclu(5, 6).pszGet(), L"Hello");
    // The argument points into s's own buffer, so Add must still read it correctly when the buffer
    // grows.
    ASSERT_TRUE(s.Add(s.pszGet() + 5));  // appending a piece of itself
    EXPECT_STREQ(s.pszGet(), L"Hello World World");
    ASSERT_TRUE(s.Insert(0, L">"));
    ASSERT_TRUE(s.AddI8(-12));
    EXPECT_STREQ(s.pszGet(), L">Hello World World-12");
    ASSERT_TRUE(s.Remplace(L"World", L"W"));
    EXPECT_STREQ(s.pszGet(), L">Hello W W-12");
    // Shortens to 8 characters including the dots: ">Hell...".
    ASSERT_TRUE(s.Ellipse(nullptr, 8, 1));
    EXPECT_STREQ(s.pszGet(), L">Hell...");

    CTString f(L"a;b;c");
    CTStringT<wchar_t> champ;
    // Fields are counted from 0: field 2 of "a;b;c" is "c", and "a;b" has no field 2.
    EXPECT_TRUE(f.bExtraitChaine(2, L';', &champ));
    EXPECT_STREQ(champ.pszGet(), L"c");
    EXPECT_FALSE(CTString(L"a;b").bExtraitChaine(2, L';', &champ));
    ASSERT_TRUE(f.bExtraitEtRemplaceChaine(1, L';', L"BB"));
    EXPECT_STREQ(f.pszGet(), L"a;BB;c");

    CTString m;
    const wchar_t* args[] = {L"file.txt", L"42"};
    ASSERT_TRUE(m.FormatMessageWin(L"%1 (%2!d!) 100%%", 2, args));
    EXPECT_STREQ(m.pszGet(), L"file.txt (42) 100%");

    CTString t;
    // Transfert moves the buffer and leaves the source with none.
    t.Transfert(m);
    EXPECT_EQ(m.pszGetBuffer(), nullptr);
    EXPECT_STREQ(t.pszGet(), L"file.txt (42) 100%");

    CTStringAnsi a;
    // SetUNICODE converts to code page 1252; SetANSIEx converts the UTF-8 bytes back to a wide
    // string.
    ASSERT_TRUE(a.SetUNICODE(L"\u00E9t\u00E9", -1, 1252));
    EXPECT_STREQ(a.pszGet(), "\xE9t\xE9");
    CTString w;
    ASSERT_TRUE(w.SetANSIEx("\xC3\xA9", -1, 65001));
    EXPECT_STREQ(w.pszGet(), L"\u00E9");
}
