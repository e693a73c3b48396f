// INI files, saved parameters and the small generators through the substitute host.  HOME and
// XDG_DATA_HOME point at a scratch directory for the duration of each test.
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "../support/host_test.h"
#include "../support/yv_process.h"
#include "run_program.h"
#include "yvhost/project.h"
#include "yvhost/text.h"

namespace {

using yvhost::Value;
using V = std::vector<Value>;

Value S(const std::wstring& s) {
    return Value::FromString(s);
}

// Sets an environment variable for its own lifetime and then restores the old value, or removes
// the variable if there was none. The old value is copied before setenv, which may replace the
// storage getenv pointed to. Only the name pointer is kept, so the name must outlive the object;
// the callers pass string literals.
class Environnement {
  public:
    Environnement(const char* nom, const std::string& valeur) : m_nom(nom) {
        const char* v = getenv(nom);
        m_avait = v != nullptr;
        if (v) m_ancien = v;
        setenv(nom, valeur.c_str(), 1);
    }
    ~Environnement() {
        if (m_avait) {
            setenv(m_nom, m_ancien.c_str(), 1);
        } else {
            unsetenv(m_nom);
        }
    }

  private:
    const char* m_nom;
    bool m_avait = false;
    std::string m_ancien;
};

// Members are built in declaration order, so m_dir exists before m_home and m_xdg read its path,
// and destroyed in reverse, so HOME and XDG_DATA_HOME are restored before the scratch directory
// goes.
class DataE2E : public yvtest::HostTest {
  protected:
    yvtest::ScratchDir m_dir;
    Environnement m_home{"HOME", m_dir.path};
    Environnement m_xdg{"XDG_DATA_HOME", m_dir.path + "/xdg"};

    // Flags any status other than Ok but returns the result anyway, so errors reported through
    // code, level and message can be checked.
    yvhost::CallResult C(const wchar_t* f, V args) {
        auto r = Call(f, std::move(args));
        EXPECT_EQ(r.status, yvhost::CallResult::Status::Ok) << r.usage;
        return r;
    }
    static std::string Contenu(const std::string& f) {
        std::ifstream in(f, std::ios::binary);
        std::ostringstream o;
        o << in.rdbuf();
        return o.str();
    }
};

TEST_F(DataE2E, IniWriteReadAndPeer) {
    // Widened byte by byte to build the path argument.
    std::wstring f = std::wstring(m_dir.path.begin(), m_dir.path.end()) + L"/app.ini";
    EXPECT_TRUE(C(L"INIEcrit", {S(L"Réseau"), S(L"Hôte"), S(L"exemple.org"), S(f)}).value.integer);
    EXPECT_TRUE(C(L"INIEcrit", {S(L"Réseau"), S(L"Port"), S(L"80"), S(f)}).value.integer);
    EXPECT_TRUE(C(L"INIEcrit", {S(L"Autre"), S(L"x"), S(L"1"), S(f)}).value.integer);
    // Section and key names match whatever their case. An empty key lists the section's keys and
    // an empty section lists the sections, each name followed by CRLF, in file order.
    EXPECT_EQ(C(L"INILit", {S(L"RÉSEAU"), S(L"port"), S(L"?"), S(f)}).value.text, L"80");
    EXPECT_EQ(C(L"INILit", {S(L"Réseau"), S(L""), S(L""), S(f)}).value.text, L"Hôte\r\nPort\r\n");
    EXPECT_EQ(C(L"INILit", {S(L""), S(L""), S(L""), S(f)}).value.text, L"Réseau\r\nAutre\r\n");
    EXPECT_EQ(C(L"INILit", {S(L"Réseau"), S(L"absent"), S(L"défaut"), S(f)}).value.text, L"défaut");
    // an empty value removes the key, an empty key the section
    EXPECT_TRUE(C(L"INIEcrit", {S(L"Réseau"), S(L"Port"), S(L""), S(f)}).value.integer);
    EXPECT_TRUE(C(L"INIEcrit", {S(L"Autre"), S(L""), S(L""), S(f)}).value.integer);
    // After both removals one section and one key remain, written as key = value, with each
    // accented letter taking one byte rather than a UTF-8 sequence.
    EXPECT_EQ(Contenu(m_dir / "app.ini"), "[R\xE9seau]\nH\xF4te = exemple.org\n");
    // configparser lower-cases option names when reading, so hôte finds Hôte, and reading as
    // cp1252 checks the file's encoding from outside.
    std::string lu = yvtest::RunProgram(
        {"python3", "-c",
         "import configparser,sys\n"
         "c=configparser.ConfigParser(); c.read(sys.argv[1], encoding='cp1252')\n"
         "print(c['Réseau']['hôte'])",
         m_dir / "app.ini"});
    EXPECT_EQ(lu, "exemple.org\n");
    // a name without directory goes to the home directory; no name: ~/.NRX.conf
    EXPECT_TRUE(C(L"INIEcrit", {S(L"S"), S(L"k"), S(L"v"), S(L"court.ini")}).value.integer);
    EXPECT_EQ(Contenu(m_dir / "court.ini"), "[S]\nk = v\n");
    // With three arguments the third is the value and no file is named, so the write goes to
    // ~/.NRX.conf; INILit with two arguments reads it back from there.
    EXPECT_TRUE(C(L"INIEcrit", {S(L"S"), S(L"k"), S(L"nrx")}).value.integer);
    EXPECT_EQ(C(L"INILit", {S(L"S"), S(L"k")}).value.text, L"nrx");
    EXPECT_EQ(Contenu(m_dir / ".NRX.conf"), "[S]\nk = nrx\n");
    // a file that cannot be written
    auto r = C(L"INIEcrit", {S(L"S"), S(L"k"), S(L"v"), S(L"/nonexistent/dir/x.ini")});
    EXPECT_FALSE(r.value.integer);
    EXPECT_EQ(r.code, 80294u);
    EXPECT_NE(r.message.find(L"/nonexistent/dir/x.ini"), std::wstring::npos);
}

TEST_F(DataE2E, SavedParametersRoundTrip) {
    // The three names give data/Societe13/Dossier12/MonAppli.ini, item 13 above item 12, as the
    // InitParametre check below shows.
    yvhost::Project::Set(L"MonAppli", L"Dossier12", L"Societe13");
    const std::wstring valeur = L"a b\tc\r\nd\\e ";
    // A backslash or a dot splits section from key, so Fenetre\Titre reads back as Fenetre.Titre.
    // A name without either goes to Global, and the integer 42 reads back as text.
    C(L"SauveParametre", {S(L"Fenetre\\Titre"), S(valeur)});
    C(L"SauveParametre", {S(L"Compteur"), Value::FromInt(42)});
    EXPECT_EQ(C(L"ChargeParametre", {S(L"Fenetre.Titre")}).value.text, valeur);
    EXPECT_EQ(C(L"ChargeParametre", {S(L"Global\\Compteur")}).value.text, L"42");
    // An absent parameter gives the default as text, or an empty string when none is passed.
    EXPECT_EQ(C(L"ChargeParametre", {S(L"Absent"), Value::FromInt(7)}).value.text, L"7");
    EXPECT_EQ(C(L"ChargeParametre", {S(L"Absent")}).value.text, L"");
    // The result is a number, a tab and the file path; the first two characters are cut off to get
    // the path.
    std::wstring init = C(L"InitParametre", {}).value.text;
    ASSERT_EQ(init.rfind(L"3\t", 0), 0u);
    std::string fichier(init.begin() + 2, init.end());
    EXPECT_EQ(fichier, m_dir.path + "/xdg/data/Societe13/Dossier12/MonAppli.ini");
    // On disk the value is escaped onto one line: each space becomes \_, the tab \t, CR and LF
    // \r\n and the backslash a doubled backslash.
    EXPECT_NE(Contenu(fichier).find("Titre = a\\_b\\tc\\r\\nd\\\\e\\_\n"), std::string::npos);
    // Deleting a section takes its keys with it. An empty name is error 80800, InitParametre with
    // 2 and a file name is 80700, and no argument at all deletes every parameter, Compteur
    // included.
    EXPECT_TRUE(C(L"SupprimeParametre", {S(L"Fenetre")}).value.integer);
    EXPECT_EQ(C(L"ChargeParametre", {S(L"Fenetre.Titre"), S(L"parti")}).value.text, L"parti");
    EXPECT_EQ(C(L"SupprimeParametre", {S(L"")}).code, 80800u);
    EXPECT_EQ(C(L"InitParametre", {Value::FromInt(2), S(L"x.ini")}).code, 80700u);
    EXPECT_TRUE(C(L"SupprimeParametre", {}).value.integer);
    EXPECT_EQ(C(L"ChargeParametre", {S(L"Compteur"), S(L"-")}).value.text, L"-");
    // Cleared so later tests do not start with this project's names.
    yvhost::Project::Reset();
}

// A name or value that would be read back as other lines is refused with its own error, in
// both languages, and the file is left as it was.
TEST_F(DataE2E, IniWritesThatWouldAddLinesAreRefused) {
    const std::wstring f = yvhost::Utf8ToWide(m_dir / "droits.ini");
    EXPECT_TRUE(C(L"INIEcrit", {S(L"App"), S(L"user"), S(L"alice"), S(f)}).value.integer);
    const std::string avant = Contenu(m_dir / "droits.ini");
    // Each case tries to add lines through one name or the value; nomite is what the message must
    // quote, en and fr the wording for that kind of name in each language.
    struct Cas {
        std::wstring section, cle, valeur;
        uint32_t code;
        std::wstring nomite;  // in the message
        const wchar_t* en;
        const wchar_t* fr;
    };
    // Codes: 81932 for a value, 81930 for a section name, 81931 for a key; a key with = is refused
    // as well as one with line breaks. For a key of several lines only its first line, isAdmin =
    // 1, has to appear in the message.
    const Cas cas[] = {
        {L"App", L"user", L"bob\n[Admin]\nisAdmin = 1", 81932, L"user", L"value of the key",
         L"valeur de la clé"},
        {L"App\n[Admin]", L"isAdmin", L"1", 81930, L"App\n[Admin]", L"section name",
         L"nom de section"},
        {L"App", L"isAdmin = 1\n[Admin]\nisAdmin", L"1", 81931, L"isAdmin = 1", L"key", L"clé"},
        {L"App", L"user=bob", L"1", 81931, L"user=bob", L"key", L"clé"},
    };
    for (const char* langue : {"en", "fr"}) {
        m_host.SetLanguage(langue);
        for (const Cas& c : cas) {
            SCOPED_TRACE(yvhost::WideToUtf8(c.cle) + " " + langue);
            auto r = C(L"INIEcrit", {S(c.section), S(c.cle), S(c.valeur), S(f)});
            EXPECT_FALSE(r.value.integer);
            EXPECT_EQ(r.code, c.code);
            // Level 2 marks the refusal as an error, unlike the level 1 kept by warnings in
            // AccessWarningsOnlyWhenTheHostAsks.
            EXPECT_EQ(r.level, 2);
            EXPECT_NE(r.message.find(c.nomite), std::wstring::npos)
                << yvhost::WideToUtf8(r.message);
            EXPECT_NE(r.message.find(langue == std::string("en") ? c.en : c.fr), std::wstring::npos)
                << yvhost::WideToUtf8(r.message);
            // Checked after every case: the bytes are unchanged and no Admin section can be read,
            // so INILit falls back to its default 0.
            EXPECT_EQ(Contenu(m_dir / "droits.ini"), avant);
            EXPECT_EQ(C(L"INILit", {S(L"Admin"), S(L"isAdmin"), S(L"0"), S(f)}).value.text, L"0");
        }
    }
    // Leaves the language at fr for the rest of the test.
    m_host.SetLanguage("fr");
    // Saved parameters escape their values, so only names are refused.
    yvhost::Project::Set(L"Droits", L"", L"");
    // The same multi-line value is stored escaped and read back whole, newlines included.
    C(L"SauveParametre", {S(L"Compte\\user"), S(L"bob\n[Admin]\nisAdmin = 1")});
    EXPECT_EQ(C(L"ChargeParametre", {S(L"Compte.user")}).value.text, L"bob\n[Admin]\nisAdmin = 1");
    // Names are not escaped: a key with line breaks is refused with 81931 and a section holding ]
    // with 81930.
    EXPECT_EQ(C(L"SauveParametre", {S(L"k\n[Admin]\nisAdmin"), S(L"1")}).code, 81931u);
    EXPECT_EQ(C(L"SauveParametre", {S(L"Admin]\\isAdmin"), S(L"1")}).code, 81930u);
    // Nothing reached an Admin section, so the default comes back.
    EXPECT_EQ(C(L"ChargeParametre", {S(L"Admin\\isAdmin"), S(L"0")}).value.text, L"0");
    yvhost::Project::Reset();
}

// Project names that would place the parameters file outside the data directory: refused by
// the host's setters, and by the library when they come from elsewhere (the environment).
TEST_F(DataE2E, ProjectNamesThatClimbOutAreRefused) {
    // The setters return false for a name climbing with ../ and for an item that is .. or holds a
    // slash; a..b is accepted.
    EXPECT_FALSE(yvhost::Project::Set(L"../../victim", L"", L""));
    EXPECT_FALSE(yvhost::Project::SetItem(12, L".."));
    EXPECT_FALSE(yvhost::Project::SetItem(13, L"a/b"));
    EXPECT_TRUE(yvhost::Project::SetItem(13, L"a..b"));
    yvhost::Project::Reset();
    // The data directory is m_dir/xdg/data, so ../../victim.ini from there would be this file in
    // m_dir.
    std::ofstream(m_dir / "victim.ini") << "[Global]\nk = garde\n";
    // YV_PROJECT supplies the project name from the environment for this test only; the local
    // Environnement restores it when the test ends.
    Environnement projet("YV_PROJECT", "../../victim");
    // Saving and both forms of deletion answer 81933 naming the project; loading returns its
    // default, and the planted file keeps its bytes.
    auto r = C(L"SauveParametre", {S(L"k"), S(L"v")});
    EXPECT_EQ(r.code, 81933u);
    EXPECT_NE(r.message.find(L"../../victim"), std::wstring::npos);
    EXPECT_EQ(C(L"SupprimeParametre", {S(L"Global")}).code, 81933u);
    EXPECT_EQ(C(L"SupprimeParametre", {}).code, 81933u);
    EXPECT_EQ(C(L"ChargeParametre", {S(L"k"), S(L"défaut")}).value.text, L"défaut");
    EXPECT_EQ(Contenu(m_dir / "victim.ini"), "[Global]\nk = garde\n");
}

TEST_F(DataE2E, GeneratorsAndTheirErrors) {
    struct Cas {
        const wchar_t* f;
        V args;
        uint32_t code;
    };
    // In every error case the returned value is 0 and the text empty; a negative length and a
    // length near the int32 maximum give the same 81844.
    const Cas cas[] = {
        {L"Hasard", {Value::FromInt(5), Value::FromInt(3)}, 80210},
        {L"Hasard", {Value::FromInt(0)}, 80260},
        {L"GenereMotDePasse", {Value::FromInt(-2)}, 81844},
        // Two thousand million characters took minutes and gigabytes before failing.
        {L"GenereMotDePasse", {Value::FromInt(2147483647)}, 81844},
    };
    for (const Cas& c : cas) {
        auto r = C(c.f, c.args);
        EXPECT_EQ(r.code, c.code) << std::string(c.f, c.f + wcslen(c.f));
        EXPECT_EQ(r.value.integer, 0);
        EXPECT_EQ(r.value.text, L"");
    }
    // A range of one value returns that value.
    EXPECT_EQ(C(L"Hasard", {Value::FromInt(5), Value::FromInt(5)}).value.integer, 5);
    EXPECT_EQ(C(L"Hasard", {Value::FromInt(1)}).value.integer, 1);
    // Seeding with the same number makes the next draw repeat.
    C(L"InitHasard", {Value::FromInt(99)});
    int64_t a = C(L"Hasard", {Value::FromInt(1000000)}).value.integer;
    C(L"InitHasard", {Value::FromInt(99)});
    EXPECT_EQ(C(L"Hasard", {Value::FromInt(1000000)}).value.integer, a);
    // With no argument the result is a real between 0 and 1.
    double d = C(L"Hasard", {}).value.real;
    EXPECT_TRUE(d >= 0 && d <= 1);
    // DonneGUID gives 32 lowercase hex digits, or with 1 the braced 8-4-4-4-12 form.
    EXPECT_TRUE(std::regex_match(C(L"DonneGUID", {}).value.text, std::wregex(L"[0-9a-f]{32}")));
    EXPECT_TRUE(std::regex_match(C(L"DonneGUID", {Value::FromInt(1)}).value.text,
                                 std::wregex(L"\\{[0-9a-f]{8}(-[0-9a-f]{4}){3}-[0-9a-f]{12}\\}")));
    EXPECT_EQ(C(L"GenereMotDePasse", {Value::FromInt(12)}).value.text.size(), 12u);
    // Length 0 is not an error: the password is empty.
    EXPECT_EQ(C(L"GenereMotDePasse", {Value::FromInt(0)}).value.text, L"");
    EXPECT_EQ(C(L"Phonetique", {S(L"Pharmacie")}).value.text, L"FARMASI");
}

// Access-time warnings go to the host only when it asks for them (VM slot 218), and never fail
// the call: 81702 for a parameters file above 32 KB chosen by InitParametre.  The scratch
// directory is on a local disk, so INILit and INIEcrit report no 81700 there.
TEST_F(DataE2E, AccessWarningsOnlyWhenTheHostAsks) {
    // 40000 characters put gros.ini above the 32 KB bound; petit.ini stays well below it.
    std::ofstream(m_dir / "gros.ini") << "[S]\nk = " << std::string(40000, 'x') << "\n";
    std::ofstream(m_dir / "petit.ini") << "[S]\nk = v\n";
    const std::wstring gros = yvhost::Utf8ToWide(m_dir / "gros.ini");
    const std::wstring petit = yvhost::Utf8ToWide(m_dir / "petit.ini");
    struct Cas {
        bool bDiagnostics;
        const wchar_t* f;
        V args;
        size_t nAvertissements;
    };
    // Only InitParametre on gros.ini with diagnostics asked gives a warning; INILit and INIEcrit
    // on the local petit.ini give none.
    const Cas cas[] = {
        {false, L"InitParametre", {Value::FromInt(3), S(gros)}, 0},
        {true, L"InitParametre", {Value::FromInt(3), S(gros)}, 1},
        {true, L"InitParametre", {Value::FromInt(3), S(petit)}, 0},
        {true, L"INILit", {S(L"S"), S(L"k"), S(L""), S(petit)}, 0},
        {true, L"INIEcrit", {S(L"S"), S(L"k"), S(L"w"), S(petit)}, 0},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(yvhost::WideToUtf8(c.f) + (c.bDiagnostics ? " asked" : " not asked"));
        // Set before each call, since the cases alternate between asking and not asking.
        m_host.settings().accessDiagnostics = c.bDiagnostics;
        auto r = C(c.f, c.args);
        EXPECT_EQ(r.level, 1) << "a warning does not fail the call";
        ASSERT_EQ(r.warnings.size(), c.nAvertissements);
        for (const yvhost::Warning& w : r.warnings) {
            EXPECT_EQ(w.code, 81702u);
            EXPECT_NE(w.message.find(gros), std::wstring::npos) << yvhost::WideToUtf8(w.message);
            EXPECT_NE(w.message.find(L" 32 "), std::wstring::npos) << yvhost::WideToUtf8(w.message);
        }
    }
    // Switched off again, then the w written by the INIEcrit case is read back, showing that the
    // write made with diagnostics on took effect.
    m_host.settings().accessDiagnostics = false;
    EXPECT_EQ(C(L"INILit", {S(L"S"), S(L"k"), S(L""), S(petit)}).value.text, L"w");
}

// yv names the project from its options; an option not given falls back to the environment.
TEST(ProjetYv, OptionsNameTheParametersFile) {
    yvtest::ScratchDir dir;
    // Each yv run gets only this environment: the data directory and the three project names that
    // options may override.
    const std::vector<std::string> env = {"XDG_DATA_HOME=" + dir.path, "YV_PROJECT=DeEnv",
                                          "YV_PROJECT_ITEM12=Env12", "YV_PROJECT_ITEM13=Env13"};
    struct Cas {
        std::vector<std::string> options;
        std::string fichier;  // below $XDG_DATA_HOME/data/
    };
    // With no option all three names come from the environment; --project replaces only the name;
    // options given as empty strings override the environment and drop both folders, leaving
    // DeEnv.ini at the top.
    const Cas cas[] = {
        {{}, "Env13/Env12/DeEnv.ini"},
        {{"--project", "Appli"}, "Env13/Env12/Appli.ini"},
        {{"--project", "Appli", "--project-item13", "Société", "--project-item12", "Poste"},
         "Société/Poste/Appli.ini"},
        {{"--project-item12", "", "--project-item13", ""}, "DeEnv.ini"},
    };
    for (const Cas& c : cas) {
        std::vector<std::string> args = c.options;
        args.push_back("InitParametre");
        const yvtest::YvSortie s = yvtest::LanceYv(args, "", env);
        EXPECT_EQ(s.nStatut, 0) << s.err;
        // yv prints the InitParametre result on stdout: the number, a tab, the path and a newline.
        EXPECT_EQ(s.out, "3\t" + dir.path + "/data/" + c.fichier + "\n") << s.err;
    }
    // A parameter saved under the options' project is read back from that project only.
    std::vector<std::string> projet = {"--project", "Appli", "--project-item13", "Soc"};
    auto avec = [&](std::vector<std::string> args) {
        args.insert(args.begin(), projet.begin(), projet.end());
        return args;
    };
    EXPECT_EQ(yvtest::LanceYv(avec({"SauveParametre", "Fenetre.Largeur", "640"}), "", env).nStatut,
              0);
    EXPECT_EQ(yvtest::LanceYv(avec({"ChargeParametre", "Fenetre.Largeur"}), "", env).out, "640\n");
    // Without the options the project is DeEnv, another file, so the default - comes back.
    EXPECT_EQ(yvtest::LanceYv({"ChargeParametre", "Fenetre.Largeur", "-"}, "", env).out, "-\n");

    // --project with no value is a usage error, exit status 2.
    EXPECT_EQ(yvtest::LanceYv({"--project"}, "", env).nStatut, 2);
    // Names that would climb out of the data directory: a usage error, nothing written.
    for (const char* option : {"--project", "--project-item12", "--project-item13"}) {
        const yvtest::YvSortie s =
            yvtest::LanceYv({option, "../../../../victim", "SauveParametre", "k", "v"}, "", env);
        EXPECT_EQ(s.nStatut, 2) << option;
        EXPECT_NE(s.err.find(option), std::string::npos) << s.err;
    }
    // find prints nothing, so no file whose name starts with victim was made anywhere under the
    // scratch directory.
    EXPECT_EQ(yvtest::RunProgram({"find", dir.path, "-name", "victim*"}), "");
    // The help text must list the item options.
    EXPECT_NE(yvtest::LanceYv({"--help"}).out.find("--project-item12"), std::string::npos);
}

}  // namespace
