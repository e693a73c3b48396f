// Korvane shared-memory functions: fMemOuvre, fMemExiste, fMemAttend.
//
// fMemOuvre(name, size, mode, options [, procedure]) opens the zone (shared_memory.h tells how a
// name becomes System V keys), creating it with `size` bytes when it does not exist, and
// answers a handle of the table of open files: fLit, fEcrit, fPositionne, fTaille and fFerme
// work on it.  Options: 0x2 read/write (else read-only), 0x1000 Unicode text (a new zone starts
// with the mark FF FE; reopening skips it).  The mode (4: shared globally) changes nothing
// here.  With a procedure, this process is told of every write by another process: the
// procedure runs on the library's notification thread with the zone's name and place.
// fMemAttend(handle [, time-out ms]) waits until every other registered process has handled
// the last write (time-out below 1: no limit).
#include <errno.h>

#include <new>
#include <string>

#include "files/handle_table.h"
#include "frame/composante.h"
#include "frame/kit.h"
#include "system/errors.h"
#include "system/process_launch.h"
#include "system/shm_stream.h"

namespace {

using yv::files::CTableFichiers;
using yv::files::GENRE_ZONE_MEMOIRE;
using yv::shm::CZoneStream;
namespace erreurs = yv::sys::erreurs;

constexpr int32_t kOptionEcriture = 0x2;
constexpr int32_t kOptionUnicode = 0x1000;

void LeveZone(CComposanteStandard& c, const yv::kit::Message<const wchar_t*, const wchar_t*>& m,
              const wchar_t* pszNom, int nErrno) {
    const std::wstring texte = yv::sys::MessageErreurSysteme(nErrno);
    yv::kit::Leve(c, m, pszNom, texte.c_str());
    c.pclGetError()->SetSystemError(static_cast<uint32_t>(nErrno),
                                    yv::sys::TexteErreurSysteme(nErrno).c_str());
}

}  // namespace

namespace {

int32_t OuvreZone(CComposanteStandard& c, const wchar_t* pszNom, int32_t nTaille, int32_t nMode,
                  int32_t nOptions, yv::shm::CYVSharedMemory::Procedure procedure) {
    auto* pStream = new (std::nothrow) CZoneStream;
    auto* pInfo = new (std::nothrow) yv::files::_stINFOFIC;
    if (!pStream || !pInfo) {
        delete pStream;
        delete pInfo;
        yv::kit::Leve(c, erreurs::kMemoire);
        return -1;
    }
    yv::shm::CFileSharedMemory& zone = pStream->Zone();
    const bool bUnicode = (nOptions & kOptionUnicode) != 0;
    auto echec = [&](const yv::kit::Message<const wchar_t*, const wchar_t*>& m, int nErrno) {
        LeveZone(c, m, pszNom, nErrno);
        delete pInfo;
        pStream->Close();
        pStream->dwRelease();
        return -1;
    };
    if (nTaille < 0) return echec(erreurs::kZoneOuverture, EINVAL);
    if (!zone.bOpenCreateMemory(pszNom, (nOptions & kOptionEcriture) != 0,
                                static_cast<uint64_t>(nTaille), nMode == 4 ? 1 : 2))
        return echec(erreurs::kZoneOuverture, zone.nErrno());
    if (procedure && !zone.bSetCallbackNotif(std::move(procedure)))
        return echec(erreurs::kProcedureNotification, zone.nErrno() ? zone.nErrno() : EINVAL);
    if (bUnicode) {
        uint32_t n = 0;
        unsigned char marque[2] = {0xFF, 0xFE};
        if (zone.bCree()) {
            if (!pStream->bWrite(marque, 2, &n) || n != 2)
                return echec(erreurs::kZoneOuverture, zone.nErrno() ? zone.nErrno() : EACCES);
        } else if (!pStream->bRead(marque, 2, &n) || n != 2 || marque[0] != 0xFF ||
                   marque[1] != 0xFE) {
            pStream->bSeek(0, yv::files::IXStream::SEEK_DEBUT);
        }
    }
    pInfo->eGenre = GENRE_ZONE_MEMOIRE;
    pInfo->pStream = pStream;
    pInfo->bUnicode = bUnicode;
    pInfo->bNomUnicode = 1;
    const int32_t nHandle = CTableFichiers::Instance().nAjoute(pInfo);
    if (nHandle < 0) {
        pInfo->pStream = nullptr;
        return echec(erreurs::kZoneOuverture, EMFILE);
    }
    return nHandle;
}

// The notification procedure: the caller's procedure found by name through the host, called
// on the notification thread with the zone's name and its place.
yv::shm::CYVSharedMemory::Procedure Notification(const CComposanteStandard& c, void* pArgument) {
    const wchar_t* pszNom = pArgument ? *static_cast<const wchar_t* const*>(pArgument) : nullptr;
    void* pi =
        pszNom && c.pstGetAppel() ? yv::host::vm::piProcedure(c.pstGetAppel(), pszNom) : nullptr;
    if (!pi) return nullptr;
    return [pi](const std::wstring& nom, int nPlace) {
        const wchar_t* pszZone = nom.c_str();
        const int32_t n = nPlace;
        const void* valeurs[] = {&pszZone, &n};
        const int types[] = {yv::host::kTypePlainWide, yv::host::kTypeInt};
        int64_t nResultat = 0;
        yv::host::procedure::nAppelle(pi, 2, valeurs, types, &nResultat);
    };
}

}  // namespace

// The library's thread announces itself to the host (execution.cpp).
void CBaseExecutionDLL_s_DebutThread();
void CBaseExecutionDLL_s_FinThread();

int32_t CComposanteStandard::fMemOuvre(const wchar_t* pszNom, int32_t nTaille, int32_t nMode,
                                       int32_t nOptions) {
    return OuvreZone(*this, pszNom, nTaille, nMode, nOptions, nullptr);
}

int32_t CComposanteStandard::fMemOuvre(const wchar_t* pszNom, int32_t nTaille, int32_t nMode,
                                       int32_t nOptions, void* pProcedure) {
    yv::shm::CYVSharedMemory::Procedure procedure = Notification(*this, pProcedure);
    if (!procedure) {
        LeveZone(*this, erreurs::kProcedureNotification, pszNom, EINVAL);
        return -1;
    }
    yv::shm::CYVSharedMemory::s_DefinitCrochetsThread(CBaseExecutionDLL_s_DebutThread,
                                                      CBaseExecutionDLL_s_FinThread);
    return OuvreZone(*this, pszNom, nTaille, nMode, nOptions, std::move(procedure));
}

bool CComposanteStandard::fMemExiste(const wchar_t* pszNom) {
    return yv::shm::CYVSharedMemory::s_bExiste(pszNom);
}

bool CComposanteStandard::fMemAttend(int32_t nHandle, int32_t nDelaiMs) {
    const yv::files::_stINFOFIC* pInfo = CTableFichiers::Instance().pGetInfo(nHandle);
    if (!pInfo) {
        yv::kit::Leve(*this, erreurs::kHandleInvalide, nHandle);
        return false;
    }
    if (pInfo->eGenre != GENRE_ZONE_MEMOIRE) {
        yv::kit::Leve(*this, erreurs::kPasUneZone, nHandle);
        return false;
    }
    return static_cast<CZoneStream*>(pInfo->pStream)->Zone().bAttendFinNotif(nDelaiMs);
}
