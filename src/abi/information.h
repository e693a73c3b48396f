// Process-wide information received from the host at initialisation.
//
// The host answers these items once, when the first initialisation command arrives (see
// execution.cpp); every part of the library reads them from here.
#pragma once

#include <cstdint>

class CInformationDLL {
  public:
    static inline void* ms_hModuleHote = nullptr;  // the host module (dlsym handle)
    static inline void* ms_piLibShop = nullptr;    // obtains other components' objects
    static inline intptr_t ms_nCodeProduitExecution = 0;
    static inline intptr_t ms_nCodeProduitReel = 0;
    static inline intptr_t ms_nLangueInterne = 12;
    static inline const wchar_t* ms_pszNomProduit = L"Tovrin";
    static inline intptr_t ms_dwOptions = 0;
    static inline uint32_t ms_dwVersionActive = 21;
    static inline int* ms_pbMultithread = nullptr;
    static inline void* ms_piGlobalFactory = nullptr;
    static inline void* ms_piCollecteurTopo = nullptr;
    static inline void* ms_piInfoLocale = nullptr;  // locale interface (strings)
    static inline void* ms_piInformationComposante = nullptr;
};

class CInformationModule {
  public:
    static inline void* ms_piStrMemAlloc = nullptr;  // the host's string allocator
};
