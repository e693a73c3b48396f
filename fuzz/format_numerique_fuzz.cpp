// Fuzz target: the numeric format parser and printer (numeric_format.h NumeriqueVersChaine
// with a real, an integer, a 64-bit integer, a currency value and a text value) and the
// numeric display masks. Input: one parameter byte, then format NUL value text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "entree_fuzz.h"
#include "numbers/numeric_format.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace yv::num;
    auto parts = yv::fuzz::Parts(data, size, 2);
    const uint8_t p = yv::fuzz::Octet(parts[0]);
    const std::wstring format = yv::fuzz::Large(parts[0]);
    const std::wstring texte = yv::fuzz::Large(parts[1]);

    ReglagesNumeriques r;
    if (p & 1) r.cDecimalSysteme = L',', r.cMillierSysteme = L'\u202F';
    if (p & 2) r.bLangue = true, r.cDecimalLangue = L',', r.cMillierLangue = L' ';
    if (p & 4) r.bProduit30 = true;
    if (p & 8) r.sSymboleMonetaire = L"€", r.bSymboleAvant = (p & 16) != 0;
    r.nDecimalesNombre = (p >> 5) - 1;

    stFMTINFO info;
    AnalyseFormat(format, info);

    // The value text read as a real and as integers (strtod/strtoll accept any text).
    const std::string etroit(parts[1]);
    const double d = std::strtod(etroit.c_str(), nullptr);
    const long long ll = std::strtoll(etroit.c_str(), nullptr, 10);
    std::wstring out;
    NumeriqueVersChaine(ValeurNumerique::Reel(d), format, r, out);
    NumeriqueVersChaine(ValeurNumerique::Entier(static_cast<int32_t>(ll)), format, r, out);
    NumeriqueVersChaine(ValeurNumerique::Entier64(ll), format, r, out);
    NumeriqueVersChaine(ValeurNumerique::NonSigne64(static_cast<uint64_t>(ll)), format, r, out);
    NumeriqueVersChaine(ValeurNumerique::Booleen(ll != 0), format, r, out);
    NumeriqueVersChaine(ValeurNumerique::Texte(texte), format, r, out);
    yv::CMoney m{};
    if (yv::pstChaineVersMonetaire(m, texte))
        NumeriqueVersChaine(ValeurNumerique::Monetaire(m), format, r, out);
    CorrigeRepresentation(d, static_cast<int>(ll % 40));

    CMasqueNumerique masque(format);
    masque.vSetReglages(&r);
    masque.Formate(texte, out);
    masque.FormateTaille(ll, p % 7, L"bytes;KB;MB;GB;TB;PB", out);
    return 0;
}
