#include "datautil/pattern.h"

#include <regex.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "datautil/pattern_backtrack.h"

namespace yv::du {

namespace {

// RE_CHAR_CLASSES | RE_DOT_NEWLINE | RE_INTERVALS | RE_NO_BK_BRACES | RE_NO_BK_PARENS |
// RE_NO_BK_VBAR | RE_UNMATCHED_RIGHT_PAREN_ORD.
constexpr reg_syntax_t kSyntaxe = backtrack::kSyntax;
static_assert(kSyntaxe == (RE_CHAR_CLASSES | RE_DOT_NEWLINE | RE_INTERVALS | RE_NO_BK_BRACES |
                           RE_NO_BK_PARENS | RE_NO_BK_VBAR | RE_UNMATCHED_RIGHT_PAREN_ORD));

// Above this many pattern elements once repetition counts are expanded, compiling alone takes
// a noticeable time and memory: such a pattern is refused.
constexpr double kMaxExpansion = 100000;
// The optional copies of a bounded repetition ("x{2,5000}") each lead to all the later ones, so
// the compiler's closures grow with the square of their number (5,000 optional copies: 200 MB).
// The sum of those squares is bounded too: 2,000 optional copies of one character stay near 35 MB.
constexpr double kMaxOptionnels = 2000.0 * 2000.0;
// The same bound on the closures themselves, counted on the automaton: runs of elements that
// may match nothing ("()()()...", "(a?){3000}") cost the square of their length without any
// repetition count to show it (4,000 empty groups: 4.5 s and 250 MB).
constexpr size_t kMaxFermetures = 4'000'000;

// Size of the pattern once every repetition count is expanded (an estimate, by excess).
struct SAnalyse {
    double nTaille = 0;
    double nOptionnels = 0;  // sum of the squares of each repetition's optional copies
};

SAnalyse Analyse(std::string_view s) {
    SAnalyse a;
    struct Niveau {
        double nSomme = 0;
        double nDernier = 0;          // size of the last atom, which a repetition applies to
        bool bDernierRepete = false;  // the last atom holds a repetition itself
        bool bRepetition = false;     // the level holds a repetition
    };
    std::vector<Niveau> pile(1);
    auto atome = [&pile](double n, bool bRepete = false) {
        pile.back().nSomme += n;
        pile.back().nDernier = n;
        pile.back().bDernierRepete = bRepete;
        pile.back().bRepetition |= bRepete;
    };
    // A repetition of an atom that repeats already ("(a*)*", ".*+++") nests the closures the
    // compiler computes: their cost grows with the square of the atom's size, as for the
    // optional copies of a bounded repetition.
    auto repete = [&pile, &a] {
        Niveau& n = pile.back();
        if (n.bDernierRepete) a.nOptionnels += n.nDernier * n.nDernier;
        n.bDernierRepete = true;
        n.bRepetition = true;
    };
    for (size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        if (c == '\\') {
            ++i;
            atome(1);
        } else if (c == '[') {
            size_t j = i + 1;
            if (j < s.size() && s[j] == '^') ++j;
            if (j < s.size() && s[j] == ']') ++j;
            while (j < s.size() && s[j] != ']') {
                if (s[j] == '[' && j + 1 < s.size() &&
                    (s[j + 1] == ':' || s[j + 1] == '.' || s[j + 1] == '=')) {
                    size_t k = s.find(std::string{s[j + 1], ']'}, j + 2);
                    j = k == std::string_view::npos ? s.size() : k + 2;
                } else {
                    ++j;
                }
            }
            i = j;
            atome(1);
        } else if (c == '(') {
            pile.emplace_back();
        } else if (c == ')' && pile.size() > 1) {
            double n = pile.back().nSomme + 1;
            bool bRepete = pile.back().bRepetition;
            pile.pop_back();
            atome(n, bRepete);
        } else if (c == '{') {
            size_t j = i + 1;
            double nMin = 0, nMax = -1;
            while (j < s.size() && isdigit(static_cast<unsigned char>(s[j])))
                nMin = nMin * 10 + (s[j++] - '0');
            if (j < s.size() && s[j] == ',') {
                ++j;
                if (j < s.size() && isdigit(static_cast<unsigned char>(s[j]))) {
                    nMax = 0;
                    while (j < s.size() && isdigit(static_cast<unsigned char>(s[j])))
                        nMax = nMax * 10 + (s[j++] - '0');
                }
            } else {
                nMax = nMin;
            }
            if (j < s.size() && s[j] == '}') {
                i = j;
                double nFois = std::max(nMin, nMax) + 1;
                Niveau& n = pile.back();
                if (nMax > nMin) {
                    const double nCopies = n.nDernier * (nMax - nMin);
                    a.nOptionnels += nCopies * nCopies;
                    if (a.nOptionnels > kMaxOptionnels) return a;
                }
                repete();
                if (a.nOptionnels > kMaxOptionnels) return a;
                n.nSomme += n.nDernier * (nFois - 1);
                n.nDernier *= nFois;
            } else {
                atome(1);
            }
        } else if ((c == '*' || c == '+' || c == '?') && pile.back().nDernier > 0) {
            repete();
            if (a.nOptionnels > kMaxOptionnels) return a;
            pile.back().nSomme += pile.back().nDernier;
            pile.back().nDernier *= 2;
        } else {
            // Any other character; also an operator with nothing before it (at the start of the
            // pattern or of a group), which is ordinary: "++++..." doubles at each further "+".
            atome(1);
        }
        if (pile.back().nSomme > kMaxExpansion) {
            a.nTaille = pile.back().nSomme;
            return a;
        }
    }
    while (pile.size() > 1) {
        double n = pile.back().nSomme;
        pile.pop_back();
        pile.back().nSomme += n;
    }
    a.nTaille = pile.back().nSomme;
    return a;
}

// Whether a backslash followed by a digit from 1 appears (a back-reference, unless in a list).
bool bReferenceEventuelle(std::string_view s) {
    for (size_t i = 0; i + 1 < s.size(); ++i)
        if (s[i] == '\\' && s[++i] >= '1' && s[i] <= '9') return true;
    return false;
}

// Lower case of code page 1252 for case-insensitive matching.
unsigned char Minuscule1252(unsigned c) {
    if (c >= 'A' && c <= 'Z') return static_cast<unsigned char>(c + 32);
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return static_cast<unsigned char>(c + 32);
    if (c == 0x8A || c == 0x8C || c == 0x8E) return static_cast<unsigned char>(c + 16);
    if (c == 0x9F) return 0xFF;
    return static_cast<unsigned char>(c);
}

}  // namespace

struct CRegExp::Etat {
    re_pattern_buffer buf{};
    re_registers regs{};
    // Patterns that refer back to a group are matched by this one (pattern_backtrack.h), the
    // groups of its last match kept beside it.
    std::unique_ptr<backtrack::Program> pRetour;
    std::vector<int32_t> tabDebuts, tabFins;

    // regfree releases the fastmap and the translation table too.
    ~Etat() {
        regfree(&buf);
        free(regs.start);
        free(regs.end);
    }
};

CRegExp::CRegExp() = default;
CRegExp::~CRegExp() = default;

void CRegExp::Libere() {
    m_pEtat.reset();
    m_bCompile = false;
}

int CRegExp::nCompile(std::string_view sMotif, bool bSensibleCasse) {
    Libere();
    m_sErreur.clear();
    m_eErreur = eErreur::MOTIF;
    auto refuse = [this](eErreur e, const char* psz) {
        m_eErreur = e;
        m_sErreur = psz;
        return -1;
    };
    if (sMotif.size() > kMaxMotif) return refuse(eErreur::TROP_GRAND, "Regular expression too big");
    SAnalyse a = Analyse(sMotif);
    if (a.nTaille > kMaxExpansion || a.nOptionnels > kMaxOptionnels)
        return refuse(eErreur::TROP_GRAND, "Regular expression too big");
    // Read before the engine's compiler sees it: that one recurses once per nested group.
    const backtrack::Shape forme = backtrack::Program::Inspect(sMotif, kMaxFermetures);
    // Deliberate behaviour: datautil-regex-nesting (docs/deliberate-behaviour.md)
    if (forme.state == backtrack::Shape::State::TooDeep)
        return refuse(eErreur::IMBRICATION, "Regular expression nested too deeply");
    // Deliberate behaviour: datautil-regex-closures (docs/deliberate-behaviour.md)
    if (forme.state == backtrack::Shape::State::TooLarge)
        return refuse(eErreur::TROP_GRAND, "Regular expression too big");
    auto pEtat = std::make_unique<Etat>();
    pEtat->buf.fastmap = static_cast<char*>(malloc(256));
    if (!bSensibleCasse) {
        auto* pTable = static_cast<unsigned char*>(malloc(256));
        if (pTable)
            for (unsigned c = 0; c < 256; ++c) pTable[c] = Minuscule1252(c);
        pEtat->buf.translate = pTable;
    }
    re_syntax_options = kSyntaxe;
    const char* pszErreur = re_compile_pattern(sMotif.data(), sMotif.size(), &pEtat->buf);
    if (pszErreur) return refuse(eErreur::MOTIF, pszErreur);
    // A pattern the engine accepts is always read above; should one ever not be, any "\1" in it
    // keeps it from the engine's matcher.
    if (forme.state != backtrack::Shape::State::Ok && bReferenceEventuelle(sMotif))
        return refuse(eErreur::TROP_GRAND, "Regular expression too big");
    if (forme.backref) {
        pEtat->pRetour = backtrack::Program::Read(sMotif, pEtat->buf.translate);
        // Only a pattern this library cannot read the engine's way ends here.
        if (!pEtat->pRetour || pEtat->pRetour->Groups() != pEtat->buf.re_nsub)
            return refuse(eErreur::TROP_GRAND, "Regular expression too big");
    }
    pEtat->buf.regs_allocated = REGS_UNALLOCATED;
    m_pEtat = std::move(pEtat);
    m_bCompile = true;
    m_eErreur = eErreur::AUCUNE;
    return 0;
}

int CRegExp::nMatch(std::string_view sSujet, int nDebut, int nLongueur) {
    return nCorrespond(sSujet, nDebut, nLongueur, false);
}

int CRegExp::nCorrespond(std::string_view sSujet, int nDebut, int nLongueur, bool bEntier) {
    m_bLimite = false;
    if (!m_bCompile) return -2;
    if (sSujet.size() > kMaxSujet) return -2;
    if (nLongueur > 0 && static_cast<size_t>(nLongueur) < sSujet.size())
        sSujet = sSujet.substr(0, static_cast<size_t>(nLongueur));
    if (nDebut < 0 || static_cast<size_t>(nDebut) > sSujet.size()) return -1;
    m_sSujet.assign(sSujet);
    Etat& e = *m_pEtat;
    // Deliberate behaviour: datautil-regex-bounded (docs/deliberate-behaviour.md)
    if (e.pRetour) {
        backtrack::Outcome r = e.pRetour->Match(m_sSujet, static_cast<size_t>(nDebut), bEntier);
        e.tabDebuts = std::move(r.starts);
        e.tabFins = std::move(r.ends);
        switch (r.status) {
            case backtrack::Status::Match:
                return r.length;
            case backtrack::Status::NoMatch:
                return -1;
            case backtrack::Status::Limit:
                m_bLimite = true;
                return kLimite;
        }
        return -2;
    }
    regoff_t n =
        re_match(&e.buf, m_sSujet.data(), static_cast<regoff_t>(m_sSujet.size()), nDebut, &e.regs);
    if (n < -1) return -2;
    return static_cast<int>(n);
}

bool CRegExp::bMatch(std::string_view sSujet) {
    int n = nCorrespond(sSujet, 0, 0, true);
    return n >= 0 && static_cast<size_t>(n) >= sSujet.size();
}

int CRegExp::nGroupes() const {
    return m_bCompile ? static_cast<int>(m_pEtat->buf.re_nsub) + 1 : 0;
}

std::optional<std::string> CRegExp::Groupe(int i) const {
    if (!m_bCompile || i < 0) return std::nullopt;
    regoff_t d, f;
    if (m_pEtat->pRetour) {
        const auto& deb = m_pEtat->tabDebuts;
        if (static_cast<size_t>(i) >= deb.size()) return std::nullopt;
        d = deb[static_cast<size_t>(i)];
        f = m_pEtat->tabFins[static_cast<size_t>(i)];
    } else {
        const re_registers& r = m_pEtat->regs;
        if (static_cast<unsigned>(i) >= r.num_regs || !r.start) return std::nullopt;
        d = r.start[i];
        f = r.end[i];
    }
    if (d < 0 || f < d || static_cast<size_t>(f) > m_sSujet.size()) return std::nullopt;
    return m_sSujet.substr(static_cast<size_t>(d), static_cast<size_t>(f - d));
}

std::string CRegExp::Remplace(std::string_view sTexte, std::string_view sRemplacement) {
    std::string sResultat;
    const std::string sCopie(sTexte);
    bool bLimite = false;
    size_t i = 0;
    while (i <= sCopie.size()) {
        int n = i < sCopie.size() && !bLimite ? nMatch(sCopie, static_cast<int>(i), 0) : -1;
        bLimite |= n == kLimite;
        if (n > 0) {
            for (size_t k = 0; k < sRemplacement.size(); ++k) {
                char c = sRemplacement[k];
                if (c != '%') {
                    sResultat += c;
                    continue;
                }
                if (++k >= sRemplacement.size()) break;
                c = sRemplacement[k];
                int nCasse = 0;
                if ((c == 'A' || c == 'a') && k + 1 < sRemplacement.size() &&
                    isdigit(static_cast<unsigned char>(sRemplacement[k + 1]))) {
                    nCasse = c == 'A' ? 1 : -1;
                    c = sRemplacement[++k];
                }
                if (c == '%' && nCasse == 0) {
                    sResultat += '%';
                } else if (c >= '1' && c <= '9') {
                    if (auto g = Groupe(c - '0')) {
                        for (char& x : *g)
                            x = static_cast<char>(
                                nCasse > 0   ? toupper(static_cast<unsigned char>(x))
                                : nCasse < 0 ? tolower(static_cast<unsigned char>(x))
                                             : x);
                        sResultat += *g;
                    }
                }
            }
            i += static_cast<size_t>(n);
        } else {
            if (i < sCopie.size()) sResultat += sCopie[i];
            ++i;
        }
    }
    m_bLimite = bLimite;
    return sResultat;
}

bool bRegExpMatch(std::string_view sMotif, std::string_view sSujet) {
    CRegExp re;
    return re.nCompile(sMotif) == 0 && re.bMatch(sSujet);
}

SVerification Verifie(std::string_view sSujet, std::string_view sMotif) {
    SVerification v;
    CRegExp re;
    if (re.nCompile(sMotif) != 0) {
        v.e = eVerification::MOTIF_INVALIDE;
        v.eCause = re.eGetErreur();
        v.sErreur = re.sGetErreurCompilation();
        return v;
    }
    if (!re.bMatch(sSujet)) {
        if (re.bLimiteAtteinte()) v.e = eVerification::LIMITE;
        return v;
    }
    v.e = eVerification::CORRESPOND;
    for (int i = 1; i < re.nGroupes(); ++i) v.tabGroupes.push_back(re.Groupe(i));
    return v;
}

std::string URLExtraitChemin(std::string_view sURL, uint32_t nMasque) {
    static constexpr char kURL[] =
        "^(([^:/@.?#]*):)?\\/?\\/?(([^:/@]*)?:?([^@]*)?@)?([^:/@?#]*)?(:([0-9]*))?((\\/(.*\\/"
        ")*)?([^/.?#]+)?"
        "(\\.([^/?#]*))?)?(\\?([^#]*))?(#(.*))?$";
    static constexpr struct {
        uint32_t nBit;
        int nGroupe;
    } kParties[] = {{URL_PROTOCOLE, 2}, {URL_UTILISATEUR, 4}, {URL_MOT_DE_PASSE, 5},
                    {URL_DOMAINE, 6},   {URL_PORT, 8},        {URL_CHEMIN, 10},
                    {URL_FICHIER, 12},  {URL_EXTENSION, 13},  {URL_REQUETE, 16},
                    {URL_FRAGMENT, 18}};
    CRegExp re;
    if (re.nCompile(kURL) != 0 || !re.bMatch(sURL)) return {};
    std::string s;
    for (const auto& p : kParties)
        if (nMasque & p.nBit)
            if (auto g = re.Groupe(p.nGroupe)) s += *g;
    return s;
}

}  // namespace yv::du
