// fCopieFichier and fRepCopie with a procedure of the calling program.
//
// Before each file, the procedure receives the source file's name, the target's name and the
// user value; it answers 0 to stop the copy (the function then answers false without error), 2
// to skip this file, anything else (or nothing) to copy it.  A procedure that does not exist
// copies nothing and raises an error.
#include "files/copy_functions.h"
#include "files/dir_binding.h"
#include "frame/composante.h"
#include "runtime/any.h"

using namespace yv::files;

namespace {

bool CopieProcedure(CComposanteStandard& c, const STManipAUB& source, const STManipAUB& cible,
                    void* pProcedure, const CAny& valeur, int32_t nOptions, bool bRepertoire) {
    const CProcedureAppelant procedure(c, pProcedure);
    if (!procedure.bTrouvee()) {
        MessageNiveau2(c, kMsgProcedure, 0, procedure.pszNom());
        return false;
    }
    bool bEchec = false;
    const RappelCopie rappel = [&](const std::string& s, const std::string& t) {
        const std::wstring ws = Affiche(s), wt = Affiche(t);
        const wchar_t* pszSource = ws.c_str();  // type 110: the address of a text pointer
        const wchar_t* pszCible = wt.c_str();
        int64_t nReponse = 0;
        const int nType =
            procedure.nAppelle({{&pszSource, 110}, {&pszCible, 110}, {&valeur, 31}}, nReponse);
        if (nType < 0) {
            bEchec = true;
            return Decision::Arreter;
        }
        if (nType == 1 || nType == 8) {
            if (nReponse == 0) return Decision::Arreter;
            if (nType == 8 && nReponse == 2) return Decision::Sauter;
        }
        return Decision::Copier;
    };
    const bool b = bRepertoire ? bRepCopie(c, source, cible, nOptions, &rappel)
                               : bCopie(c, source, cible, nOptions, &rappel);
    if (bEchec) MessageNiveau2(c, kMsgProcedure, 0, procedure.pszNom());
    return b;
}

}  // namespace

bool CComposanteStandard::fCopieFichier(const STManipAUB& source, const STManipAUB& cible,
                                        void* pProcedure, const CAny& valeur, int32_t nOptions) {
    return CopieProcedure(*this, source, cible, pProcedure, valeur, nOptions, false);
}

bool CComposanteStandard::fRepCopie(const STManipAUB& source, const STManipAUB& cible,
                                    void* pProcedure, const CAny& valeur, int32_t nOptions) {
    return CopieProcedure(*this, source, cible, pProcedure, valeur, nOptions, true);
}
