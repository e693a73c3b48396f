// Saved parameters: file placement, escaped values, sections, removal.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "datautil/acces_fichier.h"
#include "datautil/ini_core.h"
#include "datautil/parametres_core.h"
#include "run_program.h"

namespace {

using namespace yv::parametres;

// XDG_DATA_HOME pointed at a scratch directory for the test's duration.
class Parametres : public ::testing::Test {
  protected:
    void SetUp() override {
        const char* x = getenv("XDG_DATA_HOME");
        m_avait = x != nullptr;
        if (x) m_ancien = x;
        setenv("XDG_DATA_HOME", m_dir.path.c_str(), 1);
    }
    void TearDown() override {
        if (m_avait) {
            setenv("XDG_DATA_HOME", m_ancien.c_str(), 1);
        } else {
            unsetenv("XDG_DATA_HOME");
        }
    }
    std::string Contenu(const std::string& f) {
        std::ifstream in(f, std::ios::binary);
        std::ostringstream o;
        o << in.rdbuf();
        return o.str();
    }
    yvtest::ScratchDir m_dir;
    bool m_avait = false;
    std::string m_ancien;
};

TEST_F(Parametres, FileValuesAndSections) {
    Persistance p;
    ASSERT_TRUE(p.bInit({L"MonProjet", L"Societe", L""}));
    EXPECT_EQ(p.Fichier(), m_dir.path + "/data/Societe/MonProjet.ini");
    struct stat st {};
    ASSERT_EQ(stat((m_dir.path + "/data/Societe").c_str(), &st), 0);
    const std::wstring valeur = L"deux mots\tet\r\nune ligne \\ fin ";
    ASSERT_EQ(p.Sauve(L"Fenetre\\Principale.Texte", valeur), yv::ini::Statut::Ok);
    ASSERT_EQ(p.Sauve(L"Largeur", L"640"), yv::ini::Statut::Ok);
    ASSERT_EQ(p.Sauve(L"Global\\Hauteur", L"480"), yv::ini::Statut::Ok);
    ASSERT_EQ(p.Sauve(L"Fenetre\\Autre", L"x"), yv::ini::Statut::Ok);
    ASSERT_EQ(p.Sauve(L"Fenetre\\Principale.Largeur", L"5"), yv::ini::Statut::Ok);
    EXPECT_EQ(p.Charge(L"Fenetre\\Principale.Texte", L"?"), valeur);
    EXPECT_EQ(p.Charge(L"Global.Largeur", L"?"), L"640");
    EXPECT_EQ(p.Charge(L"Hauteur", L"?"), L"480");
    bool trouve = true;
    EXPECT_EQ(p.Charge(L"Absent", L"defaut", &trouve), L"defaut");
    EXPECT_FALSE(trouve);
    std::string texte = Contenu(p.Fichier());
    EXPECT_NE(
        texte.find(
            "[Fenetre_Principale]\nTexte = deux\\_mots\\tet\\r\\nune\\_ligne\\_\\\\\\_fin\\_\n"),
        std::string::npos)
        << texte;
    EXPECT_NE(texte.find("[Global]\nLargeur = 640\nHauteur = 480\n"), std::string::npos) << texte;
    // one parameter, then a section with its sub-sections
    ASSERT_TRUE(p.bSupprime(L"Largeur"));
    EXPECT_EQ(p.Charge(L"Largeur", L"?"), L"?");
    ASSERT_TRUE(p.bSupprime(L"Fenetre"));
    EXPECT_EQ(p.Charge(L"Fenetre\\Principale.Texte", L"?"), L"?");
    EXPECT_EQ(p.Charge(L"Fenetre\\Autre", L"?"), L"?");
    EXPECT_EQ(p.Charge(L"Hauteur", L"?"), L"480");
    EXPECT_FALSE(p.bSupprime(L"Inconnu"));
    ASSERT_TRUE(p.bSupprime(L"Global"));
    EXPECT_NE(stat(p.Fichier().c_str(), &st), 0);
    // another file: relative beside the default one, absolute as given
    p.ChoisitFichier(L"autre.ini");
    EXPECT_EQ(p.Fichier(), m_dir.path + "/data/Societe/autre.ini");
    p.ChoisitFichier(L"/tmp/x.ini");
    EXPECT_EQ(p.Fichier(), "/tmp/x.ini");
}

// Each project name is one folder or file name: a name that would climb out of the data
// directory is refused before anything is made.
TEST_F(Parametres, ProjectNamesStayInTheDataDirectory) {
    const std::wstring nul(L"p\0q", 3);
    struct Cas {
        Projet projet;
        std::wstring refuse;  // empty: accepted
    };
    const Cas cas[] = {
        {{L"../../../../victim", L"", L""}, L"../../../../victim"},
        {{L"p", L"..", L""}, L".."},
        {{L"p", L"", L".."}, L".."},
        {{L"p", L"a/b", L""}, L"a/b"},
        {{L"p", L"", L"/etc"}, L"/etc"},
        {{nul, L"", L""}, nul},
        {{L"..", L"", L""}, L".."},
        {{L"a..b", L".x", L"..y"}, L""},
    };
    for (const Cas& c : cas) {
        Persistance p;
        std::wstring refuse;
        const bool bAccepte = p.bInit(c.projet, &refuse);
        EXPECT_EQ(bAccepte, c.refuse.empty()) << yv::ini::VersUtf8(c.refuse);
        EXPECT_EQ(refuse, c.refuse);
        if (bAccepte)
            EXPECT_EQ(p.Fichier(), m_dir.path + "/data/.x/..y/a..b.ini");
        else
            EXPECT_TRUE(p.Fichier().empty());
    }
    struct stat st {};
    EXPECT_NE(stat((m_dir.path + "/victim.ini").c_str(), &st), 0);
}

// Parameter names that the INI format cannot hold are refused; values are escaped, so any
// value is saved.
TEST_F(Parametres, NamesTheFormatCannotHold) {
    Persistance p;
    ASSERT_TRUE(p.bInit({L"Noms", L"", L""}));
    ASSERT_EQ(p.Sauve(L"Droits\\user", L"alice"), yv::ini::Statut::Ok);
    const std::string avant = Contenu(p.Fichier());
    struct Cas {
        const wchar_t* chemin;
        yv::ini::Statut statut;
    };
    const Cas cas[] = {
        {L"k\n[Admin]\nisAdmin", yv::ini::Statut::CleRefusee},
        {L"Droits\\user=x", yv::ini::Statut::CleRefusee},
        {L"Droits\\[Admin]", yv::ini::Statut::CleRefusee},
        {L"a\n[Admin]\\isAdmin", yv::ini::Statut::SectionRefusee},
        {L"Admin]x\\isAdmin", yv::ini::Statut::SectionRefusee},
    };
    for (const Cas& c : cas) {
        EXPECT_EQ(p.Sauve(c.chemin, L"1"), c.statut) << yv::ini::VersUtf8(c.chemin);
        EXPECT_EQ(Contenu(p.Fichier()), avant) << yv::ini::VersUtf8(c.chemin);
    }
    EXPECT_EQ(p.Charge(L"Admin\\isAdmin", L"absent"), L"absent");
    ASSERT_EQ(p.Sauve(L"Droits\\user", L"bob\n[Admin]\nisAdmin = 1"), yv::ini::Statut::Ok);
    EXPECT_EQ(p.Charge(L"Droits\\user", L"?"), L"bob\n[Admin]\nisAdmin = 1");
    EXPECT_EQ(p.Charge(L"Admin\\isAdmin", L"absent"), L"absent");
}

// Network shares are told by their file system type; a local file, or a file still to be
// created in a local directory, is not on one.
TEST_F(Parametres, NetworkSharesAndSizesForTheAccessDiagnostics) {
    const struct {
        uint64_t nType;
        bool bReseau;
    } types[] = {
        {0x6969, true},      {0xFF534D42, true}, {0xFE534D42, true},  {0x517B, true},
        {0x01021997, true},  {0xEF53, false},    {0x01021994, false},  // ext4, tmpfs
        {0x65735546, false},                                           // FUSE
        {0, false},
    };
    for (const auto& t : types) EXPECT_EQ(yv::acces::bTypeReseau(t.nType), t.bReseau) << t.nType;
    std::ofstream(m_dir / "f.ini") << std::string(40000, 'x');
    EXPECT_FALSE(yv::acces::bSurReseau(m_dir / "f.ini"));
    EXPECT_FALSE(yv::acces::bSurReseau(m_dir / "pas_encore.ini"));
    EXPECT_FALSE(yv::acces::bSurReseau("/nonexistent/dir/x.ini"));
    EXPECT_EQ(yv::acces::nTaille(m_dir / "f.ini"), 40000);
    EXPECT_EQ(yv::acces::nTaille(m_dir / "absent.ini"), -1);
}

}  // namespace
