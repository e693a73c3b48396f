// Colours and angles.  Named colour values are those of CSS Color Module Level 3; HLS values
// were checked against Python's colorsys (which uses the same HLS model).
#include "numbers/colours.h"

#include <gtest/gtest.h>

namespace {

using namespace yv::num;

// RVB packs red into the low byte, green into the next and blue into the third, so RVB(1, 2, 3) is
// 0x030201. The text overload reads each part as hexadecimal, trimming spaces and accepting a 0x
// prefix: "FF", " 0x80 ", "0" give 0x0080FF. A bad part returns HexaInvalide and is copied into
// fautif.
TEST(Colours, PackingAndComponents) {
    EXPECT_EQ(RVB(255, 0, 0), 255);
    EXPECT_EQ(RVB(1, 2, 3), 0x030201);
    const int32_t c = RVB(0x12, 0x34, 0x56);
    EXPECT_EQ(RVBRouge(c), 0x12);
    EXPECT_EQ(RVBVert(c), 0x34);
    EXPECT_EQ(RVBBleu(c), 0x56);
    int32_t couleur;
    std::wstring fautif;
    ASSERT_EQ(RVB(L"FF", L" 0x80 ", L"0", couleur, fautif), ErreurNombre::Aucune);
    EXPECT_EQ(couleur, 0x0080FF);
    EXPECT_EQ(RVB(L"FF", L"zz", L"0", couleur, fautif), ErreurNombre::HexaInvalide);
    EXPECT_EQ(fautif, L"zz");
}

// TSL takes hue in degrees (0 to 360) and saturation and luminosity in percent. Components are
// truncated, not rounded: grey at 50% is 50 * 255 / 100 = 127.5, which becomes 127 = 0x7F in each
// byte.
TEST(Colours, HlsBothWays) {
    struct Cas {
        int h, s, l;
        int32_t rvb;
    } cas[] = {
        {0, 100, 50, 255},         // pure red
        {120, 100, 50, 0x00FF00},  // green
        {240, 100, 50, 0xFF0000},  // blue
        {360, 100, 50, 255},       // 360 is red again
        {0, 0, 100, 0xFFFFFF},     // white
        {0, 0, 50, 0x7F7F7F},      // grey: 50 * 255 div 100
        {60, 100, 25, 0x007F7F},   // dark yellow (olive-like): components truncated
    };
    for (const auto& c : cas) {
        int32_t r = -1;
        ASSERT_EQ(TSL(c.h, c.s, c.l, r), ErreurNombre::Aucune);
        EXPECT_EQ(r, c.rvb) << c.h << " " << c.s << " " << c.l;
    }
    // r starts at 7 to prove that a failing call writes 0 into it. A hue of -1 becomes 4294967295
    // when compared as unsigned, so it fails the 360 limit. With both saturation and luminosity at
    // 101, the saturation error is the one reported, so saturation is checked first.
    int32_t r = 7;
    EXPECT_EQ(TSL(361, 0, 0, r), ErreurNombre::TeinteInvalide);
    EXPECT_EQ(r, 0);
    EXPECT_EQ(TSL(-1, 0, 0, r), ErreurNombre::TeinteInvalide);  // compared as unsigned
    EXPECT_EQ(TSL(0, 101, 101, r), ErreurNombre::SaturationInvalide);
    EXPECT_EQ(TSL(0, 100, 101, r), ErreurNombre::LuminositeInvalide);

    // The reverse functions return hue in degrees and luminosity and saturation in percent. Pure
    // red gives hue 0, luminosity 50 and saturation 100; white gives luminosity 100 and saturation
    // 0.
    EXPECT_EQ(CouleurTeinte(255), 0);
    EXPECT_EQ(CouleurLuminosite(255), 50);
    EXPECT_EQ(CouleurSaturation(255), 100);
    EXPECT_EQ(CouleurLuminosite(0xFFFFFF), 100);
    EXPECT_EQ(CouleurSaturation(0xFFFFFF), 0);
    // colorsys.rgb_to_hls(0x40/255, 0x80/255, 0xC0/255) = (0.5833, 0.5020, 0.5039)
    const int32_t bleuMoyen = RVB(0x40, 0x80, 0xC0);
    EXPECT_EQ(CouleurTeinte(bleuMoyen), 210);
    EXPECT_EQ(CouleurLuminosite(bleuMoyen), 50);
    EXPECT_EQ(CouleurSaturation(bleuMoyen), 50);
    EXPECT_EQ(CouleurTeinte(RVB(255, 0, 1)), 0);  // 359.76 rounds to 360, which wraps to 0
}

// RVBVersHTML writes lowercase #rrggbb with red first, reversing the packed byte order: 0x563412
// becomes #123456. HTMLVersRVB accepts #rgb, #rrggbb, rgb() in any letter case with spaces or tabs
// and with integers or percentages, and CSS Level 3 names in any case.
TEST(Colours, HtmlNotations) {
    EXPECT_EQ(RVBVersHTML(255), L"#ff0000");
    EXPECT_EQ(RVBVersHTML(0x563412), L"#123456");
    struct Cas {
        const wchar_t* texte;
        int32_t attendu;  // -1: fails
    } cas[] = {
        {L"#F00", 255},
        {L"#FF0000", 255},
        {L"#ff0000", 255},
        {L"RGB(0,128,255)", 16744448},
        {L"rgb( 0 , 128 ,\t255 )", 16744448},
        {L"RGB(100%,0,0)", 255},
        {L"RGB(50%,0%,0)", 127},
        {L"navy", 8388608},
        {L"Navy", 8388608},
        {L"GREY", 0x808080},
        {L"darkgray", 0xA9A9A9},
        {L"YellowGreen", 0x32CD9A},
        {L"AliceBlue", 0xFFF8F0},
        {L"", -1},
        {L"#FF00", -1},
        {L"#GG0000", -1},
        {L"#F 0", -1},
        {L"RGB(1,2)", -1},
        {L"RGB(1,2,3,4)", -1},
        {L"RGB(1,2,3))", -1},
        {L"RGB(1,2,3", -1},
        {L"RGB(256,0,0)", -1},
        {L"RGB(101%,0,0)", -1},
        {L"RGB(-1,0,0)", -1},
        {L"rebeccapurple", -1},  // CSS Color Level 4 only
        {L"notacolour", -1},
    };
    // Every failing row must return CouleurHTMLInvalide and set r to 0. r starts at 7 so that a
    // missing write shows. A percentage is truncated: 50% of 255 is 127.5, giving 127.
    for (const auto& c : cas) {
        int32_t r = 7;
        const ErreurNombre e = HTMLVersRVB(c.texte, r);
        if (c.attendu < 0) {
            EXPECT_EQ(e, ErreurNombre::CouleurHTMLInvalide) << testing::PrintToString(c.texte);
            EXPECT_EQ(r, 0);
        } else {
            EXPECT_EQ(e, ErreurNombre::Aucune) << testing::PrintToString(c.texte);
            EXPECT_EQ(r, c.attendu) << testing::PrintToString(c.texte);
        }
    }
}

// Degrees are written with three digits, minutes and seconds with two. The angle is reduced modulo
// 360 (370.25 gives 010°15'), and the sign is kept even when the degrees are zero. Seconds are
// rounded: 48.8583701 gives 51.502 minutes, then 30.13 seconds, written 30. Infinity gives an
// empty string.
TEST(Angles, DecimalToSexagesimalAndBack) {
    struct Cas {
        double angle;
        const wchar_t* texte;
    } cas[] = {
        {10.5, L"010°30'00''"},          {370.25, L"010°15'00''"}, {-10.5, L"-010°30'00''"},
        {0.5, L"000°30'00''"},           {-0.5, L"-000°30'00''"},  {48.8583701, L"048°51'30''"},
        {359.99999, L"000°00'00''"},  // carries up to a full turn
        {12.0166666667, L"012°01'00''"},
    };
    for (const auto& c : cas) EXPECT_EQ(DecimalVersSexagesimal(c.angle), c.texte) << c.angle;
    EXPECT_EQ(DecimalVersSexagesimal(std::numeric_limits<double>::infinity()), L"");

    // Reading accepts degree, minute and second marks, apostrophes, a double quote, d/m/s letters,
    // colons, prime signs, a plain decimal and partial forms. Seconds alone count as a fraction of
    // a degree: 30'' is 30 / 3600.
    struct Lecture {
        const wchar_t* texte;
        double attendu;
    } lectures[] = {
        {L"010°30'00''", 10.5},
        {L"-010°30'00''", -10.5},
        {L"+48°51'30\"", 48.858333333333334},
        {L"48d 51m 30s", 48.858333333333334},
        {L"48:51:30", 48.858333333333334},
        {L"48° 51′ 30″", 48.858333333333334},
        {L"12.5", 12.5},
        {L"12°", 12},
        {L"12° 30'", 12.5},
        {L"30''", 30.0 / 3600},
    };
    for (const auto& l : lectures) {
        auto v = SexagesimalVersDecimal(l.texte);
        ASSERT_TRUE(v.has_value()) << testing::PrintToString(l.texte);
        EXPECT_NEAR(*v, l.attendu, 1e-12) << testing::PrintToString(l.texte);
    }
    // The text is refused when it is empty, not a number, has minutes above 59, has units out of
    // order, repeats a unit or has trailing text.
    for (const wchar_t* mauvais : {L"", L"abc", L"10°70'", L"10'20°", L"1°2°", L"10 x"})
        EXPECT_FALSE(SexagesimalVersDecimal(mauvais).has_value())
            << testing::PrintToString(mauvais);
}

}  // namespace
