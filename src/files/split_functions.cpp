// fDecoupe, fRegroupe, fCompare (and fCherche in search_functions.cpp).
//
// fDecoupe(source, part size[, destination base[, options]]) cuts the file into parts named
// "<base>.001", "<base>.002"... and answers their number (0 on failure); option
// fdSupprimeSource (1) removes the source as the parts are written.  fRegroupe(base
// [, destination[, options]]) joins them back; option 1 removes each part once appended,
// fdEcraseDestination (2) allows replacing an existing destination.  See split_join.h for what
// is left on disk when either stops half way.
// 64-bit file offsets, sizes and inode numbers on 32-bit systems too.
#ifndef _FILE_OFFSET_BITS
#define _FILE_OFFSET_BITS 64
#endif
#include <cerrno>
#include <string>

#include "files/dir_binding.h"
#include "files/paths.h"
#include "files/search.h"
#include "files/split_join.h"
#include "frame/composante.h"

using namespace yv::files;

namespace {

// A count written by groups of three digits, as the numeric mask "999 999 999 ..." shows it.
std::wstring Groupes(int64_t n) {
    std::wstring chiffres = std::to_wstring(n);
    std::wstring r;
    for (size_t i = 0; i < chiffres.size(); ++i) {
        if (i > 0 && (chiffres.size() - i) % 3 == 0) r += L' ';
        r += chiffres[i];
    }
    return r;
}

// The absolute form of a name argument, within a length; false after raising the error.
bool bNomAbsolu(CComposanteStandard& c, const wchar_t* psz, size_t nMax, std::string& absolu) {
    if (!bCheminAbsolu(NomArgument(psz), absolu)) {
        MessageNiveau2(c.pclGetError(), kMsgOuvertureRep, errno, L".");
        return false;
    }
    if (NomAffiche(absolu).size() > nMax) {
        c.RaiseError(81861, psz, static_cast<int>(nMax));
        return false;
    }
    return true;
}

// Raises the error of a split or join that did not end well.
void RaiseDecoupe(CComposanteStandard& c, const BilanDecoupe& b, const wchar_t* pszSource,
                  bool bDecoupe) {
    const std::wstring nom = Affiche(b.nom);
    switch (b.eEtat) {
        case EtatDecoupe::Ok:
            return;
        case EtatDecoupe::OuvertureSource:
            c.RaiseError(80060, nom.c_str());
            break;
        case EtatDecoupe::TailleInvalide:
            c.RaiseError(81848, pszSource, L"0");
            break;
        case EtatDecoupe::TropDeParties:
            c.RaiseError(bDecoupe ? 81851 : 81859, Groupes(b.nParties).c_str(),
                         Groupes(b.nMax).c_str());
            break;
        case EtatDecoupe::PartieExiste:
            c.RaiseError(81850, pszSource, nom.c_str());
            break;
        case EtatDecoupe::EspaceInsuffisant:
            c.RaiseError(81862, nom.c_str());
            break;
        case EtatDecoupe::EspaceIllisible:
            c.RaiseError(81863, nom.c_str());
            break;
        case EtatDecoupe::EcriturePartie:
        case EtatDecoupe::CreationDestination:
            c.RaiseError(81856, nom.c_str());
            break;
        case EtatDecoupe::LectureCourte:
            c.RaiseError(81849, nom.c_str());
            break;
        case EtatDecoupe::Troncature:
            c.RaiseError(81852, nom.c_str());
            break;
        case EtatDecoupe::Suppression:
            c.RaiseError(81860, nom.c_str());
            break;
        case EtatDecoupe::AucunePartie:
            c.RaiseError(81854, nom.c_str());
            break;
        case EtatDecoupe::TaillePartie:
            c.RaiseError(81853, nom.c_str());
            break;
        case EtatDecoupe::DestinationExiste:
            c.RaiseError(81855, nom.c_str());
            break;
        case EtatDecoupe::OuverturePartie:
            c.RaiseError(81857, nom.c_str());
            break;
        case EtatDecoupe::CopiePartie:
            c.RaiseError(81858, nom.c_str());
            break;
    }
    AjouteErreurSysteme(c.pclGetError(), b.nErreur);
}

}  // namespace

int32_t CComposanteStandard::fDecoupe(const wchar_t* pszSource, int64_t nTaille) {
    return fDecoupe(pszSource, nTaille, L"", 0);
}

int32_t CComposanteStandard::fDecoupe(const wchar_t* pszSource, int64_t nTaille,
                                      const wchar_t* pszBase) {
    return fDecoupe(pszSource, nTaille, pszBase, 0);
}

int32_t CComposanteStandard::fDecoupe(const wchar_t* pszSource, int64_t nTaille,
                                      const wchar_t* pszBase, int32_t nOptions) {
    if (!*pszSource) {
        RaiseError(80059);
        return 0;
    }
    std::string source, base;
    if (!bNomAbsolu(*this, pszSource, kMaxSource, source)) return 0;
    if (!bNomAbsolu(*this, *pszBase ? pszBase : pszSource, kMaxBase, base)) return 0;
    if (base.back() == '/' || PartieNom(base).empty()) {
        RaiseError(81864, *pszBase ? pszBase : pszSource);
        return 0;
    }
    if (nTaille <= 0) {
        RaiseError(81848, pszSource, std::to_wstring(nTaille).c_str());
        return 0;
    }
    const BilanDecoupe b = Decoupe(source, nTaille, base, nOptions & 1);
    RaiseDecoupe(*this, b, pszSource, true);
    // A source that could not be removed at the end: the parts are complete all the same.
    return b.eEtat == EtatDecoupe::Ok || b.eEtat == EtatDecoupe::Suppression
               ? static_cast<int32_t>(b.nParties)
               : 0;
}

bool CComposanteStandard::fRegroupe(const wchar_t* pszBase) {
    return fRegroupe(pszBase, L"", 0);
}

bool CComposanteStandard::fRegroupe(const wchar_t* pszBase, const wchar_t* pszDestination) {
    return fRegroupe(pszBase, pszDestination, 0);
}

bool CComposanteStandard::fRegroupe(const wchar_t* pszBase, const wchar_t* pszDestination,
                                    int32_t nOptions) {
    if (!*pszBase) {
        RaiseError(80059);
        return false;
    }
    std::string base, destination;
    if (!bNomAbsolu(*this, pszBase, kMaxBase, base)) return false;
    if (!bNomAbsolu(*this, *pszDestination ? pszDestination : pszBase, kMaxSource, destination))
        return false;
    const BilanDecoupe b = Regroupe(base, destination, nOptions & 1, nOptions & 2);
    RaiseDecoupe(*this, b, pszBase, false);
    return b.eEtat == EtatDecoupe::Ok;
}

// fCompare(first, second[, bytes]): 0 same, 1 different, -1 / -2 the first / second file cannot
// be opened, -3 another failure.
int32_t CComposanteStandard::fCompare(const wchar_t* pszPremier, const wchar_t* pszSecond) {
    return fCompare(pszPremier, pszSecond, 0);
}

int32_t CComposanteStandard::fCompare(const wchar_t* pszPremier, const wchar_t* pszSecond,
                                      int64_t nOctets) {
    if (!*pszPremier || !*pszSecond) {
        RaiseError(80059);
        return -3;
    }
    const ResultatCompare r =
        CompareFichiers(NomArgument(pszPremier), NomArgument(pszSecond), nOctets < 0 ? 0 : nOctets);
    if (r.nResultat == -1 || r.nResultat == -2) {
        RaiseError(80060, r.nResultat == -1 ? pszPremier : pszSecond);
        AjouteErreurSysteme(pclGetError(), r.nErreur);
    } else if (r.nResultat == -3) {
        MessageNiveau2(pclGetError(), kMsgLecture, r.nErreur, pszPremier, pszSecond);
    }
    return r.nResultat;
}
