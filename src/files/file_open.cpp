/*
 * Turns a caller's open mode into an open disk file registered in the handle table.
 * DecodeModeOuverture maps the mode bits to an access, a lock and a creation choice. OuvreFichier
 * opens the named file, and OuvreFichierTemporaire creates a fresh one with mkostemp and adopts
 * its descriptor. Both hand the open CDiskFile to Enregistre, which positions it for append,
 * builds the entry, handles the byte-order mark of a Unicode handle and adds the entry to the
 * table. Each failure path releases the file object, so the caller gets either a handle or a
 * status with no file left open.
 */
#include "files/file_open.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <new>

#include "files/disk_file.h"
#include "files/handle_table.h"

namespace yv::files {

SModeOuverture DecodeModeOuverture(uint32_t nMode) {
    SModeOuverture m{};
    // The write flag alone still gives read-write access, with a write-only open tried afterwards
    // (bReessaiEcriture). A mode holding neither flag but other bits gives write-only access. A
    // mode of 0, or MODE_UNICODE or MODE_ANSI alone, gives read-write.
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
    // An exclusive lock is taken only when both block flags are set; one of them alone takes no
    // lock.
    m.eShare = (nMode & nVerrou) == nVerrou ? IXStream::SHARE_EXCLUSIF : IXStream::SHARE_AUCUN;
    // MODE_CREE_SI_ABSENT wins over MODE_CREATION when both are given, so the file is then created
    // only if missing and never truncated.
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
    // A Unicode caller gets a Unicode handle unless it asks for MODE_ANSI. An ANSI caller, or a
    // mode holding MODE_ANSI, gets one only when MODE_UNICODE is also set.
    if (bAppelantAnsi || (nMode & MODE_ANSI)) return nMode & MODE_UNICODE;
    return true;
}

namespace {

// Byte-order mark of a Unicode handle: written on a new file, skipped on an existing one
// (FF FE, or FF FE 00 00 for a UTF-32LE mark).
bool bMarqueOrdre(CDiskFile& clFichier, bool bCree, bool bAjout) {
    static const unsigned char kMarque[2] = {0xFF, 0xFE};
    // On a new file the mark is written at the current position, and the write's result is the
    // only failure this function reports.
    if (bCree) return clFichier.bWrite(kMarque, 2, nullptr);
    // An append handle is already at the end, so no mark is read or skipped.
    if (bAjout) return true;
    unsigned char by[2];
    uint32_t nLu = 0;
    // A failed or short read is not an error here: the file simply has no mark.
    if (!clFichier.bRead(by, 2, &nLu)) return true;
    // With no FF FE at the start, the position goes back to 0 so the first bytes stay readable.
    if (nLu != 2 || by[0] != 0xFF || by[1] != 0xFE) {
        clFichier.bSeek(0, IXStream::SEEK_DEBUT);
        return true;
    }
    if (!clFichier.bRead(by, 2, &nLu)) return true;
    // After FF FE 00 00, the position stays at 4 and the four-byte mark is skipped. Any other
    // bytes after FF FE, or the end of the file, put it back at 2.
    if (nLu == 2 && by[0] == 0 && by[1] == 0) return true;
    clFichier.bSeek(2, IXStream::SEEK_DEBUT);
    return true;
}

}  // namespace

namespace {

// Adds an open file to the table: the position for append, the entry, the byte-order mark of a
// Unicode handle.  The file object is released on failure.
SResultatOuverture Enregistre(CDiskFile* pFichier, uint32_t nMode, const SModeOuverture& m,
                              bool bCree, bool bAppelantAnsi, bool bNomUnicode) {
    SResultatOuverture r;
    // Append moves to the end before the mark check, which bMarqueOrdre then skips for append.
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
    // The path is copied at open, so deletion at close does not depend on the stream still being
    // there.
    if (m.bSupprimeALaFermeture) pInfo->sCheminSuppression = pFichier->sGetChemin();
    pInfo->bUnicode = bHandleUnicode(nMode, bAppelantAnsi);

    if (pInfo->bUnicode && (nMode & MODE_UNICODE)) {
        // MODE_CREATION always counts as a new file. MODE_CREE_SI_ABSENT counts only when bOpen
        // reported that it created the file.
        const bool bNouveau = (nMode & MODE_CREATION) || ((nMode & MODE_CREE_SI_ABSENT) && bCree);
        if (!bMarqueOrdre(*pFichier, bNouveau, m.bAjout)) {
            r.eStatut = eOuverture::ECHEC_FLUX;
            r.clErreur = pFichier->Erreur();
            // The entry gives up the stream before it is deleted, and the stream is then released
            // once by dwRelease.
            pInfo->pStream = nullptr;
            delete pInfo;
            pFichier->dwRelease();
            return r;
        }
    }
    // A negative handle means no room was found in the table.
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

}  // namespace

SResultatOuverture OuvreFichier(const std::wstring& sNom, uint32_t nMode, bool bAppelantAnsi,
                                bool bNomUnicode) {
    SResultatOuverture r;
    auto* pFichier = new (std::nothrow) CDiskFile;
    if (!pFichier) {
        r.eStatut = eOuverture::MEMOIRE;
        return r;
    }
    // An empty name is refused before any system call, with its own status.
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
        // The first error is kept, because the second open overwrites the stream's error.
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
    return Enregistre(pFichier, nMode, m, bCree, bAppelantAnsi, bNomUnicode);
}

SResultatOuverture OuvreFichierTemporaire(std::wstring_view sPrefixe, std::wstring_view sRepertoire,
                                          uint32_t nMode, bool bAppelantAnsi) {
    SResultatOuverture r;
    // Each failure of the temporary file is reported as a creation failure at level 3, naming the
    // template.
    auto echec = [&r](int nErrno, const std::wstring& sNom) {
        r.eStatut = eOuverture::ECHEC_FLUX;
        r.clErreur.RAZ();
        r.clErreur.nNiveau = 3;
        r.clErreur.nSysteme = static_cast<uint32_t>(nErrno);
        r.clErreur.nMessage = MSG_CREATION;
        r.clErreur.sNom = sNom;
        return r;
    };
    std::wstring sDossier(sRepertoire);
    // With no directory given, TMPDIR is used when set and non-empty, and /tmp otherwise.
    if (sDossier.empty()) {
        const char* psz = getenv("TMPDIR");
        sDossier = sDepuisSysteme(psz && *psz ? psz : "/tmp");
    }
    if (sDossier.back() != L'/') sDossier += L'/';
    std::wstring sPrefixeSur(sPrefixe);
    // Slashes in the prefix become '_', so the file is always created in the chosen directory
    // itself.
    for (wchar_t& c : sPrefixeSur)
        if (c == L'/' || c == L'\\') c = L'_';
    const std::wstring sModeleLarge = sDossier + sPrefixeSur + L"XXXXXX";
    // A zero inside the template would cut the system's name short, so it is refused with EINVAL
    // before mkostemp.
    if (sModeleLarge.find(L'\0') != std::wstring::npos) return echec(EINVAL, sModeleLarge);
    std::string sModele = sNomSysteme(sModeleLarge);
    // The descriptor mkostemp creates the file with is the handle's own: the name is never
    // opened again, so nothing put at that name in the meantime is ever written.
    // Deliberate behaviour: files-temp-0600 (docs/deliberate-behaviour.md)
    int nFd = mkostemp(sModele.data(), O_CLOEXEC);
    if (nFd < 0) return echec(errno, sModeleLarge);
    // The name is the directory and prefix given, plus the six characters chosen.
    std::wstring sNom = sDossier + sPrefixeSur;
    // mkostemp replaced the last six bytes of sModele; these are ASCII letters and digits, so each
    // byte widens to the same wide character. Example: with a prefix of L"rep" in /tmp/, the
    // result is /tmp/rep followed by those six characters.
    for (size_t i = sModele.size() - 6; i < sModele.size(); ++i)
        sNom += static_cast<wchar_t>(sModele[i]);

    const SModeOuverture m = DecodeModeOuverture(nMode | MODE_CREATION);
    // mkostemp opens read-write. Read-only or write-only access reopens the same file through its
    // /proc entry; if that fails, the read-write descriptor is kept.
    if (m.eAccess != IXStream::ACCESS_LECTURE_ECRITURE) {
        // The access asked for, on the same open file (not its name).
        const std::string sLien = "/proc/self/fd/" + std::to_string(nFd);
        const int nAcces = m.eAccess == IXStream::ACCESS_LECTURE ? O_RDONLY : O_WRONLY;
        const int nFdAcces = ::open(sLien.c_str(), nAcces | O_CLOEXEC | O_NOCTTY);
        if (nFdAcces >= 0) {
            ::close(nFd);
            nFd = nFdAcces;
        }
    }
    auto* pFichier = new (std::nothrow) CDiskFile;
    if (!pFichier) {
        ::close(nFd);
        ::unlink(sModele.c_str());
        r.eStatut = eOuverture::MEMOIRE;
        return r;
    }
    // bAdopte closes the descriptor itself when it fails, so only the name is left to remove.
    if (!pFichier->bAdopte(nFd, sNom, m.eShare)) {
        r.eStatut = eOuverture::ECHEC_FLUX;
        r.clErreur = pFichier->Erreur();
        pFichier->dwRelease();
        ::unlink(sModele.c_str());
        return r;
    }
    // MODE_CREATION and bCree set to true make a Unicode handle write its mark, and the name is
    // always taken as Unicode.
    return Enregistre(pFichier, nMode | MODE_CREATION, m, true, bAppelantAnsi, true);
}

}  // namespace yv::files
