// Buffers as hexadecimal text and back, integers in hexadecimal, and integers and reals read
// at a position of a buffer.
#include <span>

#include "frame/composante.h"
#include "frame/kit.h"
#include "numbers/errors.h"
#include "numbers/hex.h"
#include "numbers/numbers_binding.h"

using yv::num::ErreurNombre;
using yv::kit::Leve;
namespace err = yv::num::erreurs;

namespace {

using yv::kit::Octets;

// Raises the message of a failed buffer read (the offset, the size or the end of the buffer).
void SignaleLecture(CComposanteStandard& compo, ErreurNombre e, int32_t nTaille) {
    switch (e) {
        case ErreurNombre::PositionNegative:
            return Leve(compo, err::kPositionNegative);
        case ErreurNombre::PositionHorsBuffer:
            return Leve(compo, err::kPositionHorsBuffer);
        default:
            return Leve(compo, err::kTailleInvalide, nTaille);
    }
}

}  // namespace

CXYString<wchar_t> CComposanteStandard::BufferVersHexa(const STManipAUB& donnees, int32_t nUnite,
                                                       int32_t nLigne) {
    std::wstring texte;
    if (yv::num::BufferVersHexa(Octets(donnees), nUnite, nLigne, texte) != ErreurNombre::Aucune) {
        Leve(*this, err::kTailleInvalide, nUnite & ~yv::num::HEXA_DUMP);
        return {};
    }
    return yv::num::Chaine(texte);
}

CJXBIN CComposanteStandard::HexaVersBuffer(const wchar_t* pszTexte, int32_t nUnite) {
    std::vector<std::byte> octets;
    std::wstring sMorceau;
    switch (yv::num::HexaVersBuffer(pszTexte, nUnite, octets, sMorceau)) {
        case ErreurNombre::Aucune:
            return yv::kit::Buffer(octets);
        case ErreurNombre::HexaInvalide:
            Leve(*this, err::kHexaInvalide, sMorceau.c_str());
            break;
        default:
            Leve(*this, err::kTailleInvalide, nUnite);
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
        Leve(*this, err::kTailleInvalide, nTaille);
        return 0;
    }
    uint64_t nValeur = 0;
    if (yv::num::HexaVersEntier(pszTexte, nValeur) != ErreurNombre::Aucune ||
        (nTaille < 8 && nValeur >> (8 * nTaille) != 0)) {
        Leve(*this, err::kHexaInvalide, pszTexte);
        return 0;
    }
    return static_cast<int64_t>(nValeur);
}

CXYString<wchar_t> CComposanteStandard::EntierVersHexa(int32_t nValeur) {
    return yv::num::Chaine(yv::num::EntierVersHexa(static_cast<uint32_t>(nValeur)));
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
