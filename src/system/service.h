// System services: System V init scripts and systemd units.
//
// The kind of machine (init system and family of distribution) is found once per process by
// CServiceManager::bInit; every other object lives for one call.  Texts are UTF-8 throughout.
//
// Every command runs as a child from an argument vector, never through a shell: systemctl and
// the scripts' "status" action with their output captured, the scripts' other actions and the
// registration tools with their standard streams on /dev/null.
//
// Names become file names under /etc and arguments of root commands: bNomServiceValide refuses
// an empty name, "/", "..", control characters and a leading "-".  Texts written into a script
// are escaped for the script's shell (see RemplitModele); a unit file gets each value on one
// line, with systemd's specifiers and, in the command line, its variables and quotes escaped.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace yv::sys {

enum class EDistri : int32_t {
    kDebian = 0,
    kRedHat = 1,
    kMandrake = 2,
    kFedora = 3,
    kSuse = 4,
    kGentoo = 5,
    kSlackware = 6,
    kSystemd = 7,
    kInconnue = 8,
};

enum class EEtatService : int32_t {
    kIndetermine = -1,
    kArrete = 1,
    kDemarrage = 2,
    kArret = 3,
    kEnCours = 4,
    kEchec = 8,
};

// Where the service code finds its tools and files.  Tests point them elsewhere; the defaults
// are the production values.
struct STConfigService {
    std::string systemctl = "/bin/systemctl";
    std::string dossierUnites = "/lib/systemd/system/";
    std::string dossierInitd = "/etc/init.d/";
    std::string dossierRcd = "/etc/rc.d/";
};
STConfigService& ConfigService();

bool bSuperUtilisateur();

// Script name of a service: ' ' -> "_", '\t' -> "__", '/' -> "-", '.' -> "-".
std::string NomScript(std::string_view nom);
// A name that may become a file name and a command argument.
bool bNomServiceValide(std::string_view nom);

EEtatService eEtatSystemd(std::string_view activeState);
// Exit code of a script's "status" action; bLance false: it could not be run or waited for.
EEtatService eEtatSysV(bool bLance, int nCode);

// The systemd unit file.  The command line is split as for a script (program, then the
// arguments as ExeLance splits them) and every word written with MotSystemd, so the program
// gets the same arguments under both init systems.
std::string TexteUnite(std::string_view description, std::string_view ligne, bool bRedemarre);
// A plain value of a unit file (Description): line ends become spaces, '%' is doubled, and
// backslashes that would end the line (joining it to the next) are dropped.
std::string ValeurUnite(std::string_view s);
// One word of a unit's ExecStart: as it is when made only of [A-Za-z0-9/._+,:@=-] and non-ASCII
// bytes, otherwise in double quotes with '"' and '\' escaped, '$' and '%' doubled and control
// characters as C escapes.
std::string MotSystemd(std::string_view s);

// Program part and rest of a command line: a leading '"' runs the program to the next '"',
// otherwise to the first space.
void DecoupeLigne(std::string_view ligne, std::string& programme, std::string& reste);
// A word the shell takes literally outside quotes (every character but [A-Za-z0-9/._+,:@%-]
// and non-ASCII bytes gets a backslash; line ends become spaces).
std::string EchappeMot(std::string_view s);
// A text the shell takes literally inside double quotes (and harmless in comments): line ends
// become spaces; '"', '$', '`' and '\' get a backslash.
std::string EchappeGuillemets(std::string_view s);
// A text the shell takes literally inside single quotes: line ends become spaces, each '\''
// closes the quotes, adds an escaped quote and opens them again.
std::string EchappeApostrophes(std::string_view s);

// Where a marker of a script template lands, read from the shell syntax of the template before
// it: a bare word, inside double or single quotes, or in a comment.
enum class EPlaceMarque { kMot, kGuillemets, kApostrophes, kCommentaire };
// The place after the character at i (a backslash outside single quotes also takes the next
// character: i then points at it).
EPlaceMarque ePlaceSuivante(EPlaceMarque e, std::string_view texte, size_t& i);
// A marker and its value: one word, or a list of words (the arguments of a command line).
struct STMarque {
    std::string_view marque;
    std::vector<std::string> mots;
};
// Fills a template in one pass.  Each value is escaped for where its marker lands (bare: each
// word by EchappeMot, joined by spaces; double quotes and comments: EchappeGuillemets, which
// ChampScript undoes; single quotes: EchappeApostrophes) and is never scanned again, so a value
// that holds a marker keeps it as text.
std::string RemplitModele(std::string_view modele, const std::vector<STMarque>& marques);
// The System V script of a family of distribution, filled by RemplitModele: the program and
// the arguments of the command line (split as ExeLance splits them), the display name and the
// script name; nullopt when the program part is longer than 259 bytes (a cut name would name
// another program).
std::optional<std::string> TexteScript(EDistri e, std::string_view ligne,
                                       std::string_view affichage, std::string_view script);
// The text after `cle` + '"' up to the next unescaped '"', escapes undone, on the first line
// holding it (the "# Program=... Name=..." line of a script).
std::optional<std::string> ChampScript(std::string_view texte, std::string_view cle);

// Runs argv to its end with its output captured (null: dropped); false when it could not run.
bool bExecuteCapture(const std::vector<std::string>& argv, std::string* pSortie, int* pnCode);
// Runs argv to its end with its standard streams on /dev/null; bRecherche: PATH search.
bool bExecuteMuet(const std::vector<std::string>& argv, int* pnCode, bool bRecherche = false);

class CServiceManager;

class CService {
  public:
    CService(CServiceManager* pManager, std::string nom, std::optional<std::string> binaire = {},
             std::optional<std::string> affichage = {});

    int32_t nGetStartType() const { return 2; }
    int32_t nGetServiceType() const { return 16; }
    int32_t nGetErrorControl() const { return 1; }
    const char* pszGetStartName() const { return "root"; }
    const std::string& pszGetName() const { return m_nom; }

    bool bStart(std::string_view arguments);
    bool bStop();
    bool bSendControlCommand(int32_t nCode);
    bool bRemove();
    EEtatService eGetStatus();
    // Command line (empty when unknown) and display name (the name when unknown).
    std::string pszBinaryPathName();
    std::string pszGetDisplayName();

  private:
    bool bActionScript(const char* pszAction, std::string_view arguments);
    bool bSystemctl(const char* pszAction);

    CServiceManager* m_pManager;
    std::string m_nom;
    std::optional<std::string> m_binaire;
    std::optional<std::string> m_affichage;
};

class CServiceManager {
  public:
    static std::atomic<int32_t> ms_eDistri;

    static EDistri eDistri() { return static_cast<EDistri>(ms_eDistri.load()); }
    // Finds the kind of machine on first use; never fails.
    bool bInit();

    std::unique_ptr<CService> pclGetService(std::string_view nom);
    // Every service (System V: the scripts whose name starts with the prefix's script name).
    std::vector<std::unique_ptr<CService>> Enumere(std::string_view prefixe = {});
    std::unique_ptr<CService> pclInstallEx(std::string_view nom, std::string_view affichage,
                                           std::string_view ligne, int32_t nTypeDemarrage,
                                           bool bRedemarre = false);
    std::string csGetSystemdProp(std::string_view propriete, std::string_view unite);

  private:
    static EDistri eChercheDistri();
    bool bInstalleSlackware(const std::string& script);
};

}  // namespace yv::sys
