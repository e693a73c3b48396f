// The number, currency, colour and hex/buffer functions as Korvane programs call them.
//
// NumbersThroughHost calls them by name through the substitute host and the real library:
// argument conversion (currency and variant parameters included), results, numbered errors
// reaching the error object, the host's language (separators, size units) and the rate table
// handed over by the host's object library.  NumbersMembers calls the members of a component in
// this process, for values the host's text arguments cannot express.
//
// Expected values: colours from CSS Color Module Level 3 (navy #000080); rates are the
// irrevocable euro conversion rates (1 EUR = 6.55957 FRF); amounts in words follow French and
// English spelling rules (quatre-vingts, vingt et un).
#include <gtest/gtest.h>

#include "../support/host_test.h"

#include <cstring>
#include <string>
#include <vector>

#include "../runtime/test_allocator.h"
#include "frame/composante.h"
#include "numbers/money.h"
#include "runtime/any.h"
#include "yvhost/blocks.h"
#include "yvhost/host.h"

namespace {

using yvhost::CallResult;
using yvhost::Value;

constexpr int kFRF = 6;  // index of the French franc in the rate table

// Same parser check as the other numbers tests, with the failing text added to the failure report.
yv::CMoney M(const char* texte) {
    yv::CMoney m{};
    EXPECT_NE(yv::pstChaineVersMonetaire(m, std::string_view(texte)), nullptr) << texte;
    return m;
}

std::string S(const yv::CMoney& m) {
    return yv::pszMonetaireVersChaineC(m);
}

// The text of a currency result, whatever form the host decodes it to.
std::string MoneyText(const Value& v) {
    // A Raw value of exactly sizeof(CMoney) bytes is copied back into an amount. String and Text
    // values are narrowed character by character, and a Real value goes through a CMoney so that
    // its text matches the other forms. Any other form gives "?" so the mismatch shows in the
    // comparison.
    if (v.kind == Value::Kind::Raw && v.bytes.size() == sizeof(yv::CMoney)) {
        yv::CMoney m;
        std::memcpy(&m, v.bytes.data(), sizeof m);
        return S(m);
    }
    if (v.kind == Value::Kind::String || v.kind == Value::Kind::Text)
        return std::string(v.text.begin(), v.text.end());
    if (v.kind == Value::Kind::Real) {
        yv::CMoney m{};
        yv::pstDoubleVersMonetaire(m, v.real);
        return S(m);
    }
    return "?";
}

// ------------------------------------------------------------------------ through the host
class NumbersThroughHost : public yvtest::HostTest {
  protected:
    // Every argument is passed as text, leaving the host to pick a matching syntax. A result that
    // is not Ok fails the test without stopping it, and the usage text is printed. The result is
    // returned anyway for further checks.
    CallResult Call(const wchar_t* name, std::initializer_list<const wchar_t*> texts) {
        std::vector<Value> args;
        for (const wchar_t* t : texts) args.push_back(Value::FromText(t));
        CallResult r = m_host.Call(name, args);
        EXPECT_TRUE(r.Ok()) << r.usage;
        return r;
    }
};

// A non-null text selects a comparison of r.value.text; otherwise r.value.integer is compared
// against integer.
struct Cas {
    const wchar_t* name;
    std::initializer_list<const wchar_t*> args;
    const wchar_t* text;  // expected text result, or null
    int64_t integer;      // expected integer result when text is null
};

// Level 1 is the success level in each row, as opposed to level 2 in the error test.
// BufferVersEntier reads its length from the given offset in low-byte-first order: bytes ff 01
// give 0x01FF, and eight ff bytes give -1. HexaVersEntier turns FFFFFFFF into -1 by default and
// into 4294967295 when given 8. The wide text "AB" takes four bytes per character here.
TEST_F(NumbersThroughHost, ResultsOfColourHexAndBufferFunctions) {
    const Cas cas[] = {
        {L"RVB", {L"255", L"0", L"0"}, nullptr, 255},
        {L"RVB", {L"0x10", L"0", L"0"}, nullptr, 16},
        {L"RVB", {L"ff", L" 80 ", L"0X01"}, nullptr, 0x0180FF},  // the text syntax
        {L"RVBVert", {L"0x123456"}, nullptr, 0x34},
        {L"RVBVersHTML", {L"255"}, L"#ff0000", 0},
        {L"HTMLVersRVB", {L"navy"}, nullptr, 8388608},
        {L"HTMLVersRVB", {L"#F00"}, nullptr, 255},
        {L"HTMLVersRVB", {L"rgb( 0, 128 ,255 )"}, nullptr, 16744448},
        {L"HTMLVersRVB", {L"RGB(100%,0,0)"}, nullptr, 255},
        {L"TSL", {L"0", L"100", L"50"}, nullptr, 255},
        {L"CouleurLuminosite", {L"16777215"}, nullptr, 100},
        {L"CouleurSaturation", {L"255"}, nullptr, 100},
        {L"DecimalVersSexagesimal", {L"370.25"}, L"010\u00B015'00''", 0},
        {L"BufferVersHexa", {L"hex:010203", L"2"}, L"0201 03", 0},
        {L"BufferVersHexa", {L"hex:01020304", L"2", L"0x202"}, L"0102\r\n0304", 0},
        {L"BufferVersHexa",
         {L"AB", L"0x101"},
         L"41 00 00 00 42 00 00 00 A...B...",
         0},  // wide text
        {L"BufferVersEntier", {L"hex:00ff01", L"1", L"2"}, nullptr, 0x01FF},
        {L"BufferVersEntier", {L"hex:ffffffffffffffff", L"0", L"8"}, nullptr, -1},
        {L"HexaVersEntier", {L" 0xFFFFFFFF "}, nullptr, -1},
        {L"HexaVersEntier", {L"FFFFFFFF", L"8"}, nullptr, 0xFFFFFFFF},
        {L"EntierVersHexa", {L"-1"}, L"FFFFFFFF", 0},
        {L"EntierVersHexa", {L"255", L"4"}, L"00FF", 0},
        {L"EstPair", {L"4"}, nullptr, 1},
    };
    // The name is narrowed one character per byte for the trace, which is enough for the ASCII
    // names used here.
    for (const Cas& c : cas) {
        SCOPED_TRACE(testing::Message() << std::string(c.name, c.name + wcslen(c.name)));
        const CallResult r = Call(c.name, c.args);
        EXPECT_EQ(r.level, 1) << std::string(r.message.begin(), r.message.end());
        if (c.text)
            EXPECT_EQ(r.value.text, c.text);
        else
            EXPECT_EQ(r.value.integer, c.integer);
    }
}

// Numbers compare as numbers; one argument that is not a number makes them compare as strings.
TEST_F(NumbersThroughHost, MaxAndMinOfAnyNumberOfValues) {
    // A null text means the result is compared as a real; a non-null text means the string result
    // is compared.
    struct Extreme {
        const wchar_t* name;
        std::initializer_list<const wchar_t*> args;
        const wchar_t* text;  // expected text, or null for a real
        double real;
    } cas[] = {
        {L"Max", {L"3", L"9", L"4"}, nullptr, 9},
        {L"Min", {L"3", L"-9.5", L"4"}, nullptr, -9.5},
        {L"Max", {L"10", L"9"}, nullptr, 10},  // not "9": numeric order
        {L"Max", {L"pomme", L"poire", L"abricot"}, L"pomme", 0},
        {L"Min", {L"10", L"abc", L"9"}, L"10", 0},  // string order
    };
    // Only the field named by the row is checked, so a numeric result is never compared as text.
    for (const Extreme& c : cas) {
        const CallResult r = Call(c.name, c.args);
        if (c.text) {
            EXPECT_EQ(r.value.text, c.text);
        } else {
            EXPECT_EQ(r.value.real, c.real);
        }
    }
}

// The 40 bytes are i * 37 modulo 256, so many of them are above 0x7F. Because 40 divides evenly by
// 1, 2 and 4, no unit size leaves a partial group. Each size must come back byte for byte.
TEST_F(NumbersThroughHost, BuffersRoundTripThroughHexText) {
    std::string bytes;
    for (int i = 0; i < 40; ++i) bytes.push_back(static_cast<char>(i * 37));
    for (const wchar_t* unit : {L"1", L"2", L"4"}) {
        const CallResult hexa =
            m_host.Call(L"BufferVersHexa",
                        {{Value::FromBuffer(bytes), Value::FromText(unit), Value::FromText(L"0")}});
        ASSERT_TRUE(hexa.Ok()) << hexa.usage;
        const CallResult back = m_host.Call(
            L"HexaVersBuffer", {{Value::FromString(hexa.value.text), Value::FromText(unit)}});
        ASSERT_TRUE(back.Ok()) << back.usage;
        EXPECT_EQ(back.level, 1);
        EXPECT_EQ(back.value.bytes, bytes) << "unit " << char(unit[0]);
    }
}

// Every case must fail at level 2 with its own user code. inMessage checks that the offending
// value appears in the formatted message; a hue of -1 appears as 4294967295, its unsigned reading.
TEST_F(NumbersThroughHost, NumberedErrorsReachTheErrorObject) {
    const struct {
        const wchar_t* name;
        std::initializer_list<const wchar_t*> args;
        uint32_t code;
        const wchar_t* inMessage;  // a piece the message must hold, or null
    } cas[] = {
        {L"TSL", {L"361", L"0", L"0"}, 80202, L"361"},
        {L"TSL", {L"-1", L"0", L"0"}, 80202, L"4294967295"},  // compared as unsigned numbers
        {L"TSL", {L"0", L"101", L"0"}, 80204, L"101"},
        {L"TSL", {L"0", L"0", L"101"}, 80203, L"101"},
        {L"HTMLVersRVB", {L"#12"}, 81815, L"<#12>"},
        {L"HTMLVersRVB", {L"notacolour"}, 81815, L"notacolour"},
        {L"RVB", {L"zz", L"0", L"0"}, 81833, L"zz"},
        {L"HexaVersBuffer", {L"12 G4", L"1"}, 81833, L"G4"},
        {L"HexaVersBuffer", {L"12", L"3"}, 80700, L"3"},
        {L"BufferVersHexa", {L"hex:01", L"0x103"}, 80700, L"3"},
        {L"BufferVersEntier", {L"hex:01020304", L"1", L"4"}, 81838, nullptr},
        {L"BufferVersEntier", {L"hex:01020304", L"-1", L"1"}, 81837, nullptr},
        {L"BufferVersReel", {L"hex:01020304", L"0", L"2"}, 80700, L"2"},
        {L"HexaVersEntier", {L"1FFFFFFFF"}, 81833, L"1FFFFFFFF"},
        {L"TailleVersChaine", {L"5", L"6"}, 81507, L"6"},
        {L"eTauxDeChange", {L"99"}, 80191, L"99"},
        {L"eNomDevise", {L"-3"}, 80191, L"-3"},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(testing::Message() << std::string(c.name, c.name + wcslen(c.name)));
        const CallResult r = Call(c.name, c.args);
        EXPECT_TRUE(r.Failed());
        EXPECT_EQ(r.level, 2);
        EXPECT_EQ(r.code, c.code);
        if (c.inMessage) {
            EXPECT_NE(r.message.find(c.inMessage), std::wstring::npos)
                << std::string(r.message.begin(), r.message.end());
        }
    }
    // The next successful call reports no error.
    EXPECT_EQ(Call(L"RVBRouge", {L"255"}).level, 1);
}

// The default language is French, using a comma separator and "octets". 1536 / 1024 gives "1,50",
// while 1023 stays whole bytes. 3221225472 is 3 * 1024^3, which gives 3.00 at step 3. 1024^5 gives
// 1.00 PB both when forced to step 5 and with 0. A negative size stays in bytes.
TEST_F(NumbersThroughHost, DiskSizesUseTheHostLanguage) {
    EXPECT_EQ(Call(L"TailleVersChaine", {L"1536"}).value.text.substr(0, 5), L"1,50 ");
    EXPECT_EQ(Call(L"TailleVersChaine", {L"1023"}).value.text.substr(0, 5), L"1023 ");
    m_host.SetLanguage("en");
    EXPECT_EQ(Call(L"TailleVersChaine", {L"1536"}).value.text.substr(0, 5), L"1.50 ");
    EXPECT_EQ(Call(L"TailleVersChaine", {L"3221225472", L"3"}).value.text.substr(0, 5), L"3.00 ");
    // The host names six units: a forced fifth step is petabytes, divided five times.
    EXPECT_EQ(Call(L"TailleVersChaine", {L"1125899906842624", L"5"}).value.text, L"1.00 PB");
    EXPECT_EQ(Call(L"TailleVersChaine", {L"1125899906842624", L"0"}).value.text, L"1.00 PB");
    m_host.SetLanguage("fr");
    EXPECT_EQ(Call(L"TailleVersChaine", {L"1125899906842624", L"5"}).value.text, L"1,00 Po");
    EXPECT_EQ(Call(L"TailleVersChaine", {L"-5"}).value.text, L"-5 octets");
}

// Pieces of hexadecimal text are checked on their first character, then read as strtoul reads
// base 16.
TEST_F(NumbersThroughHost, HexPiecesReadLikeStrtoul) {
    // "1G" reads as byte 1 because the read stops at G. "0x12" at unit 1 gives the two bytes 00
    // and 12. "0201 03" at unit 2 stores 0x0201 low byte first, then 03.
    const struct {
        const wchar_t* text;
        const wchar_t* unit;
        std::string bytes;
    } cas[] = {
        {L"1G", L"1", std::string("\x01", 1)},
        {L"0x12", L"1", std::string("\x00\x12", 2)},
        {L"0201 03", L"2", std::string("\x01\x02\x03", 3)},
    };
    for (const auto& c : cas) {
        const CallResult r = Call(L"HexaVersBuffer", {c.text, c.unit});
        EXPECT_EQ(r.level, 1);
        EXPECT_EQ(r.value.bytes, c.bytes) << std::string(c.text, c.text + wcslen(c.text));
    }
}

// The host's table puts FRF at index 6, matching kFRF. The sequence sets default 3, reads it back
// with -1, and shows that 500 and 0 both return 3 as the previous value. The last call restores
// the original default, and its answer 0 confirms that the call before it set 0.
TEST_F(NumbersThroughHost, RateTableOfTheHost) {
    EXPECT_EQ(Call(L"eNomDevise", {L"6"}).value.text, L"FRF");
    EXPECT_EQ(Call(L"eTauxDeChange", {L"6"}).value.real, 6.55957);
    EXPECT_EQ(Call(L"eTauxDeChange", {L"0"}).value.real, 1.0);
    // Setting the default memory currency answers the previous one; a negative index only reads.
    const int64_t avant = Call(L"eDeviseMemParDefaut", {}).value.integer;
    EXPECT_EQ(Call(L"eDeviseMemParDefaut", {L"3"}).value.integer, avant);
    EXPECT_EQ(Call(L"eDeviseMemParDefaut", {L"-1"}).value.integer, 3);
    EXPECT_EQ(Call(L"eDeviseMemParDefaut", {L"500"}).value.integer, 3);  // not in the table
    EXPECT_EQ(Call(L"eDeviseMemParDefaut", {L"0"}).value.integer, 3);
    EXPECT_EQ(Call(L"eDeviseMemParDefaut", {std::to_wstring(avant).c_str()}).value.integer, 0);
}

// Calls with currency or variant parameters.
class NumbersTypedParameters : public NumbersThroughHost {
  protected:
    // The call; false (with a failure) when the host found no syntax for the arguments or the
    // call failed.
    bool Call(const wchar_t* name, std::initializer_list<const wchar_t*> texts, CallResult* out) {
        // In addition to the base helper's checks, this one fails when the host found no syntax,
        // and it returns Ok so the caller can ASSERT on it.
        std::vector<Value> args;
        for (const wchar_t* t : texts) args.push_back(Value::FromText(t));
        *out = m_host.Call(name, args);
        EXPECT_NE(out->status, CallResult::Status::NoSyntax) << name << ": " << out->usage;
        EXPECT_TRUE(out->Ok()) << out->usage;
        return out->Ok();
    }
};

// Amounts are passed as text for currency parameters. "(s)" becomes a plural after twelve. An
// invalid currency index still completes the call, but code 80191 and an amount of 0 are reported.
// A rate of 3000 reports 80192 with the 2147 limit in the message.
TEST_F(NumbersTypedParameters, Currency) {
    CallResult r;
    ASSERT_TRUE(Call(L"NombreEnLettres", {L"80", L"", L""}, &r)) << r.usage;
    EXPECT_EQ(r.value.text, L"quatre-vingts");
    ASSERT_TRUE(Call(L"NombreEnLettres", {L"12.5", L"euro(s)", L"centime(s)"}, &r));
    EXPECT_EQ(r.value.text, L"douze euros et cinquante centimes");
    m_host.SetLanguage("en");
    ASSERT_TRUE(Call(L"NombreEnLettres", {L"1005"}, &r));
    EXPECT_EQ(r.value.text, L"one thousand and five");

    ASSERT_TRUE(Call(L"eVersEuro", {L"100", L"6", L"2"}, &r));
    EXPECT_EQ(MoneyText(r.value), "15.24");
    EXPECT_EQ(r.level, 1);
    ASSERT_TRUE(Call(L"eChangeDevise", {L"100", L"6", L"99", L"2"}, &r));
    EXPECT_EQ(r.code, 80191u);
    EXPECT_EQ(MoneyText(r.value), "0");
    ASSERT_TRUE(Call(L"eInitDevise", {L"1", L"ATS", L"3000"}, &r));
    EXPECT_EQ(r.code, 80192u);
    EXPECT_NE(r.message.find(L"2147"), std::wstring::npos);
}

// The A suffix groups thousands with spaces. A trailing ";" is refused with 80270 and empty text.
// The ";" form in "%;2fA" takes the host language's decimal separator, a comma here.
TEST_F(NumbersTypedParameters, Variant) {
    CallResult r;
    ASSERT_TRUE(Call(L"NumeriqueVersChaine", {L"1234567.891", L"%12.2fA"}, &r)) << r.usage;
    EXPECT_EQ(r.value.text, L"1 234 567.89");
    ASSERT_TRUE(Call(L"NumeriqueVersChaine", {L"2.5", L"%.2f;"}, &r));
    EXPECT_EQ(r.code, 80270u);
    EXPECT_EQ(r.value.text, L"");
    ASSERT_TRUE(Call(L"NumeriqueVersChaine", {L"1234.5", L"%;2fA"}, &r));
    EXPECT_EQ(r.value.text, L"1 234,50");  // the host language's decimal separator
    ASSERT_TRUE(Call(L"NumeriqueVersEcritureFinanciereChinoise", {L"1234.5"}, &r));
    EXPECT_EQ(r.value.text, L"人民币壹仟贰佰叁拾肆元伍角整");
    ASSERT_TRUE(Call(L"EstNumerique", {L"12"}, &r));
    EXPECT_EQ(r.value.integer, 1);
}

// --------------------------------------------------------------------- members in process
class NumbersMembers : public CTestAllocFixture {
  protected:
    // SetDSTRX returns 0 when the text is stored, and the EXPECT reports any other return.
    CAny Reel(double d) {
        CAny a;
        a.SetR8(d);
        return a;
    }
    CAny Texte(const wchar_t* t) {
        CAny a;
        EXPECT_EQ(a.SetDSTRX(t), 0);
        return a;
    }
    static std::wstring W(const CXYString<wchar_t>& s) { return std::wstring(s.pszGet()); }
    // Returns the component's user error code only while its error counts as an error, otherwise
    // 0. const_cast is needed because pclGetError is called through a const member.
    uint32_t Code() const {
        CXError* e = const_cast<CComposanteStandard&>(m_compo).pclGetError();
        return e->bEstErreur() ? e->nGetUserErrorCode() : 0;
    }
    // Each test builds its own component directly, so errors and state set in one test stay with
    // that object.
    CComposanteStandard m_compo;
};

// French spelling: 80 takes "quatre-vingts", but the s drops before "mille" in 280000. 71 is
// "soixante et onze". A million takes "d'euros". A negative amount starts with "moins" and reads
// its decimals after "virgule".
TEST_F(NumbersMembers, AmountsInWords) {
    const struct {
        const char* montant;
        const wchar_t *monnaie, *centimes, *attendu;
    } cas[] = {
        {"80", L"", L"", L"quatre-vingts"},
        {"71", L"", L"", L"soixante et onze"},
        {"280000", L"", L"", L"deux cent quatre-vingt mille"},
        {"12.50", L"euro(s)", L"centime(s)", L"douze euros et cinquante centimes"},
        {"1000000", L"euro(s)", L"", L"un million d'euros"},
        {"-1.25", L"", L"", L"moins un virgule vingt-cinq"},
    };
    for (const auto& c : cas)
        EXPECT_EQ(W(m_compo.NombreEnLettres(M(c.montant), c.monnaie, c.centimes)), c.attendu);
    EXPECT_EQ(W(m_compo.NombreEnLettres(M("2"), L"franc(s)", L"")), L"deux francs");

    EXPECT_EQ(W(m_compo.NumeriqueVersEcritureFinanciereChinoise(Reel(1234.5))),
              L"人民币壹仟贰佰叁拾肆元伍角整");
    EXPECT_EQ(W(m_compo.NumeriqueVersEcritureFinanciereChinoise(Texte(L"1234.50"))),
              L"人民币壹仟贰佰叁拾肆元伍角整");
    // A negative amount gives empty text here.
    EXPECT_EQ(W(m_compo.NumeriqueVersEcritureFinanciereChinoise(Reel(-3))), L"");
}

// 2.675 is stored as a double just below 2.675, yet the result is 2.68. An empty format writes the
// shortest form. %x of -42 gives its 32-bit two's complement, ffffffd6, and %d of an I8 keeps all
// 64 bits. A money variant (type 10) with P uses dots for both grouping and decimals. Non-numeric
// text comes back unchanged with no error code.
TEST_F(NumbersMembers, NumbersAsText) {
    EXPECT_EQ(W(m_compo.NumeriqueVersChaine(Reel(1234567.891), L"%12.2fA")), L"1 234 567.89");
    EXPECT_EQ(W(m_compo.NumeriqueVersChaine(Reel(2.675), L"%.2f")), L"2.68");
    EXPECT_EQ(W(m_compo.NumeriqueVersChaine(Reel(1.5), L"")), L"1.5");
    CAny entier;
    entier.SetI4(-42);
    EXPECT_EQ(W(m_compo.NumeriqueVersChaine(entier, L"")), L"-42");
    EXPECT_EQ(W(m_compo.NumeriqueVersChaine(entier, L"%x")), L"ffffffd6");
    CAny grand;
    grand.SetI8(12345678901234);
    EXPECT_EQ(W(m_compo.NumeriqueVersChaine(grand, L"%d")), L"12345678901234");
    CAny monnaie;
    const yv::CMoney m = M("-1234.5");
    ASSERT_EQ(monnaie.SetTypeValeur(10, &m), 0);
    EXPECT_EQ(W(m_compo.NumeriqueVersChaine(monnaie, L"%.1fP")), L"-1.234.5");
    EXPECT_EQ(W(m_compo.NumeriqueVersChaine(Texte(L"abc"), L"%5.2f")), L"abc");
    EXPECT_EQ(Code(), 0u);

    EXPECT_EQ(W(m_compo.NumeriqueVersChaine(Reel(2.5), L"%.2f;")), L"");
    EXPECT_EQ(Code(), 80270u);
    EXPECT_NE(std::wstring(m_compo.pclGetError()->pszGetUserMessage()).find(L"%.2f;"),
              std::wstring::npos);
}

// Integer and real variants count as numeric, and so does text with a leading space and an
// exponent. Empty text, letters and an empty CAny do not.
TEST_F(NumbersMembers, NumericVariants) {
    CAny sept;
    sept.SetI4(7);
    EXPECT_TRUE(m_compo.EstNumerique(sept));
    EXPECT_TRUE(m_compo.EstNumerique(Reel(0)));
    EXPECT_TRUE(m_compo.EstNumerique(Texte(L"0")));
    EXPECT_TRUE(m_compo.EstNumerique(Texte(L" -12.5e3")));
    EXPECT_FALSE(m_compo.EstNumerique(Texte(L"")));
    EXPECT_FALSE(m_compo.EstNumerique(Texte(L"abc")));
    EXPECT_FALSE(m_compo.EstNumerique(CAny()));
}

// The overload taking a difference fills it: 100 - 99.967847 rounds to 0.03. Converting a currency
// to itself gives 100 back. An invalid index returns 0 and sets 80191, and the message holds the
// bad value -7. After the euro's rate is refused, eTauxDeChange(0) still reads 1.0.
TEST_F(NumbersMembers, CurrencyConversions) {
    yv::CMoney difference{};
    EXPECT_EQ(S(m_compo.eVersEuro(M("100"), kFRF, 2)), "15.24");
    EXPECT_EQ(S(m_compo.eVersEuro(M("100"), kFRF, 2, difference)), "15.24");
    EXPECT_EQ(S(difference), "0.03");  // 15.24 euros are 99.967847 francs
    EXPECT_EQ(S(m_compo.eVersDevise(M("15.24"), kFRF, 2)), "99.97");
    EXPECT_EQ(S(m_compo.eChangeDevise(M("100"), kFRF, kFRF, 2)), "100");
    EXPECT_EQ(Code(), 0u);

    EXPECT_EQ(S(m_compo.eVersEuro(M("100"), 99, 2)), "0");
    EXPECT_EQ(Code(), 80191u);
    EXPECT_EQ(S(m_compo.eChangeDevise(M("1"), kFRF, -7, 2)), "0");
    EXPECT_NE(std::wstring(m_compo.pclGetError()->pszGetUserMessage()).find(L"-7"),
              std::wstring::npos);

    m_compo.eInitDevise(1, L"ATS", M("3000"));
    EXPECT_EQ(Code(), 80192u);
    m_compo.eInitDevise(0, L"EUR", M("2"));
    EXPECT_EQ(Code(), 80191u);
    EXPECT_EQ(m_compo.eTauxDeChange(0), 1.0);

    // A changed rate is seen by the next conversion; the table is the process's.
    const double ancien = m_compo.eTauxDeChange(1);
    // With a rate of 2, 10 converts to 5 euros exactly. The old rate is then restored through a
    // double-to-money conversion and read back equal. eDifferenceArrondi then reports 0.
    m_compo.eInitDevise(1, L"TEST", M("2"));
    EXPECT_EQ(S(m_compo.eVersEuro(M("10"), 1, 2)), "5");
    EXPECT_EQ(W(m_compo.eNomDevise(1)), L"TEST");
    yv::CMoney taux{};
    yv::pstDoubleVersMonetaire(taux, ancien);
    m_compo.eInitDevise(1, L"ATS", taux);
    EXPECT_EQ(m_compo.eTauxDeChange(1), ancien);
    EXPECT_EQ(S(m_compo.eDifferenceArrondi()), "0");
}

}  // namespace
