// fDecoupe, fRegroupe, fCompare (and fCherche in search_functions.cpp).
//
// fDecoupe(source, part size[, destination base[, options]]) cuts the file into parts named
// "<base>.001", "<base>.002"... and answers their number (0 on failure); option
// fdSupprimeSource (1) removes the source as the parts are written.  fRegroupe(base
// [, destination[, options]]) joins them back; option 1 removes each part once appended,
// fdEcraseDestination (2) allows replacing an existing destination.  See split_join.h for what
// is left on disk when either stops half way.  A last argument names a procedure that follows
// the progress (see CJaugeDecoupe); the user may interrupt either (the function then answers 0
// or false without an error, and leaves the disk as after a failure).
#include <cerrno>
#include <functional>
#include <string>

#include "files/dir_binding.h"
#include "files/dir_errors.h"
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
        MessageNiveau2(c, kMsgOuvertureRep, errno, L".");
        return false;
    }
    if (NomAffiche(absolu).size() > nMax) {
        yv::kit::Leve(c, erreurs_rep::kNomDecoupeTropLong, psz, static_cast<int>(nMax));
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
            yv::kit::Leve(c, erreurs_rep::kOuverture, nom.c_str());
            break;
        case EtatDecoupe::PasUnFichier:
            yv::kit::Leve(c, erreurs_rep::kPasUnFichier, nom.c_str());
            return;
        case EtatDecoupe::TailleInvalide:
            yv::kit::Leve(c, erreurs_rep::kTaillePartie, pszSource, L"0");
            break;
        case EtatDecoupe::TropDeParties:
            yv::kit::Leve(
                c, bDecoupe ? erreurs_rep::kTropDeParties : erreurs_rep::kTropDePartiesJointes,
                Groupes(b.nParties).c_str(), Groupes(b.nMax).c_str());
            break;
        case EtatDecoupe::PartieExiste:
            yv::kit::Leve(c, erreurs_rep::kPartieExiste, pszSource, nom.c_str());
            break;
        case EtatDecoupe::EspaceInsuffisant:
            yv::kit::Leve(c, erreurs_rep::kEspaceInsuffisant, nom.c_str());
            break;
        case EtatDecoupe::EspaceIllisible:
            yv::kit::Leve(c, erreurs_rep::kEspaceIllisible, nom.c_str());
            break;
        case EtatDecoupe::EcriturePartie:
        case EtatDecoupe::CreationDestination:
            yv::kit::Leve(c, erreurs_rep::kCreationDestination, nom.c_str());
            break;
        case EtatDecoupe::LectureCourte:
            yv::kit::Leve(c, erreurs_rep::kLectureCourte, nom.c_str());
            break;
        case EtatDecoupe::Troncature:
            yv::kit::Leve(c, erreurs_rep::kTroncature, nom.c_str());
            break;
        case EtatDecoupe::Suppression:
            yv::kit::Leve(c, erreurs_rep::kSuppression, nom.c_str());
            break;
        case EtatDecoupe::AucunePartie:
            yv::kit::Leve(c, erreurs_rep::kAucunePartie, nom.c_str());
            break;
        case EtatDecoupe::TaillePartie:
            yv::kit::Leve(c, erreurs_rep::kTaillePartieIllisible, nom.c_str());
            break;
        case EtatDecoupe::DestinationExiste:
            yv::kit::Leve(c, erreurs_rep::kDestinationExiste, nom.c_str());
            break;
        case EtatDecoupe::OuverturePartie:
            yv::kit::Leve(c, erreurs_rep::kOuverturePartie, nom.c_str());
            break;
        case EtatDecoupe::CopiePartie:
            yv::kit::Leve(c, erreurs_rep::kCopiePartie, nom.c_str());
            break;
        case EtatDecoupe::Interrompu:
            return;  // the user's or the procedure's choice: no error
    }
    AjouteErreurSysteme(c.pclGetError(), b.nErreur);
}

// The gauge of a split or join: the host's interruption is polled after every piece, and the
// caller's procedure, when one is given, receives (the file's name, bytes done, total bytes)
// each time another hundredth is done; an answer false or 0 stops the operation.
class CJaugeDecoupe {
  public:
    CJaugeDecoupe(CComposanteStandard& c, void* pProcedure, const wchar_t* pszNom)
        : m_pAppel(c.pstGetAppel()), m_procedure(c, pProcedure), m_pszNom(pszNom) {}
    // A procedure was named but the calling program has none of that name.
    bool bProcedureAbsente() const { return *m_procedure.pszNom() != 0 && !m_procedure.bTrouvee(); }
    const wchar_t* pszProcedure() const { return m_procedure.pszNom(); }
    bool operator()(int64_t nFait, int64_t nTotal) {
        if (m_pAppel && yv::host::vm::bInterruption(m_pAppel)) return false;
        if (!m_procedure.bTrouvee()) return true;
        const int64_t nCentieme = nTotal > 0 ? nFait * 100 / nTotal : 100;
        if (nCentieme == m_nDernier) return true;
        m_nDernier = nCentieme;
        int64_t nReponse = 0;
        const int nType = m_procedure.nAppelle(
            {{&m_pszNom, 110}, {&nFait, yv::host::kTypeInt64}, {&nTotal, yv::host::kTypeInt64}},
            nReponse);
        return !((nType == 1 || nType == 8) && nReponse == 0);
    }

  private:
    const yv::host::STJXAppel* m_pAppel;
    CProcedureAppelant m_procedure;
    const wchar_t* m_pszNom;
    int64_t m_nDernier = -1;
};

}  // namespace

int32_t CComposanteStandard::fDecoupe(const wchar_t* pszSource, int64_t nTaille,
                                      const wchar_t* pszBase, int32_t nOptions) {
    return fDecoupe(pszSource, nTaille, pszBase, nOptions, nullptr);
}

bool CComposanteStandard::fRegroupe(const wchar_t* pszBase, const wchar_t* pszDestination,
                                    int32_t nOptions) {
    return fRegroupe(pszBase, pszDestination, nOptions, nullptr);
}

int32_t CComposanteStandard::fDecoupe(const wchar_t* pszSource, int64_t nTaille,
                                      const wchar_t* pszBase, int32_t nOptions, void* pProcedure) {
    if (!*pszSource) {
        yv::kit::Leve(*this, erreurs_rep::kNomVide);
        return 0;
    }
    std::string source, base;
    if (!bNomAbsolu(*this, pszSource, kMaxSource, source)) return 0;
    if (!bNomAbsolu(*this, *pszBase ? pszBase : pszSource, kMaxBase, base)) return 0;
    if (base.back() == '/' || PartieNom(base).empty()) {
        yv::kit::Leve(*this, erreurs_rep::kBaseSansNom, *pszBase ? pszBase : pszSource);
        return 0;
    }
    if (nTaille <= 0) {
        yv::kit::Leve(*this, erreurs_rep::kTaillePartie, pszSource,
                      std::to_wstring(nTaille).c_str());
        return 0;
    }
    CJaugeDecoupe clJauge(*this, pProcedure, pszSource);
    if (clJauge.bProcedureAbsente()) {
        MessageNiveau2(*this, kMsgProcedure, 0, clJauge.pszProcedure());
        return 0;
    }
    const Jauge jauge = std::ref(clJauge);
    const BilanDecoupe b = Decoupe(source, nTaille, base, nOptions & 1, &jauge);
    RaiseDecoupe(*this, b, pszSource, true);
    // A source that could not be removed at the end: the parts are complete all the same.
    return b.eEtat == EtatDecoupe::Ok || b.eEtat == EtatDecoupe::Suppression
               ? static_cast<int32_t>(b.nParties)
               : 0;
}

bool CComposanteStandard::fRegroupe(const wchar_t* pszBase, const wchar_t* pszDestination,
                                    int32_t nOptions, void* pProcedure) {
    if (!*pszBase) {
        yv::kit::Leve(*this, erreurs_rep::kNomVide);
        return false;
    }
    std::string base, destination;
    if (!bNomAbsolu(*this, pszBase, kMaxBase, base)) return false;
    if (!bNomAbsolu(*this, *pszDestination ? pszDestination : pszBase, kMaxSource, destination))
        return false;
    CJaugeDecoupe clJauge(*this, pProcedure, pszBase);
    if (clJauge.bProcedureAbsente()) {
        MessageNiveau2(*this, kMsgProcedure, 0, clJauge.pszProcedure());
        return false;
    }
    const Jauge jauge = std::ref(clJauge);
    const BilanDecoupe b = Regroupe(base, destination, nOptions & 1, nOptions & 2, &jauge);
    RaiseDecoupe(*this, b, pszBase, false);
    return b.eEtat == EtatDecoupe::Ok;
}

// fCompare(first, second[, bytes]): 0 same, 1 different, -1 / -2 the first / second file cannot
// be opened, -3 another failure.
int32_t CComposanteStandard::fCompare(const wchar_t* pszPremier, const wchar_t* pszSecond,
                                      int64_t nOctets) {
    if (!*pszPremier || !*pszSecond) {
        yv::kit::Leve(*this, erreurs_rep::kNomVide);
        return -3;
    }
    const ResultatCompare r =
        CompareFichiers(NomArgument(pszPremier), NomArgument(pszSecond), nOctets < 0 ? 0 : nOctets);
    if (r.bPasUnFichier) {
        yv::kit::Leve(*this, erreurs_rep::kPasUnFichier,
                      r.nResultat == -1 ? pszPremier : pszSecond);
    } else if (r.nResultat == -1 || r.nResultat == -2) {
        yv::kit::Leve(*this, erreurs_rep::kOuverture, r.nResultat == -1 ? pszPremier : pszSecond);
        AjouteErreurSysteme(pclGetError(), r.nErreur);
    } else if (r.nResultat == -3) {
        MessageNiveau2(*this, kMsgLecture, r.nErreur, pszPremier, pszSecond);
    }
    return r.nResultat;
}
