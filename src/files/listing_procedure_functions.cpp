// fListeFichier and fListeRepertoire with a procedure of the calling program.
//
// The procedure receives, for each entry: its directory (with the final "/"), its name, the
// change indicator (flMemeRepertoire 0, flNouveauRepertoire 1, flRepertoireDepart 2) and the
// user value (0 when not given).  Options: 0x2 do not descend, 0x4 the user may interrupt (the
// text form's 0x10, 0x100 and 0x200 mean nothing here).  A boolean or integer answer of false
// (0) stops the listing; any other answer, or none, goes on.  The result is the number of
// entries handed to the procedure; 0 when the procedure does not exist.
#include "files/dir_binding.h"
#include "files/listing_walk.h"
#include "frame/composante.h"
#include "runtime/any.h"

using namespace yv::files;

namespace {

int32_t ListeProcedure(CComposanteStandard& c, const STManipAUB& masque, void* pProcedure,
                       const CAny* pValeur, int32_t nOptions, bool bRepertoires) {
    const CProcedureAppelant procedure(c, pProcedure);
    if (!procedure.bTrouvee()) return 0;
    bool bEchec = false;
    const int32_t nZero = 0;
    const auto rappel = [&](const Entree& e, int nChangement) {
        const std::wstring rep = Affiche(e.repertoire), nom = Affiche(e.nom);
        const wchar_t* pszRep = rep.c_str();  // type 110: the address of a text pointer
        const wchar_t* pszNom = nom.c_str();
        const int32_t n = nChangement;
        int64_t nReponse = 0;
        const int nType = procedure.nAppelle({{&pszRep, 110},
                                              {&pszNom, 110},
                                              {&n, 8},
                                              pValeur ? std::pair<const void*, int>{pValeur, 31}
                                                      : std::pair<const void*, int>{&nZero, 8}},
                                             nReponse);
        if (nType < 0) {
            bEchec = true;
            return false;
        }
        return !((nType == 1 || nType == 8) && nReponse == 0);
    };
    const int64_t n = nListe(c, masque, nOptions, bRepertoires, FormeListe::Procedure, rappel);
    if (bEchec) MessageNiveau2(c, kMsgProcedure, 0, procedure.pszNom());
    return n < 0 ? 0 : static_cast<int32_t>(n);
}

}  // namespace

int32_t CComposanteStandard::fListeFichier(const STManipAUB& masque, void* pProcedure) {
    return ListeProcedure(*this, masque, pProcedure, nullptr, 0, false);
}

int32_t CComposanteStandard::fListeFichier(const STManipAUB& masque, void* pProcedure,
                                           const CAny& valeur, int32_t nOptions) {
    return ListeProcedure(*this, masque, pProcedure, &valeur, nOptions, false);
}

int32_t CComposanteStandard::fListeRepertoire(const STManipAUB& masque, void* pProcedure) {
    return ListeProcedure(*this, masque, pProcedure, nullptr, 0, true);
}

int32_t CComposanteStandard::fListeRepertoire(const STManipAUB& masque, void* pProcedure,
                                              const CAny& valeur, int32_t nOptions) {
    return ListeProcedure(*this, masque, pProcedure, &valeur, nOptions, true);
}
