// Opening a Korvane file handle: the open-mode bits and the steps of fOuvre.
//
// Mode bits (the foXxx constants of the catalogue):
//   0x1 read, 0x2 write (both, or a mode of 0: read/write; 0x1 alone: read only; neither but
//   other bits: write only).  With 0x2 an open that fails is tried again write only.
//   0x4 and 0x8 together: exclusive lock on the whole file; otherwise no lock.
//   0x100 open or create when missing (wins over 0x200); 0x200 create, truncating.
//   0x800 append (position at the end after opening).
//   0x1000 Unicode text (UTF-16LE; a new file starts with FF FE, the mark of an existing one is
//   skipped); 0x2000 ANSI text unless 0x1000 is given too.
//   0x4000000 delete the file when the handle is closed.
//   A mode of exactly 0x1000 or 0x2000 opens an existing file read/write.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "files/xstream.h"

namespace yv::files {

enum eModeFic : uint32_t {
    MODE_LECTURE = 0x1,
    MODE_ECRITURE = 0x2,
    MODE_BLOQUE_LECTURE = 0x4,
    MODE_BLOQUE_ECRITURE = 0x8,
    MODE_CREE_SI_ABSENT = 0x100,
    MODE_CREATION = 0x200,
    MODE_AJOUT = 0x800,
    MODE_UNICODE = 0x1000,
    MODE_ANSI = 0x2000,
    MODE_SUPPRIME_A_LA_FERMETURE = 0x4000000,
};

struct SModeOuverture {
    IXStream::eACCESS eAccess;
    IXStream::eSHARE eShare;
    IXStream::eCREATE eCreate;
    bool bReessaiEcriture;  // retry write only when the first open fails
    bool bAjout;
    bool bSupprimeALaFermeture;
};

SModeOuverture DecodeModeOuverture(uint32_t nMode);
// Whether text through the handle is Unicode (UTF-16LE).
bool bHandleUnicode(uint32_t nMode, bool bAppelantAnsi);

enum class eOuverture {
    OK,
    NOM_VIDE,      // 80067
    MEMOIRE,       // 80041
    TABLE_PLEINE,  // 80021
    ECHEC_FLUX,    // the stream's error tells why
};

struct SResultatOuverture {
    eOuverture eStatut = eOuverture::OK;
    int32_t nHandle = -1;
    CStreamError clErreur;  // for ECHEC_FLUX
};

// fOuvre: opens sNom with a Korvane mode and adds it to the table of open files.
SResultatOuverture OuvreFichier(const std::wstring& sNom, uint32_t nMode, bool bAppelantAnsi,
                                bool bNomUnicode);

// fOuvreFichierTemp: creates a new, empty file (mode 0600) with a unique name that starts with
// sPrefixe, in sRepertoire (the system's temporary directory when empty), and adds it to the
// table as fOuvre(name, nMode | 0x200) would; the handle keeps the descriptor that created the
// file.  A "/" in the prefix becomes "_": the prefix names a file, not a place.
SResultatOuverture OuvreFichierTemporaire(std::wstring_view sPrefixe, std::wstring_view sRepertoire,
                                          uint32_t nMode, bool bAppelantAnsi);

}  // namespace yv::files
