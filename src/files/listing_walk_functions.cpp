/*
 * Lists the entries matching a mask. The mask is checked and split into a directory and a name
 * pattern, then given to the file or directory walk. The walk's callback counts the entries and
 * flags directory changes for the caller's callback. Answers the count, 0 when the starting
 * directory is missing, otherwise -1.
 */
#include "files/listing_walk.h"

#include <cerrno>

#include "files/dir_binding.h"
#include "files/dir_errors.h"
#include "files/paths.h"
#include "frame/composante.h"

namespace yv::files {

int64_t nListe(CComposanteStandard& c, const STManipAUB& masque, int32_t nOptions,
               bool bRepertoires, const RappelListe& rappel) {
    if (bRefuseNomAvecZero(c, masque)) return -1;
    const std::wstring texte = TexteArgument(masque);
    if (texte.size() > kMaxChemin) {
        yv::kit::Leve(c, erreurs_rep::kNomTropLong, texte.c_str(), static_cast<int>(kMaxChemin));
        return -1;
    }
    const std::string nom = NomArgument(masque);
    std::string repertoire(PartieRepertoire(nom));
    // A mask without a directory lists the current directory: bCheminAbsolu on "" gives it with a
    // final "/", e.g. "/home/u/". When the current directory cannot be read, the part stays empty.
    if (repertoire.empty() && !bCheminAbsolu("", repertoire)) repertoire.clear();

    OptionsParcours options;
    options.bRecursif = (nOptions & kListeSansSousRep) == 0;
    options.bCachesExclus = (nOptions & kListeSansCaches) != 0;
    options.bSansDescenteCachee = (nOptions & kListeSansDescenteCachee) != 0;

    int64_t nCompte = 0;
    std::string precedent;
    const yv::host::STJXAppel* pAppel = c.pstGetAppel();
    const auto pourChaque = [&](const Entree& e) {
        if ((nOptions & kListeInterruption) && pAppel && yv::host::vm::bInterruption(pAppel))
            return false;
        int nChangement = 0;
        // nChangement is 2 for the first entry when it lies in the starting directory, and 1 for
        // the first one elsewhere. Later it is 1 for any entry whose directory differs from the
        // previous entry's, else 0.
        if (nCompte == 0)
            nChangement = e.repertoire == repertoire ? 2 : 1;
        else if (e.repertoire != precedent)
            nChangement = 1;
        precedent = e.repertoire;
        ++nCompte;
        return rappel(e, nChangement);
    };
    const std::string_view masqueNom = PartieNom(nom);
    const Parcours p = bRepertoires
                           ? ParcoursRepertoires(repertoire, masqueNom, options, pourChaque)
                           : ParcoursFichiers(repertoire, masqueNom, options, pourChaque);
    if (p.eFin != FinParcours::Echec) return nCompte;
    if (p.chemin == repertoire && (p.nErreur == ENOENT || p.nErreur == ENOTDIR)) return 0;
    const auto& nMessage = p.eEtat == EtatRecherche::LectureAttrib ? kMsgAttributs
                           : p.eEtat == EtatRecherche::LectureRep  ? kMsgLectureRep
                                                                   : kMsgOuvertureRep;
    MessageNiveau2(c, nMessage, p.nErreur, Affiche(p.chemin).c_str());
    return -1;
}

}  // namespace yv::files
