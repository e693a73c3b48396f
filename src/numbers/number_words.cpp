// Numbers in words: French (France, Belgium/Switzerland), English and Chinese financial numerals.
//
// French rules: "et" joins 1 and 11 to the tens (vingt et un, soixante et onze, quatre-vingt et
// un, but quatre-vingt-onze); 70 and 90 are soixante-dix and quatre-vingt-dix in France,
// septante and nonante in Belgium and Switzerland; "cent" and "quatre-vingt" take an "s" when
// they end the number (deux cents, quatre-vingts) except before "mille" (deux cent mille),
// while million and the larger group words take the plural (deux millions).
// English rules: hyphens between tens and units (twenty-one) and "and" before the last two
// digits of the units group when something precedes them (one hundred and five, one thousand
// and five).
#include "numbers/number_words.h"

#include <string>

namespace yv::num {
namespace {

// Indexed directly by a value from 1 to 19; it also supplies the hundreds digit before cent.
const wchar_t* const gpszTabChiffresFR[] = {
    L"",         L"un",     L"deux",  L"trois",    L"quatre",   L"cinq",    L"six",
    L"sept",     L"huit",   L"neuf",  L"dix",      L"onze",     L"douze",   L"treize",
    L"quatorze", L"quinze", L"seize", L"dix-sept", L"dix-huit", L"dix-neuf"};
// Tens words for France, indexed by the tens digit minus 2 up to 8. Soixante appears twice so that
// 7 (index 5) gives soixante followed by dix to dix-neuf; 9 is sent to index 6 by the caller.
const wchar_t* const gpszTabDizainesFRFR[] = {
    L"vingt", L"trente", L"quarante", L"cinquante", L"soixante", L"soixante", L"quatre-vingt"};
// Indexed by the tens digit minus 2 for every digit from 2 to 9, since septante and nonante need
// no teen continuation.
const wchar_t* const gpszTabDizainesFRBG[] = {L"vingt",        L"trente",   L"quarante",
                                              L"cinquante",    L"soixante", L"septante",
                                              L"quatre-vingt", L"nonante"};
// Group words indexed by power / 3 - 1, from power 3 (mille) to 18, which covers the 20 digits of
// a uint64_t.
const wchar_t* const gpszTabMilliersFR[] = {L"mille",   L"million",  L"milliard",
                                            L"billion", L"billiard", L"trillion"};
const wchar_t* const gpszTabChiffresAG[] = {
    L"",         L"one",     L"two",     L"three",     L"four",     L"five",    L"six",
    L"seven",    L"eight",   L"nine",    L"ten",       L"eleven",   L"twelve",  L"thirteen",
    L"fourteen", L"fifteen", L"sixteen", L"seventeen", L"eighteen", L"nineteen"};
const wchar_t* const gpszTabDizainesAG[] = {L"twenty", L"thirty",  L"forty",  L"fifty",
                                            L"sixty",  L"seventy", L"eighty", L"ninety"};
const wchar_t* const gpszTabMilliersAG[] = {L"thousand", L"million",     L"billion",
                                            L"trillion", L"quadrillion", L"quintillion"};

void _AjouteEspaceSiNonVide(std::wstring& s) {
    if (!s.empty()) s.push_back(L' ');
}

bool Francais(LangueLettres l) {
    return l != LangueLettres::Anglais;
}

// Writes 1 to 999 in the France form. For 71, t is 7 and n becomes 11, giving soixante et onze.
// For 91, t is 9 and n becomes 11, and the t != 9 test gives quatre-vingt-onze.
std::wstring _clParseEntierInfAMille(unsigned n, int power) {
    if (n == 1 && power == 3) return L"";
    std::wstring r;
    bool pluriel = false;
    if (n > 99) {
        const unsigned h = n / 100;
        if (h != 1) {
            r = std::wstring(gpszTabChiffresFR[h]) + L" cent";
            pluriel = true;
        } else {
            r = L"cent";
        }
        n %= 100;
    }
    bool dizaine = false;
    unsigned t = 0;
    if (n > 19) {
        t = n / 10;
        // This is assigned, not combined with the hundreds flag, because cent keeps its s only
        // when nothing follows: 280 gives deux cent quatre-vingts and 220 gives deux cent vingt.
        pluriel = t == 8;
        if (t == 7) {
            n -= 60;  // soixante-dix ... soixante-dix-neuf
        } else if (t == 9) {
            n -= 80;  // quatre-vingt-dix ... quatre-vingt-dix-neuf
        } else {
            n %= 10;
        }
        _AjouteEspaceSiNonVide(r);
        r += gpszTabDizainesFRFR[t == 9 ? 6 : t - 2];  // the table ends at quatre-vingt
        dizaine = true;
    }
    if (n == 0) {
        if (pluriel) r += L"s";
        return r;
    }
    // Units join with a space after hundreds alone. They join with et for 1 and 11 except after
    // quatre-vingt (81 gives quatre-vingt et un), and with a hyphen otherwise.
    if (!dizaine)
        _AjouteEspaceSiNonVide(r);
    else if ((n == 1 || n == 11) && t != 9)
        r += L" et ";
    else
        r += L"-";
    r += gpszTabChiffresFR[n];
    return r;
}

// Belgian and Swiss form: every tens digit has its own word, so n % 10 is always the unit and et
// joins only 1 (71 gives septante et un).
std::wstring _clParseEntierInfAMilleBG(unsigned n, int power) {
    if (n == 1 && power == 3) return L"";
    std::wstring r;
    bool pluriel = false;
    if (n > 99) {
        const unsigned h = n / 100;
        if (h != 1) {
            r = std::wstring(gpszTabChiffresFR[h]) + L" cent";
            pluriel = true;
        } else {
            r = L"cent";
        }
        n %= 100;
    }
    bool dizaine = false;
    if (n > 19) {
        const unsigned t = n / 10;
        pluriel = t == 8;
        n %= 10;
        _AjouteEspaceSiNonVide(r);
        r += gpszTabDizainesFRBG[t - 2];
        dizaine = true;
    }
    if (n == 0) {
        if (pluriel) r += L"s";
        return r;
    }
    if (!dizaine)
        _AjouteEspaceSiNonVide(r);
    else if (n == 1)
        r += L" et ";
    else
        r += L"-";
    r += gpszTabChiffresFR[n];
    return r;
}

// English words for one group. premier is true when nothing but a sign precedes this group, so and
// goes only into the units group and only after hundreds or an earlier group. For example, 105
// gives one hundred and five, 1005 gives one thousand and five, and 21 gives twenty-one.
std::wstring _clParseEntierInfAMilleAG(unsigned n, int power, bool premier) {
    std::wstring r;
    bool centaines = false;
    if (n > 99) {
        r = std::wstring(gpszTabChiffresAG[n / 100]) + L" hundred";
        centaines = true;
        n %= 100;
    }
    if (power == 0 && n > 0 && (centaines || !premier)) {
        _AjouteEspaceSiNonVide(r);
        r += L"and";
    }
    if (n > 19) {
        _AjouteEspaceSiNonVide(r);
        r += gpszTabDizainesAG[n / 10 - 2];
        if (n % 10) {
            r += L"-";
            r += gpszTabChiffresAG[n % 10];
        }
    } else if (n > 0) {
        _AjouteEspaceSiNonVide(r);
        r += gpszTabChiffresAG[n];
    }
    return r;
}

bool FinitPar(const std::wstring& s, std::wstring_view fin) {
    return s.size() >= fin.size() && s.compare(s.size() - fin.size(), fin.size(), fin) == 0;
}

// Appends group g (0 to 999) at decimal power 0, 3, … 18 to r. A zero group writes nothing, so
// 1000005 gets no thousands words.
void _czParseMillierEtAjouteAuResultat(std::wstring& r, unsigned g, int power,
                                       LangueLettres langue) {
    if (g == 0) return;
    if (Francais(langue)) {
        if (g == 1 && power == 3) {
            _AjouteEspaceSiNonVide(r);
            r += L"mille";
            return;
        }
        std::wstring mots = langue == LangueLettres::FrancaisBelgique
                                ? _clParseEntierInfAMilleBG(g, power)
                                : _clParseEntierInfAMille(g, power);
        _AjouteEspaceSiNonVide(r);
        r += mots;
        // Drops the plural s of cents or quatre-vingts before mille, so 200000 gives deux cent
        // mille. Trois is excluded because its s belongs to the word, so 3000 stays trois mille.
        if (power == 3 && FinitPar(r, L"s") && !FinitPar(r, L"trois")) r.pop_back();
        if (power >= 3) {
            r += L" ";
            r += gpszTabMilliersFR[power / 3 - 1];
            // Million and the larger words take an s from 2 upward; mille never does.
            if (power >= 6 && g >= 2) r += L"s";
        }
        return;
    }
    const bool premier = r.empty() || r == L"minus" || r == L"moins";
    std::wstring mots = _clParseEntierInfAMilleAG(g, power, premier);
    _AjouteEspaceSiNonVide(r);
    r += mots;
    if (power > 0) {
        r += L" ";
        r += gpszTabMilliersAG[power / 3 - 1];
    }
}

// Replaces the first (s) with s or with nothing; a name without the marker is returned unchanged.
std::wstring _clDonneMonnaie(std::wstring_view nom, bool pluriel) {
    std::wstring s(nom);
    size_t p = s.find(L"(s)");
    if (p != std::wstring::npos) s.replace(p, 3, pluriel ? L"s" : L"");
    return s;
}

}  // namespace

LangueLettres ChoisitLangueLettres(int nLangueHote, int nLangueUtilisateurSysteme) {
    if (nLangueHote != 1 && nLangueHote != 6) return LangueLettres::Anglais;
    if (nLangueUtilisateurSysteme == 2060 || nLangueUtilisateurSysteme == 4108)
        return LangueLettres::FrancaisBelgique;
    return LangueLettres::Francais;
}

// Groups are taken from the most significant. For 1234567, the 7 digits give power 6 and p10 =
// 10^6, and groups 1, 234 and 567 follow. The loop stops once n is 0, so trailing zero groups add
// nothing. 20 digits give at most 10^18, which fits.
std::wstring EntierEnLettres(uint64_t n, bool bNegatif, LangueLettres langue) {
    const bool fr = Francais(langue);
    std::wstring r;
    if (bNegatif) r = fr ? L"moins" : L"minus";
    if (n == 0) {
        _AjouteEspaceSiNonVide(r);
        r += fr ? L"zéro" : L"zero";
        return r;
    }
    int chiffres = 0;
    for (uint64_t t = n; t; t /= 10) ++chiffres;
    int power = 3 * ((chiffres - 1) / 3);
    uint64_t p10 = 1;
    for (int i = 0; i < power; ++i) p10 *= 10;
    for (; n && power >= 0; power -= 3, p10 /= 1000) {
        const uint64_t g = n / p10;
        _czParseMillierEtAjouteAuResultat(r, unsigned(g), power, langue);
        n -= g * p10;
    }
    return r;
}

std::wstring NombreEnLettres(const CMoney& montant, std::wstring_view sMonnaie,
                             std::wstring_view sCentimes, LangueLettres langue) {
    const bool fr = Francais(langue);
    // Deliberate behaviour: words-negative-rounding (docs/deliberate-behaviour.md)
    // Work on the absolute value: integer part truncated toward zero, hundredths rounded.
    CMoney abs = montant;
    bool negatif = bMonetaireNegatif(montant);
    uint64_t entier;
    unsigned centimes;
    // pstAbsMonetaire fails only for the smallest pattern. Its magnitude,
    // 604462909807314587.353088, is written directly: that integer part and 35 hundredths.
    if (!pstAbsMonetaire(abs)) {  // the smallest pattern: its magnitude is 2^79 millionths
        entier = 604462909807314587ull;
        centimes = 35;
    } else {
        CMoney dec = abs;
        pstDecMonetaire(dec);
        entier = lMonetaireVersTresLongSansSigne(abs);
        // The decimal part is below 10^6 millionths: it lies in the two low words.
        const uint32_t millioniemes = uint32_t(dec.m_awMot[0]) | uint32_t(dec.m_awMot[1]) << 16;
        // Rounded half up on millionths: 0.994999 gives (994999 + 5000) / 10000 = 99, while 0.995
        // gives 100, which is carried into the integer part below.
        centimes = unsigned((millioniemes + 5000) / 10000);
    }
    if (centimes == 100) {
        ++entier;
        centimes = 0;
    }
    // An amount that rounds to nothing, such as -0.004, is written without moins or minus.
    if (entier == 0 && centimes == 0) negatif = false;

    std::wstring r = EntierEnLettres(entier, negatif, langue);
    if (!sMonnaie.empty()) {
        r += L" ";
        // In French, an exact nonzero number of millions takes de, or d' before a name starting
        // with an unaccented vowel: un million d'euros, deux millions de francs.
        if (fr && entier != 0 && entier % 1000000 == 0)
            r += std::wstring_view(L"aeiouyAEIOUY").find(sMonnaie[0]) != std::wstring_view::npos
                     ? L"d'"
                     : L"de ";
        r += _clDonneMonnaie(sMonnaie, entier >= 2);
    }
    // Without a currency name, the hundredths follow virgule or point; with a hundredths name,
    // they follow et or and. For 12.5 with euro(s) and centime(s) this gives douze euros et
    // cinquante centimes.
    if (centimes != 0) {
        if (sMonnaie.empty()) r += fr ? L" virgule" : L" point";
        if (!sCentimes.empty()) r += fr ? L" et" : L" and";
        r += L" ";
        r += EntierEnLettres(centimes, false, langue);
        if (!sCentimes.empty()) {
            r += L" ";
            r += _clDonneMonnaie(sCentimes, centimes >= 2);
        }
    }
    return r;
}

std::wstring NumeriqueVersEcritureFinanciereChinoise(const CMoney& valeur) {
    static const wchar_t kChiffres[] = L"零壹贰叁肆伍陆柒捌玖";
    static const wchar_t kUnites[] = L"元拾佰仟万拾佰仟亿拾佰仟万拾佰仟";
    CMoney m = valeur;
    // Negative amounts and a rounding that overflows give empty text.
    if (bMonetaireNegatif(m) || !pstArrMonetaire(m, 2)) return L"";
    // Digit string: integer digits and exactly two decimals, leading zeros removed down to
    // one digit.
    std::string texte = pszMonetaireVersChaineC(m);
    size_t point = texte.find('.');
    if (point == std::string::npos) {
        texte += ".";
        point = texte.size() - 1;
    }
    while (texte.size() - point - 1 < 2) texte += "0";
    // For example, 1234.5 becomes 1234.50 and then 123450. 0.05 becomes 005 and then 5, a single
    // digit that takes only 分.
    texte.erase(point, 1);
    while (texte.size() >= 2 && texte[0] == '0') texte.erase(0, 1);
    // kUnites holds 16 units, one per integer position counted from 元.
    if (texte.size() > 16 + 2) return L"";

    std::wstring r = L"人民币";
    if (texte.size() > 1) {
        const size_t nEntiers = texte.size() - 2;
        for (size_t i = 0; i < nEntiers; ++i) {
            r += kChiffres[texte[i] - '0'];
            // Index 0 is 元, so the last integer digit takes 元: 1234 gives 壹仟贰佰叁拾肆元.
            r += kUnites[nEntiers - 1 - i];
        }
        r += kChiffres[texte[nEntiers] - '0'];
        r += L"角";
        r += kChiffres[texte[nEntiers + 1] - '0'];
        r += L"分";
    } else {
        r += kChiffres[texte[0] - '0'];
        r += L"分";
    }
    // Zeros are collapsed; each replacement is repeated until its pattern no longer occurs.
    auto remplace = [&r](std::wstring_view de, std::wstring_view par) {
        for (size_t p = r.find(de); p != std::wstring::npos; p = r.find(de))
            r.replace(p, de.size(), par);
    };
    // Order matters. For 1005, 壹仟零佰零拾伍元零角零分 collapses to 壹仟零伍元零, and the closing 整 then absorbs
    // the last 零.
    remplace(L"零仟", L"零");
    remplace(L"零佰", L"零");
    remplace(L"零拾", L"零");
    remplace(L"零角", L"零");
    remplace(L"零亿", L"亿");
    remplace(L"零万", L"万");
    remplace(L"零元", L"元");
    remplace(L"零分", L"");
    // When the whole 万 group is zero, 亿万元 becomes 亿元 if nothing follows; otherwise 亿万 becomes 亿零,
    // so 100000001 gives 壹亿零壹元整.
    remplace(L"亿万元", L"亿元");
    remplace(L"亿万", L"亿零");
    remplace(L"零零零", L"零");
    remplace(L"零零", L"零");
    // 整 is then removed after 分 and after a bare 人民币, which is what 0 reduces to.
    r += L"整";
    remplace(L"零整", L"整");
    remplace(L"分整", L"分");
    remplace(L"币整", L"币");
    return r;
}

}  // namespace yv::num
