// The zone as a stream of the table of open files; see shm_stream.h.
#include "system/shm_stream.h"

#include <errno.h>

namespace yv::shm {

using yv::files::MSG_ECRITURE;
using yv::files::MSG_LECTURE;
using yv::files::MSG_POSITION;

// n counts the bytes the zone really took. When the zone gives no errno, the failure is reported
// as EACCES so the stream's error still carries a code.
bool CZoneStream::bWrite(const void* p, uint32_t nTaille, uint32_t* pnEcrit) {
    size_t n = 0;
    m_clErreur.RAZ();
    if (!m_zone.bWrite(p, nTaille, &n)) {
        Echec(static_cast<uint32_t>(m_zone.nErrno() ? m_zone.nErrno() : EACCES), MSG_ECRITURE);
        return false;
    }
    if (pnEcrit) *pnEcrit = static_cast<uint32_t>(n);
    return true;
}

bool CZoneStream::bRead(void* p, uint32_t nTaille, uint32_t* pnLu) {
    size_t n = 0;
    // The error is cleared first so that an error left by an earlier call is not taken for this
    // call's failure.
    m_clErreur.RAZ();
    if (!m_zone.bRead(p, nTaille, &n)) {
        Echec(static_cast<uint32_t>(m_zone.nErrno()), MSG_LECTURE);
        return false;
    }
    if (pnLu) {
        *pnLu = static_cast<uint32_t>(n);
    } else if (n < nTaille) {  // exact read asked
        Echec(0, MSG_LECTURE);
        return false;
    }
    return true;
}

// Every refusal by the zone, whatever its cause, is reported as EINVAL.
bool CZoneStream::bSeek(int64_t nOffset, eSEEK eOrigine) {
    m_clErreur.RAZ();
    if (m_zone.bSeek(nOffset, eOrigine)) return true;
    Echec(EINVAL, MSG_POSITION);
    return false;
}

int64_t CZoneStream::oGetSizeFast() {
    m_zone.bSeek(0, CFileSharedMemory::kFin);
    return m_zone.oGetSize();
}

// Reads up to 4096 bytes from the current offset. The pointer handed back points into m_apercu, so
// it is good only until the next bApercu or bAvance.
bool CZoneStream::bApercu(const unsigned char** pp, size_t* pn) {
    const int64_t nDebut = m_zone.oGetOffset();
    m_apercu.resize(4096);
    size_t n = 0;
    if (!m_zone.bLitA(static_cast<uint64_t>(nDebut), m_apercu.data(), m_apercu.size(), &n))
        return false;
    m_apercu.resize(n);
    *pp = reinterpret_cast<const unsigned char*>(m_apercu.data());
    *pn = n;
    return true;
}

bool CZoneStream::bAvance(size_t n) {
    // Take a 100-byte zone at offset 90 and call bAvance(10): the relative seek to 100 fails, so
    // the seek from the end puts the position at 100.
    m_apercu.clear();
    // The line readers may move up to the end of the zone itself.
    return n == 0 || m_zone.bSeek(static_cast<int64_t>(n), CFileSharedMemory::kCourant) ||
           m_zone.bSeek(0, CFileSharedMemory::kFin);
}

}  // namespace yv::shm
