// fCopieFichier, fRepCopie, fRepDeplace, fDeplaceFichier.
//
// Everything is copied by the library itself (copy.h): no command is run, so no name, whatever
// characters it holds, can change what happens.  The results on disk are those of `cp -f`,
// `cp -f -r` and `mv -f`, with these choices where a shell would have surprised its user:
// - a pattern's "*" also matches names beginning with "." (a shell would leave them behind);
// - a pattern with option 1 also copies the matching entries of every subdirectory, to the same
//   place under the destination (cp would copy only the top level's matches);
// - copying a directory onto a destination that already holds a directory of its name merges
//   into it (cp would nest a second copy inside);
// - a directory copied without option 1 gives its top-level files (cp would refuse it);
// - a source that is neither a directory nor a regular file (a FIFO, a device) is refused;
// - a move across file systems removes the source only after all of it was copied.
//
// Options (fcp...): 1 recursive; 2 and 4 send a single file through the tree path, which gives
// the same result here.  With a procedure (code 67), the procedure is called before each file
// with the source and target names and the user value, and answers 0 to stop the copy, 2 to
// skip this file, anything else to copy it.  The host is asked before each file whether the user
// interrupted the running code; an interruption stops the copy (false).
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "files/copy.h"
#include "files/copy_functions.h"
#include "files/dir_binding.h"
#include "files/dir_errors.h"
#include "files/listing.h"
#include "files/paths.h"
#include "frame/composante.h"

namespace yv::files {

namespace {

bool bRaiseCopie(CComposanteStandard& c, const BilanCopie& b, const std::wstring& source,
                 const std::wstring& cible) {
    if (b.eFin == FinCopie::Complet) return true;
    if (b.eFin == FinCopie::Echec) {
        yv::kit::Leve(c, erreurs_rep::kCopie,
                      (b.source.empty() ? source : Affiche(b.source)).c_str(),
                      (b.cible.empty() ? cible : Affiche(b.cible)).c_str());
        AjouteErreurSysteme(c.pclGetError(), b.nErreur);
    }
    return false;
}

}  // namespace

bool bCopie(CComposanteStandard& c, const STManipAUB& argSource, const STManipAUB& argCible,
            int32_t nOptions, const RappelCopie* pProcedure) {
    if (bRefuseNomAvecZero(c, argSource) || bRefuseNomAvecZero(c, argCible)) return false;
    const std::wstring sourceW = TexteArgument(argSource), cibleW = TexteArgument(argCible);
    if (sourceW.empty() || cibleW.empty()) {
        yv::kit::Leve(c, erreurs_rep::kNomVide);
        return false;
    }
    if (cibleW.find_first_of(L"*?") != std::wstring::npos) {
        yv::kit::Leve(c, erreurs_rep::kJokerDestination, cibleW.c_str());
        return false;
    }
    if (cibleW.size() > kMaxChemin || sourceW.size() > kMaxChemin) {
        yv::kit::Leve(c, erreurs_rep::kNomTropLong,
                      (cibleW.size() > kMaxChemin ? cibleW : sourceW).c_str(),
                      static_cast<int>(kMaxChemin));
        return false;
    }
    std::string source, cible;
    if (!bCheminAbsolu(NomArgument(argSource), source) ||
        !bCheminAbsolu(NomArgument(argCible), cible)) {
        yv::kit::Leve(c, erreurs_rep::kCopie, sourceW.c_str(), cibleW.c_str());
        AjouteErreurSysteme(c.pclGetError(), errno);
        return false;
    }
    // Only a directory or a regular file is copied: a FIFO or a device named here would make
    // the copy wait for ever or read without end.
    // Deliberate behaviour: files-copy-special-source (docs/deliberate-behaviour.md)
    const bool bJoker = bContientJoker(PartieNom(source));
    if (bContientJoker(PartieRepertoire(source)) ||
        (!bJoker && !bEstRepertoire(source) && !bEstFichier(source))) {
        yv::kit::Leve(c, erreurs_rep::kSourceAbsente, sourceW.c_str());
        return false;
    }

    // The host is asked before each file whether the user interrupted the running code.
    const yv::host::STJXAppel* pAppel = c.pstGetAppel();
    OptionsCopie options;
    options.interrompu = [pAppel] { return pAppel && yv::host::vm::bInterruption(pAppel); };
    const bool bRecursif = (nOptions & 1) != 0;
    const bool bVersRepertoire = cible.back() == '/' || bEstRepertoire(cible);
    const std::string cibleNette =
        cible.size() > 1 && cible.back() == '/' ? cible.substr(0, cible.size() - 1) : cible;

    // A pattern: the same walk with or without a procedure.  With option 1 every subdirectory
    // is searched for matching entries too, as the listings do.
    // Deliberate behaviour: files-copy-pattern-walk (docs/deliberate-behaviour.md)
    if (bJoker) {
        const BilanCopie b = CopieEnsemble(std::string(PartieRepertoire(source)), PartieNom(source),
                                           cibleNette, bRecursif, pProcedure, options);
        return bRaiseCopie(c, b, sourceW, cibleW);
    }
    std::string sourceNette = source;
    while (sourceNette.size() > 1 && sourceNette.back() == '/') sourceNette.pop_back();
    // Deliberate behaviour: files-copy-merge-folder (docs/deliberate-behaviour.md)
    const std::string cibleFinale =
        bVersRepertoire ? Concatene(cibleNette, PartieNom(sourceNette)) : cibleNette;
    if (bEstRepertoire(sourceNette)) {
        // Deliberate behaviour: files-copy-folder-flat (docs/deliberate-behaviour.md)
        const BilanCopie b =
            CopieRepertoire(sourceNette, cibleFinale, bRecursif, pProcedure, options);
        return bRaiseCopie(c, b, sourceW, cibleW);
    }

    // One file.
    if (const Resultat r = CreeRepertoires(RepertoireParent(cibleFinale)); !r) {
        MessageNiveau2(c, kMsgCreationRep, r.nErreur,
                       Affiche(RepertoireParent(cibleFinale)).c_str());
        return false;
    }
    if (options.interrompu()) return false;
    const Decision d = pProcedure ? (*pProcedure)(sourceNette, cibleFinale) : Decision::Copier;
    if (d == Decision::Arreter) return false;
    if (d == Decision::Sauter) return true;
    if (const Resultat r = CopieFichier(sourceNette, cibleFinale); !r) {
        yv::kit::Leve(c, erreurs_rep::kCopie, sourceW.c_str(), Affiche(cibleFinale).c_str());
        AjouteErreurSysteme(c.pclGetError(), r.nErreur);
        return false;
    }
    return true;
}

bool bRepCopie(CComposanteStandard& c, const STManipAUB& argRep, const STManipAUB& argCible,
               int32_t nOptions, const RappelCopie* pProcedure) {
    if (bRefuseNomAvecZero(c, argRep) || bRefuseNomAvecZero(c, argCible)) return false;
    std::wstring rep = TexteArgument(argRep);
    if (rep.empty()) {
        yv::kit::Leve(c, erreurs_rep::kNomVide);
        return false;
    }
    if (rep.find_first_of(L"*?") == std::wstring::npos) {
        if (!bEstRepertoire(NomSysteme(rep))) {
            yv::kit::Leve(c, erreurs_rep::kRepInvalide, rep.c_str());
            return false;
        }
        while (rep.size() > 1 && (rep.back() == L'/' || rep.back() == L'\\')) rep.pop_back();
        rep += L"/*";
    }
    CXYString<wchar_t> source(rep.c_str(), static_cast<int>(rep.size()));
    const STManipAUB argSource{source.pszGet(), STManipAUB::kChaineW};
    if (bCopie(c, argSource, argCible, nOptions, pProcedure)) return true;
    if (!c.pclGetError()->bEstErreur() && pProcedure == nullptr)
        yv::kit::Leve(c, erreurs_rep::kCopieRep, rep.c_str(), TexteArgument(argCible).c_str());
    return false;
}

}  // namespace yv::files

using namespace yv::files;

bool CComposanteStandard::fCopieFichier(const STManipAUB& source, const STManipAUB& cible,
                                        int32_t nOptions) {
    return bCopie(*this, source, cible, nOptions, nullptr);
}

bool CComposanteStandard::fRepCopie(const STManipAUB& rep, const STManipAUB& cible,
                                    int32_t nOptions) {
    return bRepCopie(*this, rep, cible, nOptions, nullptr);
}

// fRepDeplace(directory, destination[, options]): `mv -f`: into the destination when it is an
// existing directory, else under the destination's name.  Without option 1 a directory that is
// not empty is refused.  A name ending in "/*.*" or "/*" names its directory.
bool CComposanteStandard::fRepDeplace(const STManipAUB& argRep, const STManipAUB& argCible,
                                      int32_t nOptions) {
    if (bRefuseNomAvecZero(*this, argRep) || bRefuseNomAvecZero(*this, argCible)) return false;
    const std::wstring repW = TexteArgument(argRep), cibleW = TexteArgument(argCible);
    if (repW.empty() || cibleW.empty()) {
        yv::kit::Leve(*this, erreurs_rep::kNomVide);
        return false;
    }
    std::string rep = NomArgument(argRep);
    for (const char* suffixe : {"/*.*", "/*"}) {
        if (rep.size() > 4 && rep.ends_with(suffixe)) rep.resize(rep.size() - strlen(suffixe));
    }
    while (rep.size() > 1 && rep.back() == '/') rep.pop_back();
    if (!bEstRepertoire(rep)) {
        yv::kit::Leve(*this, erreurs_rep::kRepInvalide, repW.c_str());
        return false;
    }
    std::vector<std::string> noms;
    if ((nOptions & 1) == 0 && nLitRepertoire(rep, noms) == 0 && !noms.empty()) {
        yv::kit::Leve(*this, erreurs_rep::kRepNonVide, repW.c_str());
        return false;
    }
    std::string cible = NomArgument(argCible);
    if (bEstRepertoire(cible)) cible = Concatene(cible, PartieNom(rep));
    while (cible.size() > 1 && cible.back() == '/') cible.pop_back();
    const BilanCopie b = Deplace(rep, cible);
    if (b.eFin != FinCopie::Complet) {
        yv::kit::Leve(*this, erreurs_rep::kCopieRep, repW.c_str(), cibleW.c_str());
        AjouteErreurSysteme(pclGetError(), b.nErreur);
        return false;
    }
    return true;
}

// fDeplaceFichier(file, destination[, options]): moves one file, into the destination when it
// is a directory (or ends with "/").  An existing target is replaced only with option 1; across
// file systems the file is copied with its dates, then removed.
bool CComposanteStandard::fDeplaceFichier(const STManipAUB& argSource, const STManipAUB& argCible,
                                          int32_t nOptions) {
    if (bRefuseNomAvecZero(*this, argSource) || bRefuseNomAvecZero(*this, argCible)) return false;
    const std::wstring sourceW = TexteArgument(argSource), cibleW = TexteArgument(argCible);
    if (sourceW.empty() || cibleW.empty()) {
        yv::kit::Leve(*this, erreurs_rep::kNomVide);
        return false;
    }
    const std::string source = NomArgument(argSource);
    std::string cible = NomArgument(argCible);
    struct stat st {};
    if (lstat(source.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) {
        yv::kit::Leve(*this, erreurs_rep::kSourceAbsente, sourceW.c_str());
        return false;
    }
    if (cible.back() == '/' || bEstRepertoire(cible)) cible = Concatene(cible, PartieNom(source));
    if (const Resultat r = CreeRepertoires(RepertoireParent(cible)); !r) {
        MessageNiveau2(*this, kMsgCreationRep, r.nErreur, cibleW.c_str());
        return false;
    }
    int e = 0;
    if ((nOptions & 1) == 0) {
        if (renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, cible.c_str(), RENAME_NOREPLACE) != 0) {
            e = errno;
            if (e == EINVAL || e == ENOSYS || e == EXDEV) e = bExiste(cible) ? EEXIST : EXDEV;
        }
    } else if (rename(source.c_str(), cible.c_str()) != 0) {
        e = errno;
    }
    if (e == EXDEV) {
        const BilanCopie b = Deplace(source, cible);
        e = b.eFin == FinCopie::Complet ? 0 : b.nErreur;
    }
    if (e) {
        MessageNiveau2(*this, kMsgDeplacement, e, sourceW.c_str(), Affiche(cible).c_str());
        return false;
    }
    return true;
}
