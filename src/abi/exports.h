// The entry points the host finds by name in yv210std.so (C linkage, the only exported symbols;
// see exports.map).
#pragma once

#include <cstdint>

#define YV_EXPORT extern "C" __attribute__((visibility("default")))

YV_EXPORT int bInitLibrary(void* hModule);
YV_EXPORT void TermLibrary();
YV_EXPORT intptr_t Execution(uint32_t nCode, void* pParametre);
YV_EXPORT intptr_t CommandeComposante(int nCommande, void* pParametre);
YV_EXPORT intptr_t InfoComposante(uint32_t nGenre, uint32_t nIndex);
YV_EXPORT void DeclareProxy(void** pp1, void** pp2, void** pp3, void** pp4);
YV_EXPORT void* pQueryProxy(int nNumero);
YV_EXPORT int bInitJXConvFromVM(void* hModule, int nVersion, int nVersionCompat);
YV_EXPORT void* DLLRES_pLoadResourceModule();

// Handle of this library given to bInitLibrary.
extern void* ghInstance_STD;
