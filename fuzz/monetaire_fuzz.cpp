// Fuzz target: currency values (money.h), read from text (decimal and hexadecimal) and combined
// by every operation. Input: one parameter byte, then first value NUL second value.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "entree_fuzz.h"
#include "numbers/money.h"

namespace {

// Text written for a value reads back as the same value.
void RelitTexte(const yv::CMoney& m) {
    // Starts from a zeroed value, so each comparison after a parse has a defined value to work
    // with. The check runs three ways: decimal text, hexadecimal text and the key form. Any
    // mismatch, or a parse that reports failure, aborts so that the fuzzer records the input.
    yv::CMoney r{};
    if (!yv::pstChaineVersMonetaire(r, yv::MonetaireVersChaineW(m)) || yv::nCmpMonetaire(r, m) != 0)
        std::abort();
    if (!yv::pstChaineHexaVersMonetaire(r, yv::pszMonetaireVersChaineHexa(m)) ||
        yv::nCmpMonetaire(r, m) != 0)
        std::abort();
    // CleVersMonetaire reports no failure the way the text parsers do, so only the comparison with
    // the original value is checked here.
    if (yv::nCmpMonetaire(yv::CleVersMonetaire(yv::MonetaireVersCle(m)), m) != 0) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace yv;
    auto parts = yv::fuzz::Parts(data, size, 2);
    // `p` sets the int32 compared at the end (p - 128, so -128 to 127) and the rounding position
    // for the three rounding calls.
    const uint8_t p = yv::fuzz::Octet(parts[0]);
    CMoney a{}, b{};
    const bool bA = pstChaineVersMonetaire(a, yv::fuzz::Large(parts[0])) != nullptr;
    const bool bB = pstChaineVersMonetaire(b, parts[1]) != nullptr;
    CMoney h{};
    // The hexadecimal reading of the second part only runs for crashes; neither its result nor `h`
    // is used again.
    pstChaineHexaVersMonetaire(h, parts[1]);
    // Everything below needs two values that parsed as decimal text.
    if (!bA || !bB) return 0;
    RelitTexte(a);
    RelitTexte(b);
    pszMonetaireVersChaineC(a), pszMonetaireVersChaineOctale(a);

    int32_t i32;
    int64_t i64;
    uint64_t u64;
    bMonetaireVersInt32(a, i32), bMonetaireVersTresLong(a, i64),
        bMonetaireVersTresLongSansSigne(a, u64);
    lMonetaireVersInt32(a), lMonetaireVersTresLong(a), lMonetaireVersTresLongSansSigne(a);
    CMoney d{};
    pstDoubleVersMonetaire(d, dMonetaireVersDouble(a));

    // Each operation starts from a fresh copy of `a`. A result is read back only when the
    // operation reports success, so an overflowing sum or a failed division skips the check.
    CMoney r = a;
    if (pstAddMonetaire(r, b)) RelitTexte(r);
    r = a;
    if (pstSubMonetaire(r, b)) RelitTexte(r);
    r = a;
    if (pstMulMonetaire(r, b)) RelitTexte(r);
    r = a;
    if (pstDivMonetaire(r, b)) RelitTexte(r);
    r = a;
    bIncrementeMonetaire(r), bDecrementeMonetaire(r);
    r = a;
    NegMonetaire(r), pstAbsMonetaire(r);
    nCmpMonetaire(a, b), nCmpMonetaireEtInt32(a, static_cast<int32_t>(p) - 128);
    bMonetaireZero(a), bMonetaireNegatif(a);
    // n runs from -4 to 11. For example, p = 0x13 gives 19 % 16 = 3, so n = -1.
    const int n = static_cast<int>(p % 16) - 4;
    r = a, pstEntMonetaire(r);
    r = a, pstDecMonetaire(r);
    r = a, pstArrMonetaire(r, n);
    r = a, pstArrMonetaireInf(r, n);
    r = a, pstArrMonetaireSup(r, n);
    return 0;
}
