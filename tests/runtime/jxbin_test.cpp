// Binary buffers: sharing, copy on write, searches, comparisons, separators, conversions.
#include "runtime/jxbin.h"

#include <gtest/gtest.h>

#include <string>

#include "test_allocator.h"

namespace {
CJXBIN B(const std::string& s) {
    return CJXBIN(s.data(), static_cast<int>(s.size()));
}
std::string S(const CJXBIN& b) {
    return b.bEstVide() ? std::string()
                        : std::string(reinterpret_cast<const char*>(b.pbyGet()), b.nGetSize());
}
}  // namespace

class JXBinTest : public CTestAllocFixture {};

// A default-constructed buffer owns no block, so its pointer is null and its size, capacity and
// reference count are all 0.
TEST_F(JXBinTest, EmptyBufferIsNullHandle) {
    CJXBIN b;
    EXPECT_EQ(b.pbyGet(), nullptr);
    EXPECT_EQ(b.nGetSize(), 0);
    EXPECT_EQ(b.nGetCapacity(), 0);
    EXPECT_EQ(b.nGetRefCount(), 0);
    b = B("abc");
    // Assigning 0 bytes leaves no block at all; m_alloc.nVivants at 0 shows that the former "abc"
    // block was freed.
    ASSERT_EQ(b.nAssign("x", 0), 0);  // 0 bytes releases the block
    EXPECT_EQ(b.pbyGet(), nullptr);
    EXPECT_EQ(m_alloc.nVivants, 0);
    // A negative length, a memory size close to the int limit and a negative memory size are each
    // refused with 108 and do not allocate.
    EXPECT_EQ(b.nAssign("x", -1), 108);
    EXPECT_EQ(b.nSetMemorySize(0x7FFFFF00), 108);
    EXPECT_EQ(b.nSetMemorySize(-5), 108);
}

TEST_F(JXBinTest, NoTerminatorAndExactLength) {
    // The length 3 keeps the middle zero byte, and the capacity is also 3, so no terminator byte
    // is added.
    CJXBIN b = B(std::string("a\0b", 3));
    EXPECT_EQ(b.nGetSize(), 3);
    EXPECT_EQ(b.nGetCapacity(), 3);  // a buffer asks exactly its bytes
    EXPECT_EQ(S(b), std::string("a\0b", 3));
}

TEST_F(JXBinTest, SharingAndCopyOnWrite) {
    CJXBIN a = B("abcdef");
    // Copying shares the block: both buffers hold the same pointer and the block's count rises to
    // 2.
    CJXBIN b(a);
    EXPECT_EQ(a.pbyGet(), b.pbyGet());
    EXPECT_EQ(a.nGetRefCount(), 2);
    // Truncating the shared b gives b its own block first; a keeps its six bytes and its count
    // falls back to 1.
    b.Tronque(3);  // truncating through one leaves the other unchanged
    EXPECT_EQ(S(a), "abcdef");
    EXPECT_EQ(S(b), "abc");
    EXPECT_EQ(a.nGetRefCount(), 1);

    CJXBIN c(a);
    ASSERT_EQ(c.nAssign("xy", 2), 0);  // shared: a new block
    EXPECT_EQ(S(a), "abcdef");
    CJXBIN d(a);
    // Both nConcat and Remplace on the shared d work on d's own copy, so a stays "abcdef" while d
    // becomes "Zbcdef!".
    ASSERT_EQ(d.nConcat("!", 1), 0);
    ASSERT_EQ(d.Remplace(0, 1, "Z", 1), 0);
    EXPECT_EQ(S(a), "abcdef");
    EXPECT_EQ(S(d), "Zbcdef!");

    CJXBIN e;
    // Take moves the content into e and leaves d with a null pointer.
    e.Take(d);
    EXPECT_EQ(d.pbyGet(), nullptr);
    EXPECT_EQ(S(e), "Zbcdef!");
    // Truncation clears the padding-marker bit.
    yv::rt::pDynBloc(e.pbyGet())->dwFlags = 1;
    e.Tronque(2);
    EXPECT_EQ(e.dwGetFlags() & 1, 0u);
    e.Tronque(5);  // beyond the length: nothing
    EXPECT_EQ(S(e), "Zb");
}

TEST_F(JXBinTest, SearchAtTheVeryEnd) {
    CJXBIN b = B("abcabc");
    // Each case gives a pattern, a start offset and the index of its first match at or after that
    // offset, or -1.
    struct {
        const char* motif;
        int nDebut, attendu;
    } const cas[] = {{"bc", 0, 1},  {"bc", 2, 4}, {"bc", 4, 4},  {"bc", 5, -1},
                     {"abc", 3, 3}, {"", 0, -1},  {"x", -1, -1}, {"abcabcd", 0, -1}};
    // "bc" from 4 matches at 4, the last place where two bytes still fit in six; from 5 only one
    // byte is left, so -1. An empty pattern, a negative start and a pattern longer than the buffer
    // all give -1.
    for (const auto& c : cas)
        EXPECT_EQ(b.nPos(c.motif, static_cast<int>(std::strlen(c.motif)), c.nDebut), c.attendu)
            << c.motif << " from " << c.nDebut;
    EXPECT_EQ(CJXBIN().nPos("a", 1, 0), -1);
    // An empty needle counts as contained, although nPos with an empty pattern returns -1.
    EXPECT_TRUE(CJXBIN::bContient(b, CJXBIN()));
    EXPECT_TRUE(CJXBIN::bContient(b, B("ca")));
    EXPECT_TRUE(CJXBIN::bCommencePar(b, B("abc")));
    EXPECT_FALSE(CJXBIN::bCommencePar(B("ab"), B("abc")));
    EXPECT_TRUE(CJXBIN::bTerminePar(b, B("cabc")));
    EXPECT_TRUE(CJXBIN::bTerminePar(CJXBIN(), CJXBIN()));
    // A suffix longer than the buffer never matches.
    EXPECT_FALSE(CJXBIN::bTerminePar(B("c"), B("bc")));
}

TEST_F(JXBinTest, Comparisons) {
    struct {
        std::string a, b;
        int n, complet, borne;
    } const cas[] = {
        {"ab", "abc", 2, -1, 0}, {"ab", "abc", 3, -1, -1},  {"abc", "ab", 3, 1, 1},
        {"ab", "ab", 5, 0, 0},   {"\x80", "\x7f", 1, 1, 1}, {"abx", "aby", 2, -1, 0},
        {"", "a", 0, -1, 0},     {"b", "abc", 9, 1, 1},
    };
    // complet is the result of a full comparison, and borne the result over the first n bytes.
    // With "ab" and "abc", n=2 gives 0, and n=3 gives -1 because the shorter one runs out first.
    // "\x80" above "\x7f" shows that bytes compare unsigned. An n past both lengths acts like a
    // full comparison.
    for (const auto& c : cas) {
        EXPECT_EQ(CJXBIN::nCompare(B(c.a), B(c.b)), c.complet) << c.a << "|" << c.b;
        EXPECT_EQ(CJXBIN::nCompare(B(c.a), B(c.b), c.n), c.borne)
            << c.a << "|" << c.b << " n=" << c.n;
    }
}

TEST_F(JXBinTest, ConcatWithSeparatorNeverDoublesIt) {
    struct {
        std::string avant, piece;
        bool bSaute;
        std::string apres;
    } const cas[] = {
        {"", "a", true, "a"},      {"", "a", false, ",a"},    {"x", "a", false, "x,a"},
        {"x,", "a", false, "x,a"}, {"x", ",a", false, "x,a"}, {"x", "", false, "x"},
        {"x,", "", false, "x,"},   {"", "", false, ""},
    };
    // The separator "," is added only when needed. With bSaute set, an empty buffer gets "a" with
    // nothing before it; without bSaute it gets ",a". A trailing "," on the content or a leading
    // "," on the piece is not doubled. An empty piece adds nothing, not even the separator.
    for (const auto& c : cas) {
        CJXBIN b = B(c.avant);
        CJXBIN p = B(c.piece);
        ASSERT_EQ(b.nConcatSeparateur(B(","), &p, c.bSaute), 0);
        EXPECT_EQ(S(b), c.apres) << "'" << c.avant << "' + '" << c.piece << "'";
    }
    CJXBIN b = B("x");
    // A null piece leaves the buffer unchanged.
    ASSERT_EQ(b.nConcatSeparateur(B(","), nullptr, false), 0);
    EXPECT_EQ(S(b), "x");
}

TEST_F(JXBinTest, PiecesAndRepetition) {
    CJXBIN b = B("0123456789");
    // clMilieu(start, count): a count of -1, or one running past the end, takes the rest ("89"). A
    // start at 10 or beyond, a negative start or a zero count gives an empty result.
    EXPECT_EQ(S(b.clMilieu(2, 3)), "234");
    EXPECT_EQ(S(b.clMilieu(8, -1)), "89");
    EXPECT_EQ(S(b.clMilieu(8, 50)), "89");
    EXPECT_EQ(S(b.clMilieu(10, 1)), "");
    EXPECT_EQ(S(b.clMilieu(-1, 1)), "");
    EXPECT_EQ(S(b.clMilieu(3, 0)), "");
    ASSERT_EQ(b.nMilieu(b, 1, 2), 0);  // into itself
    EXPECT_EQ(S(b), "12");
    CJXBIN r;
    // Three copies of "ab" make 6 bytes, and zero copies empty r. 0x40000000 copies of 2 bytes
    // would need 2^31 bytes, more than an int holds, so 108 is returned.
    ASSERT_EQ(r.nRepete(B("ab"), 3), 0);
    EXPECT_EQ(S(r), "ababab");
    ASSERT_EQ(r.nRepete(B("ab"), 0), 0);
    EXPECT_TRUE(r.bEstVide());
    EXPECT_EQ(r.nRepete(B("ab"), 0x40000000), 108);
    CJXBIN c;
    ASSERT_EQ(CJXBIN::nConcatInit(c, B("ab"), B("cd")), 0);
    EXPECT_EQ(S(c), "abcd");
    // Appending a buffer to itself gives its content twice.
    ASSERT_EQ(c.nConcat(c), 0);
    EXPECT_EQ(S(c), "abcdabcd");
    // A count of 10 from offset 6 runs past the 8 bytes, so everything from 6 on becomes "XYZ".
    ASSERT_EQ(c.Remplace(6, 10, "XYZ", 3), 0);
    EXPECT_EQ(S(c), "abcdabXYZ");
    ASSERT_EQ(c.Remplace(9, 1, "!", 1), 0);  // at the length: nothing
    EXPECT_EQ(S(c), "abcdabXYZ");
}

TEST_F(JXBinTest, CharacterSetConversions) {
    CJXBIN b;
    // 0xE9 in code page 1252 and 't', with -1 meaning up to the terminator, give two wide
    // characters. The size of 8 bytes means 4 bytes per wchar_t here, with no terminator stored.
    ASSERT_EQ(b.nAffecteToUNICODE("\xE9t", -1, 1252), 0);
    ASSERT_EQ(b.nGetSize(), 8);
    EXPECT_EQ(reinterpret_cast<const wchar_t*>(b.pbyGet())[0], L'\u00E9');
    // A length of 0 converts nothing and empties the buffer.
    ASSERT_EQ(b.nAffecteToUNICODE("abc", 0, 1252), 0);
    EXPECT_TRUE(b.bEstVide());
    int bDefaut = 0;
    // U+20AC becomes byte 0x80 in code page 1252. U+4E2D has no byte there, so it becomes "?" and
    // bDefaut is set to 1. The capacity covers the 3 bytes plus the 4 passed as the last argument.
    ASSERT_EQ(b.nAffecteToANSI(L"\u20ACx\u4E2D", -1, 1252, 0, "?", &bDefaut, 4), 0);
    EXPECT_EQ(S(b), "\x80x?");
    EXPECT_EQ(bDefaut, 1);
    EXPECT_GE(b.nGetCapacity(), 3 + 4);
    // The UTF-8 pair C3 A9 from code page 65001 becomes the single byte E9 in 1252.
    ASSERT_EQ(b.nAffecteANSIToANSI("\xC3\xA9", -1, 65001, 1252), 0);
    EXPECT_EQ(S(b), "\xE9");
}

TEST_F(JXBinTest, RefusedAllocationKeepsFormerContent) {
    CJXBIN a = B("keep");
    CJXBIN b(a);
    // The next allocation is refused, so nConcat on the shared b returns 108 and both buffers
    // still read "keep".
    m_alloc.nRefusSuivants = 1;
    EXPECT_EQ(b.nConcat("more", 4), 108);
    EXPECT_EQ(S(b), "keep");
    EXPECT_EQ(S(a), "keep");
}
