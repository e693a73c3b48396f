// fCherche(handle, value[, start]): the absolute position of the first occurrence of the value
// in the file open under the handle, from the start offset (0 by default); -1 when absent.
//
// The bytes searched are the value's bytes as held: an 8-bit string's bytes, a buffer's bytes,
// a Unicode string's wide characters (four bytes each, as fEcrit writes them), so that what
// fEcrit wrote is found again.  An empty value answers 0.  The file's current position is left
// where it was.  A search the user interrupts answers -1 without an error.
#include <cerrno>
#include <string>

#include "files/dir_binding.h"
#include "files/dir_errors.h"
#include "files/paths.h"
#include "files/search.h"
#include "frame/composante.h"

#if __has_include("files/handle_table.h")
#include "files/handle_table.h"
#define YV_FILES_TABLE 1
#endif

using namespace yv::files;

int64_t CComposanteStandard::fCherche(int32_t nHandle, const STManipAUB& valeur, int64_t nDebut) {
#ifdef YV_FILES_TABLE
    IXStream* pStream = CTableFichiers::Instance().pGetStream(nHandle);
#else
    void* pStream = nullptr;
#endif
    if (pStream == nullptr) {
        yv::kit::Leve(*this, erreurs_rep::kHandleInvalide, nHandle);
        return -1;
    }
#ifdef YV_FILES_TABLE
    const yv::kit::ByteView motif = yv::kit::Octets(valeur);
    if (motif.empty()) return 0;

    const int64_t nPosition = pStream->oGetOffset();
    // The user may interrupt a long search: the host is asked before each block.
    const yv::host::STJXAppel* pAppel = pstGetAppel();
    const Lecteur lire = [pStream, pAppel](int64_t nPos, std::byte* p, size_t n) -> int64_t {
        if (pAppel && yv::host::vm::bInterruption(pAppel)) return kLectureArretee;
        uint32_t nLu = 0;
        if (!pStream->bRead(nPos, p, static_cast<uint32_t>(n), &nLu)) return -1;
        return nLu;
    };
    const ResultatRecherche r = ChercheDansFichier(lire, nDebut, motif);
    pStream->bSeek(nPosition, IXStream::SEEK_DEBUT);
    if (r.eEtat == EtatRecherche2::Lecture) {
        MessageNiveau2(*this, kMsgLecture, errno, pStream->sGetName().c_str(), L"");
        return -1;
    }
    return r.nPosition;
#else
    (void)valeur;
    (void)nDebut;
    return -1;
#endif
}
