// Buffers as hexadecimal text and back, integers in hexadecimal, and integers and reals read
// at a position of a buffer.
#include <span>

#include "frame/composante.h"
#include "frame/kit.h"
#include "numbers/errors.h"
#include "numbers/hex.h"
#include "numbers/numbers_binding.h"

using yv::num::ErreurNombre;
namespace err = yv::num::erreurs;

using yv::kit::Octets;

CXYString<wchar_t> CComposanteStandard::BufferVersHexa(const STManipAUB& donnees, int32_t nUnite,
                                                       int32_t nLigne) {
    std::wstring texte;
    const ErreurNombre e = yv::num::BufferVersHexa(Octets(donnees), nUnite, nLigne, texte);
    // The dump bit is cleared from the unit reported with the error, so the message shows the unit
    // size alone.
    if (err::bLeve(*this, e, {.n = nUnite & ~yv::num::HEXA_DUMP})) return {};
    return yv::num::Chaine(texte);
}

CJXBIN CComposanteStandard::HexaVersBuffer(const wchar_t* pszTexte, int32_t nUnite) {
    std::vector<std::byte> octets;
    std::wstring sMorceau;
    const ErreurNombre e = yv::num::HexaVersBuffer(pszTexte, nUnite, octets, sMorceau);
    // The offending piece from the reader is passed with the unit, for the error message.
    if (err::bLeve(*this, e, {.n = nUnite, .psz = sMorceau.c_str()})) return {};
    return yv::kit::Buffer(octets);
}

int32_t CComposanteStandard::HexaVersEntier(const wchar_t* pszTexte) {
    // The text is read as a 4-byte pattern and the cast keeps its low 32 bits, so "FFFFFFFF" gives
    // -1.
    return static_cast<int32_t>(HexaVersEntier(pszTexte, 4));
}

// The text is the pattern of an integer of nTaille bytes (1, 2, 4 or 8), zero-extended.
int64_t CComposanteStandard::HexaVersEntier(const wchar_t* pszTexte, int32_t nTaille) {
    if (nTaille != 1 && nTaille != 2 && nTaille != 4 && nTaille != 8) {
        err::bLeve(*this, ErreurNombre::TailleUniteInvalide, {.n = nTaille});
        return 0;
    }
    uint64_t nValeur = 0;
    ErreurNombre e = yv::num::HexaVersEntier(pszTexte, nValeur);
    // The value must fit the size: for nTaille 2, "1FFFF" has bits above 16 and fails. Size 8 is
    // left out because every value fits, and a shift by 64 would be undefined.
    if (e == ErreurNombre::Aucune && nTaille < 8 && nValeur >> (8 * nTaille) != 0)
        e = ErreurNombre::HexaInvalide;  // more digits than the size holds
    // On any error the result is 0, and the text is reported as the error's context.
    return err::bLeve(*this, e, {.psz = pszTexte}) ? 0 : static_cast<int64_t>(nValeur);
}

CXYString<wchar_t> CComposanteStandard::EntierVersHexa(int32_t nValeur) {
    // The cast to uint32_t prints a negative value as its 32-bit pattern of at most 8 digits, for
    // example -1 as "FFFFFFFF".
    return yv::num::Chaine(yv::num::EntierVersHexa(static_cast<uint32_t>(nValeur)));
}

// nChiffres: the minimum number of digits (at most 16).
CXYString<wchar_t> CComposanteStandard::EntierVersHexa(int64_t nValeur, int32_t nChiffres) {
    // A negative value prints as its 64-bit pattern, so -1 gives sixteen F digits.
    return yv::num::Chaine(yv::num::EntierVersHexa(static_cast<uint64_t>(nValeur), nChiffres));
}

int64_t CComposanteStandard::BufferVersEntier(const STManipAUB& donnees, int64_t nPosition,
                                              int32_t nTaille) {
    uint64_t nValeur = 0;
    const ErreurNombre e = yv::num::BufferVersEntier(Octets(donnees), nPosition, nTaille, nValeur);
    // The value is returned even after an error is raised; the reader leaves it at 0 in that case.
    err::bLeve(*this, e, {.n = nTaille});
    return static_cast<int64_t>(nValeur);
}

double CComposanteStandard::BufferVersReel(const STManipAUB& donnees, int64_t nPosition,
                                           int32_t nTaille) {
    double dValeur = 0;
    const ErreurNombre e = yv::num::BufferVersReel(Octets(donnees), nPosition, nTaille, dValeur);
    err::bLeve(*this, e, {.n = nTaille});
    return dValeur;
}
