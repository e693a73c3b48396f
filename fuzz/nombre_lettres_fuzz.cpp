// Fuzz target: amounts written in words (number_words.h) for a currency value read from the
// input, in each language, with the currency and cents names from the input.
// Input: amount NUL currency name NUL cents name.
#include <cstddef>
#include <cstdint>
#include <string>

#include "entree_fuzz.h"
#include "numbers/money.h"
#include "numbers/number_words.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace yv::num;
    const auto parts = yv::fuzz::Parts(data, size, 3);
    yv::CMoney m{};
    if (!yv::pstChaineVersMonetaire(m, parts[0])) return 0;
    const std::wstring monnaie = yv::fuzz::Large(parts[1]);
    const std::wstring centimes = yv::fuzz::Large(parts[2]);
    for (const auto l :
         {LangueLettres::Francais, LangueLettres::FrancaisBelgique, LangueLettres::Anglais}) {
        NombreEnLettres(m, monnaie, centimes, l);
        uint64_t u = 0;
        const bool bNeg = yv::bMonetaireNegatif(m);
        yv::CMoney e = m;
        yv::pstEntMonetaire(e);
        if (yv::bMonetaireVersTresLongSansSigne(e, u)) EntierEnLettres(u, bNeg, l);
    }
    NumeriqueVersEcritureFinanciereChinoise(m);
    return 0;
}
