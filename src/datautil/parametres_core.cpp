// Saved parameters (see parametres_core.h).
#include "datautil/parametres_core.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cwctype>

#include "datautil/casse.h"
#include "datautil/ini_core.h"

namespace yv::parametres {

namespace {
// Sentinel default for the read in Sauve: when the key is absent, the read returns this text,
// which differs from the encoded value, so the write still happens.
constexpr const wchar_t* kMarqueDefaut = L"****DEFAULT****";
// Sentinel default for the read in Charge: it separates an absent key from one stored with an
// empty value.
constexpr const wchar_t* kMarqueAbsent = L"***(NULL/VALEURNONRESEIGNEE)***";
}  // namespace

std::string RepertoireDonnees(const std::string& home) {
    const char* x = getenv("XDG_DATA_HOME");
    if (x && *x) return x;
    return home + "/.local/share";
}

// Creates each prefix ending before a '/', one after another. For example, "/a/b" tries "/a", then
// "/a/b". The empty prefix of a leading slash is skipped. EEXIST is accepted because the level may
// already exist. The final stat rejects a path whose last level exists but is not a directory.
bool bCreeRepertoires(const std::string& chemin) {
    std::string partiel;
    size_t i = 0;
    while (i <= chemin.size()) {
        size_t j = chemin.find('/', i);
        if (j == std::string::npos) j = chemin.size();
        partiel = chemin.substr(0, j);
        if (!partiel.empty() && mkdir(partiel.c_str(), 0700) != 0 && errno != EEXIST) return false;
        i = j + 1;
    }
    struct stat st {};
    return stat(chemin.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The view is built with an explicit length of 2 so that the null character is searched for as
// well as '/'. An empty name passes.
bool bNomProjetSur(std::wstring_view nom) {
    return nom.find_first_of(std::wstring_view(L"/\0", 2)) == std::wstring_view::npos &&
           nom != L"..";
}

bool Persistance::bInit(const Projet& projet, std::wstring* pRefuse) {
    // Once set up, later calls return true without checking the new project, and the chosen file
    // stays.
    if (m_bInit) return true;
    // Deliberate behaviour: parametres-project-names (docs/deliberate-behaviour.md)
    for (const std::wstring* n : {&projet.nom, &projet.repertoire, &projet.sousRep}) {
        if (!bNomProjetSur(*n)) {
            if (pRefuse) *pRefuse = *n;
            return false;
        }
    }
    // This gives, for example, "<data>/data/App/Sub/". An empty level is skipped rather than
    // producing "//".
    std::string rep = RepertoireDonnees(ini::RepertoireHome()) + "/data/";
    for (const std::wstring* n : {&projet.repertoire, &projet.sousRep}) {
        if (!n->empty()) rep += ini::VersUtf8(*n) + "/";
    }
    // The trailing '/' is dropped before creation. m_repertoire keeps it so that names can be
    // appended directly.
    if (!bCreeRepertoires(rep.substr(0, rep.size() - 1))) return false;
    m_repertoire = rep;
    // An empty project name gives "parametres.ini".
    m_fichier = rep + ini::VersUtf8(projet.nom.empty() ? L"parametres" : projet.nom) + ".ini";
    m_bInit = true;
    return true;
}

void Persistance::ChoisitFichier(std::wstring_view nom) {
    if (nom.empty()) return;
    std::string n = ini::VersUtf8(nom);
    // A name starting with '/' is kept as is. Any other name is appended to m_repertoire, which
    // stays empty until bInit succeeds.
    m_fichier = n[0] == '/' ? n : m_repertoire + n;
}

ini::Statut Persistance::Sauve(std::wstring_view chemin, std::wstring_view valeur) {
    std::wstring section, cle;
    ini::DecoupeParametre(chemin, section, cle);
    if (cle.empty()) return ini::Statut::Ecriture;
    section = ini::NomSection(section);
    std::wstring code = ini::EncodeValeur(valeur);
    // Deliberate behaviour: ini-names-and-values (docs/deliberate-behaviour.md)
    if (const ini::Statut v = ini::VerifieEcriture(section.c_str(), cle.c_str(), code.c_str());
        v != ini::Statut::Ok)
        return v;
    // If the file already holds the same encoded value, nothing is written.
    if (ini::LitValeur(m_fichier, section.c_str(), cle.c_str(), kMarqueDefaut) == code)
        return ini::Statut::Ok;
    return ini::Ecrit(m_fichier, section.c_str(), cle.c_str(), code.c_str());
}

std::wstring Persistance::Charge(std::wstring_view chemin, std::wstring_view defaut,
                                 bool* pbTrouve) {
    std::wstring section, cle;
    ini::DecoupeParametre(chemin, section, cle);
    section = ini::NomSection(section);
    // Deliberate behaviour: parametres-long-values (docs/deliberate-behaviour.md)
    std::wstring v = ini::LitValeur(m_fichier, section.c_str(), cle.c_str(), kMarqueAbsent);
    bool bTrouve = v != kMarqueAbsent;
    if (pbTrouve) *pbTrouve = bTrouve;
    return bTrouve ? ini::DecodeValeur(v) : std::wstring(defaut);
}

// When the path names a stored key, only that key is removed. Otherwise the path is taken as a
// section name.
bool Persistance::bSupprime(std::wstring_view chemin) {
    bool bTrouve = false;
    // Charge is called only to learn whether the key exists.
    Charge(chemin, L"", &bTrouve);
    std::wstring section, cle;
    ini::DecoupeParametre(chemin, section, cle);
    if (bTrouve) {
        return ini::Ecrit(m_fichier, ini::NomSection(section).c_str(), cle.c_str(), nullptr) ==
               ini::Statut::Ok;
    }
    // The whole path names a section: it goes with its sub-sections.
    std::wstring nom = ini::NomSection(std::wstring(chemin));
    // Dots and slashes left in the section name become '_', matching how sub-section names are
    // joined.
    for (wchar_t& c : nom) {
        if (c == L'.' || c == L'/') c = L'_';
    }
    if (nom == L"Global") return bSupprimeTout();
    std::wstring nomHaut = nom;
    // Names are compared in upper case, so the match ignores case.
    for (wchar_t& c : nomHaut) c = casse::Majuscule(c);
    bool bModifie = false;
    const ini::Statut s = ini::Edite(m_fichier, [&](ini::Document& doc) {
        std::wstring liste;
        // With no section or key, Lit fills the list with every section name, each followed by
        // "\r\n".
        ini::Lit(doc, nullptr, nullptr, liste);
        for (size_t d = 0; d < liste.size();) {
            size_t f = liste.find(L"\r\n", d);
            std::wstring sec = liste.substr(d, f - d);
            d = f + 2;
            std::wstring haut = sec;
            for (wchar_t& c : haut) c = casse::Majuscule(c);
            // This matches the section itself or any section whose name starts with it plus '_'.
            // For example, "FENETRE" matches "Fenetre_Principale" but not "Fenetres".
            if (haut == nomHaut || haut.rfind(nomHaut + L"_", 0) == 0)
                bModifie |= ini::Modifie(doc, sec.c_str(), nullptr, nullptr);
        }
        return bModifie;
    });
    // The result is false when no section matched.
    return s == ini::Statut::Ok && bModifie;
}

bool Persistance::bSupprimeTout() {
    // A file that does not exist counts as already removed.
    return unlink(m_fichier.c_str()) == 0 || errno == ENOENT;
}

}  // namespace yv::parametres
