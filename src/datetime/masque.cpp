// Date and time masks: tokenising, formatting, reading back, names (see masque.h).
#include "datetime/masque.h"

#include <array>
#include <cstdint>
#include <cwctype>

#include "datetime/clock.h"
#include "datetime/operations.h"

namespace yv::dt {

namespace {

// One row of a token table: the mask text s, the zone it yields, and w, the digit width used when
// a value form is read or written. A width of 0 marks zones with no fixed width (names, AM/PM);
// LitForme skips them and EcritForme copies their mask text back.
struct Ligne {
    std::wstring_view s;
    Zone z;
    uint8_t w;
};

// Longest entries first: the first row that matches at a position wins.
constexpr Ligne kLignesDate[] = {
    {L"AAAA", kZAnnee4, 4},     {L"YYYY", kZAnnee4, 4},     {L"MMMM", kZMoisNom, 0},
    {L"Mmmm", kZMoisNomMaj, 0}, {L"mmmm", kZMoisNomMin, 0}, {L"JJJJ", kZJourNom, 0},
    {L"DDDD", kZJourNom, 0},    {L"Jjjj", kZJourNomMaj, 0}, {L"Dddd", kZJourNomMaj, 0},
    {L"jjjj", kZJourNomMin, 0}, {L"dddd", kZJourNomMin, 0}, {L"MMM", kZMoisAbr, 0},
    {L"Mmm", kZMoisAbrMaj, 0},  {L"mmm", kZMoisAbrMin, 0},  {L"JJJ", kZJourAbr, 0},
    {L"DDD", kZJourAbr, 0},     {L"Jjj", kZJourAbrMaj, 0},  {L"Ddd", kZJourAbrMaj, 0},
    {L"jjj", kZJourAbrMin, 0},  {L"ddd", kZJourAbrMin, 0},  {L"AA", kZAnnee2, 2},
    {L"YY", kZAnnee2, 2},       {L"MM", kZMois2, 2},        {L"JJ", kZJour2, 2},
    {L"DD", kZJour2, 2},        {L"M", kZMois1, 2},         {L"J", kZJour1, 2},
    {L"D", kZJour1, 2},         {L"L", kZLettreJour, 1},
};
// Time tokens. With Lignes::kTout the date table is tried first and wins, so "MM" is a month and
// "mm" a minute. With Lignes::kHeure alone, "MM" is a minute too. "AM" passes through the date
// table because "AA" needs a second A.
constexpr Ligne kLignesHeure[] = {
    {L"CCC", kZMilli, 3},  {L"HH", kZHeure2, 2},   {L"MM", kZMinute, 2}, {L"mm", kZMinute, 2},
    {L"SS", kZSeconde, 2}, {L"CC", kZCentieme, 2}, {L"AM", kZAMPM, 0},   {L"AP", kZAMPM, 0},
    {L"PM", kZAMPM, 0},    {L"H", kZHeure1, 2},
};

// The characters that start a token of either table: any other is a literal at once.
constexpr std::array<bool, 128> kDebutsJetons = [] {
    // Indexed by character code below 128; true for the first character of each row of both
    // tables, so Suivant can skip the table search for most literals.
    std::array<bool, 128> a{};
    for (const Ligne& l : kLignesDate) a[static_cast<size_t>(l.s[0])] = true;
    for (const Ligne& l : kLignesHeure) a[static_cast<size_t>(l.s[0])] = true;
    return a;
}();

// ParcoursMasque keeps this character as an ordinary literal even outside the zones, so it is
// written and matched like an inner separator and is never optional.
constexpr wchar_t kSigneJour = 0x65E5;  // CJK "day": part of the date, never an edge

// Zones are every token kind except the two literal kinds, inner and edge.
bool bEstZone(Zone z) {
    return z != kZLitteral && z != kZBord;
}

// Folds each character through Minuscule, so keyword tests ignore case: "UseSystemMask" compares
// equal to "usesystemmask".
std::wstring Minuscules(std::wstring_view s) {
    std::wstring r(s);
    for (auto& c : r) c = Minuscule(c);
    return r;
}

// Writes v through AjouteNombre at nLargeur, or nLargeurAbsent underscores when the field is
// kAbsent; an absent day in a "JJ" zone becomes "__".
void Ajoute(std::wstring& out, uint16_t v, int nLargeur, int nLargeurAbsent) {
    if (v == kAbsent)
        out.append(static_cast<size_t>(nLargeurAbsent), L'_');
    else
        AjouteNombre(out, v, nLargeur);
}

// Longest name of `noms` that starts the text at `pos`, without regard to case; -1 if none.
int TrouveNom(std::wstring_view texte, size_t pos, const std::wstring* noms, int n,
              size_t& nLongueur) {
    // A name is tried only if it is longer than the best match so far, so the longest name that
    // fits wins and, among names of equal length, the earliest. Empty names and names that would
    // run past the end of the text are skipped.
    int trouve = -1;
    nLongueur = 0;
    for (int i = 0; i < n; ++i) {
        const std::wstring& nom = noms[i];
        if (nom.empty() || nom.size() <= nLongueur || pos + nom.size() > texte.size()) continue;
        if (bEgalSansCasse(texte.substr(pos, nom.size()), nom)) trouve = i, nLongueur = nom.size();
    }
    return trouve;
}

// Reads at most nMax decimal digits at pos and moves pos past them, returning how many were read.
// When 0 are read, pos is unchanged and v is 0. Example: "7/03" with nMax 2 reads one digit, v =
// 7, and pos stops on '/'.
size_t LitChiffres(std::wstring_view texte, size_t& pos, size_t nMax, int& v) {
    size_t n = 0;
    v = 0;
    while (n < nMax && pos < texte.size() && texte[pos] >= L'0' && texte[pos] <= L'9') {
        v = v * 10 + (texte[pos++] - L'0');
        ++n;
    }
    return n;
}

}  // namespace

// ---------------------------------------------------------------- case helpers

wchar_t Majuscule(wchar_t c) {
    // ASCII first, then ranges whose capitals sit 0x20 below, then single cases. In the
    // 0x100–0x17F block letters come in pairs. bPairMaj says the capital has the even code (below
    // 0x138 and in 0x149–0x177), so an odd code drops by 1. Elsewhere the capital is odd, so an
    // even code drops by 1: 0x101 gives 0x100, and 0x13A gives 0x139.
    if (c >= L'a' && c <= L'z') return c - 32;
    if ((c >= 0xE0 && c <= 0xFE && c != 0xF7) || (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2) ||
        (c >= 0x430 && c <= 0x44F))
        return c - 0x20;
    if (c == 0xFF) return 0x178;
    if (c >= 0x450 && c <= 0x45F) return c - 0x50;
    // The four excluded codes fall through to std::towupper, as does every code outside the listed
    // ranges; that result depends on the C library's locale.
    if (c >= 0x100 && c <= 0x17F && c != 0x131 && c != 0x138 && c != 0x149 && c != 0x17F) {
        const bool bPairMaj = (c < 0x138) || (c > 0x148 && c < 0x178);
        if (bPairMaj ? (c % 2 == 1) : (c % 2 == 0 && c != 0x178)) return c - 1;
        return c;
    }
    return static_cast<wchar_t>(std::towupper(static_cast<wint_t>(c)));
}

// Mirror of Majuscule over the same ranges. In the 0x100–0x17F block a capital (even where
// bPairMaj holds, odd elsewhere) rises by 1: 0x100 gives 0x101, and 0x179 gives 0x17A.
wchar_t Minuscule(wchar_t c) {
    if (c >= L'A' && c <= L'Z') return c + 32;
    if ((c >= 0xC0 && c <= 0xDE && c != 0xD7) || (c >= 0x391 && c <= 0x3A9 && c != 0x3A2) ||
        (c >= 0x410 && c <= 0x42F))
        return c + 0x20;
    if (c == 0x178) return 0xFF;
    if (c >= 0x400 && c <= 0x40F) return c + 0x50;
    if (c >= 0x100 && c <= 0x17F && c != 0x130 && c != 0x138 && c != 0x149 && c != 0x17F) {
        const bool bPairMaj = (c < 0x138) || (c > 0x148 && c < 0x178);
        if (bPairMaj ? (c % 2 == 0) : (c % 2 == 1)) return c + 1;
        return c;
    }
    return static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
}

// Compares position by position after Minuscule on both sides. Texts of different lengths are
// never equal, which holds because Minuscule maps one character to one character.
bool bEgalSansCasse(std::wstring_view a, std::wstring_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (Minuscule(a[i]) != Minuscule(b[i])) return false;
    return true;
}

// JourEnLettre uses this to tell a weekday name written entirely in the code page's characters
// from one that needs others.
bool bRepresentable1252(wchar_t c) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return true;
    // Characters that Windows-1252 places in 0x80-0x9F.
    static constexpr wchar_t kSpeciaux[] = {0x20AC, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                            0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x017D, 0x2018,
                                            0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC,
                                            0x2122, 0x0161, 0x203A, 0x0153, 0x017E, 0x0178};
    for (wchar_t s : kSpeciaux)
        if (s == c) return true;
    return false;
}

// ---------------------------------------------------------------- tokenising

namespace {

// Reads the tokens of a mask one after the other, without edge literals (those need the
// whole mask: see ParcoursMasque).  Each step looks at most four characters ahead.
class LecteurMasque {
  public:
    // The flags choose the tables tried: kHeure leaves only the time table, kDate only the date
    // table, and kTout both, date first. m_m is a view, so the mask must outlive the reader.
    LecteurMasque(std::wstring_view m, Lignes lignes)
        : m_m(m), m_bD(lignes != Lignes::kHeure), m_bH(lignes != Lignes::kDate) {}

    // Answers false once the mask is used up; otherwise fills j and advances m_i. A backslash
    // makes the next character a literal whose sTexte keeps the backslash, so "\J" gives literal
    // 'J' with text "\J". A lone final backslash becomes a literal backslash, since n is then 1.
    bool Suivant(Jeton& j) {
        const std::wstring_view m = m_m;
        const size_t i = m_i;
        if (i >= m.size()) return false;
        if (m[i] == L'\\') {
            const size_t n = i + 1 < m.size() ? 2 : 1;
            j = {kZLitteral, m[i + n - 1], 0, m.substr(i, n)};
            m_i += n;
            return true;
        }
        const wchar_t c = m[i];
        // Negative codes (when wchar_t is signed), codes from 128 up and characters that start no
        // row become one-character literals without a table search.
        if (c < 0 || static_cast<size_t>(c) >= kDebutsJetons.size() ||
            !kDebutsJetons[static_cast<size_t>(c)]) {
            j = {kZLitteral, c, 0, m.substr(i, 1)};
            ++m_i;
            return true;
        }
        const Ligne* trouve = nullptr;
        // Keeps the first matching row; because rows are longest first, "MMMM" beats "MM". Once
        // the date table has set trouve, the time table adds nothing.
        auto essaie = [&](const auto& table) {
            for (const Ligne& l : table) {
                if (trouve || m[i] != l.s[0] || m.substr(i, l.s.size()) != l.s) continue;
                // "L" is the weekday letter only at the end of the mask or before '|' or a space;
                // in "Lx" it falls through to a literal 'L'.
                if (l.z == kZLettreJour && i + 1 < m.size() && m[i + 1] != L'|' && m[i + 1] != L' ')
                    continue;
                trouve = &l;
            }
        };
        if (m_bD) essaie(kLignesDate);
        if (m_bH) essaie(kLignesHeure);
        if (trouve) {
            // Zones carry no literal character; sTexte views the matched mask text, which
            // EcritForme copies when a value is missing.
            j = {trouve->z, 0, trouve->w, m.substr(i, trouve->s.size())};
            m_i += trouve->s.size();
        } else {
            j = {kZLitteral, m[i], 0, m.substr(i, 1)};
            ++m_i;
        }
        return true;
    }

  private:
    std::wstring_view m_m;
    size_t m_i = 0;
    bool m_bD, m_bH;
};

// Calls f(token) for each token of the mask in order, literals outside the first and last
// zones turned into edge literals, until f answers false.  Two passes over the mask and no
// storage: masks may be as long as any text.  False when f stopped the walk.
template <typename F>
bool ParcoursMasque(std::wstring_view m, Lignes lignes, F&& f) {
    // First pass: token indices of the first and last zone. premier stays SIZE_MAX when the mask
    // has no zone, and then every literal becomes an edge.
    size_t premier = SIZE_MAX, dernier = 0, n = 0;
    Jeton j;
    for (LecteurMasque l(m, lignes); l.Suivant(j); ++n) {
        if (!bEstZone(j.eZone)) continue;
        if (premier == SIZE_MAX) premier = n;
        dernier = n;
    }
    n = 0;
    // Second pass re-reads the same tokens. A literal before the first zone or after the last
    // becomes kZBord, which bTexteVersDateHeure treats as optional. Example: "(JJ/MM)" makes '('
    // and ')' edges, while '/' stays a literal.
    for (LecteurMasque l(m, lignes); l.Suivant(j); ++n) {
        if (j.eZone == kZLitteral && (premier == SIZE_MAX || n < premier || n > dernier) &&
            j.cLitteral != kSigneJour)
            j.eZone = kZBord;
        if (!f(static_cast<const Jeton&>(j))) return false;
    }
    return true;
}

}  // namespace

// Collects the walk into a vector; the callback never stops it, so every token is kept.
std::vector<Jeton> DecoupeMasque(std::wstring_view m, Lignes lignes) {
    std::vector<Jeton> r;
    ParcoursMasque(m, lignes, [&r](const Jeton& j) {
        r.push_back(j);
        return true;
    });
    return r;
}

// Walks the raw tokens without the edge pass, since only zone kinds are tested, and stops at the
// first token whose zone lies between premiere and derniere in enum order.
bool CMasqueDateHeure::bZonePresent(std::wstring_view masque, Zone premiere, Zone derniere,
                                    Lignes lignes) {
    Jeton j;
    for (LecteurMasque l(masque, lignes); l.Suivant(j);)
        if (j.eZone >= premiere && j.eZone <= derniere) return true;
    return false;
}

bool CMasqueDateHeure::s_bZoneHeurePresente(std::wstring_view masque) {
    // Minutes alone do not make a time: "mm" in a date mask is a lower-case month.
    return bZonePresent(masque, kZHeure2, kZHeure1, Lignes::kTout) ||
           bZonePresent(masque, kZSeconde, kZAMPM, Lignes::kTout);
}

bool CMasqueDateHeure::s_bZoneAMPMPresente(std::wstring_view masque) {
    return bZonePresent(masque, kZAMPM, kZAMPM, Lignes::kTout);
}

// A date and time mask needs a zone in the range from kZJour1 to kZAnnee4 and an hour, second,
// hundredth, millisecond or AM/PM zone.
bool CMasqueDateHeure::sbStrEstMasqueDateEtHeure(std::wstring_view masque) {
    return bZonePresent(masque, kZJour1, kZAnnee4, Lignes::kTout) && s_bZoneHeurePresente(masque);
}

// ---------------------------------------------------------------- construction

std::optional<std::wstring> CMasqueDateHeure::MasquePredefini(std::wstring_view motCle, bool bDate,
                                                              bool bDateEtHeure,
                                                              const InfoLangue* info) {
    // Keywords are compared without regard to case. Any other text gives nullopt, and the caller
    // then uses the mask as written. "usesystemmask" takes its kind from bDate and bDateEtHeure.
    const std::wstring k = Minuscules(motCle);
    enum { kD, kH, kDH } genre;
    if (k == L"usesystemmask")
        genre = !bDate ? kH : bDateEtHeure ? kDH : kD;
    else if (k == L"usedatepickerdatemask")
        genre = kD;
    else if (k == L"usedatepickertimemask")
        genre = kH;
    else if (k == L"usedatepickerdatetimemask")
        genre = kDH;
    else
        return std::nullopt;

    std::wstring d;
    // The language's own date mask wins; otherwise the system date format, or the built-in
    // default, has its format letters for year and day rewritten into this mask's letters.
    if (info && !info->masqueDate.empty()) {
        d = info->masqueDate;
    } else {
        d = info && !info->formatDateSysteme.empty() ? info->formatDateSysteme : L"dd/MM/yyyy";
        Remplace(d, L"yyyy", L"AAAA");
        Remplace(d, L"yy", L"AA");
        Remplace(d, L"d", L"J");
    }
    // Right-to-left languages get the date mask reversed character by character.
    if (info && info->bDroiteAGauche) d.assign(d.rbegin(), d.rend());
    std::wstring h;
    if (info && !info->masqueHeure.empty()) {
        h = info->masqueHeure;
    } else {
        // Same order for the time: the language's mask, else the system format with "tt" turned
        // into the AM/PM token and m, s, h raised to mask letters.
        h = info && !info->formatHeureSysteme.empty() ? info->formatHeureSysteme : L"HH:mm:ss";
        Remplace(h, L"tt", L"AM");
        Remplace(h, L"m", L"M");
        Remplace(h, L"s", L"S");
        Remplace(h, L"h", L"H");
    }
    if (genre == kD) return d;
    if (genre == kH) return h;
    // In a combined mask the date table is tried first, so a time "MM" would read as a month;
    // minutes go back to "m", and the "Am" this makes of "AM" is restored.
    Remplace(h, L"M", L"m");
    Remplace(h, L"Am", L"AM");
    return d + L" " + h;
}

CMasqueDateHeure::CMasqueDateHeure(std::wstring_view masque, bool bDate,
                                   std::wstring_view formeValeur, std::optional<InfoLangue> info)
    : m_info(std::move(info)),
      m_bDate(bDate),
      m_sForme(formeValeur.empty() ? (bDate ? L"AAAAMMJJ" : L"HHMMSS") : formeValeur),
      m_sMasqueOrigine(masque) {
    // Resolves a keyword mask now, so m_sMasque, m_bDate and m_sForme are ready before any
    // formatting.
    CalculeMasque();
}

void CMasqueDateHeure::vSetInfoLangueMasque(std::optional<InfoLangue> info) {
    m_info = std::move(info);
    // Predefined masks come from the language info, so a change recomputes them; m_bDate keeps any
    // value a keyword already forced.
    CalculeMasque();
}

void CMasqueDateHeure::CalculeMasque() {
    // A value form that holds a time zone lets "usesystemmask" on a date become a date and time
    // mask.
    const bool bFormeHeure = bZonePresent(m_sForme, kZHeure2, kZMilli, Lignes::kTout);
    auto p = MasquePredefini(m_sMasqueOrigine, m_bDate, m_bDate && bFormeHeure,
                             m_info ? &*m_info : nullptr);
    if (!p) {
        m_sMasque = m_sMasqueOrigine;
        return;
    }
    m_sMasque = std::move(*p);
    const std::wstring kw = Minuscules(m_sMasqueOrigine);
    // The keyword decides the kind. Only the default value forms are swapped to match: a time
    // keyword on a date turns "AAAAMMJJ" into "HHMMSS", while a custom form is kept.
    if (kw == L"usedatepickertimemask") m_bDate = false;
    if (kw == L"usedatepickerdatemask" || kw == L"usedatepickerdatetimemask") m_bDate = true;
    if (m_bDate && m_sForme == L"HHMMSS") m_sForme = L"AAAAMMJJ";
    if (!m_bDate && m_sForme == L"AAAAMMJJ") m_sForme = L"HHMMSS";
}

Lignes CMasqueDateHeure::LignesMasque() const {
    if (!m_bDate) return Lignes::kHeure;
    // A date mask brings in the time table only when it holds an hour or a later time zone;
    // otherwise "MM" and "mm" can never be read as minutes.
    return s_bZoneHeurePresente(m_sMasque) ? Lignes::kTout : Lignes::kDate;
}

bool CMasqueDateHeure::bEstMasqueDateEtHeure() const {
    return m_bDate && sbStrEstMasqueDateEtHeure(m_sMasque);
}

// ---------------------------------------------------------------- names

const std::wstring& CMasqueDateHeure::TexteMatin() const {
    static const std::wstring kAM = L"AM";
    // The defaults are function-local statics, so the reference returned is valid either way; an
    // empty language text also falls back to the default.
    return m_info && !m_info->matin.empty() ? m_info->matin : kAM;
}

const std::wstring& CMasqueDateHeure::TexteApresMidi() const {
    static const std::wstring kPM = L"PM";
    return m_info && !m_info->apresMidi.empty() ? m_info->apresMidi : kPM;
}

namespace {
// Changes only the first character. With both flags the lower-case step runs last and wins.
void Casse(std::wstring& s, unsigned flags) {
    if (s.empty()) return;
    if (flags & kNomMajuscule) s[0] = Majuscule(s[0]);
    if (flags & kNomMinuscule) s[0] = Minuscule(s[0]);
}
}  // namespace

std::wstring CMasqueDateHeure::JourEnLettre(int nJour, unsigned flags) const {
    // Empty for an index outside 0 to 6 or without language info. The abbreviation is the first
    // three characters of the stored name.
    if (nJour < 0 || nJour > 6 || !m_info) return {};
    std::wstring s = m_info->jours[static_cast<size_t>(nJour)];
    if (flags & kNomAbrege) s = s.substr(0, 3);
    // Chinese and Arabic weekday names share a two-character prefix ("day of week"); the
    // capitalised form keeps the distinguishing part.
    const int cp = m_info->nPageCode;
    if ((flags & kNomMajuscule) && (cp == 950 || cp == 936 || cp == 1256) && s.size() >= 3) {
        // The prefix is dropped only when some character lies outside Windows-1252, so a name
        // already written in that code page keeps it; three characters or more leave something
        // after the cut.
        bool bHors1252 = false;
        for (wchar_t c : s) bHors1252 = bHors1252 || !bRepresentable1252(c);
        if (bHors1252) s.erase(0, 2);
    }
    Casse(s, flags);
    return s;
}

std::wstring CMasqueDateHeure::MoisEnLettre(int nMois, unsigned flags) const {
    // Empty outside 1 to 12 or without language info. Abbreviations keep three characters, or four
    // when the name begins with "jui" in any case. With kNomAbrege4, a four-letter name is kept
    // whole.
    if (nMois < 1 || nMois > 12 || !m_info) return {};
    const std::wstring& nom = m_info->mois[static_cast<size_t>(nMois - 1)];
    std::wstring s = nom;
    if (flags & kNomAbrege) {
        size_t n = 3;
        if (bEgalSansCasse(std::wstring_view(nom).substr(0, 3), L"jui")) n = 4;
        if ((flags & kNomAbrege4) && nom.size() == 4) n = 4;
        s = nom.substr(0, n);
    }
    Casse(s, flags);
    return s;
}

std::wstring CMasqueDateHeure::Get1ereLettreJourSemaine(int nJour) const {
    // First character of the capitalised abbreviation; empty when there is no language info.
    const std::wstring s = JourEnLettre(nJour, kNomAbrege | kNomMajuscule);
    return s.substr(0, 1);
}

// ---------------------------------------------------------------- value forms

SystemTime CMasqueDateHeure::LitForme(std::wstring_view valeur, std::wstring_view forme,
                                      Lignes lignes) {
    // Reads the fixed value form. Each zone with a width takes exactly that many characters, each
    // literal skips one character, and zero-width zones take none. Example: form "HHMMSS" with
    // "093015" gives 9 h 30 min 15 s; fields not in the form stay kAbsent.
    SystemTime st = kSystemTimeVide;
    size_t pos = 0;
    ParcoursMasque(forme, lignes, [&](const Jeton& j) {
        if (!bEstZone(j.eZone) || j.nLargeur == 0) {
            pos += bEstZone(j.eZone) ? 0 : 1;
            return true;
        }
        const std::wstring_view t =
            pos < valeur.size() ? valeur.substr(pos, j.nLargeur) : std::wstring_view{};
        pos += j.nLargeur;
        // A field cut short by the end of the value, or holding a non-digit, leaves its field
        // absent; pos has already moved, so later fields keep their place.
        if (t.size() != j.nLargeur) return true;
        int v = 0;
        bool ok = true;
        for (wchar_t c : t) {
            if (c < L'0' || c > L'9') ok = false;
            v = v * 10 + (c - L'0');
        }
        if (!ok) return true;
        const auto u = static_cast<uint16_t>(v);
        switch (j.eZone) {
            case kZAnnee4:
                st.wYear = u;
                break;
            case kZAnnee2:
                // Two-digit years in a value form are always taken in the 2000s: "42" gives 2042.
                st.wYear = static_cast<uint16_t>(2000 + v);
                break;
            case kZMois1:
            case kZMois2:
                st.wMonth = u;
                break;
            case kZJour1:
            case kZJour2:
                st.wDay = u;
                break;
            case kZHeure1:
            case kZHeure2:
                st.wHour = u;
                break;
            case kZMinute:
                st.wMinute = u;
                break;
            case kZSeconde:
                st.wSecond = u;
                break;
            case kZCentieme:
                // Hundredths become milliseconds: "45" gives 450.
                st.wMilliseconds = static_cast<uint16_t>(v * 10);
                break;
            case kZMilli:
                st.wMilliseconds = u;
                break;
            default:
                break;
        }
        return true;
    });
    return st;
}

// Inverse of LitForme. Literals write their character (so an escaped "\X" writes X), numbers go
// through AjouteNombre at the zone's width, and an absent field or zero-width zone writes its mask
// text, so a missing hour leaves "HH" in the result.
std::wstring CMasqueDateHeure::EcritForme(const SystemTime& st, std::wstring_view forme,
                                          Lignes lignes) {
    std::wstring r;
    ParcoursMasque(forme, lignes, [&](const Jeton& j) {
        uint16_t v = kAbsent;
        switch (j.eZone) {
            case kZAnnee4:
                v = st.wYear;
                break;
            case kZAnnee2:
                v = st.wYear == kAbsent ? kAbsent : st.wYear % 100;
                break;
            case kZMois1:
            case kZMois2:
                v = st.wMonth;
                break;
            case kZJour1:
            case kZJour2:
                v = st.wDay;
                break;
            case kZHeure1:
            case kZHeure2:
                v = st.wHour;
                break;
            case kZMinute:
                v = st.wMinute;
                break;
            case kZSeconde:
                v = st.wSecond;
                break;
            case kZCentieme:
                v = st.wMilliseconds == kAbsent ? kAbsent : st.wMilliseconds / 10;
                break;
            case kZMilli:
                v = st.wMilliseconds;
                break;
            default:
                break;
        }
        if (!bEstZone(j.eZone))
            r.push_back(j.cLitteral);
        else if (v == kAbsent || j.nLargeur == 0)
            r.append(j.sTexte);
        else
            AjouteNombre(r, v, j.nLargeur);
        return true;
    });
    return r;
}

// ---------------------------------------------------------------- formatting

std::wstring CMasqueDateHeure::FormateDate(const SystemTime& st, unsigned flags) const {
    std::wstring masque = m_sMasque;
    // Lower-case letters are rewritten into mask letters. "jj" and "dd" change only when no
    // weekday name zone remains, so "Jjjj" or "jjj" are not broken up; months follow the same
    // rule.
    if (flags & kFmtEtendu) {
        // Lower-case letters typed by users become the mask letters they mean.
        Remplace(masque, L"jjjj", L"JJJJ");
        const Lignes l0 = LignesMasque();
        if (!bZonePresent(masque, kZJourAbrMaj, kZJourAbrMin, l0) &&
            !bZonePresent(masque, kZJourNomMaj, kZJourNomMin, l0)) {
            Remplace(masque, L"jj", L"JJ");
            Remplace(masque, L"dd", L"DD");
        }
        Remplace(masque, L"mmmm", L"MMMM");
        if (!bZonePresent(masque, kZMoisAbrMaj, kZMoisAbrMin, l0) &&
            !bZonePresent(masque, kZMoisNomMaj, kZMoisNomMin, l0)) {
            // "mm" means minutes in a mask that also reads time, so it becomes a month only in a
            // date-only mask.
            if (l0 == Lignes::kDate) Remplace(masque, L"mm", L"MM");
            Remplace(masque, L"mmm", L"MMM");
        }
        Remplace(masque, L"aa", L"AA");
        Remplace(masque, L"aaaa", L"AAAA");
        Remplace(masque, L"yy", L"YY");
        Remplace(masque, L"yyyy", L"YYYY");
    }
    // The lines come from the rewritten mask, not LignesMasque, because the rewriting can add or
    // remove zones.
    const Lignes lignes = !m_bDate                       ? Lignes::kHeure
                          : s_bZoneHeurePresente(masque) ? Lignes::kTout
                                                         : Lignes::kDate;
    // Any AM/PM zone puts the hours on a 12-hour clock.
    const bool b12 = bZonePresent(masque, kZAMPM, kZAMPM, lignes);
    const bool bEdition = flags & kFmtEdition;
    const bool bMoisNum = bZonePresent(masque, kZMois1, kZMois2, lignes);
    int nJourSem = -1;
    int32_t n;
    // A weekday exists only for a complete date that VerifieDate accepts and JourGregorien can
    // number; otherwise nJourSem stays -1 and the weekday zones write nothing.
    if (st.wYear != kAbsent && st.wMonth != kAbsent && st.wDay != kAbsent &&
        VerifieDate(st.wYear, st.wMonth, st.wDay) && JourGregorien(st.wDay, st.wMonth, st.wYear, n))
        nJourSem = nJourDeLaSemaine(n);
    // Extended formatting puts a '.' after abbreviations; for months only when the cut is shorter
    // than the full name, so a four-letter month kept whole gets none.
    const bool bPoint = flags & kFmtEtendu;

    std::wstring out;
    ParcoursMasque(masque, lignes, [&](const Jeton& j) {
        switch (j.eZone) {
            case kZLitteral:
            case kZBord:
                out.push_back(j.cLitteral);
                break;
            case kZJour1:
                // Outside editing a one-letter day has width 0 and edition pads it to two; an
                // absent day gives "__" either way.
                Ajoute(out, st.wDay, bEdition ? 2 : 0, 2);
                break;
            case kZJour2:
                Ajoute(out, st.wDay, 2, 2);
                break;
            case kZMois1:
                Ajoute(out, st.wMonth, bEdition ? 2 : 0, 2);
                break;
            case kZMois2:
                Ajoute(out, st.wMonth, 2, 2);
                break;
            case kZAnnee4:
                Ajoute(out, st.wYear, 4, 4);
                break;
            case kZAnnee2:
                Ajoute(out, st.wYear == kAbsent ? kAbsent : st.wYear % 100, 2, 2);
                break;
            case kZJourAbr:
            case kZJourAbrMaj:
            case kZJourAbrMin:
            case kZJourNom:
            case kZJourNomMaj:
            case kZJourNomMin: {
                // The edit form drops weekday names.
                if (bEdition || nJourSem < 0) break;
                // Zones up to kZJourAbrMin are abbreviations. k is the offset from kZJourAbr
                // modulo 3: 1 asks for a capital first letter, 2 for a lower-case one, and 0 keeps
                // the stored case.
                const bool bAbr = j.eZone <= kZJourAbrMin;
                const int k = (j.eZone - kZJourAbr) % 3;
                out +=
                    JourEnLettre(nJourSem, (bAbr ? kNomAbrege : 0) | (k == 1 ? kNomMajuscule : 0) |
                                               (k == 2 ? kNomMinuscule : 0));
                if (bAbr && bPoint) out.push_back(L'.');
                break;
            }
            case kZLettreJour:
                if (!bEdition && nJourSem >= 0) out += Get1ereLettreJourSemaine(nJourSem);
                break;
            case kZMoisAbr:
            case kZMoisAbrMaj:
            case kZMoisAbrMin:
            case kZMoisNom:
            case kZMoisNomMaj:
            case kZMoisNomMin: {
                // In the edit form a month name becomes a two-digit number, unless the mask
                // already shows the month as a number.
                if (bEdition && !bMoisNum) {
                    Ajoute(out, st.wMonth, 2, 2);
                    break;
                }
                if (st.wMonth == kAbsent) break;
                const bool bAbr = j.eZone <= kZMoisAbrMin;
                const int k = (j.eZone - kZMoisAbr) % 3;
                const std::wstring s =
                    MoisEnLettre(st.wMonth, (bAbr ? kNomAbrege : 0) | (k == 1 ? kNomMajuscule : 0) |
                                                (k == 2 ? kNomMinuscule : 0));
                out += s;
                if (bAbr && bPoint && s.size() < MoisEnLettre(st.wMonth).size())
                    out.push_back(L'.');
                break;
            }
            case kZHeure1:
            case kZHeure2: {
                uint16_t h = st.wHour;
                // On a 12-hour clock, 0 and 12 give 12 and 13 gives 1.
                if (b12 && h != kAbsent) h = h % 12 == 0 ? 12 : h % 12;
                Ajoute(out, h, j.eZone == kZHeure2 ? 2 : 0, 2);
                break;
            }
            case kZMinute:
                Ajoute(out, st.wMinute, 2, 2);
                break;
            case kZSeconde:
                Ajoute(out, st.wSecond, 2, 2);
                break;
            case kZCentieme:
                Ajoute(out, st.wMilliseconds == kAbsent ? kAbsent : st.wMilliseconds / 10, 2, 2);
                break;
            case kZMilli:
                Ajoute(out, st.wMilliseconds, 3, 3);
                break;
            case kZAMPM:
                // Hours above 11 are afternoon, so 12 shows the afternoon text.
                if (st.wHour != kAbsent) out += st.wHour > 11 ? TexteApresMidi() : TexteMatin();
                break;
        }
        return true;
    });
    return out;
}

bool CMasqueDateHeure::bFormateEx(std::wstring_view valeur, std::wstring& out,
                                  unsigned flags) const {
    // With kFmtValide, the date is checked only when one of its fields was given, and the hour,
    // minute and second only when present; hour 24 and minute or second 60 pass. A failure clears
    // out and returns false.
    const SystemTime st = LitForme(valeur, m_sForme, LignesForme());
    if (flags & kFmtValide) {
        const bool bDateDonnee = st.wYear != kAbsent || st.wMonth != kAbsent || st.wDay != kAbsent;
        if ((m_bDate && bDateDonnee && !VerifieDate(st.wYear, st.wMonth, st.wDay)) ||
            (st.wHour != kAbsent && st.wHour > 24) || (st.wMinute != kAbsent && st.wMinute > 60) ||
            (st.wSecond != kAbsent && st.wSecond > 60)) {
            out.clear();
            return false;
        }
    }
    out = FormateDate(st, flags);
    return true;
}

std::wstring CMasqueDateHeure::Formate(std::wstring_view valeur, unsigned flags) const {
    std::wstring r;
    // The answer of bFormateEx is dropped; a failed check shows as an empty string.
    bFormateEx(valeur, r, flags);
    return r;
}

// ---------------------------------------------------------------- reading

bool CMasqueDateHeure::bTexteVersDateHeure(std::wstring_view texte, SystemTime& st,
                                           unsigned flags) const {
    // Every failure path goes through echec, so a caller never sees fields from a half-read text.
    st = kSystemTimeVide;
    size_t pos = 0;
    int nAnneeChiffres = 0;
    int ampm = 0;  // 1 morning, 2 afternoon, once the marker has been read
    auto echec = [&] {
        st = kSystemTimeVide;
        return false;
    };
    // Abbreviations: this library's cut names, then the language's own (without their final
    // "."), the longest match winning; entry k and k + n stand for the same name.
    auto sansPoint = [](std::wstring s) {
        if (!s.empty() && s.back() == L'.') s.pop_back();
        return s;
    };
    // Entry k and k + 12 (k + 7 for days) are the same name, first as cut here, then as the
    // language abbreviates it.
    std::array<std::wstring, 24> moisAbr;
    std::array<std::wstring, 14> joursAbr;
    std::array<std::wstring, 7> joursNoms;
    std::array<std::wstring, 12> moisNoms;
    for (int i = 0; i < 12; ++i) {
        moisNoms[i] = MoisEnLettre(i + 1);
        moisAbr[i] = MoisEnLettre(i + 1, kNomAbrege);
        if (m_info) moisAbr[12 + i] = sansPoint(m_info->moisAbreges[i]);
    }
    for (int i = 0; i < 7; ++i) {
        joursNoms[i] = JourEnLettre(i);
        joursAbr[i] = JourEnLettre(i, kNomAbrege);
        if (m_info) joursAbr[7 + i] = sansPoint(m_info->joursAbreges[i]);
    }
    // Full names are tried first and abbreviations only when none matched. A '.' after an
    // abbreviation is taken too. The index is folded back with k % n: entry 14 of moisAbr is month
    // index 2, that is month 3.
    auto litNom = [&](const std::wstring* noms, const std::wstring* abr, int n) -> int {
        size_t l;
        int k = TrouveNom(texte, pos, noms, n, l);
        bool bAbrege = false;
        if (k < 0) k = TrouveNom(texte, pos, abr, 2 * n, l), bAbrege = true;
        if (k < 0) return -1;
        pos += l;
        if (bAbrege && pos < texte.size() && texte[pos] == L'.') ++pos;
        return k % n;
    };

    // Each token reads its part of the text; false stops at the first that does not fit.
    const bool bLu = ParcoursMasque(m_sMasque, LignesMasque(), [&](const Jeton& j) {
        int v = 0;
        switch (j.eZone) {
            case kZLitteral:
            case kZBord: {
                // At the end of the text a missing literal is not an error, so a text may stop
                // early.
                if (pos >= texte.size()) break;
                const wchar_t c = texte[pos];
                // A literal matches its character without regard to case. An edge literal may be
                // absent, and kLitLitteraux makes any other mismatch fatal.
                if (c == j.cLitteral || Minuscule(c) == Minuscule(j.cLitteral)) {
                    ++pos;
                } else if (j.eZone == kZBord) {
                    // optional
                } else if (flags & kLitLitteraux) {
                    return false;
                } else if (std::iswalpha(static_cast<wint_t>(c)) ||
                           (c >= 0xC0 && c != 0xD7 && c != 0xF7)) {
                    return false;
                } else if (c < L'0' || c > L'9') {
                    ++pos;  // another separator stands for this one
                }
                break;
            }
            case kZJour1:
            case kZJour2:
                // A zone that finds no digit leaves its field absent without failing.
                if (LitChiffres(texte, pos, 2, v)) st.wDay = static_cast<uint16_t>(v);
                break;
            case kZMois1:
            case kZMois2:
                if (LitChiffres(texte, pos, 2, v)) st.wMonth = static_cast<uint16_t>(v);
                break;
            case kZAnnee2:
            case kZAnnee4: {
                // Reads up to the zone's width and keeps the digit count, so "24" under "AAAA" is
                // still treated as a two-digit year below.
                const size_t n = LitChiffres(texte, pos, j.nLargeur, v);
                if (n) st.wYear = static_cast<uint16_t>(v), nAnneeChiffres = static_cast<int>(n);
                break;
            }
            case kZHeure1:
            case kZHeure2:
                if (LitChiffres(texte, pos, 2, v)) {
                    // When AM/PM came before the hour: after PM, 3 becomes 15; after AM, 12
                    // becomes 0. A marker after the hour is applied in the kZAMPM case.
                    if (ampm == 2) v = v % 12 + 12;
                    if (ampm == 1) v = v % 12;
                    st.wHour = static_cast<uint16_t>(v);
                }
                break;
            case kZMinute:
                if (LitChiffres(texte, pos, 2, v)) st.wMinute = static_cast<uint16_t>(v);
                break;
            case kZSeconde:
                if (LitChiffres(texte, pos, 2, v)) st.wSecond = static_cast<uint16_t>(v);
                break;
            case kZCentieme:
                if (LitChiffres(texte, pos, 2, v)) st.wMilliseconds = static_cast<uint16_t>(v * 10);
                break;
            case kZMilli:
                if (LitChiffres(texte, pos, 3, v)) st.wMilliseconds = static_cast<uint16_t>(v);
                break;
            case kZMoisAbr:
            case kZMoisAbrMaj:
            case kZMoisAbrMin:
            case kZMoisNom:
            case kZMoisNomMaj:
            case kZMoisNomMin: {
                const int k = litNom(moisNoms.data(), moisAbr.data(), 12);
                if (k < 0) return false;
                st.wMonth = static_cast<uint16_t>(k + 1);
                break;
            }
            case kZJourAbr:
            case kZJourAbrMaj:
            case kZJourAbrMin:
            case kZJourNom:
            case kZJourNomMaj:
            case kZJourNomMin:
                // Weekday names are matched and skipped; they set no field.
                if (litNom(joursNoms.data(), joursAbr.data(), 7) < 0) return false;
                break;
            case kZLettreJour:
                // The weekday letter skips one character, whatever it is.
                if (pos < texte.size()) ++pos;
                break;
            case kZAMPM: {
                const std::wstring& am = TexteMatin();
                const std::wstring& pm = TexteApresMidi();
                auto commence = [&](const std::wstring& s) {
                    return !s.empty() && pos + s.size() <= texte.size() &&
                           bEgalSansCasse(texte.substr(pos, s.size()), s);
                };
                // PM is tried before AM. PM with no hour yet sets 12, which a later hour
                // overwrites. A marker matching neither text consumes nothing and does not fail.
                if (commence(pm)) {
                    pos += pm.size();
                    ampm = 2;
                    st.wHour = st.wHour == kAbsent ? 12 : static_cast<uint16_t>(st.wHour % 12 + 12);
                } else if (commence(am)) {
                    pos += am.size();
                    ampm = 1;
                    if (st.wHour != kAbsent) st.wHour = st.wHour % 12;
                }
                break;
            }
        }
        return true;
    });
    if (!bLu) return echec();

    // Two-digit years.
    if (st.wYear != kAbsent && nAnneeChiffres <= 2) {
        if (flags & kLitFenetre2000) {
            st.wYear = static_cast<uint16_t>(st.wYear <= 50 ? 2000 + st.wYear : 1900 + st.wYear);
        } else {
            const CDateTimeBase now = MaintenantLocal();
            st.wYear = static_cast<uint16_t>(now.nAnnee() / 100 * 100 + st.wYear);
        }
    }
    // Completion from the current date and a given hour.
    if (st.wDay != kAbsent && st.wYear == kAbsent) {
        const CDateTimeBase now = MaintenantLocal();
        st.wYear = static_cast<uint16_t>(now.nAnnee());
        if (st.wMonth == kAbsent) st.wMonth = static_cast<uint16_t>(now.nMois());
    }
    // A given hour makes the missing smaller units 0, so "14" reads as 14:00:00.000.
    if (st.wHour != kAbsent) {
        if (st.wMinute == kAbsent) st.wMinute = 0;
        if (st.wSecond == kAbsent) st.wSecond = 0;
        if (st.wMilliseconds == kAbsent) st.wMilliseconds = 0;
    }
    return true;
}

// Reads the text with the mask, then writes the fields in the given value form, or m_sForme when
// forme is empty; a failed read clears out.
bool CMasqueDateHeure::DeformateDateHeure(std::wstring_view texte, std::wstring& out,
                                          unsigned flags, std::wstring_view forme) const {
    SystemTime st;
    if (!bTexteVersDateHeure(texte, st, flags)) {
        out.clear();
        return false;
    }
    out = EcritForme(st, forme.empty() ? std::wstring_view(m_sForme) : forme, LignesForme());
    return true;
}

bool CMasqueDateHeureAmelio::DeformateDateHeure(std::wstring_view texte, std::wstring& out,
                                                unsigned flags, std::wstring_view forme) const {
    // Always reads two-digit years through the fixed window rather than the current century.
    return CMasqueDateHeure::DeformateDateHeure(texte, out, flags | kLitFenetre2000, forme);
}

}  // namespace yv::dt
