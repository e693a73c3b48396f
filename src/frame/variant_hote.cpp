// Variants across the host boundary: a CAny pointer each way (layout in abi/host_api.h).
//
// An argument is the host's own object: it is read by its type word and value storage only (its
// implementation table is the host's), and the member receives a CAny of its own holding the
// same value (sharing a string or buffer block).  A result is the member's CAny itself, handed
// to slot 149; the host copies what it needs before the slot returns.
#include <cstddef>
#include <cstring>

#include "frame/converters.h"
#include "runtime/any.h"

namespace yv::cat {

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
static_assert(sizeof(CAny) == sizeof(host::STAnyHote));
static_assert(alignof(CAny) == alignof(host::STAnyHote));
static_assert(offsetof(CAny_Intern, m_nType) ==
              offsetof(host::STAnyHote, nType) - offsetof(host::STAnyHote, pVtbl));
static_assert(offsetof(CAny_Intern, m_abyValeur) ==
              offsetof(host::STAnyHote, abyValeur) - offsetof(host::STAnyHote, pVtbl));
#pragma GCC diagnostic pop

CAny Conv<host::kTypeVariant>::Get(void* p) {
    CAny valeur;
    const auto* pst = static_cast<const host::STAnyHote*>(p);
    if (!pst) return valeur;
    const int nType = pst->nType & 0xFF;
    if (nType == 0) return valeur;
    const void* pValeur = pst->abyValeur;
    void* pPointe;
    std::memcpy(&pPointe, pst->abyValeur, sizeof pPointe);
    int nResultat = 0;
    switch (nType) {
        case yv::rt::kAnyPStrW:  // owned texts: the storage holds a pointer to the text
            nResultat = valeur.SetTypeValeur(nType, pPointe ? pPointe : L"");
            break;
        case yv::rt::kAnyPStrA:
            nResultat = valeur.SetTypeValeur(nType, pPointe ? pPointe : "");
            break;
        case yv::rt::kAnyDStrW:
        case yv::rt::kAnyDStrW148:
        case yv::rt::kAnyDStrW149:
        case yv::rt::kAnyDStrA:
        case yv::rt::kAnyBin:
            // a shared block (the count grows), or the empty value of the type
            if (pPointe)
                nResultat = valeur.SetTypeValeur(nType, pValeur);
            else
                valeur.__SetType(nType);
            break;
        default:
            nResultat = valeur.SetTypeValeur(nType, pValeur);
            break;
    }
    // An unknown code, or a value the type refuses, leaves the empty value.
    if (nResultat == 0)
        valeur.SetFlags(static_cast<uint16_t>(pst->nType & yv::rt::kAnyFlagsGardes));
    else
        valeur.Vide();
    return valeur;
}

void Conv<host::kTypeVariant>::Put(const STJXAppel* a, const CAny& valeur, int nCode) {
    host::vm::Resultat(a, &valeur, nCode);
}

}  // namespace yv::cat
