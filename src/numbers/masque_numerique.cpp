// CMasqueNumerique: the system number and money presentations and readable disk sizes.
//
// The value arrives as decimal text (an optional sign, digits, an optional "." and decimals, an
// optional exponent).  It is held as a sign and a string of digits with the position of the
// decimal point, so that any value is written exactly: the exponent only moves the point, and
// rounding to the wanted decimals (half away from zero) works on the digits.
#include <charconv>
#include <cmath>
#include <string>
#include <vector>

#include "numbers/numeric_format.h"

namespace yv::num {
namespace {

struct Decimal {
    bool negatif = false;
    std::string entier;   // at least one digit
    std::string decimal;  // may be empty
};

bool Lit(std::wstring_view t, Decimal& d) {
    size_t i = 0;
    while (i < t.size() && (t[i] == L' ' || t[i] == L'\t')) ++i;
    if (i < t.size() && (t[i] == L'-' || t[i] == L'+')) d.negatif = t[i++] == L'-';
    std::string chiffres;
    long point = -1;
    for (; i < t.size(); ++i) {
        if (t[i] >= L'0' && t[i] <= L'9') {
            chiffres.push_back(char(t[i]));
        } else if ((t[i] == L'.' || t[i] == L',') && point < 0) {
            point = long(chiffres.size());
        } else {
            break;
        }
    }
    if (chiffres.empty()) return false;
    if (point < 0) point = long(chiffres.size());
    if (i < t.size() && (t[i] == L'e' || t[i] == L'E')) {
        ++i;
        bool neg = false;
        if (i < t.size() && (t[i] == L'-' || t[i] == L'+')) neg = t[i++] == L'-';
        long e = 0;
        bool un = false;
        for (; i < t.size() && t[i] >= L'0' && t[i] <= L'9'; ++i) {
            if (e < 1000) e = e * 10 + (t[i] - L'0');
            un = true;
        }
        if (!un || e > 400) return false;  // beyond any real's range
        point += neg ? -e : e;
    }
    while (i < t.size() && (t[i] == L' ' || t[i] == L'\t')) ++i;
    if (i != t.size()) return false;
    if (point < 0) {
        chiffres.insert(0, size_t(-point), '0');
        point = 0;
    }
    if (point > long(chiffres.size())) chiffres.append(size_t(point - long(chiffres.size())), '0');
    d.entier = chiffres.substr(0, size_t(point));
    d.decimal = chiffres.substr(size_t(point));
    size_t z = d.entier.find_first_not_of('0');
    d.entier = z == std::string::npos ? "0" : d.entier.substr(z);
    return true;
}

// Rounds to n decimals, half away from zero.
void Arrondit(Decimal& d, int n) {
    if (n < 0) return;
    if (d.decimal.size() <= size_t(n)) {
        d.decimal.append(size_t(n) - d.decimal.size(), '0');
        return;
    }
    const bool hausse = d.decimal[size_t(n)] >= '5';
    d.decimal.resize(size_t(n));
    if (!hausse) return;
    std::string tout = d.entier + d.decimal;
    size_t i = tout.size();
    while (i > 0) {
        --i;
        if (tout[i] == '9') {
            tout[i] = '0';
        } else {
            ++tout[i];
            break;
        }
        if (i == 0) tout.insert(0, 1, '1');
    }
    d.entier = tout.substr(0, tout.size() - size_t(n));
    d.decimal = tout.substr(tout.size() - size_t(n));
}

std::wstring Ecrit(const Decimal& d, wchar_t sepDecimal, wchar_t sepMillier) {
    std::wstring s;
    const size_t n = d.entier.size();
    for (size_t i = 0; i < n; ++i) {
        if (sepMillier && i > 0 && (n - i) % 3 == 0) s.push_back(sepMillier);
        s.push_back(wchar_t(d.entier[i]));
    }
    if (!d.decimal.empty()) {
        s.push_back(sepDecimal);
        for (char c : d.decimal) s.push_back(wchar_t(c));
    }
    bool zero = d.entier == "0" && d.decimal.find_first_not_of('0') == std::string::npos;
    if (d.negatif && !zero) s.insert(0, 1, L'-');
    return s;
}

std::vector<std::wstring_view> Champs(std::wstring_view liste) {
    std::vector<std::wstring_view> v;
    size_t p = 0;
    while (true) {
        size_t q = liste.find(L';', p);
        v.push_back(liste.substr(p, q == std::wstring_view::npos ? q : q - p));
        if (q == std::wstring_view::npos) break;
        p = q + 1;
    }
    return v;
}

// "(s)" becomes "s" for a plural and disappears otherwise.
std::wstring Pluriel(std::wstring_view nom, bool pluriel) {
    std::wstring s(nom);
    size_t p = s.find(L"(s)");
    if (p != std::wstring::npos) s.replace(p, 3, pluriel ? L"s" : L"");
    return s;
}

}  // namespace

bool CMasqueNumerique::bMasqueConnu() const {
    return m_sMasque == L"NumSystemMask" || m_sMasque == L"MoneySystemMask$" ||
           m_sMasque == L"DiskSize";
}

bool CMasqueNumerique::Formate(std::wstring_view valeur, std::wstring& resultat) const {
    static const ReglagesNumeriques kDefaut;
    const ReglagesNumeriques& r = m_pReglages ? *m_pReglages : kDefaut;
    const bool monnaie = m_sMasque == L"MoneySystemMask$";
    if (!monnaie && m_sMasque != L"NumSystemMask") return false;
    Decimal d;
    if (!Lit(valeur, d)) return false;
    const wchar_t sepDecimal = r.bLangue ? r.cDecimalLangue : r.cDecimalSysteme;
    const wchar_t sepMillier = r.bLangue ? r.cMillierLangue : r.cMillierSysteme;
    if (monnaie) {
        Arrondit(d, r.nDecimalesMonetaires);
    } else {
        Arrondit(d, r.nDecimalesNombre);
    }
    std::wstring nombre = Ecrit(d, sepDecimal ? sepDecimal : L'.', sepMillier);
    if (monnaie && !r.sSymboleMonetaire.empty()) {
        const std::wstring espace = r.bEspaceSymbole ? L" " : L"";
        if (r.bSymboleAvant) {
            bool signe = !nombre.empty() && nombre[0] == L'-';
            nombre = (signe ? L"-" : L"") + r.sSymboleMonetaire + espace + nombre.substr(signe);
        } else {
            nombre += espace + r.sSymboleMonetaire;
        }
    }
    for (wchar_t& c : nombre)
        if (c == 0x00A0 || c == 0x202F) c = L' ';  // as in formatted numbers: ordinary spaces only
    resultat = std::move(nombre);
    return true;
}

bool CMasqueNumerique::FormateTaille(int64_t nTaille, int nUnite, std::wstring_view sUnitesDefaut,
                                     std::wstring& resultat) const {
    static const ReglagesNumeriques kDefaut;
    const ReglagesNumeriques& r = m_pReglages ? *m_pReglages : kDefaut;
    if (nUnite < 0 || nUnite > 5) return false;
    const std::vector<std::wstring_view> propres = Champs(sUnitesDefaut);
    const std::vector<std::wstring_view> noms =
        r.bLangue && !r.sUnitesTaille.empty() ? Champs(r.sUnitesTaille) : propres;
    // Name of unit u: the language's, else the library's own; empty when neither list has one.
    auto nom = [&](int u) -> std::wstring_view {
        if (size_t(u) < noms.size()) return noms[size_t(u)];
        return size_t(u) < propres.size() ? propres[size_t(u)] : std::wstring_view();
    };
    // Deliberate behaviour: sizes-negative-plural (docs/deliberate-behaviour.md)
    const uint64_t magnitude = nTaille < 0 ? uint64_t(0) - uint64_t(nTaille) : uint64_t(nTaille);
    const int dernier = int(noms.size()) - 1;  // highest unit that has a name in the list
    if (nUnite == 0 && magnitude < 1024) {
        resultat = std::to_wstring(nTaille) + L" " + Pluriel(noms[0], magnitude >= 2);
        return true;
    }
    int unite = 0;
    double valeur = double(nTaille);
    if (nUnite == 0) {
        // The automatic unit goes as far as the list names units (petabytes with six names).
        while (unite < dernier && unite < 5 && std::fabs(valeur) >= 1024) {
            valeur /= 1024;
            ++unite;
        }
    } else {
        // A forced unit divides once per step up to it, named by the language's list or, when
        // that list stops short, by the library's; with no name at all it stops at the last
        // named unit.
        int cible = nUnite;
        while (cible > 0 && nom(cible).empty()) --cible;
        for (; unite < cible; ++unite) valeur /= 1024;
    }
    if (unite == 0) {
        resultat = std::to_wstring(nTaille) + L" " + Pluriel(noms[0], magnitude >= 2);
        return true;
    }
    char buf[64];
    auto fin = std::to_chars(buf, buf + sizeof buf, valeur, std::chars_format::fixed, 2).ptr;
    std::wstring nombre(buf, fin);
    for (wchar_t& c : nombre)
        if (c == L'.') c = r.bLangue && r.cDecimalLangue ? r.cDecimalLangue : L'.';
    resultat = nombre + L" " + std::wstring(nom(unite));
    return true;
}

}  // namespace yv::num
