// NombreEnLettres, NumeriqueVersEcritureFinanciereChinoise: amounts in words, in the calling
// program's language (French of France, of Belgium and Switzerland, or English), and in Chinese
// financial numerals.
#include "frame/composante.h"
#include "numbers/number_words.h"
#include "numbers/numbers_binding.h"
#include "runtime/any.h"

CXYString<wchar_t> CComposanteStandard::NombreEnLettres(const yv::CMoney& montant,
                                                        const wchar_t* pszMonnaie,
                                                        const wchar_t* pszCentimes) {
    return yv::num::Chaine(yv::num::NombreEnLettres(montant, pszMonnaie, pszCentimes,
                                                    yv::num::LangueLettresAppel(pstGetAppel())));
}

CXYString<wchar_t> CComposanteStandard::NumeriqueVersEcritureFinanciereChinoise(
    const CAny& valeur) {
    yv::CMoney montant;
    if (!yv::num::bLitMonetaire(valeur, montant)) return {};
    return yv::num::Chaine(yv::num::NumeriqueVersEcritureFinanciereChinoise(montant));
}
