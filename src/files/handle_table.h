// The table of open files: the small integer handles of Korvane's file functions.
//
// A handle is the index of a slot of an indexed bag (CIndexedBag).  The bag hands out the most
// recently freed slot first, else appends; its slots are pairs (tag, pointer): tag -2 marks an
// occupied slot, a free slot's tag is the index of the next free slot (-1 ends the list).  The
// table reserves slots 0 and 1 at start, so the first handle is 2.  A handle is valid when it is
// above 1, below the number of slots used and occupied.
//
// Each slot holds an _stINFOFIC: the stream behind the handle (an IXStream, reference-counted:
// the table holds one reference), its kind, and the text and name flags of the open.
//
// Adding a stream kind (shared-memory zones do it): derive from IXStream (xstream.h), implement
// the operations the kind supports (the others answer failure from the base class), add a value
// to eGenreFic, and add the entry with nAjoute().  Closing a handle calls the stream's Close()
// and drops the table's reference; a kind that must do more at close does it in Close() or in
// its destructor.  Functions refuse operations by kind where needed (bEstFichierDisque()).
//
// The table is process-wide and has no lock: callers serialise opens and closes themselves.
#pragma once

#include <cstdint>
#include <string>

#include "files/xstream.h"

namespace yv::files {

// Indexed bag of pointers: the layout and growth rules of the runtime's CTIndexedBag.
class CIndexedBag {
  public:
    static constexpr int32_t kOccupe = -2;

    explicit CIndexedBag(int32_t nCroissance) : m_nCroissance(nCroissance) {}
    CIndexedBag(const CIndexedBag&) = delete;
    CIndexedBag& operator=(const CIndexedBag&) = delete;
    ~CIndexedBag() { Vide(); }

    // Stores p and answers its index, or -1 when the slot array cannot grow.
    int32_t nAdd(void* p);
    void Remove(int32_t n);
    // The pointer of an occupied slot, null otherwise (including out of range).
    void* pGet(int32_t n) const;
    bool bOccupe(int32_t n) const {
        return n >= 0 && n < m_nUtilises && m_pSlots[n].nTag == kOccupe;
    }
    int32_t nGetUtilises() const { return m_nUtilises; }
    int32_t nGetOccupes() const { return m_nOccupes; }
    // Frees the slot array and resets the counts.
    void Vide();

    // For tests: the largest number of slots the bag may hold (growth beyond fails).
    void SetLimite(int32_t n) { m_nLimite = n; }

  private:
    struct Slot {
        int32_t nTag;
        void* p;
    };
    int32_t m_nLibre = -1;
    int32_t m_nUtilises = 0;
    int32_t m_nCapacite = 0;
    Slot* m_pSlots = nullptr;
    int32_t m_nCroissance;
    int32_t m_nOccupes = 0;
    int32_t m_nLimite = 0x7FFFFFFF;
};

enum eGenreFic : int32_t {
    GENRE_FICHIER = 0,       // CDiskFile
    GENRE_ZONE_MEMOIRE = 1,  // shared-memory zone
};

struct _stINFOFIC {
    int32_t eGenre = GENRE_FICHIER;
    IXStream* pStream = nullptr;  // one reference held by the table
    int32_t bUnicode = 0;         // text through this handle is UTF-16LE
    int32_t bNomUnicode = 0;      // the name was given as a wide string
    int32_t bSupprimeALaFermeture = 0;
    std::wstring sCheminSuppression;  // absolute path deleted at close when asked
    // Line reading: the buffer of a line longer than the stream's read-ahead window, and a
    // result block the line function keeps for the next line (let go through pfnLibereGarde
    // when the entry goes).
    std::string sTamponLigne;
    void* pGarde = nullptr;
    void (*pfnLibereGarde)(void*) = nullptr;

    _stINFOFIC() = default;
    _stINFOFIC(const _stINFOFIC&) = delete;
    _stINFOFIC& operator=(const _stINFOFIC&) = delete;
    ~_stINFOFIC() {
        if (pGarde && pfnLibereGarde) pfnLibereGarde(pGarde);
    }
};

class CTableFichiers {
  public:
    // The component's only table.
    static CTableFichiers& Instance();

    // Reserves slots 0 and 1 (once); true when the table is ready.
    bool bInitModule();
    // Closes every open handle (deleting the files marked for it) and empties the table.
    void FinModule();

    // Takes ownership of the entry (and the stream reference in it); answers the handle, or -1
    // when the table cannot grow (the entry is then left to the caller).
    int32_t nAjoute(_stINFOFIC* pInfo);
    // The entry of a valid handle, null otherwise.
    _stINFOFIC* pGetInfo(int32_t nHandle) const;
    IXStream* pGetStream(int32_t nHandle) const;
    // Closes and forgets a valid handle; false when the handle is not valid.
    bool bFerme(int32_t nHandle);

    CIndexedBag& Bag() { return m_clBag; }

  private:
    CTableFichiers() = default;
    static void Libere(_stINFOFIC* pInfo);

    CIndexedBag m_clBag{5};
    bool m_bInit = false;
};

}  // namespace yv::files
