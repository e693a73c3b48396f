// Hexadecimal dumps and their reading back, buffer readers, disk sizes and the numeric test.
#include "numbers/hex.h"
#include "numbers/numeric_tests.h"
#include "numbers/sizes.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using namespace yv::num;

// Turns a list of ints into a byte vector so expected buffers can be written as literals; the
// values passed here lie in 0..255, such as 0xAB or 0x88.
std::vector<std::byte> Octets(std::initializer_list<int> v) {
    std::vector<std::byte> r;
    for (int b : v) r.push_back(std::byte(b));
    return r;
}

// Formats through BufferVersHexa and checks for no error with a non-fatal EXPECT, so the text is
// still returned and compared. The unit argument may carry HEXA_DUMP or HEXA_GRAND_BOUTIEN ORed
// into the size.
std::wstring Hexa(const std::vector<std::byte>& d, int32_t unite, int32_t ligne) {
    std::wstring r;
    EXPECT_EQ(BufferVersHexa(d, unite, ligne, r), ErreurNombre::Aucune);
    return r;
}

// Each full unit is written as one number read little-endian, so bytes 78 56 34 12 with a unit of
// 4 give 12345678. Bytes left after the last full unit, like AB, are written one by one, and
// HEXA_GRAND_BOUTIEN keeps the stored order, giving 0102 instead of 0201.
TEST(HexBuffers, BufferToHex) {
    EXPECT_EQ(Hexa(Octets({1, 2, 3}), 1, 0), L"01 02 03");
    EXPECT_EQ(Hexa(Octets({1, 2, 3}), 2, 0), L"0201 03");  // the tail written byte by byte
    EXPECT_EQ(Hexa(Octets({1, 2, 3}), 2, HEXA_GRAND_BOUTIEN), L"0102 03");
    EXPECT_EQ(Hexa(Octets({0x78, 0x56, 0x34, 0x12, 0xAB}), 4, 0), L"12345678 AB");
    EXPECT_EQ(Hexa({}, 1, 0), L"");
    // With HEXA_DUMP each line ends with a space and its bytes as characters: 0x00 and 0x80 become
    // '.', while 0x41, 0x42 and 0x7F appear as themselves. A width of 2 puts two bytes per line,
    // and the short last line "80 ." gets no padding.
    EXPECT_EQ(Hexa(Octets({0x41, 0x00, 0x42, 0x7F, 0x80}), 1 | HEXA_DUMP, 2),
              L"41 00 A.\r\n42 7F B\x7F\r\n80 .");

    std::vector<std::byte> vingt;
    for (int i = 0; i < 20; ++i) vingt.push_back(std::byte(0x30 + i));
    // A width of 0 gives 16 bytes per line, so the 20 bytes 0x30..0x43 split into 16 and 4, joined
    // by "\r\n" with nothing after the last line.
    EXPECT_EQ(Hexa(vingt, 1, 0), L"30 31 32 33 34 35 36 37 38 39 3A 3B 3C 3D 3E 3F\r\n40 41 42 43");
    EXPECT_EQ(Hexa(vingt, 1 | HEXA_DUMP, 0),
              L"30 31 32 33 34 35 36 37 38 39 3A 3B 3C 3D 3E 3F 0123456789:;<=>?\r\n"
              L"40 41 42 43 @ABC");
    // Lines are counted in bytes: two 4-byte units reach a line of 6.
    EXPECT_EQ(Hexa(Octets({1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0}), 4, 6),
              L"00000001 00000002\r\n00000003");

    // The output starts as "?" so the check below shows that a refused unit size, here 3, also
    // empties the text.
    std::wstring r = L"?";
    EXPECT_EQ(BufferVersHexa(vingt, 3, 0, r), ErreurNombre::TailleUniteInvalide);
    EXPECT_EQ(r, L"");
}

// 37 bytes divide evenly by neither 2 nor 4, so units 2 and 4 leave a tail written byte by byte,
// and widths 5 and 8 force line breaks; reading each text back with the same unit must rebuild the
// exact bytes.
TEST(HexBuffers, HexToBufferRoundTrip) {
    std::vector<std::byte> donnees;
    for (int i = 0; i < 37; ++i) donnees.push_back(std::byte(i * 7 + 3));
    for (int unite : {1, 2, 4})
        for (int ligne : {0, 5, 8}) {
            std::vector<std::byte> relu;
            std::wstring morceau;
            ASSERT_EQ(HexaVersBuffer(Hexa(donnees, unite, ligne), unite, relu, morceau),
                      ErreurNombre::Aucune);
            EXPECT_EQ(relu, donnees) << unite << " " << ligne;
        }
    std::vector<std::byte> relu;
    std::wstring morceau;
    // A piece is read as one number and stored little-endian, so "1234" with a unit of 2 gives
    // bytes 34 12.
    ASSERT_EQ(HexaVersBuffer(L"1234", 2, relu, morceau), ErreurNombre::Aucune);
    EXPECT_EQ(relu, Octets({0x34, 0x12}));
    // A lone "\n" or "\r" separates pieces as a space does, and relu is replaced rather than
    // appended to, since it comes back with three bytes only.
    ASSERT_EQ(HexaVersBuffer(L"01\n02\r03", 1, relu, morceau), ErreurNombre::Aucune);
    EXPECT_EQ(relu, Octets({1, 2, 3}));

    // Each bad text must fail with HexaInvalide, report the offending piece in morceau and leave
    // relu empty, although relu held 1 2 3 from the previous call. The reported pieces are 2
    // characters long for unit 1 and 4 for unit 2, so " 0" is the second space plus the first
    // digit of "02".
    struct Mauvais {
        const wchar_t* texte;
        int unite;
        const wchar_t* morceau;
    } mauvais[] = {
        {L"G1 02", 1, L"G1"},
        {L"01 G0", 1, L"G0"},
        {L"0102 xx12", 2, L"xx12"},
        {L"01  02", 1, L" 0"},  // two spaces: the second starts a piece
    };
    for (const auto& m : mauvais) {
        EXPECT_EQ(HexaVersBuffer(m.texte, m.unite, relu, morceau), ErreurNombre::HexaInvalide)
            << testing::PrintToString(m.texte);
        EXPECT_EQ(morceau, m.morceau);
        EXPECT_TRUE(relu.empty());
    }
    // A unit of 8 is refused here, although BufferVersEntier accepts 8-byte reads.
    EXPECT_EQ(HexaVersBuffer(L"01", 8, relu, morceau), ErreurNombre::TailleUniteInvalide);
}

// A piece that starts with a digit is read as strtoul reads base 16: "0x" before a digit is a
// prefix, and the reading stops at the first character that is not a digit.
TEST(HexBuffers, HexPiecesReadLikeStrtoul) {
    // The expected bytes fit pieces cut every 2 × unit characters: "0x12" with unit 1 splits into
    // "0x", worth 0, and "12", while with unit 2 it is one piece giving 12 00. In the same way
    // "1-2" splits into "1-" and "2".
    struct Cas {
        const wchar_t* texte;
        int unite;
        std::vector<std::byte> attendu;
    } cas[] = {
        {L"1G", 1, Octets({0x01})},
        {L"0x12", 1, Octets({0x00, 0x12})},  // "0x" alone is 0
        {L"0x12", 2, Octets({0x12, 0x00})},
        {L"0X1f", 2, Octets({0x1F, 0x00})},
        {L"0xG1", 2, Octets({0x00, 0x00})},
        {L"0x1234", 4, Octets({0x34, 0x12})},  // a piece shorter than the unit
        {L"1-2", 1, Octets({0x01, 0x02})},
        {L"9z 7", 1, Octets({0x09, 0x07})},
        {L"AbCd", 2, Octets({0xCD, 0xAB})},
        {L"12345678", 4, Octets({0x78, 0x56, 0x34, 0x12})},
        {L"fFfFfFfF", 4, Octets({0xFF, 0xFF, 0xFF, 0xFF})},
    };
    for (const auto& c : cas) {
        std::vector<std::byte> relu;
        std::wstring morceau;
        ASSERT_EQ(HexaVersBuffer(c.texte, c.unite, relu, morceau), ErreurNombre::Aucune)
            << testing::PrintToString(c.texte);
        EXPECT_EQ(relu, c.attendu) << testing::PrintToString(c.texte) << " " << c.unite;
    }
}

// BufferVersEntier reads 1, 2, 4 or 8 bytes at pos as an unsigned little-endian value. v starts at
// 99 in each case, so the table shows that every error writes 0. A read must fit wholly: 6 + 4 =
// 10 passes the 9 bytes, and INT64_MAX with 8 is still PositionHorsBuffer although the sum would
// overflow int64_t.
TEST(HexBuffers, IntegersAndRealsAtOffsets) {
    const auto d = Octets({0xFF, 0x01, 0x02, 0x03, 0x84, 0x05, 0x06, 0x07, 0x88});
    struct Cas {
        int64_t pos;
        int32_t taille;
        ErreurNombre e;
        uint64_t v;
    } cas[] = {
        {0, 1, ErreurNombre::Aucune, 0xFF},
        {0, 2, ErreurNombre::Aucune, 0x01FF},
        {1, 4, ErreurNombre::Aucune, 0x84030201},  // no sign extension
        {1, 8, ErreurNombre::Aucune, 0x8807060584030201},
        {8, 1, ErreurNombre::Aucune, 0x88},
        {6, 4, ErreurNombre::PositionHorsBuffer, 0},
        {9, 1, ErreurNombre::PositionHorsBuffer, 0},
        {INT64_MAX, 8, ErreurNombre::PositionHorsBuffer, 0},
        {-1, 1, ErreurNombre::PositionNegative, 0},
        {0, 3, ErreurNombre::TailleUniteInvalide, 0},
    };
    for (const auto& c : cas) {
        uint64_t v = 99;
        EXPECT_EQ(BufferVersEntier(d, c.pos, c.taille, v), c.e) << c.pos << " " << c.taille;
        EXPECT_EQ(v, c.v) << c.pos << " " << c.taille;
    }
    uint64_t v;
    // In a 4-byte buffer only position 0 holds a 4-byte read, so position 1 would need a fifth
    // byte.
    EXPECT_EQ(BufferVersEntier(Octets({1, 2, 3, 4}), 1, 4, v), ErreurNombre::PositionHorsBuffer);

    // The float sits at offset 0 and the double at offset 4, an unaligned position. Size 2 is
    // refused for reals, and 5 + 8 = 13 passes the 12 bytes.
    std::vector<std::byte> reels(12);
    const float f = -1.5f;
    const double x = 3.141592653589793;
    std::memcpy(reels.data(), &f, 4);  // this machine is little-endian, as the format
    std::memcpy(reels.data() + 4, &x, 8);
    double r = 0;
    ASSERT_EQ(BufferVersReel(reels, 0, 4, r), ErreurNombre::Aucune);
    EXPECT_EQ(r, -1.5);
    ASSERT_EQ(BufferVersReel(reels, 4, 8, r), ErreurNombre::Aucune);
    EXPECT_EQ(r, x);
    EXPECT_EQ(BufferVersReel(reels, 0, 2, r), ErreurNombre::TailleUniteInvalide);
    EXPECT_EQ(BufferVersReel(reels, 5, 8, r), ErreurNombre::PositionHorsBuffer);
}

// With unit 0 the size is divided by 1024 while it reaches 1024 and names remain: 1023 stays in
// bytes and 1536 becomes 1.50 KB. Plain byte counts have no decimals, and 0 and 1 take the
// singular. A forced unit divides regardless, so 1536 in MB rounds to 0.00, and INT64_MAX, just
// under 2^63, rounds to 8192.00 PB.
TEST(HexBuffers, DiskSizes) {
    ReglagesNumeriques fr;
    fr.bLangue = true;
    fr.cDecimalLangue = L',';
    ReglagesNumeriques sans;
    struct Cas {
        int64_t taille;
        int32_t unite;
        const ReglagesNumeriques* r;
        std::wstring_view unites;
        const wchar_t* attendu;
    } cas[] = {
        {0, 0, &sans, kUnitesTailleEN, L"0 byte"},
        {1, 0, &sans, kUnitesTailleEN, L"1 byte"},
        {1023, 0, &sans, kUnitesTailleEN, L"1023 bytes"},
        {1536, 0, &fr, kUnitesTailleFR, L"1,50 Ko"},
        {1536, 0, &sans, kUnitesTailleEN, L"1.50 KB"},
        {1048576, 0, &sans, kUnitesTailleEN, L"1.00 MB"},
        {int64_t(3) << 50, 0, &sans, kUnitesTailleEN, L"3.00 PB"},
        {int64_t(3) << 50, 0, &sans, L"B;K;M;G;T", L"3072.00 T"},  // no sixth name
        {1536, 2, &sans, kUnitesTailleEN, L"0.00 MB"},
        {1536, 1, &sans, kUnitesTailleEN, L"1.50 KB"},
        {512, 1, &sans, kUnitesTailleEN, L"0.50 KB"},
        {-2048, 0, &sans, kUnitesTailleEN, L"-2.00 KB"},
        {INT64_MAX, 0, &sans, kUnitesTailleEN, L"8192.00 PB"},
    };
    for (const auto& c : cas) {
        std::wstring r;
        ASSERT_EQ(TailleVersChaine(c.taille, c.unite, *c.r, c.unites, r), ErreurNombre::Aucune);
        EXPECT_EQ(r, c.attendu) << c.taille << " " << c.unite;
    }
    // Once the settings carry their own list, it replaces the list passed in, so 2048 is named
    // "kio" and not "Ko". Units 6 and -1 lie outside the six names and are refused.
    fr.sUnitesTaille = L"o;kio;Mio;Gio;Tio;Pio";  // the language's own list wins
    std::wstring r;
    ASSERT_EQ(TailleVersChaine(2048, 0, fr, kUnitesTailleFR, r), ErreurNombre::Aucune);
    EXPECT_EQ(r, L"2,00 kio");
    EXPECT_EQ(TailleVersChaine(1, 6, sans, kUnitesTailleEN, r), ErreurNombre::UniteTailleInvalide);
    EXPECT_EQ(TailleVersChaine(1, -1, sans, kUnitesTailleEN, r), ErreurNombre::UniteTailleInvalide);
}

// A forced unit divides once per step up to it, whatever the size, and takes its name from the
// language's list, else from the library's; negative sizes count their plural on the magnitude.
TEST(HexBuffers, DiskSizesForcedUnitsAndSigns) {
    // six and cinq differ only in the length of their list, five names for cinq, which shows where
    // a forced unit and an automatic one find their name.
    ReglagesNumeriques six, cinq;
    six.bLangue = cinq.bLangue = true;
    six.cDecimalLangue = cinq.cDecimalLangue = L',';
    six.sUnitesTaille = L"octet(s);Ko;Mo;Go;To;Po";
    cinq.sUnitesTaille = L"octet(s);Ko;Mo;Go;To";  // a host that names five units
    ReglagesNumeriques sans;
    // pio is 2^50, one PB, so a forced unit 3 gives 2^20 = 1048576 Go. The name "octet(s)" comes
    // out as "octets" for -5 and "octet" for -1, and INT64_MIN's magnitude 2^63 gives 8192 PB.
    const int64_t pio = int64_t(1) << 50;
    struct Cas {
        int64_t taille;
        int32_t unite;
        const ReglagesNumeriques* r;
        std::wstring_view unites;
        const wchar_t* attendu;
    } cas[] = {
        {pio, 5, &six, kUnitesTailleFR, L"1,00 Po"},
        {pio, 5, &cinq, kUnitesTailleFR, L"1,00 Po"},     // the library names the sixth unit
        {pio, 0, &cinq, kUnitesTailleFR, L"1024,00 To"},  // automatic: as far as the list goes
        {pio, 4, &six, kUnitesTailleFR, L"1024,00 To"},
        {pio, 3, &six, kUnitesTailleFR, L"1048576,00 Go"},
        {3 * pio / 2, 5, &sans, kUnitesTailleEN, L"1.50 PB"},
        {512, 5, &sans, kUnitesTailleEN, L"0.00 PB"},
        {pio, 5, &sans, L"B;K;M;G;T", L"1024.00 T"},  // no sixth name anywhere: stops at T
        {-pio, 5, &six, kUnitesTailleFR, L"-1,00 Po"},
        {INT64_MIN, 5, &sans, kUnitesTailleEN, L"-8192.00 PB"},
        {-5, 0, &six, kUnitesTailleFR, L"-5 octets"},
        {-1, 0, &six, kUnitesTailleFR, L"-1 octet"},
        {-1023, 0, &sans, kUnitesTailleEN, L"-1023 bytes"},
    };
    for (const auto& c : cas) {
        std::wstring r;
        ASSERT_EQ(TailleVersChaine(c.taille, c.unite, *c.r, c.unites, r), ErreurNombre::Aucune);
        EXPECT_EQ(r, c.attendu) << c.taille << " " << c.unite;
    }
}

// Negative values follow the parity of their magnitude, and INT32_MIN counts as even. EstNumerique
// takes a type code and an optional text: codes 8 and 10 pass without text, while for code 16 the
// answer rests on the text, and a null pointer gives false.
TEST(HexBuffers, ParityAndNumericTest) {
    EXPECT_TRUE(EstPair(0));
    EXPECT_TRUE(EstPair(-4));
    EXPECT_TRUE(EstImpair(-3));
    EXPECT_TRUE(EstImpair(INT32_MAX));
    EXPECT_FALSE(EstImpair(INT32_MIN));

    EXPECT_TRUE(EstNumerique(8, nullptr));
    EXPECT_TRUE(EstNumerique(10, nullptr));
    EXPECT_FALSE(EstNumerique(1, nullptr));   // boolean
    EXPECT_FALSE(EstNumerique(28, nullptr));  // buffer
    // " -1.5e3" is accepted with its leading space, sign and exponent, while "." and the empty
    // text are refused.
    const std::wstring zero = L"0", vide = L"", mot = L"abc", reel = L" -1.5e3", point = L".";
    EXPECT_TRUE(EstNumerique(16, &zero));
    EXPECT_FALSE(EstNumerique(16, &vide));
    EXPECT_FALSE(EstNumerique(110, &mot));
    EXPECT_TRUE(EstNumerique(19, &reel));
    EXPECT_FALSE(EstNumerique(16, &point));
    EXPECT_FALSE(EstNumerique(16, nullptr));
}

// EntierVersHexa writes capitals without leading zeros, except that a width pads on the left, so
// 10 with width 4 gives 000A.
TEST(HexBuffers, IntegerHex) {
    EXPECT_EQ(EntierVersHexa(255), L"FF");
    EXPECT_EQ(EntierVersHexa(0), L"0");
    EXPECT_EQ(EntierVersHexa(uint32_t(-1)), L"FFFFFFFF");
    EXPECT_EQ(EntierVersHexa(uint64_t(-2)), L"FFFFFFFFFFFFFFFE");
    EXPECT_EQ(EntierVersHexa(10, 4), L"000A");
    uint64_t v;
    // HexaVersEntier skips surrounding blanks and a "0x" prefix, and leading zeros do not count
    // toward 64 bits. A seventeenth significant digit gives HexaInvalide, as do an empty text, a
    // bare "0x" (which HexaVersBuffer reads as 0) and an inner space.
    ASSERT_EQ(HexaVersEntier(L" 0xff\t", v), ErreurNombre::Aucune);
    EXPECT_EQ(v, 255u);
    ASSERT_EQ(HexaVersEntier(L"00000000FFFFFFFFFFFFFFFF", v), ErreurNombre::Aucune);
    EXPECT_EQ(v, UINT64_MAX);
    EXPECT_EQ(HexaVersEntier(L"1FFFFFFFFFFFFFFFF", v), ErreurNombre::HexaInvalide);
    EXPECT_EQ(HexaVersEntier(L"", v), ErreurNombre::HexaInvalide);
    EXPECT_EQ(HexaVersEntier(L"0x", v), ErreurNombre::HexaInvalide);
    EXPECT_EQ(HexaVersEntier(L"12 34", v), ErreurNombre::HexaInvalide);
}

}  // namespace
