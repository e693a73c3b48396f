// The exported bInitJXConvFromVM and the binding it fills (see any_conversion.h).
#include "runtime/any_conversion.h"

#include <dlfcn.h>

#include "abi/exports.h"

namespace yv::rt {

STConversionVM& ConversionVM() noexcept {
    static STConversionVM s;
    return s;
}

bool bInitConversionVM(void* hModule, int nVersion, int nVersionCompat) noexcept {
    if (hModule == nullptr || nVersion < 2 || nVersionCompat >= 3) return false;
    void* pConv = dlsym(hModule, "nConversionDepassementExt");
    void* pFin = dlsym(hModule, "FinConversion");
    if (pConv == nullptr || pFin == nullptr) return false;
    STConversionVM& c = ConversionVM();
    c.hModule = hModule;
    c.nVersion = nVersion;
    c.nVersionCompat = nVersionCompat;
    c.pfnConversion = reinterpret_cast<PFNConversionDepassementExt>(pConv);
    c.pfnFin = reinterpret_cast<PFNFinConversion>(pFin);
    // The VM factory (decimals) through the host's own pQueryProxy, when it has one.
    using PFNQueryProxy = void* (*)(int);
    if (void* pQuery = dlsym(hModule, "pQueryProxy"))
        c.piFabriqueVM = reinterpret_cast<PFNQueryProxy>(pQuery)(102);
    return true;
}

}  // namespace yv::rt

int bInitJXConvFromVM(void* hModule, int nVersion, int nVersionCompat) {
    return yv::rt::bInitConversionVM(hModule, nVersion, nVersionCompat) ? 1 : 0;
}
