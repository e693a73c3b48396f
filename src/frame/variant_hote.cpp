// Variants across the host boundary: host records (STVariantHote) to CAny and back.
#include <cstring>

#include "frame/converters.h"
#include "runtime/any.h"
#include "runtime/dynblock.h"

namespace yv::cat {

namespace {

// Bytes of the scalar and record types held in place.
size_t nTailleScalaire(int nType) {
    switch (nType) {
        case host::kTypeBool:
        case host::kTypeInt:
            return 4;
        case host::kTypeInt64:
        case host::kTypeReal:
        case host::kTypeDateTime:
        case host::kTypeDuration:
            return 8;
        case host::kTypeMoney:
            return 10;
        default:
            return 0;
    }
}

constexpr int kChaineDynW = 16;
constexpr int kChainePlainW = 110;

}  // namespace

CAny Conv<host::kTypeVariant>::Get(void* p) {
    CAny valeur;
    const auto* pst = static_cast<const host::STVariantHote*>(p);
    if (!pst) return valeur;
    switch (pst->nType) {
        case kChaineDynW:
        case host::kTypeStringA:
        case host::kTypeBuffer:
            // the block is shared: the record lends its reference for the call
            if (pst->v.pDyn)
                valeur.SetTypeValeur(pst->nType, &pst->v.pDyn);
            else
                valeur.__SetType(pst->nType);
            break;
        case host::kTypeDate:
        case host::kTypeTime:
            // wide text, at most the 8 or 9 characters of the form
            valeur.SetTypeValeur(pst->nType,
                                 pst->v.pDyn ? pst->v.pDyn : static_cast<const void*>(L""));
            break;
        default:
            if (nTailleScalaire(pst->nType) != 0) valeur.SetTypeValeur(pst->nType, pst->v.aby);
            break;  // the Null value and unknown types: empty
    }
    return valeur;
}

void Conv<host::kTypeVariant>::Put(const STJXAppel* a, const CAny& valeur, int nCode) {
    host::STVariantHote st{};
    int nType = valeur.nGetType();
    if (size_t n = nTailleScalaire(nType); n != 0) {
        st.nType = static_cast<uint16_t>(nType);
        std::memcpy(st.v.aby, valeur.pValeur(), n);
    } else if (nType == kChaineDynW || nType == host::kTypeStringA || nType == host::kTypeBuffer) {
        st.nType = static_cast<uint16_t>(nType);
        std::memcpy(&st.v.pDyn, valeur.pValeur(), sizeof st.v.pDyn);
        yv::rt::DynAddRef(st.v.pDyn);  // the host takes this reference over
    } else if (nType == host::kTypeDate || nType == host::kTypeTime) {
        // the characters of the form are held in place
        CXYString<wchar_t> texte(static_cast<const wchar_t*>(valeur.pValeur()));
        st.nType = static_cast<uint16_t>(nType);
        st.v.pDyn = texte.pszDetache();
    } else if (nType != 0) {
        // other integer types widen to 64 bits; everything else travels as its text
        int64_t n64 = 0;
        CXYString<wchar_t> texte;
        if (nType != kChainePlainW && valeur.nGetINT_64(&n64) == 0) {
            st.nType = host::kTypeInt64;
            st.v.n64 = n64;
        } else if (valeur.__nFillString(texte) < 100) {
            st.nType = kChaineDynW;
            st.v.pDyn = texte.pszDetache();
        }
    }
    host::vm::Resultat(a, &st, nCode);
}

}  // namespace yv::cat
