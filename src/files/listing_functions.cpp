// fListeFichier, fListeRepertoire (text forms here; the procedure forms in
// listing_procedure_functions.cpp), fRep and the selectors.
//
// Listing options: 0x2 do not descend into subdirectories; 0x4 the user may interrupt (the host
// is asked before each entry); 0x10 one detailed line per file ("path\tsize\tYYYYMMDDHHMMSS\t
// letters", D directory, H hidden, R no write permission); 0x100 leave out hidden files and
// 0x200 do not descend into hidden directories (both for the detailed form of fListeFichier
// only: the plain lists show hidden entries whatever these bits say); 0x1000 Unicode text (the
// text is always handed over as a wide string here).  A mask without directory lists the
// current directory, whose absolute path then starts every entry.
#include <time.h>

#include <map>
#include <mutex>

#include "files/dir_binding.h"
#include "files/listing.h"
#include "files/listing_walk.h"
#include "files/paths.h"
#include "frame/composante.h"

using namespace yv::files;

namespace {

std::wstring LigneDetaillee(const Entree& e) {
    struct tm t {};
    const time_t nDate = static_cast<time_t>(e.nDateModif);
    localtime_r(&nDate, &t);
    std::wstring lettres;
    if (e.nAttributs & kAttrRepertoire) lettres += L'D';
    if (e.nAttributs & kAttrCache) lettres += L'H';
    if ((e.nAttributs & kAttrEcriture) == 0) lettres += L'R';
    wchar_t tampon[96];
    swprintf(tampon, sizeof tampon / sizeof *tampon, L"\t%lld\t%04i%02i%02i%02i%02i%02i\t",
             static_cast<long long>(e.nTaille), t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
             t.tm_hour, t.tm_min, t.tm_sec);
    return Affiche(e.Complet()) + tampon + lettres;
}

CXYString<wchar_t> ListeTexte(CComposanteStandard& c, const STManipAUB& masque, int32_t nOptions,
                              bool bRepertoires) {
    std::wstring texte;
    const auto rappel = [&](const Entree& e, int) {
        if (!texte.empty()) texte += L"\r\n";
        if ((nOptions & kListeDetail) && !bRepertoires)
            texte += LigneDetaillee(e);
        else
            texte += Affiche(e.Complet());
        return true;
    };
    if (nListe(c, masque, nOptions, bRepertoires, FormeListe::Texte, rappel) < 0) return {};
    return TexteHote(std::wstring_view(texte));
}

// The state of fRep between a first call (with a mask) and the following ones, per component.
struct EtatRep {
    CRecherche recherche;
};
std::mutex gMutexRep;
std::map<const void*, EtatRep> gEtatsRep;

CXYString<wchar_t> RepSuivant(CComposanteStandard& c, EtatRecherche eEtat, const Entree& e,
                              CRecherche& r) {
    switch (eEtat) {
        case EtatRecherche::Ok:
            return TexteHote(std::string_view(e.nom));
        case EtatRecherche::Aucun:
            return {};
        case EtatRecherche::OuvertureRep:
        case EtatRecherche::LectureRep:
        case EtatRecherche::LectureAttrib:
            MessageNiveau2(c,
                           eEtat == EtatRecherche::LectureAttrib  ? kMsgAttributs
                           : eEtat == EtatRecherche::OuvertureRep ? kMsgOuvertureRep
                                                                  : kMsgLectureRep,
                           r.nErreur(), L"");
            return {};
    }
    return {};
}

}  // namespace

CXYString<wchar_t> CComposanteStandard::fListeFichier(const STManipAUB& masque, int32_t nOptions) {
    return ListeTexte(*this, masque, nOptions, false);
}

CXYString<wchar_t> CComposanteStandard::fListeRepertoire(const STManipAUB& masque,
                                                         int32_t nOptions) {
    return ListeTexte(*this, masque, nOptions, true);
}

// fRep(mask[, required attributes]): the name of the first entry matching the mask (and holding
// every required attribute bit: 0x4000 directories, 0x8000 files, 0x80000000 hidden); fRep()
// the next one; an empty string when there is no (further) entry.
CXYString<wchar_t> CComposanteStandard::fRep(const wchar_t* pszMasque, int32_t nAttributs) {
    std::lock_guard verrou(gMutexRep);
    EtatRep& etat = gEtatsRep[this];
    Entree e;
    const EtatRecherche r =
        etat.recherche.Premier(NomArgument(pszMasque), static_cast<uint32_t>(nAttributs), 0, e);
    return RepSuivant(*this, r, e, etat.recherche);
}

CXYString<wchar_t> CComposanteStandard::fRep() {
    std::lock_guard verrou(gMutexRep);
    auto it = gEtatsRep.find(this);
    if (it == gEtatsRep.end()) return {};
    Entree e;
    const EtatRecherche r = it->second.recherche.Suivant(e);
    if (r != EtatRecherche::Ok) gEtatsRep.erase(it);
    return r == EtatRecherche::Ok ? TexteHote(std::string_view(e.nom)) : CXYString<wchar_t>();
}

// Selectors: the library runs without a user interface of its own, and a console host has no
// dialog to show, so a selector answers what a dialog closed without a choice answers: an empty
// string, without error.
CXYString<wchar_t> CComposanteStandard::fSelecteur(const wchar_t*, const wchar_t*, const wchar_t*,
                                                   const wchar_t*, const wchar_t*, int32_t) {
    return {};
}
CXYString<wchar_t> CComposanteStandard::fRepSelecteur(const wchar_t*, const wchar_t*, int32_t) {
    return {};
}
