// Multiple-reading results (lectures.h).
#include "frame/lectures.h"

#include <new>
#include <utility>

#include "frame/converters.h"

// The date-time member is left default-constructed; Rend never reads it for a text reading.
void CLectures::Ajoute(CXYString<wchar_t> texte, int nType) {
    Lecture l;
    l.nType = nType;
    l.texte = std::move(texte);
    m_lectures.push_back(std::move(l));
}

void CLectures::Ajoute(const yv::dt::CDateTime& dt) {
    Lecture l;
    l.nType = yv::host::kTypeDateTime;
    l.dateHeure = dt;
    m_lectures.push_back(std::move(l));
}

// Readings are added to the host's multiple value in insertion order, at indices 0, 1, 2 and so
// on.
void CLectures::Rend(const yv::host::STJXAppel* pAppel, int nCode) const {
    namespace vm = yv::host::vm;
    void* hValeur = yv::host::CallSlot<void*>(pAppel->piVM, vm::kSlotValeurMultiple);
    // The host's refusal becomes std::bad_alloc, which the handler turns into an out-of-memory
    // error.
    if (!hValeur) throw std::bad_alloc();
    int nIndex = 0;
    for (const Lecture& l : m_lectures) {
        // The pointer passed to the host is chosen by type code: the date-time for type 26,
        // otherwise the text.
        const void* pValeur = l.nType == yv::host::kTypeDateTime
                                  ? static_cast<const void*>(&l.dateHeure)
                                  : static_cast<const void*>(&l.texte);
        yv::host::CallSlot<void>(pAppel->piVM, vm::kSlotLectureMultiple, hValeur, nIndex++,
                                 pValeur, l.nType);
    }
    vm::Resultat(pAppel, &hValeur, nCode);
}

namespace yv::cat {

// The type-140 converter delegates entirely to Rend, passing on the call record and result code.
void Conv<host::kTypeNow>::Put(const STJXAppel* a, const CLectures& v, int nCode) {
    v.Rend(a, nCode);
}

}  // namespace yv::cat
