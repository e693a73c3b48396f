// Ciphers and the Crypte / Decrypte byte core.
#include <gtest/gtest.h>

#include "codec/crypt_pipeline.h"
#include "codec_test_util.h"

namespace yv::codec {
namespace {

using test::Genere;
using test::Hex;
using test::Texte;

TEST(RC5, PublishedVectorsThroughTheSwappedBlockLayout) {
    // RC5-32/12/16 vectors from Rivest's RC5 paper.  Our block is standard RC5 with the two
    // words swapped, so the plaintext and ciphertext words appear swapped.
    struct {
        const char *cle, *clair, *chiffre;
    } cas[] = {
        {"00000000000000000000000000000000", "0000000000000000", "21A5DBEE154B8F6D"},
        {"915F4619BE41B2516355A50110A9CE91", "21A5DBEE154B8F6D", "F7C013AC5B2B8952"},
    };
    auto echange = [](Octets b) {
        std::rotate(b.begin(), b.begin() + 4, b.end());
        return b;
    };
    for (auto& c : cas) {
        CCryptRC5 rc5(12);
        rc5.bSetCryptKey(Hex(c.cle).data(), 16);
        Octets d = echange(Hex(c.clair));
        rc5.Crypt(reinterpret_cast<uint8_t*>(d.data()), d.size());
        EXPECT_EQ(d, echange(Hex(c.chiffre)));
        rc5.Uncrypt(reinterpret_cast<uint8_t*>(d.data()), d.size());
        EXPECT_EQ(d, echange(Hex(c.clair)));
    }
}

TEST(RC5, SevenBytesUseOnlyTheTrailingCipherAndEightOnlyTheBlock) {
    for (int tours : {8, 16}) {
        CCryptRC5 rc5(tours);
        rc5.bSetPasswordBinary(Texte("secret"));
        Octets sept = Texte("ABCDEFG"), huit = Texte("ABCDEFGH");
        rc5.Crypt(reinterpret_cast<uint8_t*>(sept.data()), 7);
        rc5.Crypt(reinterpret_cast<uint8_t*>(huit.data()), 8);
        // Trailing bytes chain on the previous cipher byte from prev = 0: the first byte depends
        // on the first plain byte alone, whatever follows.
        Octets autre = Texte("AZZZZZZ");
        rc5.Crypt(reinterpret_cast<uint8_t*>(autre.data()), 7);
        EXPECT_EQ(sept[0], autre[0]);
        EXPECT_NE(sept[1], autre[1]);
        // Eight bytes: the first 7 cipher bytes differ from the 7-byte case (block cipher).
        EXPECT_NE(Octets(huit.begin(), huit.begin() + 7), sept);
        rc5.Uncrypt(reinterpret_cast<uint8_t*>(sept.data()), 7);
        rc5.Uncrypt(reinterpret_cast<uint8_t*>(huit.data()), 8);
        EXPECT_EQ(sept, Texte("ABCDEFG"));
        EXPECT_EQ(huit, Texte("ABCDEFGH"));
    }
}

TEST(HomeMade, OneByteDependsOnlyOnTheSumOfTheKeyWords) {
    // Two keys whose four 32-bit words have the same sum.
    CleCrypt k1{}, k2{};
    k1[0] = 5;
    k2[4] = 2;
    k2[8] = 3;
    for (int b = 0; b < 256; ++b) {
        uint8_t x = uint8_t(b), y = uint8_t(b);
        CCryptHomeMade::CryptAvec(k1, &x, 1);
        CCryptHomeMade::CryptAvec(k2, &y, 1);
        ASSERT_EQ(x, y);
        // s = 5: d = (b - 0x35) ^ 5
        ASSERT_EQ(x, uint8_t((b - 0x35) ^ 5));
        CCryptHomeMade::UncryptAvec(k1, &x, 1);
        ASSERT_EQ(x, b);
    }
}

TEST(HomeMade, TwoAndThreeBytesByHand) {
    CleCrypt k{};
    for (int i = 0; i < 16; ++i) k[size_t(i)] = uint8_t(i * 17);
    // n = 2: d0 = (d1 + d0) ^ k15; i = 1, j = 0: d1 = (d0 + d1 + d0) ^ k15; d0 = (d1 + d0) ^ k0.
    uint8_t d[2] = {1, 2};
    CCryptHomeMade::CryptAvec(k, d, 2);
    const uint8_t a0 = uint8_t((2 + 1) ^ 0xFF);
    const uint8_t a1 = uint8_t((a0 + 2 + a0) ^ 0xFF);
    EXPECT_EQ(d[1], a1);
    EXPECT_EQ(d[0], uint8_t((a1 + a0) ^ 0));
    // n = 3: i = 1 is the middle (j == i): d1 = (((d0 + d1) ^ k15) + 17) ^ k0; then i = 2,
    // j = 0 with key position 1: d2 = (d1 + d2 + d0) ^ k14; d0 = (d2 + d0) ^ k1.
    uint8_t e[3] = {1, 2, 3};
    CCryptHomeMade::CryptAvec(k, e, 3);
    const uint8_t b0 = uint8_t((3 + 1) ^ 0xFF);
    const uint8_t b1 = uint8_t((((b0 + 2) ^ 0xFF) + 17) ^ 0);
    const uint8_t b2 = uint8_t((b1 + 3 + b0) ^ 0xEE);
    EXPECT_EQ(e[1], b1);
    EXPECT_EQ(e[2], b2);
    EXPECT_EQ(e[0], uint8_t((b2 + b0) ^ 0x11));
}

TEST(Ciphers, RoundTripEveryLengthAndMethod) {
    for (int m = 1; m <= 3; ++m)
        for (size_t n : {0, 1, 2, 3, 7, 8, 9, 15, 16, 17, 31, 32, 33, 1000}) {
            const Octets in = Genere(0, n, uint32_t(n + m));
            auto c = pclCreeCrypt(m, Texte("mot de passe"));
            Octets d = in;
            c->Crypt(reinterpret_cast<uint8_t*>(d.data()), d.size());
            if (n >= 4) {
                EXPECT_NE(d, in) << m << " " << n;
            }
            c->Uncrypt(reinterpret_cast<uint8_t*>(d.data()), d.size());
            ASSERT_EQ(d, in) << m << " " << n;
        }
    EXPECT_EQ(pclCreeCrypt(4, {}), nullptr);
}

TEST(Ciphers, KeyDerivations) {
    CCryptHomeMade h;
    CCryptRC5 r(8);
    // Different passwords give different keys; an empty password keeps the starting constant.
    EXPECT_NE(h.BuildCryptKeyBinary(Texte("a")), h.BuildCryptKeyBinary(Texte("b")));
    EXPECT_EQ(h.BuildCryptKeyBinary({}), h.Cle());
    EXPECT_NE(r.BuildCryptKeyBinary(Texte("a")), r.BuildCryptKeyBinary(Texte("b")));
    // Passwords of 1..200 bytes (across the 64-byte block boundaries of the RC5 digest).
    for (size_t n = 1; n < 200; ++n) {
        const Octets p = Genere(0, n, uint32_t(n));
        EXPECT_NE(r.BuildCryptKeyBinary(p), r.BuildCryptKeyBinary(ByteView(p).first(n - 1)));
    }
    EXPECT_EQ(MotDePasseEnOctets(L"\u00E9\u20AC"), Hex("E9 80"));
    EXPECT_EQ(MotDePasseEnOctets(L"a\u0416"), Hex("6100 1604"));
}

TEST(Crypte, ModeWordAndErrors) {
    const ModeCrypte m = DecodeModeCrypte(0x4010002);
    EXPECT_EQ(m.nMethode, 2);
    EXPECT_EQ(m.nCompression, 1);
    EXPECT_TRUE(m.bAnsi);
    Octets out;
    const Octets texte = Texte("texte");
    const CrypteValeur v{texte};
    EXPECT_EQ(Crypte(v, Texte("p"), 4, 1, out), CrypteStatus::BadMethod);
    EXPECT_EQ(Crypte(v, Texte("p"), 0x30001, 1, out), CrypteStatus::BadCompression);
    EXPECT_EQ(Crypte(v, Texte("p"), 1, 5, out), CrypteStatus::BadEncoding);
    const Octets u = UnicodeEnOctets(L"abc");
    EXPECT_EQ(Crypte({u, true}, {}, 1, 1, out), CrypteStatus::EmptyPassword);
    EXPECT_TRUE(out.empty());
    // No method, no encoding: the bytes unchanged.
    ASSERT_EQ(Crypte(v, Texte("p"), 0, 0, out), CrypteStatus::Ok);
    EXPECT_EQ(out, Texte("texte"));
}

TEST(Crypte, RoundTripsMethodsCompressionsEncodings) {
    const Octets texte = Genere(3, 3000, 1);
    const Octets unicode = UnicodeEnOctets(L"Unicode \u20AC text, rather long to compress well");
    for (uint32_t meth = 0; meth <= 3; ++meth)
        for (uint32_t comp = 0; comp <= 2; ++comp)
            for (int enc = 0; enc <= 4; ++enc)
                for (const CrypteValeur& v : {CrypteValeur{texte}, CrypteValeur{unicode, true}}) {
                    const uint32_t mode = meth | comp << 16;
                    Octets chiffre, clair;
                    ASSERT_EQ(Crypte(v, Texte("k"), mode, enc, chiffre), CrypteStatus::Ok);
                    ASSERT_EQ(Decrypte(chiffre, Texte("k"), mode, enc, clair), CrypteStatus::Ok);
                    ASSERT_EQ(clair, Octets(v.donnees.begin(), v.donnees.end()))
                        << meth << " " << comp << " " << enc;
                }
    // A wrong password on compressed data is refused rather than returning garbage silently
    // (the container no longer reads), or gives other bytes.
    Octets chiffre, clair;
    Crypte({texte}, Texte("k"), 0x10001, 0, chiffre);
    const CrypteStatus s = Decrypte(chiffre, Texte("K"), 0x10001, 0, clair);
    EXPECT_TRUE(s == CrypteStatus::Corrupt || clair != texte);
}

}  // namespace
}  // namespace yv::codec
