#include "datautil/pattern.h"

#include <fcntl.h>
#include <poll.h>
#include <regex.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace yv::du {

namespace {

// RE_CHAR_CLASSES | RE_DOT_NEWLINE | RE_INTERVALS | RE_NO_BK_BRACES | RE_NO_BK_PARENS |
// RE_NO_BK_VBAR | RE_UNMATCHED_RIGHT_PAREN_ORD.
constexpr reg_syntax_t kSyntaxe = 0x2B244;
static_assert(kSyntaxe == (RE_CHAR_CLASSES | RE_DOT_NEWLINE | RE_INTERVALS | RE_NO_BK_BRACES |
                           RE_NO_BK_PARENS | RE_NO_BK_VBAR | RE_UNMATCHED_RIGHT_PAREN_ORD));

// Above this many pattern elements once repetition counts are expanded, compiling alone takes
// a noticeable time and memory: such a pattern is refused.
constexpr double kMaxExpansion = 100000;
// The optional copies of a bounded repetition ("x{2,5000}") each lead to all the later ones, so
// the compiler's closures grow with the square of their number (5,000 optional copies: 200 MB).
// The sum of those squares is bounded too: 2,000 optional copies of one character stay near 35 MB.
constexpr double kMaxOptionnels = 2000.0 * 2000.0;
// Back-references make the engine backtrack without bound; matches of such patterns against
// subjects longer than this run in a child process with a time limit.
constexpr size_t kMaxSujetReferenceDirect = 32;
constexpr int kDelaiReferenceMs = 1000;

// Size of the pattern once every repetition count is expanded (an estimate, by excess), and
// whether it refers back to a group.
struct SAnalyse {
    double nTaille = 0;
    double nOptionnels = 0;  // sum of the squares of each repetition's optional copies
    bool bReference = false;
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
            if (i + 1 < s.size() && s[i + 1] >= '1' && s[i + 1] <= '9') a.bReference = true;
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
    bool bReference = false;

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
    if (sMotif.size() > kMaxMotif) {
        m_sErreur = "Regular expression too big";
        return -1;
    }
    SAnalyse a = Analyse(sMotif);
    if (a.nTaille > kMaxExpansion || a.nOptionnels > kMaxOptionnels) {
        m_sErreur = "Regular expression too big";
        return -1;
    }
    auto pEtat = std::make_unique<Etat>();
    pEtat->bReference = a.bReference;
    pEtat->buf.fastmap = static_cast<char*>(malloc(256));
    if (!bSensibleCasse) {
        auto* pTable = static_cast<unsigned char*>(malloc(256));
        if (pTable)
            for (unsigned c = 0; c < 256; ++c) pTable[c] = Minuscule1252(c);
        pEtat->buf.translate = pTable;
    }
    re_syntax_options = kSyntaxe;
    const char* pszErreur = re_compile_pattern(sMotif.data(), sMotif.size(), &pEtat->buf);
    if (pszErreur) {
        m_sErreur = pszErreur;
        return -1;
    }
    pEtat->buf.regs_allocated = REGS_UNALLOCATED;
    m_pEtat = std::move(pEtat);
    m_bCompile = true;
    return 0;
}

namespace {

// Runs re_match in a child process and waits at most kDelaiReferenceMs for its answer; the
// registers come back through a pipe.  Answers -2 when the time runs out or the child fails.
int nMatchIsole(re_pattern_buffer* pBuf, std::string_view s, int nDebut, re_registers* pRegs,
                std::vector<regoff_t>& tab) {
    int fd[2];
    if (pipe2(fd, O_CLOEXEC) != 0) return -2;
    pid_t pid = fork();
    if (pid < 0) {
        close(fd[0]);
        close(fd[1]);
        return -2;
    }
    if (pid == 0) {
        close(fd[0]);
        re_registers regs{};
        pBuf->regs_allocated = REGS_UNALLOCATED;
        regoff_t n = re_match(pBuf, s.data(), static_cast<regoff_t>(s.size()), nDebut, &regs);
        std::vector<regoff_t> v{n, static_cast<regoff_t>(n >= 0 ? regs.num_regs : 0)};
        for (unsigned i = 0; n >= 0 && i < regs.num_regs; ++i) {
            v.push_back(regs.start[i]);
            v.push_back(regs.end[i]);
        }
        const char* p = reinterpret_cast<const char*>(v.data());
        size_t nReste = v.size() * sizeof(regoff_t);
        while (nReste) {
            ssize_t k = write(fd[1], p, nReste);
            if (k <= 0) break;
            p += k;
            nReste -= static_cast<size_t>(k);
        }
        _exit(0);
    }
    close(fd[1]);
    std::string sRecu;
    struct timespec t0;
    clock_gettime(CLOCK_MONOTONIC, &t0);
    for (;;) {
        struct timespec t;
        clock_gettime(CLOCK_MONOTONIC, &t);
        long nEcoule = (t.tv_sec - t0.tv_sec) * 1000 + (t.tv_nsec - t0.tv_nsec) / 1000000;
        if (nEcoule >= kDelaiReferenceMs) break;
        pollfd p{fd[0], POLLIN, 0};
        int r = poll(&p, 1, static_cast<int>(kDelaiReferenceMs - nEcoule));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) break;
        char by[4096];
        ssize_t k = read(fd[0], by, sizeof by);
        if (k < 0 && errno == EINTR) continue;
        if (k <= 0) break;
        sRecu.append(by, static_cast<size_t>(k));
    }
    close(fd[0]);
    kill(pid, SIGKILL);
    // The child is reaped here unless the process's own SIGCHLD handler already did it.
    waitpid(pid, nullptr, 0);
    const size_t nMots = sRecu.size() / sizeof(regoff_t);
    if (nMots < 2) return -2;
    tab.assign(nMots, 0);
    memcpy(tab.data(), sRecu.data(), nMots * sizeof(regoff_t));
    const regoff_t n = tab[0];
    const auto nRegs = static_cast<size_t>(tab[1]);
    if (n < 0) return static_cast<int>(n);
    if (nMots != 2 + 2 * nRegs) return -2;
    free(pRegs->start);
    free(pRegs->end);
    pRegs->num_regs = static_cast<unsigned>(nRegs);
    pRegs->start = static_cast<regoff_t*>(malloc(sizeof(regoff_t) * (nRegs + 1)));
    pRegs->end = static_cast<regoff_t*>(malloc(sizeof(regoff_t) * (nRegs + 1)));
    if (!pRegs->start || !pRegs->end) {
        pRegs->num_regs = 0;
        return -2;
    }
    for (size_t i = 0; i < nRegs; ++i) {
        pRegs->start[i] = tab[2 + 2 * i];
        pRegs->end[i] = tab[3 + 2 * i];
    }
    return static_cast<int>(n);
}

}  // namespace

int CRegExp::nMatch(std::string_view sSujet, int nDebut, int nLongueur) {
    if (!m_bCompile) return -2;
    if (sSujet.size() > kMaxSujet) return -2;
    if (nLongueur > 0 && static_cast<size_t>(nLongueur) < sSujet.size())
        sSujet = sSujet.substr(0, static_cast<size_t>(nLongueur));
    if (nDebut < 0 || static_cast<size_t>(nDebut) > sSujet.size()) return -1;
    m_sSujet.assign(sSujet);
    Etat& e = *m_pEtat;
    if (e.bReference && m_sSujet.size() > kMaxSujetReferenceDirect) {
        std::vector<regoff_t> tab;
        e.buf.regs_allocated = REGS_REALLOCATE;
        if (!e.regs.start) e.buf.regs_allocated = REGS_UNALLOCATED;
        int n = nMatchIsole(&e.buf, m_sSujet, nDebut, &e.regs, tab);
        if (e.regs.start) e.buf.regs_allocated = REGS_REALLOCATE;
        return n < -1 ? -2 : n;
    }
    regoff_t n =
        re_match(&e.buf, m_sSujet.data(), static_cast<regoff_t>(m_sSujet.size()), nDebut, &e.regs);
    if (n < -1) return -2;
    return static_cast<int>(n);
}

bool CRegExp::bMatch(std::string_view sSujet) {
    int n = nMatch(sSujet, 0, 0);
    return n >= 0 && static_cast<size_t>(n) >= sSujet.size();
}

int CRegExp::nGroupes() const {
    return m_bCompile ? static_cast<int>(m_pEtat->buf.re_nsub) + 1 : 0;
}

std::optional<std::string> CRegExp::Groupe(int i) const {
    if (!m_bCompile || i < 0) return std::nullopt;
    const re_registers& r = m_pEtat->regs;
    if (static_cast<unsigned>(i) >= r.num_regs || !r.start) return std::nullopt;
    regoff_t d = r.start[i], f = r.end[i];
    if (d < 0 || f < d || static_cast<size_t>(f) > m_sSujet.size()) return std::nullopt;
    return m_sSujet.substr(static_cast<size_t>(d), static_cast<size_t>(f - d));
}

std::string CRegExp::Remplace(std::string_view sTexte, std::string_view sRemplacement) {
    std::string sResultat;
    const std::string sCopie(sTexte);
    size_t i = 0;
    while (i <= sCopie.size()) {
        int n = i < sCopie.size() ? nMatch(sCopie, static_cast<int>(i), 0) : -1;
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
        return v;
    }
    if (!re.bMatch(sSujet)) return v;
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
