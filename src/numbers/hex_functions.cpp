// Buffers as hexadecimal text and back, integers in hexadecimal, and integers and reals read
// at a position of a buffer.
#include <span>

#include "frame/composante.h"
#include "numbers/hex_buffers.h"
#include "numbers/numbers_binding.h"

using yv::num::ErreurNombre;

namespace {

std::span<const std::byte> Octets(const STManipAUB& donnees) {
    return {reinterpret_cast<const std::byte*>(donnees.pbyGetContenuUtile()),
            donnees.nGetTailleUtile()};
}

// Raises the message of a failed buffer read (the offset, the size or the end of the buffer).
void SignaleLecture(CComposanteStandard& compo, ErreurNombre e, int32_t nTaille) {
    if (e == ErreurNombre::TailleUniteInvalide)
        compo.RaiseError(80700, nTaille);
    else
        compo.RaiseError(uint32_t(e));
}

}  // namespace

CXYString<wchar_t> CComposanteStandard::BufferVersHexa(const STManipAUB& donnees, int32_t nUnite) {
    return BufferVersHexa(donnees, nUnite, 0);
}

CXYString<wchar_t> CComposanteStandard::BufferVersHexa(const STManipAUB& donnees, int32_t nUnite,
                                                       int32_t nLigne) {
    std::wstring texte;
    if (yv::num::BufferVersHexa(Octets(donnees), nUnite, nLigne, texte) != ErreurNombre::Aucune) {
        RaiseError(80700, nUnite & ~yv::num::HEXA_DUMP);
        return {};
    }
    return yv::num::Chaine(texte);
}

CJXBIN CComposanteStandard::HexaVersBuffer(const wchar_t* pszTexte, int32_t nUnite) {
    std::vector<std::byte> octets;
    std::wstring sMorceau;
    switch (yv::num::HexaVersBuffer(pszTexte, nUnite, octets, sMorceau)) {
        case ErreurNombre::Aucune:
            return CJXBIN(octets.data(), int(octets.size()));
        case ErreurNombre::HexaInvalide:
            RaiseError(81833, sMorceau.c_str());
            break;
        default:
            RaiseError(80700, nUnite);
            break;
    }
    return {};
}

int32_t CComposanteStandard::HexaVersEntier(const wchar_t* pszTexte) {
    return static_cast<int32_t>(HexaVersEntier(pszTexte, 4));
}

// The text is the pattern of an integer of nTaille bytes (1, 2, 4 or 8), zero-extended.
int64_t CComposanteStandard::HexaVersEntier(const wchar_t* pszTexte, int32_t nTaille) {
    if (nTaille != 1 && nTaille != 2 && nTaille != 4 && nTaille != 8) {
        RaiseError(80700, nTaille);
        return 0;
    }
    uint64_t nValeur = 0;
    if (yv::num::HexaVersEntier(pszTexte, nValeur) != ErreurNombre::Aucune ||
        (nTaille < 8 && nValeur >> (8 * nTaille) != 0)) {
        RaiseError(81833, pszTexte);
        return 0;
    }
    return static_cast<int64_t>(nValeur);
}

CXYString<wchar_t> CComposanteStandard::EntierVersHexa(int32_t nValeur) {
    return yv::num::Chaine(yv::num::EntierVersHexa(static_cast<uint32_t>(nValeur)));
}

CXYString<wchar_t> CComposanteStandard::EntierVersHexa(int64_t nValeur) {
    return EntierVersHexa(nValeur, 0);
}

// nChiffres: the minimum number of digits (at most 16).
CXYString<wchar_t> CComposanteStandard::EntierVersHexa(int64_t nValeur, int32_t nChiffres) {
    return yv::num::Chaine(yv::num::EntierVersHexa(static_cast<uint64_t>(nValeur), nChiffres));
}

int64_t CComposanteStandard::BufferVersEntier(const STManipAUB& donnees, int64_t nPosition,
                                              int32_t nTaille) {
    uint64_t nValeur = 0;
    const ErreurNombre e = yv::num::BufferVersEntier(Octets(donnees), nPosition, nTaille, nValeur);
    if (e != ErreurNombre::Aucune) SignaleLecture(*this, e, nTaille);
    return static_cast<int64_t>(nValeur);
}

double CComposanteStandard::BufferVersReel(const STManipAUB& donnees, int64_t nPosition,
                                           int32_t nTaille) {
    double dValeur = 0;
    const ErreurNombre e = yv::num::BufferVersReel(Octets(donnees), nPosition, nTaille, dValeur);
    if (e != ErreurNombre::Aucune) SignaleLecture(*this, e, nTaille);
    return dValeur;
}
