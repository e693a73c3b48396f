// The archive functions _zipCree_old ... _zipSupprimeListeFichier_old: zip archives through the
// host's archive component ("RadoDor", see abi/host_api.h, namespace radodor).
//
// An archive is named by its file; relative names (archives, files to add, extraction folders)
// are read against the working folder of _zipRepertoireDeTravail_old (the process's current
// folder until one is set).  The functions that act answer a status (0 = success, otherwise the
// code that _zipMsgErreur_old puts into words: see radodor:: in host_api.h); the functions that
// read answer -1, an empty text or false on failure.  They report through their result and
// leave the error object alone, as the former archive interface did.
//
// Settings kept per archive until _zipFerme_old: the password (_zipMotDePasse_old), used to add
// protected members and to extract them, and the compression level 0-9 (_zipCree_old,
// _zipChangeMode_old; 6 by default).  Members are extracted with their folders under the
// destination folder (option 1: file part only); a member whose name would leave the
// destination (absolute, "..", or a link met on the way below the destination folder) is
// refused with code 9.  Files are added under their file name (option 1: with their path below
// the working folder); a folder is added with its own name and everything under it (option 2:
// its files only, without sub-folders), each folder once, links to files followed and links to
// folders left out (see ListeDossier in zip_noms.h).  Adding a folder or a list writes the
// archive once.  Lists are separated by CR, LF, tab or ";".
#include <fcntl.h>
#include <unistd.h>

#include <climits>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "codec/zip_noms.h"
#include "datetime/calendar.h"
#include "files/dir_binding.h"
#include "frame/composante.h"
#include "abi/information.h"
#include "frame/kit.h"
#include "frame/module.h"
#include "runtime/portability.h"

namespace {

namespace rz = yv::host::radodor;
namespace zn = yv::codec::zip;
using yv::host::CallSlot;

constexpr int32_t kOptionChemin = 1;  // add: keep the path; extract: file part only
constexpr int32_t kOptionSansSousDossier = 2;
constexpr int32_t kNiveauDefaut = 6;
constexpr uint32_t kMessageStatut = 31910;  // messages 31910 + status

std::string Utf8(std::wstring_view w) {
    std::string s(w.size() * 4 + 1, '\0');
    s.resize(yv::rt::nWideToUtf8(w, s.data(), s.size()));
    return s;
}
std::wstring Large(std::string_view s) {
    std::wstring w(s.size() + 1, L'\0');
    w.resize(yv::rt::nUtf8ToWide(s, w.data(), w.size()));
    return w;
}

struct Reglages {
    std::wstring motDePasse;
    int32_t nNiveau = kNiveauDefaut;
};

struct Etat {
    std::mutex m;
    std::string dossier;                         // working folder, empty = current folder
    std::map<std::string, Reglages> parArchive;  // by absolute name
};
Etat& G() {
    static Etat e;
    return e;
}

std::string DossierTravail() {
    {
        std::lock_guard<std::mutex> l(G().m);
        if (!G().dossier.empty()) return G().dossier;
    }
    char d[4096];
    return ::getcwd(d, sizeof d) ? std::string(d) : std::string("/");
}

std::string Chemin(const wchar_t* psz) {
    return zn::Absolu(Utf8(psz), DossierTravail());
}

Reglages ReglagesDe(const std::string& archive) {
    std::lock_guard<std::mutex> l(G().m);
    auto it = G().parArchive.find(archive);
    return it == G().parArchive.end() ? Reglages{} : it->second;
}

// The component, obtained once per component object (null when the host offers none).
void* Composant(void*& pi) {
    if (!pi && CInformationDLL::ms_piLibShop) {
        CXError e;
        pi = CallSlot<void*>(CInformationDLL::ms_piLibShop, yv::host::libshop::kSlotComposant,
                             intptr_t{3}, intptr_t{42}, intptr_t{2}, intptr_t{1}, rz::kNom,
                             intptr_t{8}, &e);
    }
    return pi;
}

// One zip operation: the component's slot with the archive's wide absolute name first.
class Zip {
  public:
    Zip(void*& pi, const wchar_t* pszArchive)
        : m_pi(Composant(pi)),
          m_archive(Chemin(pszArchive)),
          m_large(Large(m_archive)),
          m_reglages(ReglagesDe(m_archive)) {}
    template <class... A>
    int32_t Appel(unsigned nSlot, A... args) const {
        if (!m_pi) return rz::kIndisponible;
        return CallSlot<int32_t>(m_pi, nSlot, m_large.c_str(), args...);
    }
    const std::string& Archive() const { return m_archive; }
    const Reglages& R() const { return m_reglages; }
    const wchar_t* MotDePasse() const {
        return m_reglages.motDePasse.empty() ? nullptr : m_reglages.motDePasse.c_str();
    }

    int32_t Ajoute(const std::string& fichier, const std::string& nom) const {
        return Appel(rz::kSlotAjoute, Large(fichier).c_str(), Large(nom).c_str(),
                     m_reglages.nNiveau, MotDePasse());
    }
    // Several members, the archive written once: (file, name) pairs, an empty file for a folder
    // entry.  Stops at the first member that fails, the ones before it added.
    int32_t AjouteListe(const std::vector<std::pair<std::wstring, std::wstring>>& membres) const {
        if (membres.empty()) return rz::kOk;
        if (membres.size() > size_t(INT32_MAX)) return rz::kArgument;
        std::vector<rz::ZipAjout> v;
        v.reserve(membres.size());
        for (const auto& [fichier, nom] : membres) v.push_back({fichier.c_str(), nom.c_str()});
        return Appel(rz::kSlotAjouteListe, int32_t(v.size()), v.data(), m_reglages.nNiveau,
                     MotDePasse());
    }
    // Deliberate behaviour: zip-extract-no-link-below (docs/deliberate-behaviour.md)
    // The member's folders below the destination folder are created and entered without
    // following links (here for folder entries, in the component for files).
    int32_t Extrait(const std::wstring& membre, const std::string& dossier,
                    bool bFichierSeul) const {
        std::string relatif;
        if (!zn::CheminExtraction(Utf8(membre), !bFichierSeul, relatif)) return rz::kArgument;
        if (!zn::CreeDossiersParents(dossier + "/")) return rz::kDestinationEcriture;
        if (!membre.empty() && membre.back() == L'/') {  // a folder entry
            std::vector<std::string> parties;
            if (!zn::PartiesSous(relatif, {}, parties)) return rz::kArgument;
            const int fd = ::open(dossier.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (fd < 0) return rz::kDestinationEcriture;
            int fdSous = -1;
            const zn::Ouverture o = zn::OuvreDossierSous(fd, parties, true, fdSous);
            ::close(fd);
            if (fdSous >= 0) ::close(fdSous);
            return o == zn::Ouverture::Ok     ? rz::kOk
                   : o == zn::Ouverture::Lien ? rz::kArgument
                                              : rz::kDestinationEcriture;
        }
        return Appel(rz::kSlotExtraitSous, membre.c_str(), Large(dossier).c_str(),
                     Large(relatif).c_str(), MotDePasse());
    }
    bool Entree(int32_t i, rz::ZipEntree& e) const {
        return Appel(rz::kSlotEntree, i, &e) == rz::kOk;
    }
    int32_t NbEntrees() const {
        int32_t n = 0;
        return Appel(rz::kSlotNbEntrees, &n) == rz::kOk ? n : -1;
    }
    std::vector<rz::ZipEntree> Entrees(std::vector<std::wstring>& noms) const {
        std::vector<rz::ZipEntree> v;
        const int32_t n = NbEntrees();
        for (int32_t i = 0; i < n; ++i) {
            rz::ZipEntree e{};
            if (!Entree(i, e)) break;
            noms.emplace_back(e.pszNom ? e.pszNom : L"");
            v.push_back(e);
        }
        return v;
    }
    // The member of that name, or false.
    bool Cherche(const wchar_t* pszMembre, rz::ZipEntree& e) const {
        std::vector<std::wstring> noms;
        const auto v = Entrees(noms);
        for (size_t i = 0; i < v.size(); ++i)
            if (noms[i] == pszMembre) {
                e = v[i];
                return true;
            }
        return false;
    }

  private:
    void* m_pi;
    std::string m_archive;
    std::wstring m_large;
    Reglages m_reglages;
};

int32_t AjouteFichier(const Zip& z, const wchar_t* pszFichier, int32_t nOption) {
    const std::string f = Chemin(pszFichier);
    return z.Ajoute(f, zn::NomDansArchive(f, DossierTravail(), nOption & kOptionChemin));
}

std::string DossierExtraction(const wchar_t* pszDossier) {
    return (pszDossier && *pszDossier) ? Chemin(pszDossier) : DossierTravail();
}

}  // namespace

int32_t CComposanteStandard::_zipCree_old(const wchar_t* pszArchive, int32_t nNiveau) {
    Zip z(m_piRadoDor, pszArchive);
    const int32_t s = z.Appel(rz::kSlotCree);
    if (s == rz::kOk) {
        std::lock_guard<std::mutex> l(G().m);
        G().parArchive[z.Archive()].nNiveau =
            (nNiveau >= 0 && nNiveau <= 9) ? nNiveau : kNiveauDefaut;
    }
    return s;
}

int32_t CComposanteStandard::_zipOuvre_old(const wchar_t* pszArchive) {
    return Zip(m_piRadoDor, pszArchive).Appel(rz::kSlotVerifie);
}

int32_t CComposanteStandard::_zipFerme_old(const wchar_t* pszArchive) {
    const std::string archive = Chemin(pszArchive);
    std::lock_guard<std::mutex> l(G().m);
    G().parArchive.erase(archive);
    return rz::kOk;
}

int32_t CComposanteStandard::_zipAjouteFichier_old(const wchar_t* pszArchive,
                                                   const wchar_t* pszFichier, int32_t nOption) {
    return AjouteFichier(Zip(m_piRadoDor, pszArchive), pszFichier, nOption);
}

int32_t CComposanteStandard::_zipAjouteRepertoire_old(const wchar_t* pszArchive,
                                                      const wchar_t* pszDossier, int32_t nOption) {
    const Zip z(m_piRadoDor, pszArchive);
    std::string dossier = Chemin(pszDossier);
    while (dossier.size() > 1 && dossier.back() == '/') dossier.pop_back();
    std::vector<std::string> fichiers, sousDossiers;
    if (!zn::ListeDossier(dossier, !(nOption & kOptionSansSousDossier), fichiers, sousDossiers))
        return rz::kSourceIllisible;
    // Names start with the folder's own name (or its path below the working folder).
    std::string prefixe = zn::NomDansArchive(dossier, DossierTravail(), nOption & kOptionChemin);
    if (!prefixe.empty()) prefixe += "/";
    // The whole folder in one change of the archive.
    std::vector<std::pair<std::wstring, std::wstring>> membres;
    membres.reserve(1 + sousDossiers.size() + fichiers.size());
    if (!prefixe.empty()) membres.emplace_back(L"", Large(prefixe));
    for (const auto& d : sousDossiers) membres.emplace_back(L"", Large(prefixe + d));
    for (const auto& f : fichiers)
        membres.emplace_back(Large(dossier + "/" + f), Large(prefixe + f));
    return z.AjouteListe(membres);
}

int32_t CComposanteStandard::_zipAjouteListeFichier_old(const wchar_t* pszArchive,
                                                        const wchar_t* pszListe, int32_t nOption) {
    const Zip z(m_piRadoDor, pszArchive);
    const std::string base = DossierTravail();
    std::vector<std::pair<std::wstring, std::wstring>> membres;
    for (const auto& f : zn::DecoupeListe(Utf8(pszListe))) {
        const std::string chemin = zn::Absolu(f, base);
        membres.emplace_back(Large(chemin),
                             Large(zn::NomDansArchive(chemin, base, nOption & kOptionChemin)));
    }
    return z.AjouteListe(membres);
}

int32_t CComposanteStandard::_zipExtraitFichier_old(const wchar_t* pszArchive,
                                                    const wchar_t* pszMembre,
                                                    const wchar_t* pszDossier, int32_t nOption) {
    return Zip(m_piRadoDor, pszArchive)
        .Extrait(pszMembre, DossierExtraction(pszDossier), nOption & kOptionChemin);
}

int32_t CComposanteStandard::_zipExtraitTout_old(const wchar_t* pszArchive,
                                                 const wchar_t* pszDossier, int32_t nOption) {
    const Zip z(m_piRadoDor, pszArchive);
    std::vector<std::wstring> noms;
    const auto v = z.Entrees(noms);
    if (z.NbEntrees() < 0) return z.Appel(rz::kSlotVerifie);
    const std::string dossier = DossierExtraction(pszDossier);
    for (const auto& n : noms)
        if (int32_t s = z.Extrait(n, dossier, nOption & kOptionChemin); s != rz::kOk) return s;
    return rz::kOk;
}

int32_t CComposanteStandard::_zipExtraitListeFichier_old(const wchar_t* pszArchive,
                                                         const wchar_t* pszListe,
                                                         const wchar_t* pszDossier,
                                                         int32_t nOption) {
    const Zip z(m_piRadoDor, pszArchive);
    const std::string dossier = DossierExtraction(pszDossier);
    for (const auto& m : zn::DecoupeListe(Utf8(pszListe)))
        if (int32_t s = z.Extrait(Large(m), dossier, nOption & kOptionChemin); s != rz::kOk)
            return s;
    return rz::kOk;
}

CXYString<wchar_t> CComposanteStandard::_zipExtraitChemin_old(const wchar_t* pszArchive,
                                                              int32_t nIndice) {
    rz::ZipEntree e{};
    if (nIndice < 1 || !Zip(m_piRadoDor, pszArchive).Entree(nIndice - 1, e) || !e.pszNom) return {};
    return yv::kit::Chaine(e.pszNom);
}

CXYString<wchar_t> CComposanteStandard::_zipListeFichier_old(const wchar_t* pszArchive) {
    std::vector<std::wstring> noms;
    Zip(m_piRadoDor, pszArchive).Entrees(noms);
    std::wstring liste;
    for (const auto& n : noms) liste += (liste.empty() ? L"" : L"\r\n") + n;
    return yv::kit::Chaine(liste);
}

namespace {
// Hands each member's name, its 1-based rank and the caller's value to the procedure, in the
// archive's order, until it answers false (or 0).  The number of members handed out; -1 when
// the archive cannot be read or the procedure cannot be found or run.
int32_t ListeParProcedure(CComposanteStandard& c, void*& pi, const wchar_t* pszArchive,
                          void* pProcedure, int32_t nValeur) {
    const yv::files::CProcedureAppelant procedure(c, pProcedure);
    if (!procedure.bTrouvee()) return -1;
    std::vector<std::wstring> noms;
    const Zip z(pi, pszArchive);
    if (z.NbEntrees() < 0) return -1;
    z.Entrees(noms);
    int32_t n = 0;
    for (const std::wstring& nom : noms) {
        const wchar_t* pszNom = nom.c_str();  // type 110: the address of a text pointer
        const int32_t nRang = n + 1;
        int64_t nReponse = 0;
        const int nType =
            procedure.nAppelle({{&pszNom, 110}, {&nRang, 8}, {&nValeur, 8}}, nReponse);
        if (nType < 0) return -1;
        ++n;
        if ((nType == 1 || nType == 8) && nReponse == 0) break;
    }
    return n;
}
}  // namespace

int32_t CComposanteStandard::_zipListeFichier_old(const wchar_t* pszArchive, void* pProcedure) {
    return ListeParProcedure(*this, m_piRadoDor, pszArchive, pProcedure, 0);
}

int32_t CComposanteStandard::_zipListeFichier_old(const wchar_t* pszArchive, void* pProcedure,
                                                  int32_t nValeur) {
    return ListeParProcedure(*this, m_piRadoDor, pszArchive, pProcedure, nValeur);
}

int32_t CComposanteStandard::_zipNbFichier_old(const wchar_t* pszArchive) {
    return Zip(m_piRadoDor, pszArchive).NbEntrees();
}

int32_t CComposanteStandard::_zipNbPartie_old(const wchar_t* pszArchive) {
    return Zip(m_piRadoDor, pszArchive).Appel(rz::kSlotVerifie) == rz::kOk ? 1 : -1;  // never split
}

int64_t CComposanteStandard::_zipTailleFichier_old(const wchar_t* pszArchive,
                                                   const wchar_t* pszMembre) {
    rz::ZipEntree e{};
    return Zip(m_piRadoDor, pszArchive).Cherche(pszMembre, e) ? e.nTaille : -1;
}

int64_t CComposanteStandard::_zipTailleFichierCompresse_old(const wchar_t* pszArchive,
                                                            const wchar_t* pszMembre) {
    rz::ZipEntree e{};
    return Zip(m_piRadoDor, pszArchive).Cherche(pszMembre, e) ? e.nTailleCompressee : -1;
}

int64_t CComposanteStandard::_zipTailleTotale_old(const wchar_t* pszArchive) {
    const Zip z(m_piRadoDor, pszArchive);
    if (z.NbEntrees() < 0) return -1;
    std::vector<std::wstring> noms;
    int64_t n = 0;
    for (const auto& e : z.Entrees(noms)) n += e.nTaille;
    return n;
}

yv::dt::CDateTime CComposanteStandard::_zipDateHeureFichier_old(const wchar_t* pszArchive,
                                                                const wchar_t* pszMembre) {
    yv::dt::CDateTime d;
    rz::ZipEntree e{};
    if (!Zip(m_piRadoDor, pszArchive).Cherche(pszMembre, e)) return d;
    const time_t t = static_cast<time_t>(e.nDate);
    struct tm tm {};
    if (localtime_r(&t, &tm))
        d.Set(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
    return d;
}

bool CComposanteStandard::_zipEstUneArchive_old(const wchar_t* pszArchive) {
    return Zip(m_piRadoDor, pszArchive).Appel(rz::kSlotVerifie) == rz::kOk;
}

bool CComposanteStandard::_zipMotDePasse_old(const wchar_t* pszArchive,
                                             const wchar_t* pszMotDePasse) {
    const std::string archive = Chemin(pszArchive);
    std::lock_guard<std::mutex> l(G().m);
    G().parArchive[archive].motDePasse = pszMotDePasse;
    return true;
}

int32_t CComposanteStandard::_zipChangeMode_old(const wchar_t* pszArchive, int32_t nNiveau) {
    if (nNiveau < 0 || nNiveau > 9) return rz::kArgument;
    const std::string archive = Chemin(pszArchive);
    std::lock_guard<std::mutex> l(G().m);
    G().parArchive[archive].nNiveau = nNiveau;
    return rz::kOk;
}

CXYString<wchar_t> CComposanteStandard::_zipMsgErreur_old(int32_t nCode) {
    if (nCode < rz::kOk || nCode > rz::kIndisponible) nCode = rz::kArgument;
    wchar_t* psz =
        DLLRES_pszLoadString(&gstMyModuleInfo8, kMessageStatut + static_cast<uint32_t>(nCode));
    CXYString<wchar_t> s = yv::kit::Chaine(psz ? psz : L"");
    free(psz);
    return s;
}

CXYString<wchar_t> CComposanteStandard::_zipRepertoireDeTravail_old() {
    return yv::kit::Chaine(Large(DossierTravail()));
}

CXYString<wchar_t> CComposanteStandard::_zipRepertoireDeTravail_old(const wchar_t* pszDossier) {
    const std::string d = Chemin(pszDossier);
    if (::access(d.c_str(), F_OK) != 0) return {};
    std::lock_guard<std::mutex> l(G().m);
    G().dossier = d;
    return yv::kit::Chaine(Large(d));
}

CXYString<wchar_t> CComposanteStandard::_zipCommentaire_old(const wchar_t* pszArchive) {
    const wchar_t* psz = nullptr;
    if (Zip(m_piRadoDor, pszArchive)
            .Appel(rz::kSlotCommentaire, static_cast<const wchar_t*>(nullptr), &psz) != rz::kOk)
        return {};
    return yv::kit::Chaine(psz ? psz : L"");
}

bool CComposanteStandard::_zipCommentaire_old(const wchar_t* pszArchive, const wchar_t* pszTexte) {
    return Zip(m_piRadoDor, pszArchive)
               .Appel(rz::kSlotChangeCommentaire, static_cast<const wchar_t*>(nullptr), pszTexte) ==
           rz::kOk;
}

CXYString<wchar_t> CComposanteStandard::_zipFichierCommentaire_old(const wchar_t* pszArchive,
                                                                   const wchar_t* pszMembre) {
    const wchar_t* psz = nullptr;
    if (Zip(m_piRadoDor, pszArchive).Appel(rz::kSlotCommentaire, pszMembre, &psz) != rz::kOk)
        return {};
    return yv::kit::Chaine(psz ? psz : L"");
}

bool CComposanteStandard::_zipFichierCommentaire_old(const wchar_t* pszArchive,
                                                     const wchar_t* pszMembre,
                                                     const wchar_t* pszTexte) {
    return Zip(m_piRadoDor, pszArchive).Appel(rz::kSlotChangeCommentaire, pszMembre, pszTexte) ==
           rz::kOk;
}

int32_t CComposanteStandard::_zipRenommeFichier_old(const wchar_t* pszArchive,
                                                    const wchar_t* pszAncien,
                                                    const wchar_t* pszNouveau) {
    return Zip(m_piRadoDor, pszArchive).Appel(rz::kSlotRenomme, pszAncien, pszNouveau);
}

int32_t CComposanteStandard::_zipSupprimeFichier_old(const wchar_t* pszArchive,
                                                     const wchar_t* pszMembre) {
    return Zip(m_piRadoDor, pszArchive).Appel(rz::kSlotSupprime, pszMembre);
}

int32_t CComposanteStandard::_zipSupprimeListeFichier_old(const wchar_t* pszArchive,
                                                          const wchar_t* pszListe) {
    const Zip z(m_piRadoDor, pszArchive);
    for (const auto& m : zn::DecoupeListe(Utf8(pszListe)))
        if (int32_t s = z.Appel(rz::kSlotSupprime, Large(m).c_str()); s != rz::kOk) return s;
    return rz::kOk;
}
