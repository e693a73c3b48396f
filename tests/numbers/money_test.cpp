// CMoney: reading and writing text, arithmetic with its overflow rules, rounding, parts and keys.
// Expected values are plain decimal arithmetic (checked by hand or with Python's decimal module).
#include "numbers/money.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

namespace {

using namespace yv;

// Parses text into a zero-initialised value and marks the test failed when the reader returns
// null. A failed read leaves the target unchanged (see ReadingOverflowFails), so a bad case then
// yields zero rather than leftover data.
CMoney M(std::string_view text) {
    CMoney m{};
    EXPECT_NE(pstChaineVersMonetaire(m, text), nullptr) << text;
    return m;
}
// Prints the value as plain decimal text, with trailing fractional zeros dropped and no point for
// whole numbers, as the round-trip cases show.
std::string S(const CMoney& m) {
    return pszMonetaireVersChaineC(m);
}

TEST(Money, LayoutOfOneAndMinusOne) {
    CMoney one = M("1");
    // One is stored as 1,000,000 millionths, which is 0xF4240. The low word comes first, so word 0
    // holds 0x4240, word 1 holds 0x000F, and the top word stays 0.
    EXPECT_EQ(one.m_awMot[0], 0x4240);
    EXPECT_EQ(one.m_awMot[1], 0x000F);
    EXPECT_EQ(one.m_awMot[4], 0);
    CMoney minus = M("-1");
    // The 10 bytes compared are the five 16-bit words, so the parsed values must match the
    // library's constants for one and minus one bit for bit.
    EXPECT_EQ(0, std::memcmp(&minus, &gstMoinsMillion, 10));
    EXPECT_EQ(0, std::memcmp(&one, &gstMillion, 10));
}

TEST(Money, TextRoundTrip) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"12.3456789", "12.345678"},  // decimals beyond the sixth are ignored, not rounded
        {"-0.5", "-0.5"},
        {"3", "3"},
        {"  +2.50", "2.5"},
        {"-.25", "-0.25"},
        {"", "0"},
        {"-0", "0"},
        {"7abc", "7"},
        {"1.5.3", "1.5"},
        {"604462909807314587.353087", "604462909807314587.353087"},  // the largest value
        {"-604462909807314587.353087", "-604462909807314587.353087"},
    };
    // Each input is parsed, then printed back and compared with the expected text.
    for (const auto& c : cases) EXPECT_EQ(S(M(c.in)), c.out) << c.in;

    CMoney m{};
    // The wide-string overload returns the target's own address on success and reads the
    // full-width minus as a sign.
    EXPECT_EQ(pstChaineVersMonetaire(m, std::wstring_view(L"\uFF0D4.5")), &m);  // full-width minus
    EXPECT_EQ(S(m), "-4.5");
}

TEST(Money, ReadingOverflowFails) {
    CMoney m = M("5");
    // 604462909807314587.353088 is 2^79 millionths, one unit above the largest value, so it
    // already fails.
    EXPECT_EQ(pstChaineVersMonetaire(m, std::string_view("604462909807314587.353088")), nullptr);
    EXPECT_EQ(pstChaineVersMonetaire(m, std::string_view("99999999999999999999999")), nullptr);
    // Neither failed read touched m.
    EXPECT_EQ(S(m), "5");  // left unchanged
}

TEST(Money, ExtremesAndMinimumText) {
    CMoney m;
    // The largest value is 2^79-1 millionths and the smallest is -2^79. The negative end is one
    // unit further from zero, which is why its text ends in 353088.
    SetMonetaireToMax(m);
    EXPECT_EQ(S(m), "604462909807314587.353087");
    SetMonetaireToMin(m);
    EXPECT_EQ(S(m), "-604462909807314587.353088");
    // The absolute value of the smallest pattern would be 2^79 millionths, which does not fit, so
    // the call returns null.
    EXPECT_EQ(pstAbsMonetaire(m), nullptr);
}

TEST(Money, AdditionOverflow) {
    CMoney max;
    SetMonetaireToMax(max);
    CMoney m = max;
    // Adding one, or incrementing, at the largest value overflows and fails.
    EXPECT_EQ(pstAddMonetaire(m, gstMillion), nullptr);
    EXPECT_FALSE(bIncrementeMonetaire(m));
    // A raw low word of 1 is a single millionth, the smallest step.
    CMoney tiny{{1, 0, 0, 0, 0}};
    EXPECT_EQ(pstAddMonetaire(m, tiny), nullptr);
    // -max - 1 millionth would be the smallest pattern: refused so results can be negated.
    m = max;
    NegMonetaire(m);
    EXPECT_EQ(pstSubMonetaire(m, tiny), nullptr);
    // Mixed signs never overflow.
    m = max;
    CMoney neg = max;
    NegMonetaire(neg);
    // max plus -max gives exactly zero.
    ASSERT_NE(pstAddMonetaire(m, neg), nullptr);
    EXPECT_TRUE(bMonetaireZero(m));
}

// Worked limits: 1000000000000 * 1000000 is 1e18, above the roughly 6.04e17 ceiling, so it fails.
// -302231454903657293.676543 * 2 stays one unit inside the negative limit. 100 / 6.55957 =
// 15.2449016..., truncated to six decimals.
TEST(Money, Arithmetic) {
    struct Case {
        char op;
        const char *a, *b, *r;  // r == nullptr: fails
    } cases[] = {
        {'+', "1.25", "2.5", "3.75"},
        {'-', "1", "2.5", "-1.5"},
        {'*', "1.5", "-2", "-3"},
        {'*', "0.000001", "0.5", "0"},  // truncated toward zero
        {'*', "-0.000001", "0.5", "0"},
        {'*', "123456.789", "1000", "123456789"},
        {'*', "1000000000000", "1000000", nullptr},
        {'*', "-302231454903657293.676543", "2", "-604462909807314587.353086"},
        {'/', "1", "3", "0.333333"},
        {'/', "-1", "3", "-0.333333"},
        {'/', "2", "-3", "-0.666666"},
        {'/', "1", "0", nullptr},
        {'/', "100", "6.55957", "15.244901"},
        {'/', "604462909807314587", "0.5", nullptr},
        {'/', "604462909807314587.353087", "604462909807314587.353087", "1"},
    };
    // Each operator writes its result into a in place and returns a pointer, or null on failure.
    for (const auto& c : cases) {
        CMoney a = M(c.a), b = M(c.b);
        CMoney* r = nullptr;
        switch (c.op) {
            case '+':
                r = pstAddMonetaire(a, b);
                break;
            case '-':
                r = pstSubMonetaire(a, b);
                break;
            case '*':
                r = pstMulMonetaire(a, b);
                break;
            case '/':
                r = pstDivMonetaire(a, b);
                break;
        }
        if (!c.r) {
            EXPECT_EQ(r, nullptr) << c.a << c.op << c.b;
        } else {
            ASSERT_NE(r, nullptr) << c.a << c.op << c.b;
            // The result is read from a, the left operand, which the call overwrote.
            EXPECT_EQ(S(a), c.r) << c.a << c.op << c.b;
        }
    }
}

TEST(Money, Rounding) {
    struct Case {
        const char* in;
        int n;
        const char *half, *down, *up;
    } cases[] = {
        {"2.345", 2, "2.35", "2.34", "2.35"},
        {"-2.345", 2, "-2.35", "-2.35", "-2.34"},
        {"2.344999", 2, "2.34", "2.34", "2.35"},
        {"-0.5", 0, "-1", "-1", "0"},
        {"0.5", 0, "1", "0", "1"},
        {"7.123456", 6, "7.123456", "7.123456", "7.123456"},
        {"7.123456", 5, "7.12346", "7.12345", "7.12346"},
        {"-7", 1, "-7", "-7", "-7"},
    };
    // Three modes are tested. pstArrMonetaire rounds half away from zero, so -0.5 gives -1. The
    // Inf variant goes toward minus infinity, so -2.345 gives -2.35. The Sup variant goes toward
    // plus infinity, so -0.5 gives 0.
    for (const auto& c : cases) {
        CMoney a = M(c.in), b = a, d = a;
        ASSERT_NE(pstArrMonetaire(a, c.n), nullptr);
        ASSERT_NE(pstArrMonetaireInf(b, c.n), nullptr);
        ASSERT_NE(pstArrMonetaireSup(d, c.n), nullptr);
        EXPECT_EQ(S(a), c.half) << c.in << " " << c.n;
        EXPECT_EQ(S(b), c.down) << c.in << " " << c.n;
        EXPECT_EQ(S(d), c.up) << c.in << " " << c.n;
    }
    CMoney max;
    SetMonetaireToMax(max);
    // Rounding fails only when the rounded value does not fit: the largest value (ending in
    // .353087) rounds down to a value that does, though half a unit added to it would not.
    CMoney arrondi = max;
    // The fraction .353087 is under one half, so rounding gives 604462909807314587, which fits.
    ASSERT_NE(pstArrMonetaire(arrondi, 0), nullptr);
    EXPECT_EQ(S(arrondi), "604462909807314587");
    arrondi = max;
    ASSERT_NE(pstArrMonetaire(arrondi, 2), nullptr);
    EXPECT_EQ(S(arrondi), "604462909807314587.35");
    EXPECT_EQ(pstArrMonetaireSup(max, 0), nullptr);  // 604462909807314588 does not fit
    NegMonetaire(max);
    // After negation the value is -604462909807314587.353087. Its integer part by flooring is
    // -604462909807314588, which lies below the smallest value -604462909807314587.353088, so the
    // call fails.
    EXPECT_EQ(pstEntMonetaire(max), nullptr);
}

TEST(Money, IntegerAndDecimalParts) {
    struct Case {
        const char *in, *ent, *dec;
    } cases[] = {
        {"-1.25", "-2", "0.25"}, {"1.25", "1", "0.25"}, {"-3", "-3", "0"}, {"0.75", "0", "0.75"}};
    // pstEntMonetaire floors (-1.25 gives -2), while pstDecMonetaire keeps the fraction without
    // its sign (-1.25 gives 0.25). For negatives, the two parts do not add back to the input.
    for (const auto& c : cases) {
        CMoney e = M(c.in), d = M(c.in);
        ASSERT_NE(pstEntMonetaire(e), nullptr);
        ASSERT_NE(pstDecMonetaire(d), nullptr);
        EXPECT_EQ(S(e), c.ent) << c.in;
        EXPECT_EQ(S(d), c.dec) << c.in;
    }
}

TEST(Money, IntegerConversions) {
    CMoney m;
    ASSERT_NE(pstTresLongVersMonetaire(m, -9), nullptr);
    EXPECT_EQ(S(m), "-9");
    EXPECT_EQ(pstTresLongVersMonetaire(m, INT64_MAX), nullptr);  // 9.2e18 units do not fit
    // 604462909807314587 is the largest whole number that fits; one more does not.
    ASSERT_NE(pstTresLongSansSigneVersMonetaire(m, 604462909807314587ull), nullptr);
    EXPECT_EQ(pstTresLongSansSigneVersMonetaire(m, 604462909807314588ull), nullptr);

    int32_t i = 0;
    // The fraction is dropped toward zero, so -2147483648.9 gives INT32_MIN and -7.9 gives -7.
    // 2147483648 is above INT32_MAX and is refused.
    EXPECT_TRUE(bMonetaireVersInt32(M("-2147483648.9"), i));
    EXPECT_EQ(i, INT32_MIN);
    EXPECT_FALSE(bMonetaireVersInt32(M("2147483648"), i));
    EXPECT_EQ(lMonetaireVersInt32(M("-7.9")), -7);
    int64_t l = 0;
    EXPECT_TRUE(bMonetaireVersTresLong(M("-604462909807314587.3"), l));
    EXPECT_EQ(l, -604462909807314587ll);
    uint64_t u = 0;
    // -1 has no unsigned form, but -0.5 truncates to 0 and is accepted.
    EXPECT_FALSE(bMonetaireVersTresLongSansSigne(M("-1"), u));
    EXPECT_TRUE(bMonetaireVersTresLongSansSigne(M("-0.5"), u));
    EXPECT_EQ(u, 0u);
}

TEST(Money, RealConversions) {
    CMoney m;
    ASSERT_NE(pstDoubleVersMonetaire(m, 0.1), nullptr);
    EXPECT_EQ(S(m), "0.1");
    ASSERT_NE(pstDoubleVersMonetaire(m, -1234.5678915), nullptr);  // "%.6f" rounds the text
    EXPECT_EQ(S(m), "-1234.567892");
    // Values too large for the range, and NaN, are refused with null.
    EXPECT_EQ(pstDoubleVersMonetaire(m, 1e30), nullptr);
    EXPECT_EQ(pstDoubleVersMonetaire(m, std::numeric_limits<double>::quiet_NaN()), nullptr);
    EXPECT_DOUBLE_EQ(dMonetaireVersDouble(M("-12.5")), -12.5);
}

TEST(Money, HexAndOctal) {
    // Hex and octal show the raw 80-bit two's-complement pattern without leading zeros. One is
    // F4240, minus one millionth is twenty F digits, and 0.000008 is 8 units, octal 10.
    EXPECT_EQ(pszMonetaireVersChaineHexa(M("1")), "F4240");
    EXPECT_EQ(pszMonetaireVersChaineHexa(M("-0.000001")), "FFFFFFFFFFFFFFFFFFFF");
    EXPECT_EQ(pszMonetaireVersChaineOctale(M("0.000008")), "10");
    CMoney m;
    // Surrounding spaces and a 0x prefix are accepted. Twenty-one hex digits starting with 1 need
    // 81 bits and are refused, as is a non-hex letter.
    ASSERT_NE(pstChaineHexaVersMonetaire(m, " 0xFFFFFFFFFFFFFFFFFFFF "), nullptr);
    EXPECT_EQ(S(m), "-0.000001");
    EXPECT_EQ(pstChaineHexaVersMonetaire(m, "1FFFFFFFFFFFFFFFFFFFF"), nullptr);  // 81 bits
    EXPECT_EQ(pstChaineHexaVersMonetaire(m, "12G"), nullptr);
}

TEST(Money, ComparisonAndSortableKeys) {
    // The texts are in ascending order. Each key must read back to an equal value, each neighbour
    // must compare as -1 or 1, and the keys themselves, compared bytewise by std::array's
    // operator<, must be sorted too.
    std::vector<std::string> texts = {
        "-604462909807314587", "-2", "-0.000001", "0", "0.000001", "1", "65536",
        "604462909807314587"};
    std::vector<std::array<uint8_t, 10>> keys;
    for (size_t i = 0; i < texts.size(); ++i) {
        CMoney m = M(texts[i]);
        keys.push_back(MonetaireVersCle(m));
        CMoney back = CleVersMonetaire(keys.back());
        EXPECT_EQ(nCmpMonetaire(back, m), 0);
        if (i) {
            EXPECT_EQ(nCmpMonetaire(M(texts[i - 1]), m), -1) << texts[i];
            EXPECT_EQ(nCmpMonetaire(m, M(texts[i - 1])), 1) << texts[i];
        }
    }
    EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
    // Comparing with an int32 follows the same -1/0/1 convention: -2.000001 is below -2.
    EXPECT_EQ(nCmpMonetaireEtInt32(M("-2"), -2), 0);
    EXPECT_EQ(nCmpMonetaireEtInt32(M("-2.000001"), -2), -1);
}

}  // namespace
