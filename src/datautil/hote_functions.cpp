// Host services found by name in the host module (see hote_services.h).
#include "datautil/hote_services.h"

#include <dlfcn.h>

#include <vector>

#include "abi/information.h"

namespace yv::hote {

void* pFonction(const char* pszNom) {
    void* h = CInformationDLL::ms_hModuleHote;
    // Both a missing host module and a missing symbol give null.
    return h ? dlsym(h, pszNom) : nullptr;
}

std::string LangueHote() {
    using PFNExecution = intptr_t(uint32_t, intptr_t);
    auto* f = Fonction<PFNExecution>("Execution");
    constexpr uint32_t kQuery = 3053;
    constexpr intptr_t kLangueInterne = 2, kAnglais = 9;
    // Any answer other than 9, or a missing Execution export, gives "fr".
    return f && f(kQuery, kLangueInterne) == kAnglais ? "en" : "fr";
}

std::wstring ProjetElement(int nElement) {
    auto* f = Fonction<PFNProjetElement>("yvhost_ProjetElement");
    if (!f) return {};
    std::vector<wchar_t> t(1024);
    int n = f(nElement, t.data(), static_cast<uint32_t>(t.size()));
    if (n < 0) return {};
    // An answer that fills the 1024 units may be cut short, so the call is retried once with n + 1
    // units. An answer of 1500, for example, gets 1501. A second short answer gives empty text.
    if (static_cast<size_t>(n) >= t.size()) {
        t.resize(static_cast<size_t>(n) + 1);
        n = f(nElement, t.data(), static_cast<uint32_t>(t.size()));
        if (n < 0 || static_cast<size_t>(n) >= t.size()) return {};
    }
    return std::wstring(t.data(), static_cast<size_t>(n));
}

}  // namespace yv::hote
