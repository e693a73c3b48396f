// NumeriqueVersChaine, TailleVersChaine, EstNumerique: numbers written as text with the
// calling program's separators, readable disk sizes, and the numeric test of a variant.
#include "frame/composante.h"
#include "frame/kit.h"
#include "numbers/errors.h"
#include "numbers/numeric_tests.h"
#include "numbers/sizes.h"
#include "numbers/numbers_binding.h"
#include "runtime/any.h"

using yv::num::ErreurNombre;

CXYString<wchar_t> CComposanteStandard::NumeriqueVersChaine(const CAny& valeur,
                                                            const wchar_t* pszFormat) {
    std::wstring texte;
    const ErreurNombre e =
        yv::num::NumeriqueVersChaine(yv::num::LitValeurNumerique(valeur), pszFormat,
                                     yv::num::ReglagesAppel(pstGetAppel()), texte);
    // If bLeve reports the error, with the format passed as its context, the caller gets an empty
    // string and not partial text.
    if (yv::num::erreurs::bLeve(*this, e, {.psz = pszFormat})) return {};
    return yv::num::Chaine(texte);
}

CXYString<wchar_t> CComposanteStandard::TailleVersChaine(int64_t nTaille, int32_t nUnite) {
    std::wstring texte;
    const ErreurNombre e =
        yv::num::TailleVersChaine(nTaille, nUnite, yv::num::ReglagesAppel(pstGetAppel()),
                                  yv::num::UnitesTailleAppel(pstGetAppel()), texte);
    // The requested unit goes with the error as its context, and the caller gets an empty string
    // when an error is raised.
    if (yv::num::erreurs::bLeve(*this, e, {.n = nUnite})) return {};
    return yv::num::Chaine(texte);
}

bool CComposanteStandard::EstNumerique(const CAny& valeur) {
    std::wstring texte;
    // The text is handed on only when bTexteVariant returns true. Otherwise EstNumerique receives
    // null and has only the variant's type to decide from.
    const bool bTexte = yv::num::bTexteVariant(valeur, texte);
    return yv::num::EstNumerique(valeur.nGetType(), bTexte ? &texte : nullptr);
}
