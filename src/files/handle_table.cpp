/*
 * Keeps the process's open-file handles: CIndexedBag stores pointers in slots whose free ones form
 * a list threaded through the tags, and CTableFichiers stores _stINFOFIC entries in it behind
 * handles. nAjoute initialises the table on first use, reserving slots 0 and 1, so the first entry
 * gets handle 2; bFerme and FinModule free the slot before Libere closes the stream and deletes
 * the entry.
 */
#include "files/handle_table.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "files/disk_file.h"

namespace yv::files {

// ------------------------------------------------------------------------------ CIndexedBag

int32_t CIndexedBag::nAdd(void* p) {
    int32_t n;
    // A freed slot is reused before any append, last freed first: after freeing 3 then 5, the next
    // two adds answer 5 then 3.
    if (m_nLibre >= 0) {
        n = m_nLibre;
        m_nLibre = m_pSlots[n].nTag;
    } else {
        if (m_nUtilises >= m_nCapacite) {
            // Written as a subtraction so the check cannot overflow: with growth 5 and the default
            // limit, a capacity above 0x7FFFFFFA fails instead of wrapping.
            if (m_nCapacite > m_nLimite - m_nCroissance) return -1;
            int32_t nNouvelle = m_nCapacite + m_nCroissance;
            auto* pSlots = static_cast<Slot*>(
                realloc(m_pSlots, static_cast<size_t>(nNouvelle) * sizeof(Slot)));
            if (!pSlots) return -1;
            // New slots have every bit set, as the runtime's bag leaves them.
            memset(pSlots + m_nCapacite, 0xFF, static_cast<size_t>(m_nCroissance) * sizeof(Slot));
            m_pSlots = pSlots;
            m_nCapacite = nNouvelle;
        }
        n = m_nUtilises++;
    }
    m_pSlots[n].nTag = kOccupe;
    m_pSlots[n].p = p;
    ++m_nOccupes;
    return n;
}

void CIndexedBag::Remove(int32_t n) {
    // Only an occupied slot is freed, so closing twice or passing an out-of-range index changes
    // nothing.
    if (!bOccupe(n)) return;
    m_pSlots[n].nTag = m_nLibre;
    m_pSlots[n].p = nullptr;
    m_nLibre = n;
    if (m_nOccupes > 0) --m_nOccupes;
}

void* CIndexedBag::pGet(int32_t n) const {
    return bOccupe(n) ? m_pSlots[n].p : nullptr;
}

void CIndexedBag::Vide() {
    free(m_pSlots);
    m_pSlots = nullptr;
    m_nLibre = -1;
    m_nUtilises = m_nCapacite = m_nOccupes = 0;
}

// ------------------------------------------------------------------------------ CTableFichiers

CTableFichiers& CTableFichiers::Instance() {
    static CTableFichiers s_clTable;
    return s_clTable;
}

bool CTableFichiers::bInitModule() {
    if (m_bInit) return true;
    // The two reserved slots must come out as indices 0 and 1; otherwise the bag is emptied and
    // the table stays uninitialised.
    if (m_clBag.nAdd(nullptr) != 0 || m_clBag.nAdd(nullptr) != 1) {
        m_clBag.Vide();
        return false;
    }
    m_bInit = true;
    return true;
}

void CTableFichiers::Libere(_stINFOFIC* pInfo) {
    if (!pInfo) return;
    if (pInfo->pStream) {
        if (pInfo->bSupprimeALaFermeture && !pInfo->sCheminSuppression.empty())
            ::unlink(sNomSysteme(pInfo->sCheminSuppression).c_str());
        pInfo->pStream->Close();
        pInfo->pStream->dwRelease();
    }
    delete pInfo;
}

void CTableFichiers::FinModule() {
    for (int32_t n = 2; n < m_clBag.nGetUtilises(); ++n) {
        if (auto* pInfo = static_cast<_stINFOFIC*>(m_clBag.pGet(n))) {
            // Remove never lowers m_nUtilises, so the loop bound stays fixed while slots are
            // freed.
            m_clBag.Remove(n);
            Libere(pInfo);
        }
    }
    m_clBag.Vide();
    m_bInit = false;
}

int32_t CTableFichiers::nAjoute(_stINFOFIC* pInfo) {
    if (!bInitModule()) return -1;
    return m_clBag.nAdd(pInfo);
}

_stINFOFIC* CTableFichiers::pGetInfo(int32_t nHandle) const {
    if (nHandle <= 1) return nullptr;
    return static_cast<_stINFOFIC*>(m_clBag.pGet(nHandle));
}

IXStream* CTableFichiers::pGetStream(int32_t nHandle) const {
    _stINFOFIC* p = pGetInfo(nHandle);
    return p ? p->pStream : nullptr;
}

bool CTableFichiers::bFerme(int32_t nHandle) {
    _stINFOFIC* pInfo = pGetInfo(nHandle);
    if (!pInfo) return false;
    m_clBag.Remove(nHandle);
    Libere(pInfo);
    return true;
}

}  // namespace yv::files
