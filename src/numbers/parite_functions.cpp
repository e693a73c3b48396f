// EstPair, EstImpair: parity of an integer.
#include "frame/composante.h"

bool CComposanteStandard::EstPair(int32_t n) {
    return n % 2 == 0;
}
bool CComposanteStandard::EstImpair(int32_t n) {
    return n % 2 != 0;
}
