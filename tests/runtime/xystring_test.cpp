// Dynamic strings: block layout, sharing and copy on write, size limits, conversions.
#include "runtime/xystring.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "runtime/jxbin.h"
#include "test_allocator.h"

using yv::rt::pDynBloc;

// Each test gets a fresh CTestAllocateur as the string allocator, and TearDown fails when blocks
// are still alive. Every string must therefore be released or destroyed by the end of its test
// body; locals are destroyed before TearDown runs.
class XYStringTest : public CTestAllocFixture {};

TEST_F(XYStringTest, EmptyIsNullAndLengthZeroBlockReadsEmpty) {
    // A default string and one built from an empty literal hold no block at all: pszGetDyn is
    // null, yet pszGet still returns a readable empty text, so readers need no null check.
    CXYString<wchar_t> s;
    EXPECT_EQ(s.pszGetDyn(), nullptr);
    EXPECT_STREQ(s.pszGet(), L"");
    EXPECT_EQ(s.nGetLength(), 0);
    CXYString<wchar_t> vide(L"");
    EXPECT_EQ(vide.pszGetDyn(), nullptr);

    // A block of length 0 also reads as empty.
    ASSERT_EQ(s.nSetLength(10), 0);
    // nSetLength(10) allocates a block of capacity 10 but leaves its length field at 0. So
    // bEstVide and pszGet still see an empty text, and the allocator counts exactly one live
    // block.
    ASSERT_NE(s.pszGetDyn(), nullptr);
    EXPECT_TRUE(s.bEstVide());
    EXPECT_STREQ(s.pszGet(), L"");
    EXPECT_EQ(m_alloc.nVivants, 1);
}

TEST_F(XYStringTest, BlockLayout) {
    CXYString<wchar_t> w(L"abc");
    // pDynBloc steps back from the payload to the header. nLongueur counts bytes, not characters:
    // L"abc" with a 4-byte wchar_t gives 3 * 4 = 12. The capacity also covers the 4-byte zero that
    // follows.
    const auto* b = pDynBloc(w.pszGetDyn());
    EXPECT_EQ(b->dwFlags, 0u);
    EXPECT_EQ(b->nCompte, 1);
    EXPECT_EQ(b->nLongueur, 12u);
    EXPECT_GE(b->nCapacite, 16u);  // characters + 32-bit terminator
    uint32_t term;
    std::memcpy(&term, w.pszGetDyn() + 3, 4);
    EXPECT_EQ(term, 0u);

    CXYString<char> a("xy");
    // A narrow "xy" gives a length of 2 bytes, and four zero bytes follow it, the same terminator
    // width as wide strings.
    EXPECT_EQ(pDynBloc(a.pszGetDyn())->nLongueur, 2u);
    std::memcpy(&term, a.pszGetDyn() + 2, 4);  // 8-bit strings end with a 32-bit zero too
    EXPECT_EQ(term, 0u);
}

TEST_F(XYStringTest, SharingAndRelease) {
    CXYString<wchar_t> a(L"hello");
    {
        // Copy construction shares the block and raises nCompte to 2. ReleaseDynStr drops one
        // reference and nulls only this owner's pointer. The block is freed when the last owner
        // releases, as nVivants falling from 1 to 0 shows.
        CXYString<wchar_t> b(a);
        EXPECT_EQ(b.pszGetDyn(), a.pszGetDyn());
        EXPECT_EQ(a.nGetRefCount(), 2);
        b.ReleaseDynStr();
        EXPECT_EQ(b.pszGetDyn(), nullptr);
        EXPECT_EQ(a.nGetRefCount(), 1);
        EXPECT_EQ(m_alloc.nVivants, 1);
    }
    a.ReleaseDynStr();
    EXPECT_EQ(m_alloc.nVivants, 0);
}

TEST_F(XYStringTest, CopyOnWriteLeavesOtherOwnerUnchanged) {
    CXYString<wchar_t> a(L"base");
    CXYString<wchar_t> b = a;
    // Writing through b while the block is shared makes b a private copy first. a keeps "base",
    // and its count drops back to 1.
    ASSERT_EQ(b.nConcat(L"+more"), 0);
    EXPECT_STREQ(a.pszGet(), L"base");
    EXPECT_STREQ(b.pszGet(), L"base+more");
    EXPECT_EQ(a.nGetRefCount(), 1);

    CXYString<wchar_t> c = a;
    // c shares a's block too. Remplace of one character and then Tronque(2) turn c's private copy
    // "base" into "bAse" and then "bA".
    c.Remplace(L'a', L'A');
    ASSERT_EQ(c.Tronque(2), 0);
    EXPECT_STREQ(a.pszGet(), L"base");
    EXPECT_STREQ(c.pszGet(), L"bA");

    // The flags word travels with a private copy.
    a.SetFlags(0x40);
    CXYString<wchar_t> d = a;
    // Asking to modify a shared string duplicates it: d gets a new pointer and keeps the same text
    // and the flags value 0x40.
    ASSERT_EQ(d.__nPrepareModification(10), 0);
    EXPECT_NE(d.pszGetDyn(), a.pszGetDyn());
    EXPECT_EQ(d.dwGetFlags(), 0x40u);
    EXPECT_STREQ(d.pszGet(), L"base");
}

TEST_F(XYStringTest, SizeLimits) {
    CXYString<wchar_t> s(L"keep");
    struct {
        int n;
        int attendu;
    } const cas[] = {{-1, 108}, {0x7FFFFEFF + 1, 108}, {INT32_MIN, 108}};
    for (const auto& c : cas) {
        EXPECT_EQ(s.__nNew(c.n), c.attendu) << c.n;
        EXPECT_STREQ(s.pszGet(), L"keep") << "a refused request leaves the value";
        EXPECT_EQ(s.__nPrepareModification(c.n), c.attendu);
    }
    // The largest accepted length in bytes does not fit 32 bits for wide strings: refused
    // cleanly by the allocator path instead of wrapping around.
    EXPECT_EQ(s.__nNew(0x7FFFFEFF), 108);
    // __nNew(0) frees the block and leaves a null pointer rather than an empty block.
    EXPECT_EQ(s.__nNew(0), 0);
    EXPECT_EQ(s.pszGetDyn(), nullptr);

    // The allocator refuses the next request and returns 8 itself. nAffecte reports 108, and the
    // string reads as empty afterwards.
    m_alloc.nRefusSuivants = 1;
    EXPECT_EQ(s.nAffecte(L"x"), 108);
    EXPECT_TRUE(s.bEstVide());
}

TEST_F(XYStringTest, EditingOperations) {
    CXYString<wchar_t> s(L"  a;bb;ccc  ");
    // Trim strips both ends. nPos returns a character index or -1. Searching ';' from index 2 in
    // "a;bb;ccc" skips the ';' at 1 and finds the one at 4.
    ASSERT_EQ(s.Trim(), 0);
    EXPECT_STREQ(s.pszGet(), L"a;bb;ccc");
    EXPECT_EQ(s.nPos(L"bb"), 2);
    EXPECT_EQ(s.nPos(L"zz"), -1);
    EXPECT_EQ(s.nPos(L';', 2), 4);
    EXPECT_TRUE(s.bCommencePar(L"a;"));
    EXPECT_TRUE(s.bTerminePar(L"ccc"));
    EXPECT_FALSE(s.bTerminePar(L"xccc"));

    // Every ';' is replaced, and the text grows from 8 to 12 characters.
    ASSERT_EQ(s.Remplace(L";", L" | "), 0);
    EXPECT_STREQ(s.pszGet(), L"a | bb | ccc");
    // This overload replaces 4 characters at index 0 ("a | ") with "A:". Supprime and nMilieu
    // clamp a count that runs past the end.
    ASSERT_EQ(s.Remplace(0, 4, L"A:"), 0);
    EXPECT_STREQ(s.pszGet(), L"A:bb | ccc");
    ASSERT_EQ(s.Supprime(4, 100), 0);
    EXPECT_STREQ(s.pszGet(), L"A:bb");
    CXYString<wchar_t> m;
    ASSERT_EQ(s.nMilieu(m, 2, 10), 0);
    EXPECT_STREQ(m.pszGet(), L"bb");
    // With true, "B" matches the lowercase "bb", which gives "A:xx".
    ASSERT_EQ(s.Remplace(L"B", L"x", true), 0);
    EXPECT_STREQ(s.pszGet(), L"A:xx");

    // Appending a piece of itself (the block may move).
    ASSERT_EQ(s.nConcat(s.pszGet() + 2, 2), 0);
    EXPECT_STREQ(s.pszGet(), L"A:xxxx");
    ASSERT_EQ(s.nConcat(s), 0);
    EXPECT_STREQ(s.pszGet(), L"A:xxxxA:xxxx");

    CXYString<wchar_t> l;
    // A separator is added only between non-empty pieces: the first piece gets none, and the empty
    // piece is skipped entirely.
    ASSERT_EQ(l.nConcatSeparateur(L", ", L"a"), 0);
    ASSERT_EQ(l.nConcatSeparateur(L", ", L""), 0);
    ASSERT_EQ(l.nConcatSeparateur(L", ", L"b"), 0);
    EXPECT_STREQ(l.pszGet(), L"a, b");
    ASSERT_EQ(l.nAffecteMultiple(L"x", L"", L"yz"), 0);
    EXPECT_STREQ(l.pszGet(), L"xyz");
    // The first piece is l's own buffer, read before the result replaces it.
    ASSERT_EQ(l.nConcatMultiple(l.pszGet(), L"!"), 0);
    EXPECT_STREQ(l.pszGet(), L"xyzxyz!");
}

TEST_F(XYStringTest, Printf) {
    CXYString<wchar_t> w;
    // In a wide format, %ls takes a wide argument and %s a narrow one.
    ASSERT_EQ(w.nPrintf(L"%d-%ls-%s", 42, L"été", "ab"), 0);
    EXPECT_STREQ(w.pszGet(), L"42-été-ab");
    std::wstring grand(5000, L'z');
    // An argument of 5000 characters plus the two brackets gives 5002 characters, so the output
    // buffer grows to whatever the formatting needs.
    ASSERT_EQ(w.nPrintf(L"<%ls>", grand.c_str()), 0);
    EXPECT_EQ(w.nGetLength(), 5002);
    CXYString<char> a;
    ASSERT_EQ(a.nPrintf("%05d|%s", 7, "q"), 0);
    EXPECT_STREQ(a.pszGet(), "00007|q");
    // An empty formatting result leaves the string empty.
    ASSERT_EQ(a.nPrintf("%s", ""), 0);
    EXPECT_TRUE(a.bEstVide());
}

TEST_F(XYStringTest, FieldExtraction) {
    CXYString<wchar_t> trois(L"un;deux;trois");
    CXYString<wchar_t> deux(L"un;deux");
    CXYString<wchar_t> r;
    // Fields are numbered from 0, so field 2 of "un;deux;trois" is "trois". "un;deux" has only
    // fields 0 and 1, so asking for field 2 fails.
    EXPECT_TRUE(trois.bExtraitChaine(2, L';', r));
    EXPECT_STREQ(r.pszGet(), L"trois");
    EXPECT_FALSE(deux.bExtraitChaine(2, L';', r));
    int d = -1, l = -1;
    // Field 1 of "un;deux" starts at index 3 and has 4 characters. A trailing separator yields an
    // empty last field that still counts. An empty string has no field 0.
    EXPECT_TRUE(deux.bExtraitChainePos(1, L';', &d, &l));
    EXPECT_EQ(d, 3);
    EXPECT_EQ(l, 4);
    CXYString<wchar_t> finVide(L"a;");
    EXPECT_TRUE(finVide.bExtraitChainePos(1, L';', &d, &l));
    EXPECT_EQ(l, 0);
    EXPECT_FALSE(CXYString<wchar_t>().bExtraitChainePos(0, L';', &d, &l));
}

TEST_F(XYStringTest, ConversionBetweenWidths) {
    CXYString<char> a;
    // A length of -1 reads up to the terminator.
    ASSERT_EQ(a.nAffecteConversion(L"été €", -1, 1252), 0);
    EXPECT_STREQ(a.pszGet(), "\xE9t\xE9 \x80");
    CXYString<wchar_t> w;
    ASSERT_EQ(w.nAffecteConversion(a, 1252), 0);
    EXPECT_STREQ(w.pszGet(), L"été €");
    // An unknown code page converts as Windows-1252.
    ASSERT_EQ(a.nAffecteConversion(L"\u20AC", -1, 12345), 0);
    EXPECT_STREQ(a.pszGet(), "\x80");
    ASSERT_EQ(w.nAffecteConversion("\xC3\xA9", -1, 65001), 0);
    EXPECT_STREQ(w.pszGet(), L"é");
    // Unrepresentable characters become the default.
    int bDefaut = 0;
    CXYString<wchar_t> src(L"a\u4E2Db");
    // A character that 1252 cannot hold becomes the given default "#", and the flag is set to 1.
    ASSERT_EQ(a.nAffecteConversionExplicite(src, 1252, 0, "#", &bDefaut), 0);
    EXPECT_STREQ(a.pszGet(), "a#b");
    EXPECT_EQ(bDefaut, 1);
}

TEST_F(XYStringTest, PaddingMarkerCarriedOverUnconverted) {
    CXYString<wchar_t> w;
    const wchar_t t[] = {L'\u00E9', L'x', static_cast<wchar_t>(0xFFFFFFFF)};
    ASSERT_EQ(w.nAffecte(t, 3), 0);
    // Flag bit 1 marks the last character as a marker. Conversion then copies it across as a
    // single byte instead of converting it, and the bit moves to the target string. Converting
    // back restores the full-width value.
    w.SetFlags(1);
    CXYString<char> a;
    ASSERT_EQ(a.nAffecteConversionExplicite(w, 1252, 0), 0);
    ASSERT_EQ(a.nGetLength(), 3);
    EXPECT_EQ(std::string(a.pszGet(), 3), "\xE9x\xFF");
    EXPECT_EQ(a.dwGetFlags() & 1, 1u);
    // And back.
    CXYString<wchar_t> retour;
    ASSERT_EQ(retour.nAffecteConversion(a, 1252), 0);
    ASSERT_EQ(retour.nGetLength(), 3);
    EXPECT_EQ(retour[2], static_cast<wchar_t>(0xFFFFFFFF));
    EXPECT_EQ(retour.dwGetFlags() & 1, 1u);
    // Without the flag the last character is ordinary text.
    w.SetFlags(0);
    ASSERT_EQ(a.nAffecteConversionExplicite(w, 1252, 0, "?"), 0);
    EXPECT_EQ(std::string(a.pszGet()), "\xE9x?");
    EXPECT_EQ(a.dwGetFlags() & 1, 0u);
}

TEST_F(XYStringTest, ConcurrentSharingKeepsCountsExact) {
    CXYString<wchar_t> s(L"shared");
    std::vector<std::thread> th;
    for (int i = 0; i < 4; ++i)
        th.emplace_back([&] {
            for (int k = 0; k < 20000; ++k) {
                // Four threads each share and release s 40000 times (two copies per iteration).
                // Afterwards the count must be exactly 1, and TearDown's leak check must find the
                // block freed.
                CXYString<wchar_t> c(s);
                CXYString<wchar_t> d = c;
            }
        });
    for (auto& t : th) t.join();
    EXPECT_EQ(s.nGetRefCount(), 1);
}

TEST_F(XYStringTest, ManipAUBDescriptor) {
    CXYString<wchar_t> w(L"abc");
    CXYString<char> a("abcd");
    const uint8_t octets[] = {1, 2, 3, 4, 5};
    CJXBIN b(octets, 5);
    struct {
        STManipAUB m;
        int nLong;
        uint32_t nUtile, nContenu;
    } const cas[] = {
        {{w.pszGetDyn(), 16}, 3, 12, 16}, {{a.pszGetDyn(), 19}, 4, 4, 5},
        {{b.pbyGet(), 28}, 5, 5, 5},      {{nullptr, 16}, 0, 0, 0},
        {{a.pszGetDyn(), 8}, 0, 0, 0},
    };
    // Each case pairs a pointer with a type number and the lengths expected from it. A null
    // pointer gives zeros, and so does type 8 on a string, so an unlisted type reads as empty.
    for (const auto& c : cas) {
        EXPECT_EQ(c.m.nGetLongueur(), c.nLong) << c.m.m_nType;
        EXPECT_EQ(c.m.nGetTailleUtile(), c.nUtile);
        // n starts at 99 so that the check proves pbyGetContenu writes the length, even for the
        // empty cases.
        uint32_t n = 99;
        c.m.pbyGetContenu(&n);
        EXPECT_EQ(n, c.nContenu);
    }
    // A default descriptor yields empty texts, never null.
    EXPECT_STREQ(STManipAUB{}.pszGetStringW(), L"");
    EXPECT_STREQ(STManipAUB{}.pszGetStringA(), "");
}
