// Service core: names, states, unit files and scripts, and the systemd and Slackware paths run
// against stand-ins in a scratch directory (nothing on the machine is touched here).
// 64-bit inode numbers and offsets on 32-bit builds too (stat, readdir).
#ifndef _FILE_OFFSET_BITS
#define _FILE_OFFSET_BITS 64
#endif
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "system/lanceprocessus.h"
#include "system/service.h"

namespace {

using namespace yv::sys;

// Returns the whole file byte for byte. A missing file gives an empty string, which the journal
// checks rely on.
std::string Lit(const std::string& chemin) {
    std::ifstream f(chemin, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

void EcritScript(const std::string& chemin, const std::string& texte) {
    std::ofstream(chemin, std::ios::binary) << texte;
    chmod(chemin.c_str(), 0755);
}

// A scratch directory with the launcher ready; the service settings restored afterwards.
class ServiceCore : public ::testing::Test {
  protected:
    void SetUp() override {
        // The launcher is initialised before any sbExecute call. mkdtemp fills in the XXXXXX in
        // place, and a failed ASSERT here stops the test.
        CLanceProcessus::sInit();
        char modele[] = "/tmp/yv-service-XXXXXX";
        ASSERT_NE(mkdtemp(modele), nullptr);
        m_dossier = modele;
        m_config = ConfigService();
        m_eDistri = CServiceManager::ms_eDistri.load();
    }
    void TearDown() override {
        ConfigService() = m_config;
        CServiceManager::ms_eDistri = m_eDistri;
        // The settings are restored before the scratch directory is removed through the same
        // launcher.
        CLanceProcessus::sbExecute({"/bin/rm", "-rf", m_dossier}, nullptr, nullptr);
    }
    std::string Chemin(const std::string& nom) const { return m_dossier + "/" + nom; }
    // Returns the process exit code, or -1 when the launch itself failed; that case also fails the
    // test. pSortie, when given, receives standard output.
    int nExecute(const std::vector<std::string>& argv, std::string* pSortie = nullptr) {
        int nCode = -1;
        EXPECT_TRUE(CLanceProcessus::sbExecute(argv, pSortie, &nCode)) << argv[0];
        return nCode;
    }

    std::string m_dossier;
    STConfigService m_config;
    // SetUp overwrites this with the live value.
    int32_t m_eDistri = 8;
};

TEST(ServiceNames, ScriptNameAndValidity) {
    const struct {
        const char* nom;
        const char* script;
        bool bValide;
    } cas[] = {
        {"simple", "simple", true},    {"deux mots", "deux_mots", true},
        {"a\tb", "a__b", false},  // a control character may not reach a file name
        {"usr/bin", "usr-bin", false}, {"mon.service.v2", "mon-service-v2", true},
        {"x y.z", "x_y-z", true},      {"-f", "-f", false},
        {"a..b", "a--b", false},       {"", "", false},
        {"été", "été", true},          {"fin\n", "fin\n", false},
    };
    // NomScript turns spaces and tabs into '_', and '/' and '.' into '-'. bNomServiceValide
    // refuses control characters, '/', a leading '-', "..", the empty name and over-long names. A
    // single '.' and non-ASCII bytes are accepted.
    for (const auto& c : cas) {
        EXPECT_EQ(NomScript(c.nom), c.script) << c.nom;
        EXPECT_EQ(bNomServiceValide(c.nom), c.bValide) << c.nom;
    }
    EXPECT_FALSE(bNomServiceValide(std::string(201, 'a')));
}

TEST(ServiceStates, BothInitSystems) {
    const std::pair<const char*, EEtatService> systemd[] = {
        {"inactive", EEtatService::kArrete},    {"activating", EEtatService::kDemarrage},
        {"deactivating", EEtatService::kArret}, {"active", EEtatService::kEnCours},
        {"Reloading", EEtatService::kEnCours},  {"ACTIVE", EEtatService::kEnCours},
        {"failed", EEtatService::kEchec},       {"", EEtatService::kArrete},
        {"maintenance", EEtatService::kArrete},
    };
    // Matching ignores case, so "ACTIVE" and "Reloading" count, and reloading counts as running.
    // Empty or unknown words map to stopped.
    for (const auto& [texte, e] : systemd) EXPECT_EQ(eEtatSystemd(texte), e) << texte;
    // Exit code 0 means running, 1 failed, and 3 or 5 stopped. With false as the first argument,
    // code 0 gives undetermined.
    EXPECT_EQ(eEtatSysV(true, 0), EEtatService::kEnCours);
    EXPECT_EQ(eEtatSysV(true, 1), EEtatService::kEchec);
    EXPECT_EQ(eEtatSysV(true, 3), EEtatService::kArrete);
    EXPECT_EQ(eEtatSysV(true, 5), EEtatService::kArrete);
    EXPECT_EQ(eEtatSysV(false, 0), EEtatService::kIndetermine);
}

TEST(ServiceFiles, UnitFileBytes) {
    // Line ends become spaces: "\n" gives one and "\r\n" gives two. The ExecStartPre text
    // therefore stays inside the ExecStart value instead of starting a new directive. The true
    // flag adds Restart=on-abnormal.
    EXPECT_EQ(TexteUnite("Mon\nservice\r\nX=1",
                         "/usr/bin/prog -a\nExecStartPre=/bin/evil --SERVICE", false),
              "[Unit]\nDescription=Mon service  X=1\nAfter=network.target\n[Install]\n"
              "WantedBy=multi-user.target\n[Service]\n"
              "ExecStart=/usr/bin/prog -a ExecStartPre=/bin/evil --SERVICE\n");
    EXPECT_EQ(TexteUnite("d", "p", true),
              "[Unit]\nDescription=d\nAfter=network.target\n[Install]\nWantedBy=multi-user.target\n"
              "[Service]\nExecStart=p\nRestart=on-abnormal\n");
}

// What systemd would read as specifiers, variables, quotes, escapes, command separators or a
// line continuation stays text (systemd.syntax(7) and systemd.service(5), "Command lines").
TEST(ServiceFiles, UnitValuesKeptLiteral) {
    const std::pair<const char*, const char*> descriptions[] = {
        {"100% %n %%", "100%% %%n %%%%"},
        {"fin \\", "fin "},  // a trailing backslash would join the next line
        {"a\\b \\  ", "a\\b   "},
        {"$HOME \"x\" ;", "$HOME \"x\" ;"},
    };
    // ValeurUnite doubles every '%'. A backslash followed only by spaces up to the end is dropped,
    // while inner backslashes, '$', quotes and ';' stay as they are.
    for (const auto& [valeur, attendu] : descriptions) EXPECT_EQ(ValeurUnite(valeur), attendu);

    const std::pair<const char*, const char*> lignes[] = {
        {"/usr/bin/prog --port=8 a,b:c@d", "/usr/bin/prog --port=8 a,b:c@d"},
        {"\"/opt/mon prog\" \"deux mots\"", "\"/opt/mon prog\" \"deux mots\""},
        {"/p $HOME %n 100%", "/p \"$$HOME\" \"%%n\" \"100%%\""},
        {"/p ; /bin/evil", "/p \";\" /bin/evil"},
        {"/p 'a' \\n", "/p \"'a'\" \"\\\\n\""},
        {"/p \"tab\there\" \"l1\nl2\"", "/p \"tab\\there\" \"l1\\nl2\""},
        {"/p \"a\x01"
         "b\"",
         "/p \"a\\x01b\""},
        {"/p a\\\"b", "/p \"a\\\\\\\"b\""},
        {"/p été", "/p été"},
        {"/p \"\"", "/p"},  // an empty argument is not passed (as ExeLance does)
    };
    // Plain words and words already in double quotes pass unchanged. A word holding '$', '%', ';',
    // an apostrophe or a backslash is put in double quotes, with '$' and '%' doubled and
    // backslash, tab, newline and control bytes escaped.
    for (const auto& [ligne, attendu] : lignes) {
        const std::string unite = TexteUnite("d", ligne, false);
        const size_t p = unite.find("ExecStart=");
        ASSERT_NE(p, std::string::npos);
        // The value is taken from just after "ExecStart=" (10 characters) up to the end of that
        // line.
        EXPECT_EQ(unite.substr(p + 10, unite.find('\n', p) - p - 10), attendu) << ligne;
    }
}

TEST(ServiceFiles, CommandLineSplit) {
    const struct {
        const char* ligne;
        const char* programme;
        const char* reste;
    } cas[] = {
        {"/usr/bin/prog -a -b", "/usr/bin/prog", "-a -b"},
        {"\"/opt/mon prog\" -a \"b c\"", "/opt/mon prog", " -a \"b c\""},
        {"\"/opt/mon prog\"", "/opt/mon prog", ""},
        {"/usr/bin/prog", "/usr/bin/prog", ""},
        {"\"/opt/sans fin", "/opt/sans fin", ""},
        {"", "", ""},
    };
    for (const auto& c : cas) {
        std::string programme, reste;
        // An unquoted program is the first word, and the space after it is dropped from the rest.
        // A quoted program loses its quotes, and the rest keeps its leading space. An unclosed
        // quote makes the whole remainder the program.
        DecoupeLigne(c.ligne, programme, reste);
        EXPECT_EQ(programme, c.programme) << c.ligne;
        EXPECT_EQ(reste, c.reste) << c.ligne;
    }
    // A program path of 260 characters is refused with no script; 259 characters are accepted.
    EXPECT_FALSE(TexteScript(EDistri::kDebian, "/" + std::string(259, 'p') + " -a", "d", "s"));
    EXPECT_TRUE(TexteScript(EDistri::kDebian, "/" + std::string(258, 'p') + " -a", "d", "s"));
}

TEST(ServiceFiles, EveryTemplateFilled) {
    for (EDistri e : {EDistri::kDebian, EDistri::kRedHat, EDistri::kMandrake, EDistri::kFedora,
                      EDistri::kSuse, EDistri::kGentoo, EDistri::kSlackware}) {
        // Every script template must leave no %%% marker, expose Program= and Name= for
        // ChampScript, and name its pid file after the script name. The Slackware template uses
        // findpid instead. kSystemd has no script template.
        const auto texte = TexteScript(e, "/usr/bin/prog -x --SERVICE", "Mon service", "mon_svc");
        ASSERT_TRUE(texte);
        EXPECT_EQ(texte->find("%%%"), std::string::npos);
        EXPECT_EQ(ChampScript(*texte, "Program="), "/usr/bin/prog");
        EXPECT_EQ(ChampScript(*texte, "Name="), "Mon service");
        EXPECT_NE(texte->find(e == EDistri::kSlackware ? "findpid mon_svc" : "mon_svc.pid"),
                  std::string::npos);
    }
    EXPECT_FALSE(TexteScript(EDistri::kSystemd, "/p", "d", "s"));
    // The Gentoo script keeps its Latin-1 bytes; it and the Slackware one end without a line feed.
    const std::string gentoo = *TexteScript(EDistri::kGentoo, "/p", "d", "s");
    EXPECT_NE(gentoo.find("\"D\xE9marrage : d \""), std::string::npos);
    EXPECT_EQ(gentoo.back(), '}');
    EXPECT_EQ(TexteScript(EDistri::kSlackware, "/p", "d", "s")->back(), 'c');
    // The Debian script ends with a line feed.
    EXPECT_EQ(TexteScript(EDistri::kDebian, "/p", "d", "s")->back(), '\n');
}

// A display name and a command line made to break out of the script: the script still parses,
// reads them back unchanged, runs nothing of them, and hands the program its arguments as given.
TEST_F(ServiceCore, HostileTextsStayData) {
    const std::string temoin = Chemin("X");
    // Any injected touch would create the witness file temoin, which is checked at the end. Index
    // 3 of affichage is a newline, which Name= shows as a space.
    const std::string affichage =
        "Nom\n\"; touch " + temoin + "; \"$(touch " + temoin + ")`touch " + temoin + "`\\";
    // The program path holds a space, so the script has to keep it quoted.
    const std::string programme = Chemin("mon prog");
    EcritScript(programme, "#!/bin/sh\nexit 0\n");
    const std::string ligne =
        "\"" + programme + "\" a \"b c\" $(touch " + temoin + ") ;rm '$HOME' --SERVICE";
    // NomScript turns the spaces into '_', which gives "svc_$(touch_X)"; the text is otherwise
    // kept as it is.
    const std::string script = NomScript("svc $(touch X)");
    const std::string journal = Chemin("args");
    // start-stop-daemon stand-in recording its arguments one per line.
    EcritScript(Chemin("start-stop-daemon"),
                "#!/bin/sh\nfor a; do printf '%s\\n' \"$a\"; done > '" + journal + "'\n");

    for (EDistri e : {EDistri::kDebian, EDistri::kRedHat, EDistri::kSuse, EDistri::kGentoo,
                      EDistri::kSlackware}) {
        // Each script must pass the shell's syntax check (Gentoo excepted) and give back the
        // display name and program unchanged.
        const auto texte = TexteScript(e, ligne, affichage, script);
        ASSERT_TRUE(texte);
        EcritScript(Chemin("svc"), *texte);
        if (e != EDistri::kGentoo) {
            EXPECT_EQ(nExecute({"/bin/sh", "-n", Chemin("svc")}), 0);
        }
        std::string attendu = affichage;
        attendu[3] = ' ';
        EXPECT_EQ(ChampScript(*texte, "Name="), attendu);
        EXPECT_EQ(ChampScript(*texte, "Program="), programme);
    }

    const auto debian = TexteScript(EDistri::kDebian, ligne, affichage, script);
    EcritScript(Chemin("svc"), *debian);
    const std::string path = "PATH=" + m_dossier + ":/usr/bin:/bin";
    nExecute({"/usr/bin/env", path, "/bin/sh", Chemin("svc"), "start"});
    nExecute({"/usr/bin/env", path, "/bin/sh", Chemin("svc"), "status"});
    nExecute({"/usr/bin/env", path, "/bin/sh", Chemin("svc"), "stop"});
    EXPECT_EQ(Lit(journal), "-K\n--oknodo\n-R\n5\n-p\n/var/run/svc_$(touch_X).pid\n");
    nExecute({"/usr/bin/env", path, "/bin/sh", Chemin("svc"), "start"});
    // Bare words split at spaces but are never expanded: "$(touch" and the path ending in ")"
    // arrive as two arguments, and apostrophes stay as text. The script name follows the given
    // arguments.
    EXPECT_EQ(Lit(journal), "-S\n--oknodo\n-x\n" + programme +
                                "\n-p\n/var/run/svc_$(touch_X).pid\n--\na\nb c\n$(touch\n" +
                                temoin + ")\n;rm\n'$HOME'\n--SERVICE\nsvc_$(touch_X)\n");
    EXPECT_NE(access(temoin.c_str(), F_OK), 0) << "an injected command ran";
}

// Every marker is filled once, escaped for the place the template gives it; values are never
// read again as part of the template.  Each small template is run by the shell, which must give
// the value back exactly (line ends as spaces).
TEST_F(ServiceCore, MarkersFilledOnceForTheirPlace) {
    const std::string temoin = Chemin("X");
    // Two of the values hold marker text themselves. Printing them back literally shows that
    // filled text is never scanned for markers again.
    const std::string valeurs[] = {
        "simple",
        "deux mots",
        "%%%B%%%",
        "x;touch " + temoin + ";x",
        "$(touch " + temoin + ")`touch " + temoin + "`",
        "'\"\\$x'",
        "a'b",
        "# x",
        "",
        "%%%A%%%%%%B%%%",
    };
    // A template, where its last %%%A%%% lands, and what the shell prints before the value.
    struct Cas {
        const char* modele;
        EPlaceMarque ePlace;
        const char* avant;
    };
    // The eighth case puts a lone apostrophe in a comment, which must not open a quote for the
    // marker on the next line. In the sixth, \' is a literal apostrophe, and "a#" inside a word
    // starts no comment.
    const Cas cas[] = {
        {"printf '%s|' %%%A%%%", EPlaceMarque::kMot, ""},
        {"printf '%s|' x%%%A%%%", EPlaceMarque::kMot, "x"},
        {"printf '%s|' \"%%%A%%%\"", EPlaceMarque::kGuillemets, ""},
        {"printf '%s|' \"\\\"%%%A%%%\"", EPlaceMarque::kGuillemets, "\""},
        {"printf '%s|' '%%%A%%%'", EPlaceMarque::kApostrophes, ""},
        {"printf '%s|' \\'%%%A%%%", EPlaceMarque::kMot, "'"},
        {"printf '%s|' a#%%%A%%%", EPlaceMarque::kMot, "a#"},
        {"# %%%A%%% '\nprintf '%s|' %%%A%%%", EPlaceMarque::kMot, ""},
    };
    for (const Cas& c : cas) {
        EPlaceMarque e = EPlaceMarque::kMot;
        const std::string_view texte(c.modele);
        // ePlaceSuivante is advanced one character at a time up to the last "%%%A%%%", tracking
        // whether that spot is a bare word, inside double quotes or inside apostrophes.
        for (size_t i = 0; i < texte.rfind("%%%A%%%"); ++i) e = ePlaceSuivante(e, texte, i);
        EXPECT_EQ(e, c.ePlace) << c.modele;
        for (const std::string& v : valeurs) {
            const std::string script =
                RemplitModele(c.modele, {{"%%%A%%%", {v}}, {"%%%B%%%", {"B"}}});
            std::string sortie;
            EXPECT_EQ(nExecute({"/bin/sh", "-c", script}, &sortie), 0) << script;
            EXPECT_EQ(sortie, c.avant + v + "|") << script;
        }
    }
    // A list of words in a bare place stays a list; in quotes it is one text.
    std::string sortie;
    nExecute({"/bin/sh", "-c",
              RemplitModele("printf '%s|' %%%A%%% \"%%%A%%%\"", {{"%%%A%%%", {"a b", "c"}}})},
             &sortie);
    // In a bare place the list {"a b", "c"} stays two arguments; inside quotes it becomes one text
    // joined by a space.
    EXPECT_EQ(sortie, "a b|c|a b c|");
    // Comments hold the value on their own line, in the form ChampScript reads back.
    const std::string commentaire =
        RemplitModele("# Name=\"%%%A%%%\" \nexit 0\n", {{"%%%A%%%", {"a\n\"b\\%%%A%%%"}}});
    EXPECT_EQ(ChampScript(commentaire, "Name="), "a \"b\\%%%A%%%");
    EXPECT_EQ(nExecute({"/bin/sh", "-c", commentaire}), 0);
    EXPECT_NE(access(temoin.c_str(), F_OK), 0) << "an injected command ran";
}

// A name holding a marker, and a display name made to run a command once that marker is
// filled: every script parses, keeps the marker as text and runs nothing of the display name.
TEST_F(ServiceCore, MarkerInANameStaysText) {
    const std::string temoin = Chemin("F");
    // If %%%DISPLAY_NAME%%% in the script name were filled, this display name would run touch on
    // the witness file F.
    const std::string affichage = "x;touch " + temoin + ";x";
    const std::string script = NomScript("svc%%%DISPLAY_NAME%%%");
    const std::string ligne = Chemin("prog") + " %%%DISPLAY_NAME%%% %%%LOCK_FILE%%% --SERVICE";
    for (EDistri e : {EDistri::kDebian, EDistri::kRedHat, EDistri::kSuse, EDistri::kGentoo,
                      EDistri::kSlackware}) {
        const auto texte = TexteScript(e, ligne, affichage, script);
        ASSERT_TRUE(texte);
        EcritScript(Chemin("svc"), *texte);
        if (e != EDistri::kGentoo) {
            EXPECT_EQ(nExecute({"/bin/sh", "-n", Chemin("svc")}), 0);
        }
        EXPECT_EQ(ChampScript(*texte, "Name="), affichage);
        EXPECT_NE(texte->find("svc%%%DISPLAY_NAME%%%"), std::string::npos);
        // status and stop are run for each script only for their side effects; their exit codes
        // are not checked.
        for (const char* pszAction : {"status", "stop"})
            nExecute({"/bin/sh", Chemin("svc"), pszAction});
    }
    const std::string journal = Chemin("args");
    EcritScript(Chemin("start-stop-daemon"),
                "#!/bin/sh\nfor a; do printf '%s\\n' \"$a\"; done > '" + journal + "'\n");
    EcritScript(Chemin("prog"), "#!/bin/sh\nexit 0\n");
    EcritScript(Chemin("svc"), *TexteScript(EDistri::kDebian, ligne, affichage, script));
    const std::string path = "PATH=" + m_dossier + ":/usr/bin:/bin";
    nExecute({"/usr/bin/env", path, "/bin/sh", Chemin("svc"), "start"});
    // The marker text reaches the program as literal arguments and inside the pid file path.
    EXPECT_EQ(Lit(journal), "-S\n--oknodo\n-x\n" + Chemin("prog") +
                                "\n-p\n/var/run/svc%%%DISPLAY_NAME%%%.pid\n--\n%%%DISPLAY_NAME%%%\n"
                                "%%%LOCK_FILE%%%\n--SERVICE\nsvc%%%DISPLAY_NAME%%%\n");
    EXPECT_NE(access(temoin.c_str(), F_OK), 0) << "the display name ran as a command";
}

// Escaped texts read back by the shell exactly as given (line ends as spaces), nothing run.
TEST_F(ServiceCore, ShellEscapesReadBackLiterally) {
    const std::string temoin = Chemin("X");
    const std::string cas[] = {
        "simple",    "deux mots",  "a=b",        "$(touch " + temoin + ")",
        "`touch X`", "\\\"'\\",    "; ls #",     "~root",
        "*",         "{a,b}",      "été ü",      "\ttab",
        "fin\\",     "${HOME:-x}", "!x&y|z<w>v", "",
    };
    // EchappeMot escapes a bare word, and EchappeGuillemets escapes text that sits between double
    // quotes. The cases cover globs, braces, a tilde, '!', a trailing backslash and the empty
    // text.
    for (const std::string& s : cas) {
        std::string sortie;
        EXPECT_EQ(nExecute({"/bin/sh", "-c", "printf '%s|' " + EchappeMot(s)}, &sortie), 0) << s;
        EXPECT_EQ(sortie, s + "|") << s;
        sortie.clear();
        EXPECT_EQ(
            nExecute({"/bin/sh", "-c", "printf '%s|' \"" + EchappeGuillemets(s) + "\""}, &sortie),
            0)
            << s;
        EXPECT_EQ(sortie, s + "|") << s;
    }
    std::string sortie;
    // A newline inside a word comes back as a space.
    nExecute({"/bin/sh", "-c", "printf '%s|' " + EchappeMot("a\nb")}, &sortie);
    EXPECT_EQ(sortie, "a b|");
    EXPECT_NE(access(temoin.c_str(), F_OK), 0) << "an injected command ran";
}

// A script whose program is missing reports a failed start and a stopped service.
TEST_F(ServiceCore, MissingProgramFailsToStart) {
    EcritScript(Chemin("svc"),
                *TexteScript(EDistri::kDebian, Chemin("absent") + " --SERVICE", "d", "yv-absent"));
    // The missing program makes start exit with 5. stop still succeeds, and the status code maps
    // to stopped.
    EXPECT_EQ(nExecute({"/bin/sh", Chemin("svc"), "start"}), 5);
    EXPECT_EQ(nExecute({"/bin/sh", Chemin("svc"), "stop"}), 0);
    const int nStatus = nExecute({"/bin/sh", Chemin("svc"), "status"});
    EXPECT_EQ(eEtatSysV(true, nStatus), EEtatService::kArrete);
}

TEST_F(ServiceCore, DetectionOrder) {
    // "oui" answers as a booted systemd, "non" prints the not-booted message and exits 1, and
    // "manquant" does not exist. Both of the latter fall back to Debian.
    EcritScript(Chemin("oui"), "#!/bin/sh\nexit 0\n");
    EcritScript(Chemin("non"),
                "#!/bin/sh\necho 'System has not been booted with systemd'\nexit 1\n");
    const bool bDebian = access("/etc/debian_version", F_OK) == 0;
    for (const auto& [stub, attendu] :
         {std::pair{"oui", EDistri::kSystemd}, std::pair{"non", EDistri::kDebian},
          std::pair{"manquant", EDistri::kDebian}}) {
        // The Debian expectations are checked only on machines that have /etc/debian_version.
        if (attendu == EDistri::kDebian && !bDebian) continue;
        ConfigService().systemctl = Chemin(stub);
        // Writing 8 before each case makes the first bInit detect again; the second manager then
        // shows the result is kept.
        CServiceManager::ms_eDistri = 8;
        CServiceManager m;
        EXPECT_TRUE(m.bInit());
        EXPECT_EQ(CServiceManager::eDistri(), attendu) << stub;
        // Found once: a later manager keeps it.
        ConfigService().systemctl = Chemin("oui");
        EXPECT_TRUE(CServiceManager().bInit());
        EXPECT_EQ(CServiceManager::eDistri(), attendu) << stub;
    }
}

// The systemd path against a recording systemctl: what it writes and what it runs.
TEST_F(ServiceCore, SystemdThroughStandIn) {
    const std::string journal = Chemin("journal");
    const std::string unites = Chemin("unites") + "/";
    mkdir(unites.c_str(), 0755);
    EcritScript(Chemin("systemctl"),
                "#!/bin/sh\nprintf '%s|' \"$@\" >> '" + journal + "'\necho >> '" + journal +
                    "'\n"
                    "case \"$1 $2 $3\" in\n"
                    "'--property=Description,ExecStart,Type show connu')\n"
                    "  echo 'Type=simple'; echo 'Description=Mon service'\n"
                    "  echo 'ExecStart={ path=/usr/bin/prog ; argv[]=/usr/bin/prog --SERVICE ; "
                    "ignore_errors=no ; start_time=[n/a] }' ;;\n"
                    "'--property=Description,ExecStart,Type show'*) echo 'Type='; echo "
                    "'Description=' ;;\n"
                    "'--property=ActiveState show connu') echo 'ActiveState=failed' ;;\n"
                    "'--property=FragmentPath show connu') echo 'FragmentPath=" +
                    unites +
                    "connu.service' ;;\n"
                    "'--property=SourcePath show connu') echo 'SourcePath=' ;;\n"
                    "'list-unit-files --all --type=service') echo 'connu.service enabled "
                    "enabled'; echo 'autre.service disabled enabled' ;;\n"
                    "esac\nexit 0\n");
    ConfigService().systemctl = Chemin("systemctl");
    ConfigService().dossierUnites = unites;
    CServiceManager::ms_eDistri = static_cast<int32_t>(EDistri::kSystemd);
    CServiceManager m;

    // Install writes the unit file with line ends in the description flattened, then runs
    // daemon-reload and enable. Names like "../evade" and "-x" are refused before systemctl runs,
    // so the journal holds only those two calls.
    ASSERT_TRUE(m.pclInstallEx("connu", "Mon\nservice", "/usr/bin/prog --SERVICE", 2));
    EXPECT_EQ(Lit(unites + "connu.service"),
              TexteUnite("Mon service", "/usr/bin/prog --SERVICE", false));
    EXPECT_FALSE(m.pclInstallEx("../evade", "d", "/p", 2));
    EXPECT_FALSE(m.pclInstallEx("-x", "d", "/p", 2));
    EXPECT_EQ(Lit(journal), "daemon-reload|\nenable|connu|\n");

    // The display name comes from Description, and the binary path from the argv[] part of
    // ExecStart, joined with a trailing space. ActiveState=failed gives kEchec. "absent" gets an
    // empty Type and Description, so no service is returned.
    auto s = m.pclGetService("connu");
    ASSERT_TRUE(s);
    EXPECT_EQ(s->pszGetDisplayName(), "Mon service");
    EXPECT_EQ(s->pszBinaryPathName(), "/usr/bin/prog --SERVICE ");
    EXPECT_EQ(s->eGetStatus(), EEtatService::kEchec);
    EXPECT_FALSE(m.pclGetService("absent"));

    // Only "connu" comes back, although list-unit-files also names autre.service.
    const auto liste = m.Enumere();
    ASSERT_EQ(liste.size(), 1u);
    EXPECT_EQ(liste[0]->pszGetName(), "connu");

    // The journal is emptied so that the check below sees only these calls.
    std::remove(journal.c_str());
    // The start arguments are ignored. Control 6 runs reload, and 2 is refused without a call.
    // Removal looks up FragmentPath and SourcePath, disables, stops, deletes the unit file and
    // reloads, in that order.
    EXPECT_TRUE(s->bStart("ignorés"));
    EXPECT_TRUE(s->bSendControlCommand(6));
    EXPECT_FALSE(s->bSendControlCommand(2));
    EXPECT_TRUE(s->bRemove());
    EXPECT_EQ(Lit(journal),
              "start|connu|\nreload|connu|\n--property=FragmentPath|show|connu|\n"
              "--property=SourcePath|show|connu|\ndisable|connu|\nstop|connu|\ndaemon-reload|\n");
    EXPECT_NE(access((unites + "connu.service").c_str(), F_OK), 0);
}

TEST_F(ServiceCore, SlackwareBlocksAddedOnce) {
    // The rc.d directory is redirected to the scratch one. rc.M exists with only a shebang, while
    // rc.K does not exist yet.
    ConfigService().dossierRcd = m_dossier + "/";
    CServiceManager::ms_eDistri = static_cast<int32_t>(EDistri::kSlackware);
    std::ofstream(Chemin("rc.M")) << "#!/bin/sh\n";
    CServiceManager m;
    ASSERT_TRUE(m.pclInstallEx("mon svc", "d", "/usr/bin/prog --SERVICE", 2));
    // Installing twice must add each block only once.
    ASSERT_TRUE(m.pclInstallEx("mon svc", "d", "/usr/bin/prog --SERVICE", 2));
    const std::string bloc =
        "\n# Start the mon_svc server\nif [ -x /etc/rc.d/rc.mon_svc ]; then\n"
        "/etc/rc.d/rc.mon_svc start\nfi\n";
    EXPECT_EQ(Lit(Chemin("rc.M")), "#!/bin/sh\n" + bloc);
    // rc.K is created holding just its block, which is the rc.M block with " start\nfi\n" (10
    // characters) replaced by " stop\nfi\n".
    EXPECT_EQ(Lit(Chemin("rc.K")), bloc.substr(0, bloc.size() - 10) + " stop\nfi\n");
    struct stat st;
    ASSERT_EQ(stat(Chemin("rc.mon_svc").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0755u);
    auto s = m.pclGetService("mon svc");
    ASSERT_TRUE(s);
    // The binary path is the program alone, without --SERVICE. Enumere with "mon" finds the one
    // service, and removal deletes rc.mon_svc.
    EXPECT_EQ(s->pszBinaryPathName(), "/usr/bin/prog");
    EXPECT_EQ(m.Enumere("mon").size(), 1u);
    EXPECT_TRUE(s->bRemove());
    EXPECT_NE(access(Chemin("rc.mon_svc").c_str(), F_OK), 0);
}

}  // namespace
