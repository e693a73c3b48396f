// Max, Min: the largest and smallest of any number of values.  The first value arrives as the
// parameter, the others are read from the host (repeated parameter).
#include "frame/composante.h"

namespace {

template <typename Garde>
double Extreme(const yv::host::STJXAppel* pAppel, double dPremier, Garde bGarde) {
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

}  // namespace

double CComposanteStandard::Max(double dPremier) {
    return Extreme(pstGetAppel(), dPremier, [](double a, double b) { return a > b; });
}

double CComposanteStandard::Min(double dPremier) {
    return Extreme(pstGetAppel(), dPremier, [](double a, double b) { return a < b; });
}
