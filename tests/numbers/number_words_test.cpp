// Numbers in words: French of France and of Belgium, English, and Chinese financial numerals.
// Expected texts are the usual written forms (French spelling as on cheques before the 1990
// reform, with this library's "quatre-vingt et un").
#include "numbers/number_words.h"

#include <gtest/gtest.h>

namespace {

using namespace yv::num;

// Parses a decimal amount and marks the test failed if the parse returns null.
yv::CMoney M(const char* t) {
    yv::CMoney m{};
    EXPECT_NE(yv::pstChaineVersMonetaire(m, std::string_view(t)), nullptr);
    return m;
}

// Pairs an amount's text with the wide text expected for it.
struct Cas {
    const char* montant;
    const wchar_t* attendu;
};

// Spells each amount in the given language. With the default empty names the amount is read as a
// bare number. With currency and cents names, the words for units and hundredths are added.
void Verifie(LangueLettres l, std::initializer_list<Cas> cas, const wchar_t* monnaie = L"",
             const wchar_t* centimes = L"") {
    for (const auto& c : cas)
        EXPECT_EQ(NombreEnLettres(M(c.montant), monnaie, centimes, l), c.attendu) << c.montant;
}

TEST(NumberWords, FrenchOfFrance) {
    // Plural s appears on vingts and cents only when they end the number or come before million
    // and above: 80000 gives quatre-vingt mille, but 200000000 gives deux cents millions. Decimals
    // are read as rounded hundredths, so 3.05 says cinq and 0.5 says cinquante. A value that
    // rounds to zero, such as -0.001, loses its sign.
    Verifie(LangueLettres::Francais, {
                                         {"0", L"zéro"},
                                         {"1", L"un"},
                                         {"16", L"seize"},
                                         {"17", L"dix-sept"},
                                         {"21", L"vingt et un"},
                                         {"22", L"vingt-deux"},
                                         {"70", L"soixante-dix"},
                                         {"71", L"soixante et onze"},
                                         {"77", L"soixante-dix-sept"},
                                         {"80", L"quatre-vingts"},
                                         {"81", L"quatre-vingt et un"},
                                         {"90", L"quatre-vingt-dix"},
                                         {"91", L"quatre-vingt-onze"},
                                         {"100", L"cent"},
                                         {"101", L"cent un"},
                                         {"200", L"deux cents"},
                                         {"201", L"deux cent un"},
                                         {"280", L"deux cent quatre-vingts"},
                                         {"1000", L"mille"},
                                         {"1001", L"mille un"},
                                         {"3000", L"trois mille"},
                                         {"80000", L"quatre-vingt mille"},
                                         {"200000", L"deux cent mille"},
                                         {"280000", L"deux cent quatre-vingt mille"},
                                         {"1000000", L"un million"},
                                         {"2000000", L"deux millions"},
                                         {"200000000", L"deux cents millions"},
                                         {"1001000", L"un million mille"},
                                         {"2300000", L"deux millions trois cent mille"},
                                         {"1000000000", L"un milliard"},
                                         {"604462909807314587",
                                          L"six cent quatre billiards quatre cent soixante-deux "
                                          L"billions neuf cent neuf milliards huit cent sept "
                                          L"millions trois cent quatorze mille cinq cent "
                                          L"quatre-vingt-sept"},
                                         {"1.999", L"deux"},  // hundredths round to 100 and carry
                                         {"-1.25", L"moins un virgule vingt-cinq"},
                                         {"-1.999", L"moins deux"},
                                         {"-0.5", L"moins zéro virgule cinquante"},
                                         {"-0.001", L"zéro"},
                                         {"3.05", L"trois virgule cinq"},
                                     });
}

TEST(NumberWords, FrenchCurrencyNames) {
    // A trailing (s) marks the plural ending, used only above one in absolute value. Round
    // millions take d' before a vowel and de otherwise. Cents are joined with et. A name without
    // (s) is used as given, and the hundredths follow as a bare number with no et.
    Verifie(LangueLettres::Francais,
            {
                {"12.50", L"douze euros et cinquante centimes"},
                {"1.01", L"un euro et un centime"},
                {"1000000", L"un million d'euros"},
                {"3000000.02", L"trois millions d'euros et deux centimes"},
                {"1000", L"mille euros"},
                {"-2", L"moins deux euros"},  // plurals follow the absolute value
                {"-1.999", L"moins deux euros"},
                {"-1.01", L"moins un euro et un centime"},
            },
            L"euro(s)", L"centime(s)");
    Verifie(LangueLettres::Francais, {{"2000000", L"deux millions de francs"}}, L"franc(s)");
    Verifie(LangueLettres::Francais, {{"2.5", L"deux dollars cinquante"}}, L"dollars");
}

TEST(NumberWords, FrenchOfBelgium) {
    // Belgian French replaces 70 and 90 with septante and nonante but keeps quatre-vingts for 80.
    Verifie(LangueLettres::FrancaisBelgique, {
                                                 {"70", L"septante"},
                                                 {"71", L"septante et un"},
                                                 {"77", L"septante-sept"},
                                                 {"80", L"quatre-vingts"},
                                                 {"81", L"quatre-vingt et un"},
                                                 {"91", L"nonante et un"},
                                                 {"99", L"nonante-neuf"},
                                                 {"90000", L"nonante mille"},
                                             });
    // With first argument 1 or 6, codes 2060 and 4108 select Belgian French and 1036 selects
    // French of France. First argument 2 gives English even with 2060.
    EXPECT_EQ(ChoisitLangueLettres(1, 2060), LangueLettres::FrancaisBelgique);
    EXPECT_EQ(ChoisitLangueLettres(6, 4108), LangueLettres::FrancaisBelgique);
    EXPECT_EQ(ChoisitLangueLettres(1, 1036), LangueLettres::Francais);
    EXPECT_EQ(ChoisitLangueLettres(2, 2060), LangueLettres::Anglais);
}

TEST(NumberWords, English) {
    // English adds and only when a hundred or a thousand is followed by less than one hundred
    // (105, 1005, but not 1100). Tens and units are hyphenated, and million takes no plural.
    Verifie(LangueLettres::Anglais, {
                                        {"0", L"zero"},
                                        {"5", L"five"},
                                        {"15", L"fifteen"},
                                        {"21", L"twenty-one"},
                                        {"105", L"one hundred and five"},
                                        {"1005", L"one thousand and five"},
                                        {"1100", L"one thousand one hundred"},
                                        {"2000000", L"two million"},
                                        {"-21", L"minus twenty-one"},
                                        {"-5", L"minus five"},
                                        {"1.25", L"one point twenty-five"},
                                        {"1000000000000000", L"one quadrillion"},
                                    });
    // The cents name loses its (s) at one, giving one cent, and is joined with and.
    Verifie(LangueLettres::Anglais, {{"2.01", L"two dollars and one cent"}}, L"dollar(s)",
            L"cent(s)");
}

// The amount is prefixed with the currency word. 整 closes any result with no 分 digit. 零 marks
// skipped zero positions, for example 10.05 and 100050000. Negative amounts, and amounts with too
// many integer digits, give an empty string.
TEST(NumberWords, ChineseFinancial) {
    struct C {
        const char* montant;
        const wchar_t* attendu;
    } cas[] = {
        {"1234.50", L"人民币壹仟贰佰叁拾肆元伍角整"},
        {"1234.56", L"人民币壹仟贰佰叁拾肆元伍角陆分"},
        {"10.05", L"人民币壹拾元零伍分"},
        {"100010", L"人民币壹拾万零壹拾元整"},
        {"100000000", L"人民币壹亿元整"},
        {"100050000", L"人民币壹亿零伍万元整"},
        {"0.05", L"人民币伍分"},
        {"0.5", L"人民币伍角整"},
        {"1.005", L"人民币壹元零壹分"},  // rounded to 2 decimals first
        {"-1", L""},
        {"12345678901234567", L""},  // 17 integer digits: no unit for them
    };
    // Each amount is converted and compared with its expected text.
    for (const auto& c : cas)
        EXPECT_EQ(NumeriqueVersEcritureFinanciereChinoise(M(c.montant)), c.attendu) << c.montant;
}

}  // namespace
