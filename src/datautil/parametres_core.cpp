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
constexpr const wchar_t* kMarqueDefaut = L"****DEFAULT****";
constexpr const wchar_t* kMarqueAbsent = L"***(NULL/VALEURNONRESEIGNEE)***";
}  // namespace

std::string RepertoireDonnees(const std::string& home) {
    const char* x = getenv("XDG_DATA_HOME");
    if (x && *x) return x;
    return home + "/.local/share";
}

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

bool Persistance::bInit(const Projet& projet) {
    if (m_bInit) return true;
    std::string rep = RepertoireDonnees(ini::RepertoireHome()) + "/data/";
    for (const std::wstring* n : {&projet.repertoire, &projet.sousRep}) {
        if (!n->empty()) rep += ini::VersUtf8(*n) + "/";
    }
    if (!bCreeRepertoires(rep.substr(0, rep.size() - 1))) return false;
    m_repertoire = rep;
    m_fichier = rep + ini::VersUtf8(projet.nom.empty() ? L"parametres" : projet.nom) + ".ini";
    m_bInit = true;
    return true;
}

void Persistance::ChoisitFichier(std::wstring_view nom) {
    if (nom.empty()) return;
    std::string n = ini::VersUtf8(nom);
    m_fichier = n[0] == '/' ? n : m_repertoire + n;
}

bool Persistance::bSauve(std::wstring_view chemin, std::wstring_view valeur) {
    std::wstring section, cle;
    ini::DecoupeParametre(chemin, section, cle);
    if (cle.empty()) return false;
    section = ini::NomSection(section);
    std::wstring code = ini::EncodeValeur(valeur);
    if (ini::LitValeur(m_fichier, section.c_str(), cle.c_str(), kMarqueDefaut) == code) return true;
    return ini::Ecrit(m_fichier, section.c_str(), cle.c_str(), code.c_str()) == ini::Statut::Ok;
}

std::wstring Persistance::Charge(std::wstring_view chemin, std::wstring_view defaut,
                                 bool* pbTrouve) {
    std::wstring section, cle;
    ini::DecoupeParametre(chemin, section, cle);
    section = ini::NomSection(section);
    std::wstring v = ini::LitValeur(m_fichier, section.c_str(), cle.c_str(), kMarqueAbsent);
    bool bTrouve = v != kMarqueAbsent;
    if (pbTrouve) *pbTrouve = bTrouve;
    return bTrouve ? ini::DecodeValeur(v) : std::wstring(defaut);
}

bool Persistance::bSupprime(std::wstring_view chemin) {
    bool bTrouve = false;
    Charge(chemin, L"", &bTrouve);
    std::wstring section, cle;
    ini::DecoupeParametre(chemin, section, cle);
    if (bTrouve) {
        return ini::Ecrit(m_fichier, ini::NomSection(section).c_str(), cle.c_str(), nullptr) ==
               ini::Statut::Ok;
    }
    // The whole path names a section: it goes with its sub-sections.
    std::wstring nom = ini::NomSection(std::wstring(chemin));
    for (wchar_t& c : nom) {
        if (c == L'.' || c == L'/') c = L'_';
    }
    if (nom == L"Global") return bSupprimeTout();
    ini::Document doc;
    if (ini::LitDocument(m_fichier, doc) != ini::Statut::Ok) return false;
    std::wstring liste;
    ini::Lit(doc, nullptr, nullptr, liste);
    bool bModifie = false;
    for (size_t d = 0; d < liste.size();) {
        size_t f = liste.find(L"\r\n", d);
        std::wstring s = liste.substr(d, f - d);
        d = f + 2;
        std::wstring haut = s, nomHaut = nom;
        for (wchar_t& c : haut) c = casse::Majuscule(c);
        for (wchar_t& c : nomHaut) c = casse::Majuscule(c);
        if (haut == nomHaut || haut.rfind(nomHaut + L"_", 0) == 0)
            bModifie |= ini::Modifie(doc, s.c_str(), nullptr, nullptr);
    }
    if (!bModifie) return false;
    return ini::EcritDocument(m_fichier, doc) == ini::Statut::Ok;
}

bool Persistance::bSupprimeTout() {
    return unlink(m_fichier.c_str()) == 0 || errno == ENOENT;
}

}  // namespace yv::parametres
