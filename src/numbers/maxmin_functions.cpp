// Max, Min: the largest and smallest of any number of values.  The first value arrives as the
// parameter, the others are read from the host (repeated parameter).  Numbers compare as reals;
// when one of the values is not a number the host chooses the text syntax, and the values then
// compare as strings (the locale's order, through the comparison helper of the runtime).
#include "frame/composante.h"
#include "runtime/strfunc.h"

namespace {

template <typename Garde>
double ExtremeReel(const yv::host::STJXAppel* pAppel, double dPremier, Garde bGarde) {
    double dResultat = dPremier;
    if (!pAppel) return dResultat;
    int n = yv::host::vm::nNbArgSupp(pAppel);
    for (int i = 0; i < n; ++i) {
        double d = 0;
        if (yv::host::vm::nArgSupp(pAppel, i, &d, yv::host::kTypeReal) != 0) continue;
        if (bGarde(d, dResultat)) dResultat = d;
    }
    return dResultat;
}

// nSens 1 keeps the largest, -1 the smallest.
CXYString<wchar_t> ExtremeTexte(const yv::host::STJXAppel* pAppel, const wchar_t* pszPremier,
                                int nSens) {
    CXYString<wchar_t> resultat(pszPremier);
    if (!pAppel) return resultat;
    int n = yv::host::vm::nNbArgSupp(pAppel);
    for (int i = 0; i < n; ++i) {
        CXYString<wchar_t> valeur;
        wchar_t* pszDyn = nullptr;
        if (yv::host::vm::nArgSupp(pAppel, i, &pszDyn, yv::host::kTypeString) != 0) continue;
        valeur.Take(pszDyn);  // the new block is ours
        if (STR_nCompareW(valeur.pszGet(), resultat.pszGet(), 0) * nSens > 0) resultat = valeur;
    }
    return resultat;
}

}  // namespace

double CComposanteStandard::Max(double dPremier) {
    return ExtremeReel(pstGetAppel(), dPremier, [](double a, double b) { return a > b; });
}

double CComposanteStandard::Min(double dPremier) {
    return ExtremeReel(pstGetAppel(), dPremier, [](double a, double b) { return a < b; });
}

CXYString<wchar_t> CComposanteStandard::Max(const wchar_t* pszPremier) {
    return ExtremeTexte(pstGetAppel(), pszPremier, 1);
}

CXYString<wchar_t> CComposanteStandard::Min(const wchar_t* pszPremier) {
    return ExtremeTexte(pstGetAppel(), pszPremier, -1);
}
