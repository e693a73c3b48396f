// Readable disk sizes (sizes.h).
#include "numbers/sizes.h"

namespace yv::num {

// Clears resultat first, so every failure leaves it empty.
ErreurNombre TailleVersChaine(int64_t nTaille, int32_t nUnite, const ReglagesNumeriques& reglages,
                              std::wstring_view sUnites, std::wstring& resultat) {
    resultat.clear();
    // Only units 0 to 5 pass; a FormateTaille failure, once the mask has the caller's settings,
    // also reports UniteTailleInvalide.
    if (nUnite < 0 || nUnite > 5) return ErreurNombre::UniteTailleInvalide;
    CMasqueNumerique masque(L"DiskSize");
    masque.vSetReglages(&reglages);
    if (!masque.FormateTaille(nTaille, nUnite, sUnites, resultat))
        return ErreurNombre::UniteTailleInvalide;
    return ErreurNombre::Aucune;
}

}  // namespace yv::num
