// Relative date masks (see masque_relatif.h).
#include "datetime/masque_relatif.h"

#include "datetime/clock.h"
#include "datetime/operations.h"

namespace yv::dt {

namespace {

// Patterns as written; "{...}" holds tokens kept as they are, every other ASCII letter is
// escaped when the resource text is built, except in the "(s)" marker.
constexpr const wchar_t* kSourceFr[24] = {
    L"il y a {RAA} an(s)",      L"il y a un an",
    L"il y a {RMM} mois",       L"le mois dernier",
    L"il y a {RWW} semaine(s)", L"la semaine dernière",
    L"il y a {RJJ} jour(s)",    L"hier à {HH}:{mm}",
    L"il y a {RHH} heure(s)",   L"il y a {Rmm} minute(s)",
    L"il y a {RSS} seconde(s)", L"maintenant",
    L"dans {RSS} seconde(s)",   L"dans {Rmm} minute(s)",
    L"dans {RHH} heure(s)",     L"demain à {HH}:{mm}",
    L"dans {RJJ} jour(s)",      L"la semaine prochaine",
    L"dans {RWW} semaine(s)",   L"le mois prochain",
    L"dans {RMM} mois",         L"dans un an",
    L"dans {RAA} an(s)",        L"aujourd'hui",
};
// Same order as kSourceFr, so index i of either table is pattern i of the header's list; the
// English patterns use RYY and RDD where the French ones use RAA and RJJ, and Comptes and
// RemplaceComptes accept both spellings.
constexpr const wchar_t* kSourceEn[24] = {
    L"{RYY} year(s) ago",   L"a year ago",
    L"{RMM} month(s) ago",  L"last month",
    L"{RWW} week(s) ago",   L"last week",
    L"{RDD} day(s) ago",    L"yesterday at {HH}:{mm}",
    L"{RHH} hour(s) ago",   L"{Rmm} minute(s) ago",
    L"{RSS} second(s) ago", L"now",
    L"in {RSS} second(s)",  L"in {Rmm} minute(s)",
    L"in {RHH} hour(s)",    L"tomorrow at {HH}:{mm}",
    L"in {RDD} day(s)",     L"next week",
    L"in {RWW} week(s)",    L"next month",
    L"in {RMM} month(s)",   L"in a year",
    L"in {RYY} year(s)",    L"today",
};

std::wstring Echappe(std::wstring_view s) {
    std::wstring r;
    bool bJeton = false;
    for (size_t i = 0; i < s.size(); ++i) {
        const wchar_t c = s[i];
        if (c == L'{' || c == L'}') {
            // An opening brace enters a token and a closing one leaves it; neither is copied, and
            // braces do not nest.
            bJeton = c == L'{';
            continue;
        }
        // Tested before the letter rule, which would otherwise turn the "s" into "\s"; skipping
        // two here plus the loop's increment passes all three characters.
        if (!bJeton && s.substr(i, 3) == L"(s)") {
            r += L"(s)";
            i += 2;
            continue;
        }
        if (!bJeton && ((c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z'))) r.push_back(L'\\');
        r.push_back(c);
    }
    return r;
}

// A newline goes between each pair and none at the end, so the constructor's split gets exactly 24
// lines back.
std::wstring Construit(const wchar_t* const (&src)[24]) {
    std::wstring r;
    for (int i = 0; i < 24; ++i) {
        if (i) r.push_back(L'\n');
        r += Echappe(src[i]);
    }
    return r;
}

bool bContient(std::wstring_view s, std::wstring_view t) {
    return s.find(t) != std::wstring_view::npos;
}

int32_t Numero(const CDateTimeBase& dt) {
    int32_t n = 0;
    dt.nVersEntier(n);
    return n;
}

int64_t Abs(int64_t v) {
    return v < 0 ? -v : v;
}

// Whole calendar months from `a` to `b` (a <= b), one less when b's day of month is below
// a's.
int64_t MoisEntiers(const CDateTimeBase& a, const CDateTimeBase& b) {
    // Months counted from year 0 are subtracted, then one is taken off when b's day is below a's:
    // from day 31 of month 1 to day 15 of month 3 gives 2 - 1 = 1; a negative count is raised to
    // 0.
    int64_t m = (static_cast<int64_t>(b.nAnnee()) * 12 + b.nMois()) -
                (static_cast<int64_t>(a.nAnnee()) * 12 + a.nMois());
    if (b.nJour() < a.nJour()) --m;
    return m < 0 ? 0 : m;
}

// A backslash with a character after it is dropped and that character kept, so "\\" yields one
// backslash; a final lone backslash stays. Used for the today pattern, which is shown without a
// date mask.
std::wstring SansEchappement(std::wstring_view s) {
    std::wstring r;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == L'\\' && i + 1 < s.size()) ++i;
        r.push_back(s[i]);
    }
    return r;
}

}  // namespace

// Each text is built once, on the first call; any language other than kFrancais gets the English
// text.
const std::wstring& PhrasesRelatives(LangueRelative langue) {
    static const std::wstring fr = Construit(kSourceFr);
    static const std::wstring en = Construit(kSourceEn);
    return langue == LangueRelative::kFrancais ? fr : en;
}

// An empty value form falls back to "YYYYMMDDHHmmSS". The split runs while debut <= size, so an
// empty text gives one empty pattern, a trailing newline an empty last one, and "a\nb" two
// patterns.
CMasqueDateHeureRelatif::CMasqueDateHeureRelatif(std::wstring_view motCle,
                                                 std::wstring_view formeValeur,
                                                 std::wstring_view phrases,
                                                 std::optional<InfoLangue> info)
    : CMasqueDateHeure(motCle, true, formeValeur.empty() ? L"YYYYMMDDHHmmSS" : formeValeur,
                       std::move(info)) {
    const bool bMaj = motCle == L"UseDateRelativeDurationMask_1sUpper";
    size_t debut = 0;
    while (debut <= phrases.size()) {
        size_t fin = phrases.find(L'\n', debut);
        if (fin == std::wstring_view::npos) fin = phrases.size();
        std::wstring p(phrases.substr(debut, fin - debut));
        // Backslashes are passed over and only the first other character is raised: "\i\l" becomes
        // "\I\l". The keyword is compared case-sensitively.
        if (bMaj) {
            for (wchar_t& c : p) {
                if (c == L'\\') continue;
                c = Majuscule(c);
                break;
            }
        }
        m_tabPhrases.push_back(std::move(p));
        debut = fin + 1;
    }
}

// A negative e (value - now) chooses the past pattern of each pair. d counts calendar days, W
// Monday-to-Monday calendar weeks, M calendar months ignoring the day, Y calendar years; the first
// test that holds wins.
int CMasqueDateHeureRelatif::ChoisitPhrase(const CDateTimeBase& v, const CDateTimeBase& now) {
    int64_t e = 0;
    CDateTimeBase::nCalculeDuree(v, now, e);
    const bool bPasse = e < 0;
    const int32_t nv = Numero(v), nn = Numero(now);
    const int64_t d = Abs(static_cast<int64_t>(nv) - nn);
    const int64_t Y = Abs(now.nAnnee() - v.nAnnee());
    const int64_t M = Abs((now.nAnnee() * 12LL + now.nMois()) - (v.nAnnee() * 12LL + v.nMois()));
    const int64_t lundiV = nv - (nJourSemaineLundi1(nv) - 1);
    const int64_t lundiN = nn - (nJourSemaineLundi1(nn) - 1);
    const int64_t W = Abs(lundiV - lundiN) / 7;
    const int64_t s = Abs(e) / 1000, m = s / 60, h = m / 60;
    auto choix = [bPasse](int passe, int futur) { return bPasse ? passe : futur; };
    // Tested first, so a value two minutes away across midnight is still yesterday or tomorrow;
    // the elapsed-time thresholds only apply after it.
    if (d == 1) return choix(7, 15);
    if (s == 0) return 11;
    if (s < 60) return choix(10, 12);
    if (m < 60) return choix(9, 13);
    if (h < 24) return choix(8, 14);
    // A value nine days before a Wednesday now falls on the previous week's Monday: W is 1, so 5
    // or 17 is chosen before the days patterns; W of 0 with d above 1 gives 6 or 16.
    if (W == 1) return choix(5, 17);
    if (W > 1 && M == 0) return choix(4, 18);
    if (W == 0 && d > 1) return choix(6, 16);
    if (M == 1) return choix(3, 19);
    if (M > 1 && Y == 0) return choix(2, 20);
    if (Y == 1) return choix(1, 21);
    return choix(0, 22);
}

// Counts depend only on the tokens present: the largest unit takes the whole span and one next
// smaller unit the remainder. Weeks with days split the calendar-day difference (10 days gives 1
// week 3 days); hours and below come from elapsed milliseconds (5,400,000 with RHH and Rmm gives 1
// hour 30 minutes).
ComptesRelatifs CMasqueDateHeureRelatif::Comptes(std::wstring_view p, const CDateTimeBase& v,
                                                 const CDateTimeBase& now) {
    ComptesRelatifs c;
    int64_t e = 0;
    CDateTimeBase::nCalculeDuree(v, now, e);
    e = Abs(e);
    const bool bA = bContient(p, L"RAA") || bContient(p, L"RYY");
    const bool bM = bContient(p, L"RMM");
    const bool bW = bContient(p, L"RWW");
    const bool bJ = bContient(p, L"RJJ") || bContient(p, L"RDD");
    const bool bH = bContient(p, L"RHH");
    const bool bMi = bContient(p, L"Rmm");
    const bool bS = bContient(p, L"RSS");
    const int32_t nv = Numero(v), nn = Numero(now);
    const int64_t d = Abs(static_cast<int64_t>(nv) - nn);
    // Ordering the dates makes MoisEntiers's a <= b hold whichever way round value and now are.
    const CDateTimeBase& tot = v.nCompare(now) <= 0 ? v : now;
    const CDateTimeBase& tard = v.nCompare(now) <= 0 ? now : v;
    if (bA || bM) {
        const int64_t mois = MoisEntiers(tot, tard);
        if (bA) {
            c.nAnnees = mois / 12;
            if (bM) c.nMois = mois % 12;
        } else {
            c.nMois = mois;
            if (bW) {
                // The earlier date moved on by the whole months; the days left to the later date,
                // counted as 0 if negative, give the weeks.
                CDateTimeBase x = tot;
                x.bDecaleMois(static_cast<int32_t>(mois));
                int32_t j = 0;
                CDateTimeBase::bCalculeDiffJour(tard, x, j);
                c.nSemaines = (j < 0 ? 0 : j) / 7;
            }
        }
    } else if (bW) {
        const int64_t lundiV = nv - (nJourSemaineLundi1(nv) - 1);
        const int64_t lundiN = nn - (nJourSemaineLundi1(nn) - 1);
        c.nSemaines = bJ ? d / 7 : Abs(lundiV - lundiN) / 7;
        if (bJ) c.nJours = d % 7;
    } else if (bJ) {
        c.nJours = d;
        // Hours are the elapsed time within a day (e modulo one day), not the clock difference.
        if (bH) c.nHeures = e % kMsParJour / 3600000;
    } else if (bH) {
        c.nHeures = e / 3600000;
        if (bMi) c.nMinutes = e % 3600000 / 60000;
    } else if (bMi) {
        c.nMinutes = e / 60000;
        if (bS) c.nSecondes = e % 60000 / 1000;
    } else {
        c.nSecondes = e / 1000;
    }
    return c;
}

std::wstring CMasqueDateHeureRelatif::RemplaceComptes(std::wstring_view phrase,
                                                      const ComptesRelatifs& c) {
    std::wstring p(phrase);
    // The leading count is that of the largest unit the pattern holds.
    int64_t tete = 0;
    if (bContient(p, L"RAA") || bContient(p, L"RYY"))
        tete = c.nAnnees;
    else if (bContient(p, L"RMM"))
        tete = c.nMois;
    else if (bContient(p, L"RWW"))
        tete = c.nSemaines;
    else if (bContient(p, L"RJJ") || bContient(p, L"RDD"))
        tete = c.nJours;
    else if (bContient(p, L"RHH"))
        tete = c.nHeures;
    else if (bContient(p, L"Rmm"))
        tete = c.nMinutes;
    else
        tete = c.nSecondes;
    // Only a leading count above 1 is plural: 0 and 1 keep the singular, 3 gives "jours".
    Remplace(p, L"(s)", tete > 1 ? L"s" : L"");
    auto nombre = [](int64_t v) {
        std::wstring s;
        AjouteNombre(s, v);
        return s;
    };
    const struct {
        const wchar_t* jeton;
        int64_t v;
    } table[] = {{L"RAA", c.nAnnees},   {L"RYY", c.nAnnees},  {L"RMM", c.nMois},
                 {L"RWW", c.nSemaines}, {L"RJJ", c.nJours},   {L"RDD", c.nJours},
                 {L"RHH", c.nHeures},   {L"Rmm", c.nMinutes}, {L"RSS", c.nSecondes}};
    for (const auto& t : table) Remplace(p, t.jeton, nombre(t.v));
    return p;
}

// out starts as the value, so every early false return leaves it unchanged with m_nDernierePhrase
// at -1; any H, m or S left after rewriting as YYYYMMDDHHmmSS becomes '0'.
bool CMasqueDateHeureRelatif::Formate(std::wstring_view valeur, std::wstring& out) {
    out.assign(valeur);
    m_nDernierePhrase = -1;
    const SystemTime st = LitForme(valeur, m_sForme, Lignes::kTout);
    std::wstring s = EcritForme(st, L"YYYYMMDDHHmmSS", Lignes::kTout);
    for (wchar_t& c : s)
        if (c == L'H' || c == L'm' || c == L'S') c = L'0';
    // The first 8 characters are the date, up to 8 more the time, padded with '0' and each '_'
    // made '0', so a date-only value reads as midnight.
    if (s.size() < 8 || s.size() > 16) return false;
    std::wstring h = s.substr(8, 8);
    h.resize(8, L'0');
    for (wchar_t& c : h)
        if (c == L'_') c = L'0';
    Date d;
    Heure t;
    if (!VerifieDate(std::wstring_view(s).substr(0, 8), &d) || !VerifieHeure(h, &t)) return false;
    m_valeur.Set(d.nAnnee, d.nMois, d.nJour, t.nHeures, t.nMinutes, t.nSecondes, t.nMillisecondes);
    m_maintenant = MaintenantLocal();
    if (!m_maintenant.bEstValide()) return false;
    m_nDiffJours =
        static_cast<int32_t>(Abs(static_cast<int64_t>(Numero(m_valeur)) - Numero(m_maintenant)));
    const bool bFormeHeure = bZonePresent(m_sForme, kZHeure2, kZMilli, Lignes::kTout);
    // A value on today's date, with no time fields in the value form, gets pattern 23 with its
    // escapes removed instead of a date mask; fewer than 24 patterns skip this.
    if (m_nDiffJours == 0 && !bFormeHeure && m_tabPhrases.size() > 23) {
        m_nDernierePhrase = 23;
        out = SansEchappement(m_tabPhrases[23]);
        return true;
    }
    CDateTimeBase::nCalculeDuree(m_valeur, m_maintenant, m_nEcoule);
    m_bPasse = m_nEcoule < 0;
    const int i = ChoisitPhrase(m_valeur, m_maintenant);
    if (static_cast<size_t>(i) >= m_tabPhrases.size()) return false;
    m_nDernierePhrase = i;
    m_comptes = Comptes(m_tabPhrases[static_cast<size_t>(i)], m_valeur, m_maintenant);
    const std::wstring masque = RemplaceComptes(m_tabPhrases[static_cast<size_t>(i)], m_comptes);
    // The pattern, counts written in, becomes a date mask over the value's YYYYMMDDHHmmSS text, so
    // tokens such as HH and mm show the value's own time.
    CMasqueDateHeure m(masque, true, L"YYYYMMDDHHmmSS", m_info);
    out = m.FormateDate(LitForme(s, L"YYYYMMDDHHmmSS", Lignes::kTout));
    return true;
}

}  // namespace yv::dt
