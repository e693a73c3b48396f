#include "files/file_open.h"

#include <new>

#include "files/disk_file.h"
#include "files/handle_table.h"

namespace yv::files {

SModeOuverture DecodeModeOuverture(uint32_t nMode) {
    SModeOuverture m{};
    const bool bLecture = nMode & MODE_LECTURE;
    const bool bEcriture = nMode & MODE_ECRITURE;
    if (nMode == 0 || nMode == MODE_UNICODE || nMode == MODE_ANSI || (bLecture && bEcriture))
        m.eAccess = IXStream::ACCESS_LECTURE_ECRITURE;
    else if (bLecture)
        m.eAccess = IXStream::ACCESS_LECTURE;
    else if (bEcriture)
        m.eAccess = IXStream::ACCESS_LECTURE_ECRITURE;
    else
        m.eAccess = IXStream::ACCESS_ECRITURE;
    m.bReessaiEcriture = bEcriture;
    const uint32_t nVerrou = MODE_BLOQUE_LECTURE | MODE_BLOQUE_ECRITURE;
    m.eShare = (nMode & nVerrou) == nVerrou ? IXStream::SHARE_EXCLUSIF : IXStream::SHARE_AUCUN;
    if (nMode & MODE_CREE_SI_ABSENT)
        m.eCreate = IXStream::CREATE_SI_ABSENT;
    else if (nMode & MODE_CREATION)
        m.eCreate = IXStream::CREATE_TRONQUE;
    else
        m.eCreate = IXStream::CREATE_EXISTANT;
    m.bAjout = nMode & MODE_AJOUT;
    m.bSupprimeALaFermeture = nMode & MODE_SUPPRIME_A_LA_FERMETURE;
    return m;
}

bool bHandleUnicode(uint32_t nMode, bool bAppelantAnsi) {
    if (bAppelantAnsi || (nMode & MODE_ANSI)) return nMode & MODE_UNICODE;
    return true;
}

namespace {

// Byte-order mark of a Unicode handle: written on a new file, skipped on an existing one
// (FF FE, or FF FE 00 00 for a UTF-32LE mark).
bool bMarqueOrdre(CDiskFile& clFichier, bool bCree, bool bAjout) {
    static const unsigned char kMarque[2] = {0xFF, 0xFE};
    if (bCree) return clFichier.bWrite(kMarque, 2, nullptr);
    if (bAjout) return true;
    unsigned char by[2];
    uint32_t nLu = 0;
    if (!clFichier.bRead(by, 2, &nLu)) return true;
    if (nLu != 2 || by[0] != 0xFF || by[1] != 0xFE) {
        clFichier.bSeek(0, IXStream::SEEK_DEBUT);
        return true;
    }
    if (!clFichier.bRead(by, 2, &nLu)) return true;
    if (nLu == 2 && by[0] == 0 && by[1] == 0) return true;
    clFichier.bSeek(2, IXStream::SEEK_DEBUT);
    return true;
}

}  // namespace

SResultatOuverture OuvreFichier(const std::wstring& sNom, uint32_t nMode, bool bAppelantAnsi,
                                bool bNomUnicode) {
    SResultatOuverture r;
    auto* pFichier = new (std::nothrow) CDiskFile;
    if (!pFichier) {
        r.eStatut = eOuverture::MEMOIRE;
        return r;
    }
    if (sNom.empty()) {
        pFichier->dwRelease();
        r.eStatut = eOuverture::NOM_VIDE;
        return r;
    }
    const SModeOuverture m = DecodeModeOuverture(nMode);
    const auto eFlag = IXStream::FLAG_AUCUN;
    bool bCree = false;
    bool bOuvert = pFichier->bOpen(sNom, m.eAccess, m.eShare, m.eCreate, eFlag, &bCree);
    if (!bOuvert && m.bReessaiEcriture) {
        CStreamError clPremiere = pFichier->Erreur();
        bOuvert =
            pFichier->bOpen(sNom, IXStream::ACCESS_ECRITURE, m.eShare, m.eCreate, eFlag, nullptr);
        // The write-only try does not tell whether it created the file; a lock held elsewhere
        // is what the first try reported.
        if (!bOuvert && clPremiere.bConflitVerrou()) pFichier->Erreur() = clPremiere;
    }
    if (!bOuvert) {
        r.eStatut = eOuverture::ECHEC_FLUX;
        r.clErreur = pFichier->Erreur();
        pFichier->dwRelease();
        return r;
    }
    if (m.bAjout) pFichier->bSeek(0, IXStream::SEEK_FIN);

    auto* pInfo = new (std::nothrow) _stINFOFIC;
    if (!pInfo) {
        pFichier->dwRelease();
        r.eStatut = eOuverture::MEMOIRE;
        return r;
    }
    pInfo->eGenre = GENRE_FICHIER;
    pInfo->pStream = pFichier;
    pInfo->bNomUnicode = bNomUnicode;
    pInfo->bSupprimeALaFermeture = m.bSupprimeALaFermeture;
    if (m.bSupprimeALaFermeture) pInfo->sCheminSuppression = pFichier->sGetChemin();
    pInfo->bUnicode = bHandleUnicode(nMode, bAppelantAnsi);

    if (pInfo->bUnicode && (nMode & MODE_UNICODE)) {
        const bool bNouveau = (nMode & MODE_CREATION) || ((nMode & MODE_CREE_SI_ABSENT) && bCree);
        if (!bMarqueOrdre(*pFichier, bNouveau, m.bAjout)) {
            r.eStatut = eOuverture::ECHEC_FLUX;
            r.clErreur = pFichier->Erreur();
            pInfo->pStream = nullptr;
            delete pInfo;
            pFichier->dwRelease();
            return r;
        }
    }
    int32_t nHandle = CTableFichiers::Instance().nAjoute(pInfo);
    if (nHandle < 0) {
        pInfo->pStream = nullptr;
        delete pInfo;
        pFichier->dwRelease();
        r.eStatut = eOuverture::TABLE_PLEINE;
        return r;
    }
    r.nHandle = nHandle;
    return r;
}

}  // namespace yv::files
