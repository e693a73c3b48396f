// System services: detection of the machine, scripts and unit files, commands.
#include "system/service.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "runtime/portability.h"
#include "system/lanceprocessus.h"
#include "system/process_launch.h"

namespace yv::sys {

namespace {

#include "system/service_templates.inc"

// TexteScript refuses a program word longer than this many bytes of UTF-8.
constexpr size_t kMaxOctetsProgramme = 259;
// bNomServiceValide refuses a service name longer than this many characters.
constexpr size_t kMaxNom = 200;
// LitFichier returns at most this many bytes (1 MiB). A longer file is cut without notice, so
// callers see only its first 1 MiB.
constexpr size_t kMaxFichierLu = 1u << 20;

// Any kind of file counts as existing, directories included. stat follows symbolic links, so a
// link whose target is missing counts as absent.
bool bExiste(const std::string& chemin) {
    struct stat st;
    return stat(chemin.c_str(), &st) == 0;
}

// Gives nullopt only when the file cannot be opened. An empty file gives an empty string, not
// nullopt.
std::optional<std::string> LitFichier(const std::string& chemin) {
    std::ifstream f(chemin, std::ios::binary);
    if (!f) return std::nullopt;
    // One buffer of the full limit is allocated; a single read then fills as much of it as the
    // file holds.
    std::string texte(kMaxFichierLu, '\0');
    f.read(texte.data(), static_cast<std::streamsize>(texte.size()));
    // A short file sets the stream's fail state, but gcount still tells how many bytes arrived, so
    // the text is cut to exactly those.
    texte.resize(static_cast<size_t>(f.gcount()));
    return texte;
}

// Writes the whole text to a file created or truncated with the given mode.
bool bEcritFichier(const std::string& chemin, std::string_view texte, mode_t mode) {
    // O_NOFOLLOW makes the open fail when the last part of the path is a symbolic link. The mode
    // applies only when the file is created; an existing file keeps its permissions even though
    // O_TRUNC empties it.
    const int h = open(chemin.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, mode);
    if (h < 0) return false;
    bool bOk = true;
    // Writes until every byte is out. A write of zero bytes or an error other than EINTR ends the
    // loop as a failure.
    for (size_t n = 0; bOk && n < texte.size();) {
        const ssize_t r = write(h, texte.data() + n, texte.size() - n);
        // An interrupted write is simply retried with the same remaining range.
        if (r < 0 && errno == EINTR) continue;
        bOk = r > 0;
        if (bOk) n += static_cast<size_t>(r);
    }
    // close runs first in all cases, so the descriptor is released even after a failed write. A
    // failing close also makes the result false.
    return close(h) == 0 && bOk;
}

// Lower-cases byte by byte. The unsigned char cast keeps bytes above 0x7F from reaching
// std::tolower as negative values.
std::string Minuscules(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// kRedHat, kMandrake and kFedora share one template. kSystemd, kInconnue and any other value give
// nullptr, which makes TexteScript answer nullopt.
const char* Modele(EDistri e) {
    switch (e) {
        case EDistri::kDebian:
            return kModeleDebian;
        case EDistri::kRedHat:
        case EDistri::kMandrake:
        case EDistri::kFedora:
            return kModeleRedHat;
        case EDistri::kSuse:
            return kModeleSuse;
        case EDistri::kGentoo:
            return kModeleGentoo;
        case EDistri::kSlackware:
            return kModeleSlackware;
        default:
            return nullptr;
    }
}

// The configured directories are joined to the name without a separator, so they must end with
// one. Under kSlackware, script "web" becomes dossierRcd + "rc.web"; otherwise it becomes
// dossierInitd + "web".
std::string CheminScript(const std::string& script) {
    if (CServiceManager::eDistri() == EDistri::kSlackware)
        return ConfigService().dossierRcd + "rc." + script;
    return ConfigService().dossierInitd + script;
}

}  // namespace

// A function-local static, built once on first use. Every caller gets the same mutable object, so
// a change made through it affects all later paths and commands.
STConfigService& ConfigService() {
    static STConfigService config;
    return config;
}

// Tests the real user id, not the effective one.
bool bSuperUtilisateur() {
    return getuid() == 0;
}

// Maps a service name to a script name: space becomes '_', tab becomes "__", and '/' and '.'
// become '-'. For example, "my app.v2" becomes "my_app-v2". Distinct names can collide: "a.b" and
// "a-b" both give "a-b".
std::string NomScript(std::string_view nom) {
    std::string r;
    r.reserve(nom.size() + 8);
    for (const char c : nom) {
        switch (c) {
            case ' ':
                r += '_';
                break;
            case '\t':
                r += "__";
                break;
            case '/':
            case '.':
                r += '-';
                break;
            default:
                r += c;
        }
    }
    return r;
}

// Deliberate behaviour: service-names-refused (docs/deliberate-behaviour.md)
bool bNomServiceValide(std::string_view nom) {
    // A leading '-' is refused because the name is passed as a plain argument to systemctl and the
    // init tools, which would read it as an option.
    if (nom.empty() || nom.size() > kMaxNom || nom.front() == '-') return false;
    // The name is joined to directory paths (CheminScript, the unit file path), so '/' or ".."
    // would reach outside those directories.
    if (nom.find('/') != std::string_view::npos || nom.find("..") != std::string_view::npos)
        return false;
    // Control bytes and DEL are refused. Bytes from 0x80 up, as in UTF-8 names, are accepted.
    return std::none_of(nom.begin(), nom.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u < 0x20 || u == 0x7F;
    });
}

// Maps an ActiveState value without regard to case. "reloading" counts as running. "inactive", any
// unknown word and the empty string from a failed query all give kArrete.
EEtatService eEtatSystemd(std::string_view s) {
    const std::string v = Minuscules(std::string(s));
    if (v == "active" || v == "reloading") return EEtatService::kEnCours;
    if (v == "activating") return EEtatService::kDemarrage;
    if (v == "deactivating") return EEtatService::kArret;
    if (v == "failed") return EEtatService::kEchec;
    return EEtatService::kArrete;
}

// Maps the exit code of "script status". If the script could not be run the state is undetermined;
// 0 is running, 1 is failed, and any other code (for example 3) is stopped.
EEtatService eEtatSysV(bool bLance, int nCode) {
    if (!bLance) return EEtatService::kIndetermine;
    if (nCode == 0) return EEtatService::kEnCours;
    if (nCode == 1) return EEtatService::kEchec;
    return EEtatService::kArrete;
}

// Makes text usable as the value of one unit line. CR and LF become spaces and '%' is doubled so
// it is not read as a specifier. For example, "50% done\n" gives "50%% done ".
std::string ValeurUnite(std::string_view s) {
    std::string r;
    r.reserve(s.size() + 8);
    for (char c : s) {
        if (c == '\n' || c == '\r') c = ' ';
        if (c == '%') r += '%';
        r += c;
    }
    // systemd joins a line that ends with a backslash (blanks after it do not count) to the
    // next one, which would swallow the line after the value.
    size_t n = r.find_last_not_of(" \t");
    while (n != std::string::npos && r[n] == '\\') {
        r.erase(n, 1);
        n = r.find_last_not_of(" \t");
    }
    return r;
}

// Quotes one ExecStart word. A non-empty word made only of letters, digits, bytes from 0x80 up and
// "/._+,:@=-" goes out as it is. Anything else, the empty word included, is wrapped in double
// quotes with escapes, so "" stays an argument.
std::string MotSystemd(std::string_view s) {
    const bool bNu = !s.empty() && std::all_of(s.begin(), s.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u >= 0x80 || std::isalnum(u) ||
               std::string_view("/._+,:@=-").find(c) != std::string_view::npos;
    });
    if (bNu) return std::string(s);
    std::string r = "\"";
    for (char c : s) {
        const auto u = static_cast<unsigned char>(c);
        switch (c) {
            case '"':
            case '\\':
                r += '\\';
                r += c;
                break;
            // A doubled '$' ("$$") is read by systemd as a literal dollar sign rather than the
            // start of a variable.
            case '$':  // environment variables
            case '%':  // specifiers
                r += c;
                r += c;
                break;
            case '\n':
                r += "\\n";
                break;
            case '\t':
                r += "\\t";
                break;
            case '\r':
                r += "\\r";
                break;
            default:
                // Any other control byte or DEL becomes a \x escape with two lower-case hex
                // digits; byte 0x01 becomes "\x01".
                if (u < 0x20 || u == 0x7F) {
                    static constexpr char kHex[] = "0123456789abcdef";
                    r += "\\x";
                    r += kHex[u >> 4];
                    r += kHex[u & 0xF];
                } else {
                    r += c;
                }
        }
    }
    r += '"';
    return r;
}

namespace {
// The program and the arguments of a command line, split as the scripts split them.
std::vector<std::string> MotsLigne(std::string_view ligne) {
    // The program comes from DecoupeLigne and is always the first element, even when empty, so
    // mots.front() is valid for callers. The arguments pass through TokeniseArguments in wide form
    // and return as UTF-8.
    std::string programme, reste;
    DecoupeLigne(ligne, programme, reste);
    std::vector<std::string> mots{programme};
    for (const std::wstring& a : TokeniseArguments(yv::rt::sUtf8ToWide(reste)))
        mots.push_back(yv::rt::sWideToUtf8(a));
    return mots;
}
}  // namespace

// Each word of the command is quoted separately by MotSystemd and joined with single spaces into
// ExecStart. The description is made single-line by ValeurUnite.
std::string TexteUnite(std::string_view description, std::string_view ligne, bool bRedemarre) {
    // Deliberate behaviour: service-texts-literal (docs/deliberate-behaviour.md)
    std::string execStart;
    for (const std::string& mot : MotsLigne(ligne)) {
        if (!execStart.empty()) execStart += ' ';
        execStart += MotSystemd(mot);
    }
    std::string t = "[Unit]\nDescription=" + ValeurUnite(description) +
                    "\nAfter=network.target\n[Install]\nWantedBy=multi-user.target\n[Service]\n"
                    "ExecStart=" +
                    execStart + "\n";
    // Restart=on-abnormal is added only when bRedemarre is set; otherwise the line is left out
    // entirely.
    if (bRedemarre) t += "Restart=on-abnormal\n";
    return t;
}

// Differs from eDecoupeLigneCommande: leading blanks are not skipped, and only a space (not a tab)
// ends an unquoted program. For `/bin/x a b` the program is "/bin/x" and the rest "a b". For
// `"/opt/my app" -x` the program is "/opt/my app" and the rest " -x".
void DecoupeLigne(std::string_view ligne, std::string& programme, std::string& reste) {
    const size_t fin =
        !ligne.empty() && ligne.front() == '"' ? ligne.find('"', 1) : ligne.find(' ');
    // With no closing quote or no space, the whole line is the program, minus an opening quote:
    // `"abc` gives "abc" with no arguments.
    if (fin == std::string_view::npos) {
        programme.assign(ligne);
        reste.clear();
        if (!programme.empty() && programme.front() == '"') programme.erase(0, 1);
        return;
    }
    // The closing quote lies at fin and is left out of p. The suffix check strips a quote that
    // ends an unquoted program, so `a" b` gives "a".
    std::string_view p = ligne.substr(0, fin);
    if (!p.empty() && p.front() == '"') p.remove_prefix(1);
    if (!p.empty() && p.back() == '"') p.remove_suffix(1);
    programme.assign(p);
    // The rest starts just after the closing quote or the space, so it may begin with a blank;
    // TokeniseArguments skips it.
    reste.assign(ligne.substr(fin + 1));
}

std::string EchappeMot(std::string_view s) {
    if (s.empty()) return "''";
    std::string r;
    r.reserve(s.size() * 2);
    for (char c : s) {
        // CR and LF become spaces before escaping, because a backslash followed by a newline would
        // join two lines in the shell.
        if (c == '\n' || c == '\r') c = ' ';
        const auto u = static_cast<unsigned char>(c);
        const bool bSur = u >= 0x80 || std::isalnum(u) ||
                          std::string_view("/._+,:@%-").find(c) != std::string_view::npos;
        if (!bSur) r += '\\';
        r += c;
    }
    return r;
}

// For text inside shell double quotes, where only ", $, ` and backslash keep a meaning. "$HOME"
// becomes "\$HOME".
std::string EchappeGuillemets(std::string_view s) {
    std::string r;
    r.reserve(s.size() + 8);
    for (char c : s) {
        if (c == '\n' || c == '\r') c = ' ';
        if (c == '"' || c == '$' || c == '`' || c == '\\') r += '\\';
        r += c;
    }
    return r;
}

// For text inside shell single quotes, where no escape exists. Each apostrophe closes the quote,
// adds an escaped apostrophe and reopens, so "it's" becomes it'\''s.
std::string EchappeApostrophes(std::string_view s) {
    std::string r;
    r.reserve(s.size() + 8);
    for (char c : s) {
        if (c == '\n' || c == '\r') c = ' ';
        if (c == '\'') {
            r += "'\\''";
        } else {
            r += c;
        }
    }
    return r;
}

// Tracks the shell quoting context of a template one character at a time. It returns the context
// after texte[i], and moves i past a character escaped by a backslash so the caller copies both.
// The caller then adds 1.
EPlaceMarque ePlaceSuivante(EPlaceMarque e, std::string_view texte, size_t& i) {
    const char c = texte[i];
    switch (e) {
        case EPlaceMarque::kMot:
            // A backslash as the last character pushes i to texte.size(); RemplitModele clamps its
            // next step to the end.
            if (c == '\\') {
                ++i;  // the escaped character is taken as it is
            } else if (c == '"') {
                return EPlaceMarque::kGuillemets;
            } else if (c == '\'') {
                return EPlaceMarque::kApostrophes;
            } else if (c == '#' && (i == 0 || std::string_view(" \t\n;&|()").find(texte[i - 1]) !=
                                                  std::string_view::npos)) {
                // '#' starts a comment only at the start of the text or after a blank or a shell
                // operator; inside a word, as in "a#b", it stays literal.
                return EPlaceMarque::kCommentaire;
            }
            return e;
        case EPlaceMarque::kGuillemets:
            // Inside double quotes a backslash skips the next character, so \" does not close the
            // quote. Inside single quotes (below) there is no escape at all.
            if (c == '\\') ++i;
            return c == '"' ? EPlaceMarque::kMot : e;
        case EPlaceMarque::kApostrophes:
            return c == '\'' ? EPlaceMarque::kMot : e;
        case EPlaceMarque::kCommentaire:
            return c == '\n' ? EPlaceMarque::kMot : e;
    }
    return e;
}

std::string RemplitModele(std::string_view modele, const std::vector<STMarque>& marques) {
    std::string r;
    r.reserve(modele.size() + 1024);
    EPlaceMarque e = EPlaceMarque::kMot;
    for (size_t i = 0; i < modele.size();) {
        const STMarque* pMarque = nullptr;
        // Markers are looked up only where "%%%" starts. If several markers match at that point,
        // the last one in the list wins.
        if (modele.compare(i, 3, "%%%") == 0) {
            for (const STMarque& m : marques)
                if (modele.substr(i, m.marque.size()) == m.marque) pMarque = &m;
        }
        if (pMarque) {
            // The value goes out escaped and is never read again as part of the template.
            std::string joint;
            // In plain context each word is escaped by itself, so the spaces joining them separate
            // shell words. Inside quotes the joined text is escaped as a whole below.
            for (size_t k = 0; k < pMarque->mots.size(); ++k) {
                if (k > 0) joint += ' ';
                joint += e == EPlaceMarque::kMot ? EchappeMot(pMarque->mots[k]) : pMarque->mots[k];
            }
            switch (e) {
                case EPlaceMarque::kMot:
                    r += joint;
                    break;
                case EPlaceMarque::kApostrophes:
                    r += EchappeApostrophes(joint);
                    break;
                case EPlaceMarque::kGuillemets:
                case EPlaceMarque::kCommentaire:  // read back by ChampScript
                    r += EchappeGuillemets(joint);
                    break;
            }
            // The marker's text is skipped and the context e is left unchanged, so nothing in the
            // inserted value can open or close a quote for the rest of the template.
            i += pMarque->marque.size();
            continue;
        }
        // Ordinary template text: one character is copied, or two when ePlaceSuivante stepped over
        // an escaped one (for `\"`, both bytes).
        const size_t nDebut = i;
        e = ePlaceSuivante(e, modele, i);
        // The clamp covers a trailing backslash, which left i already at the end.
        i = std::min(i + 1, modele.size());
        r.append(modele.substr(nDebut, i - nDebut));
    }
    return r;
}

// Returns nullopt when the distribution has no template or the program is longer than
// kMaxOctetsProgramme bytes. The program and each argument fill the markers as separate words; the
// script name fills the lock-file marker.
std::optional<std::string> TexteScript(EDistri e, std::string_view ligne,
                                       std::string_view affichage, std::string_view script) {
    const char* pszModele = Modele(e);
    if (!pszModele) return std::nullopt;
    std::vector<std::string> mots = MotsLigne(ligne);
    // front() always exists, because MotsLigne puts the program first even for an empty line.
    if (mots.front().size() > kMaxOctetsProgramme) return std::nullopt;
    std::vector<std::string> arguments(mots.begin() + 1, mots.end());
    // Deliberate behaviour: service-texts-literal (docs/deliberate-behaviour.md)
    return RemplitModele(pszModele, {{"%%%PROGRAM%%%", {mots.front()}},
                                     {"%%%ARG%%%", std::move(arguments)},
                                     {"%%%DISPLAY_NAME%%%", {std::string(affichage)}},
                                     {"%%%LOCK_FILE%%%", {std::string(script)}}});
}

// Finds the first line holding the key followed by '"' and returns the text up to the next
// unescaped '"', removing the backslash before each escaped byte. For `# Name="my \"svc\""` with
// key "Name=", the result is `my "svc"`. Without a closing quote the value runs to the line's end;
// nullopt when no line matches.
std::optional<std::string> ChampScript(std::string_view texte, std::string_view cle) {
    const std::string motif = std::string(cle) + '"';
    size_t debut = 0;
    while (debut < texte.size()) {
        size_t fin = texte.find('\n', debut);
        if (fin == std::string_view::npos) fin = texte.size();
        const std::string_view ligne = texte.substr(debut, fin - debut);
        const size_t p = ligne.find(motif);
        if (p != std::string_view::npos) {
            std::string r;
            for (size_t i = p + motif.size(); i < ligne.size() && ligne[i] != '"'; ++i) {
                // A backslash that ends the line has nothing to escape and is kept.
                if (ligne[i] == '\\' && i + 1 < ligne.size()) ++i;
                r += ligne[i];
            }
            return r;
        }
        debut = fin + 1;
    }
    return std::nullopt;
}

// pSortie and pnCode may be null; callers in this file pass nullptr when they ignore the output or
// the code.
bool bExecuteCapture(const std::vector<std::string>& argv, std::string* pSortie, int* pnCode) {
    return CLanceProcessus::sbExecute(argv, pSortie, pnCode);
}

// Deliberate behaviour: service-no-shell (docs/deliberate-behaviour.md)
bool bExecuteMuet(const std::vector<std::string>& argv, int* pnCode, bool bRecherche) {
    // Runs argv with no shell, reading from and writing to /dev/null, with other descriptors
    // closed, and waits with no practical time limit. The result tells whether the program ran and
    // was collected; its exit code is given only through pnCode. bRecherche goes to Spawn
    // unchanged; callers set it for tools named without a directory.
    if (argv.empty()) return false;
    const int hNul = open("/dev/null", O_RDWR | O_CLOEXEC);
    if (hNul < 0) return false;
    std::vector<char*> args;
    // The pointers point into argv's strings, which outlive the call. The array ends with the null
    // entry that exec-style calls need.
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    CProcessManager::STFlux flux;
    flux.nEntree = hNul;
    flux.nSortie = hNul;
    flux.bFermeAutres = true;
    const pid_t pid = CProcessManager::Spawn(argv[0].c_str(), args.data(), &flux, bRecherche);
    // errno is saved before close, which may change it, and restored on failure so callers such as
    // bRemove can test Spawn's error.
    const int nErrno = errno;
    close(hNul);
    if (pid <= 0) {
        errno = nErrno;
        return false;
    }
    int nCode = 0;
    // *pnCode is written only after the child was collected; on any failure it keeps the caller's
    // value.
    if (CProcessManager::Attend(pid, 0xFFFFFFFFu, &nCode) != pid) return false;
    if (pnCode) *pnCode = nCode;
    return true;
}

// --------------------------------------------------------------------------------- CService
CService::CService(CServiceManager* pManager, std::string nom, std::optional<std::string> binaire,
                   std::optional<std::string> affichage)
    : m_pManager(pManager),
      m_nom(std::move(nom)),
      m_binaire(std::move(binaire)),
      m_affichage(std::move(affichage)) {}

// True only when systemctl ran and exited with 0.
bool CService::bSystemctl(const char* pszAction) {
    int nCode = -1;
    return bExecuteCapture({ConfigService().systemctl, pszAction, m_nom}, nullptr, &nCode) &&
           nCode == 0;
}

// The command is the script path, the action, then the arguments split as launch-command
// arguments. It runs silently and succeeds only on exit code 0.
bool CService::bActionScript(const char* pszAction, std::string_view arguments) {
    std::vector<std::string> argv{CheminScript(m_nom), pszAction};
    for (const std::wstring& a : TokeniseArguments(yv::rt::sUtf8ToWide(arguments)))
        argv.push_back(yv::rt::sWideToUtf8(a));
    int nCode = -1;
    return bExecuteMuet(argv, &nCode) && nCode == 0;
}

// Under systemd the arguments are not used; the unit's own ExecStart applies.
bool CService::bStart(std::string_view arguments) {
    if (CServiceManager::eDistri() == EDistri::kSystemd) return bSystemctl("start");
    return bActionScript("start", arguments);
}

bool CService::bStop() {
    if (CServiceManager::eDistri() == EDistri::kSystemd) return bSystemctl("stop");
    return bActionScript("stop", {});
}

// Code 1 stops the service and code 6 reloads it. Every other code returns false without running
// anything.
bool CService::bSendControlCommand(int32_t nCode) {
    if (nCode == 1) return bStop();
    if (nCode != 6) return false;
    if (CServiceManager::eDistri() == EDistri::kSystemd) return bSystemctl("reload");
    return bActionScript("reload", {});
}

// On non-systemd machines, runs the script's status action with output discarded and maps its exit
// code.
EEtatService CService::eGetStatus() {
    if (CServiceManager::eDistri() == EDistri::kSystemd)
        return eEtatSystemd(m_pManager->csGetSystemdProp("ActiveState", m_nom));
    int nCode = -1;
    const bool bLance = bExecuteCapture({CheminScript(m_nom), "status"}, nullptr, &nCode);
    return eEtatSysV(bLance, nCode);
}

// Under systemd, both unit file paths are read before anything changes. A failed disable returns
// before any file is touched; the results of stop, unlink and daemon-reload are ignored.
bool CService::bRemove() {
    const EDistri e = CServiceManager::eDistri();
    const STConfigService& config = ConfigService();
    if (e == EDistri::kSystemd) {
        const std::string fragment = m_pManager->csGetSystemdProp("FragmentPath", m_nom);
        const std::string source = m_pManager->csGetSystemdProp("SourcePath", m_nom);
        if (!bSystemctl("disable")) return false;
        bSystemctl("stop");
        if (!fragment.empty()) unlink(fragment.c_str());
        if (!source.empty()) unlink(source.c_str());
        bExecuteCapture({config.systemctl, "daemon-reload"}, nullptr, nullptr);
        return true;
    }
    const std::string chemin = CheminScript(m_nom);
    switch (e) {
        // The script is removed before update-rc.d runs. The tool's exit code is not checked: the
        // result is true whenever it ran, or when launching it failed with ENOENT.
        case EDistri::kDebian: {
            unlink(chemin.c_str());
            int nCode = 0;
            return bExecuteMuet({"update-rc.d", "-f", m_nom, "remove"}, &nCode, true) ||
                   errno == ENOENT;
        }
        case EDistri::kRedHat:
        case EDistri::kMandrake:
        case EDistri::kFedora:
            // The results of these registration tools are ignored; success depends only on
            // removing the script below.
            bExecuteMuet({"chkconfig", "--del", m_nom}, nullptr, true);
            break;
        case EDistri::kSuse:
            bExecuteMuet({"insserv", "-r", m_nom}, nullptr, true);
            break;
        case EDistri::kGentoo:
            bExecuteMuet({"rc-update", "del", m_nom}, nullptr, true);
            break;
        default:
            break;
    }
    // A script that is already gone counts as removed.
    return unlink(chemin.c_str()) == 0 || errno == ENOENT;
}

// Without a stored value (non-systemd), the Program field is read from the script and cached. If
// the field is missing, nullopt is stored, so the file is read again on the next call; an empty
// string is returned meanwhile.
std::string CService::pszBinaryPathName() {
    if (!m_binaire && CServiceManager::eDistri() != EDistri::kSystemd) {
        if (const auto texte = LitFichier(CheminScript(m_nom)))
            m_binaire = ChampScript(*texte, "Program=");
    }
    return m_binaire.value_or(std::string());
}

// Same lazy read for the Name field. When it is missing, the service name stands in.
std::string CService::pszGetDisplayName() {
    if (!m_affichage && CServiceManager::eDistri() != EDistri::kSystemd) {
        if (const auto texte = LitFichier(CheminScript(m_nom)))
            m_affichage = ChampScript(*texte, "Name=");
    }
    return m_affichage.value_or(m_nom);
}

// -------------------------------------------------------------------------- CServiceManager
std::atomic<int32_t> CServiceManager::ms_eDistri{static_cast<int32_t>(EDistri::kInconnue)};

// Order decides the answer. A systemctl that exists and exits with 0 wins first; then the marker
// files are tried in a fixed order, the first hit winning. A machine with /etc/debian_version
// reads as kDebian whatever else is present. kInconnue is never returned.
EDistri CServiceManager::eChercheDistri() {
    int nCode = -1;
    const std::string& systemctl = ConfigService().systemctl;
    if (bExiste(systemctl) &&
        bExecuteCapture({systemctl, "--no-pager", "--no-legend"}, nullptr, &nCode) && nCode == 0)
        return EDistri::kSystemd;
    // bExiste accepts any kind of file, so a directory under one of these names also counts.
    if (bExiste("/etc/debian_version")) return EDistri::kDebian;
    if (bExiste("/etc/mandrake-release") || bExiste("/etc/mandriva-release"))
        return EDistri::kMandrake;
    if (bExiste("/etc/SuSE-release") || bExiste("/sbin/SuSEconfig")) return EDistri::kSuse;
    if (bExiste("/etc/gentoo-release")) return EDistri::kGentoo;
    if (bExiste("/etc/fedora-release")) return EDistri::kFedora;
    if (bExiste("/etc/slackware-release") || bExiste("/etc/slackware-version"))
        return EDistri::kSlackware;
    // The content is lower-cased and searched; mandrake or mandriva names take precedence over
    // fedora, and any other content gives kRedHat.
    if (const auto t = LitFichier("/etc/redhat-release")) {
        const std::string v = Minuscules(*t);
        if (v.find("mandrake") != std::string::npos || v.find("mandriva") != std::string::npos)
            return EDistri::kMandrake;
        return v.find("fedora") != std::string::npos ? EDistri::kFedora : EDistri::kRedHat;
    }
    // Keywords are tried in table order, so text naming both mandrake and debian gives kMandrake.
    // No match falls through to the final test.
    if (const auto t = LitFichier("/etc/version")) {
        const std::string v = Minuscules(*t);
        static const std::pair<const char*, EDistri> mots[] = {{"mandrake", EDistri::kMandrake},
                                                               {"mandriva", EDistri::kMandrake},
                                                               {"fedora", EDistri::kFedora},
                                                               {"redhat", EDistri::kRedHat},
                                                               {"debian", EDistri::kDebian}};
        for (const auto& [mot, e] : mots)
            if (v.find(mot) != std::string::npos) return e;
    }
    return bExiste("/etc/init.d/function") ? EDistri::kRedHat : EDistri::kDebian;
}

// Detection runs only while the stored value is still kInconnue, so later calls keep the first
// result. The result is always true.
bool CServiceManager::bInit() {
    if (eDistri() == EDistri::kInconnue) ms_eDistri = static_cast<int32_t>(eChercheDistri());
    return true;
}

// The exit code is ignored. The value is everything after the first '=' minus the newline that
// ends the output: "ActiveState=active\n" gives "active". The result is empty when systemctl
// cannot be run or prints no '='.
std::string CServiceManager::csGetSystemdProp(std::string_view propriete, std::string_view unite) {
    std::string sortie;
    int nCode = 0;
    if (!bExecuteCapture({ConfigService().systemctl, "--property=" + std::string(propriete), "show",
                          std::string(unite)},
                         &sortie, &nCode))
        return {};
    const size_t p = sortie.find('=');
    if (p == std::string::npos) return {};
    std::string v = sortie.substr(p + 1);
    if (!v.empty()) v.pop_back();
    return v;
}

// Returns nullptr for an invalid name. Under systemd a unit counts as existing only when its Type
// is non-empty. Elsewhere the NomScript form of the name is tried before the raw name, and the
// service is created under the form found.
std::unique_ptr<CService> CServiceManager::pclGetService(std::string_view nom) {
    if (!bNomServiceValide(nom)) return nullptr;
    if (eDistri() == EDistri::kSystemd) {
        std::string sortie;
        int nCode = 0;
        if (!bExecuteCapture({ConfigService().systemctl, "--property=Description,ExecStart,Type",
                              "show", std::string(nom)},
                             &sortie, &nCode))
            return nullptr;
        // This local flag hides the helper bExiste only inside this block; the script checks below
        // use the helper.
        bool bExiste = false;
        std::string description, ligne;
        std::istringstream flux(sortie);
        for (std::string l; std::getline(flux, l);) {
            const size_t p = l.find('=');
            if (p == std::string::npos) continue;
            const std::string cle = l.substr(0, p), valeur = l.substr(p + 1);
            if (cle == "Type") {
                bExiste = !valeur.empty();
            } else if (cle == "Description") {
                description = valeur;
            } else if (cle == "ExecStart") {
                // ExecStart is printed as fields separated by ';'. The command is taken from after
                // "argv[]=" (7 characters) up to the next ';', so "{ path=/bin/x ; argv[]=/bin/x
                // -v ; ... }" gives "/bin/x -v ", trailing space included.
                const size_t a = valeur.find("argv[]=");
                if (a != std::string::npos && a > 0) {
                    const size_t f = valeur.find(';', a);
                    ligne = valeur.substr(a + 7,
                                          f == std::string::npos ? std::string::npos : f - a - 7);
                }
            }
        }
        if (!bExiste) return nullptr;
        return std::make_unique<CService>(this, std::string(nom), ligne, description);
    }
    const std::string script = NomScript(nom);
    if (bExiste(CheminScript(script))) return std::make_unique<CService>(this, script);
    if (bExiste(CheminScript(std::string(nom))))
        return std::make_unique<CService>(this, std::string(nom));
    return nullptr;
}

// Under systemd the prefix is not used. Every listed service unit file goes through pclGetService,
// one more systemctl run each, and only accepted ones are kept. Elsewhere the script directory is
// scanned and entries starting with NomScript(prefixe) are kept; an empty prefix keeps every
// entry.
std::vector<std::unique_ptr<CService>> CServiceManager::Enumere(std::string_view prefixe) {
    std::vector<std::unique_ptr<CService>> services;
    if (eDistri() == EDistri::kSystemd) {
        std::string sortie;
        int nCode = 0;
        if (!bExecuteCapture({ConfigService().systemctl, "list-unit-files", "--all",
                              "--type=service", "--full", "--no-pager", "--no-legend"},
                             &sortie, &nCode))
            return services;
        std::istringstream flux(sortie);
        for (std::string l; std::getline(flux, l);) {
            // The name is the text before the first ".service" on the line; lines without it are
            // skipped.
            const size_t p = l.find(".service");
            if (p == std::string::npos) continue;
            if (auto s = pclGetService(std::string_view(l).substr(0, p)))
                services.push_back(std::move(s));
        }
        return services;
    }
    const std::string debut = NomScript(prefixe);
    const std::string dossier = eDistri() == EDistri::kSlackware ? ConfigService().dossierRcd
                                                                 : ConfigService().dossierInitd;
    const std::string avant = eDistri() == EDistri::kSlackware ? "rc." : "";
    DIR* d = opendir(dossier.c_str());
    if (!d) return services;
    while (const dirent* e = readdir(d)) {
        std::string_view nom(e->d_name);
        // Under kSlackware only entries starting with "rc." qualify, and the prefix is removed
        // before matching.
        if (nom == "." || nom == ".." || nom.substr(0, avant.size()) != avant) continue;
        nom.remove_prefix(avant.size());
        // A bare "rc." entry leaves an empty name and is not listed.
        if (nom.substr(0, debut.size()) == debut && !nom.empty())
            services.push_back(std::make_unique<CService>(this, std::string(nom)));
    }
    closedir(d);
    return services;
}

// Appends a start block to rc.M and a stop block to rc.K in dossierRcd. A block already present
// word for word is not added again, so repeated installs do not duplicate it. The first write that
// fails stops the loop with false.
bool CServiceManager::bInstalleSlackware(const std::string& script) {
    const std::string mot = EchappeMot(script);
    for (const char* pszAction : {"start", "stop"}) {
        // pszAction[2] is 'a' for "start" and 'o' for "stop".
        const std::string fichier =
            ConfigService().dossierRcd + (pszAction[2] == 'a' ? "rc.M" : "rc.K");
        const std::string bloc = "\n# Start the " + script + " server\nif [ -x /etc/rc.d/rc." +
                                 mot + " ]; then\n/etc/rc.d/rc." + mot + " " + pszAction + "\nfi\n";
        // A missing rc file is treated as empty, so the block alone creates it.
        std::string texte = LitFichier(fichier).value_or(std::string());
        if (texte.find(bloc) != std::string::npos) continue;
        texte += bloc;
        struct stat st;
        // An existing file keeps its own mode; bEcritFichier applies the mode only on creation,
        // and a new file gets 0755.
        const mode_t mode = stat(fichier.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0755;
        if (!bEcritFichier(fichier, texte, mode)) return false;
    }
    return true;
}

// Only nTypeDemarrage == 2 registers the service to start at boot. Under systemd the unit is named
// after the raw name; elsewhere the script takes the NomScript form. The results of daemon-reload
// and the registration tools are ignored.
std::unique_ptr<CService> CServiceManager::pclInstallEx(std::string_view nom,
                                                        std::string_view affichage,
                                                        std::string_view ligne,
                                                        int32_t nTypeDemarrage, bool bRedemarre) {
    if (!bNomServiceValide(nom)) return nullptr;
    const bool bAuto = nTypeDemarrage == 2;
    const STConfigService& config = ConfigService();
    if (eDistri() == EDistri::kSystemd) {
        // The unit path is dossierUnites joined directly to the name, so the directory must end
        // with a separator.
        const std::string chemin = config.dossierUnites + std::string(nom) + ".service";
        if (!bEcritFichier(chemin, TexteUnite(affichage, ligne, bRedemarre), 0644)) return nullptr;
        bExecuteCapture({config.systemctl, "daemon-reload"}, nullptr, nullptr);
        if (bAuto)
            bExecuteCapture({config.systemctl, "enable", std::string(nom)}, nullptr, nullptr);
        return std::make_unique<CService>(this, std::string(nom), std::string(ligne),
                                          std::string(affichage));
    }
    const std::string script = NomScript(nom);
    const std::string chemin = CheminScript(script);
    const auto texte = TexteScript(eDistri(), ligne, affichage, script);
    // chmod is needed because an existing script keeps its old permissions when bEcritFichier
    // truncates it.
    if (!texte || !bEcritFichier(chemin, *texte, 0755) || chmod(chemin.c_str(), 0755) != 0)
        return nullptr;
    if (bAuto) {
        switch (eDistri()) {
            case EDistri::kDebian:
                bExecuteMuet({"update-rc.d", script, "defaults"}, nullptr, true);
                break;
            case EDistri::kRedHat:
            case EDistri::kMandrake:
            case EDistri::kFedora:
                bExecuteMuet({"chkconfig", "--add", script}, nullptr, true);
                break;
            case EDistri::kSuse:
                bExecuteMuet({"insserv", script}, nullptr, true);
                break;
            case EDistri::kGentoo:
                bExecuteMuet({"rc-update", "add", script, "default"}, nullptr, true);
                break;
            case EDistri::kSlackware:
                bInstalleSlackware(script);
                break;
            default:
                break;
        }
    }
    // The returned service carries no program or display name; both are read back from the script
    // on demand.
    return std::make_unique<CService>(this, script);
}

}  // namespace yv::sys
