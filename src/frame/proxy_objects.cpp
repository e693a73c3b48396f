// The memory-zone interface and the persistence object (proxy_objects.h).
#include "frame/proxy_objects.h"

#include <algorithm>
#include <mutex>
#include <new>
#include <vector>

#include "frame/composante.h"
#include "frame/module.h"
#include "frame/xerror.h"

namespace yv::frame {

namespace {

// Every live link, so that a component going away can cut those made for it.  Objects are made
// and released on any thread of the host: the list has its own lock.
std::mutex& VerrouLiens() {
    static std::mutex m;
    return m;
}
std::vector<LienComposante*>& Liens() {
    static std::vector<LienComposante*> v;
    return v;
}

// One operation of an object: the component's error cleared, the work, the component's error
// copied into the caller's (through the caller's object's own copy slot).  `echec` is the
// answer when the component is gone or something was thrown.
template <typename R, typename F>
R Opere(CComposanteStandard* c, CXError* pclErreur, R echec, F&& f) noexcept {
    try {
        if (!c) {
            CXError e(&gstMyModuleInfo8);
            e.SetErrorLevel(ERRORLEVEL_FATALE);
            e.AddDebugMessage(L"the component this object was made for no longer exists");
            if (pclErreur) pclErreur->Copy(&e);
            return echec;
        }
        c->RAZError();
        R r = f(*c);
        if (pclErreur) pclErreur->Copy(c->pclGetError());
        return r;
    } catch (const std::bad_alloc&) {
        if (c) c->RaiseErrorNoMemory();
    } catch (...) {
        if (c) c->RaiseErrorInterne();
    }
    try {
        if (c && pclErreur) pclErreur->Copy(c->pclGetError());
    } catch (...) {
    }
    return echec;
}

const wchar_t* Texte(const wchar_t* psz) {
    return psz ? psz : L"";
}

}  // namespace

// ------------------------------------------------------------------------------ links
LienComposante::LienComposante(CComposanteStandard* pclComposante)
    : m_pclComposante(pclComposante) {
    std::lock_guard<std::mutex> verrou(VerrouLiens());
    try {
        Liens().push_back(this);
    } catch (...) {
        // Without a place in the list the link could not be cut: the object starts detached.
        m_pclComposante = nullptr;
    }
}

LienComposante::~LienComposante() {
    std::lock_guard<std::mutex> verrou(VerrouLiens());
    std::erase(Liens(), this);
}

CComposanteStandard* LienComposante::pclComposante() const {
    return m_pclComposante.load(std::memory_order_acquire);
}

void LienComposante::Detache(const CComposanteStandard* pclComposante) {
    std::lock_guard<std::mutex> verrou(VerrouLiens());
    for (LienComposante* p : Liens()) {
        CComposanteStandard* attendu = const_cast<CComposanteStandard*>(pclComposante);
        p->m_pclComposante.compare_exchange_strong(attendu, nullptr, std::memory_order_acq_rel);
    }
}

// --------------------------------------------------------------------- memory-zone interface
CAny CZoneMemoireSTD::clMemRecupere(const wchar_t* pszTable, int32_t nPosition,
                                    CXError* pclErreur) {
    return Opere(pclComposante(), pclErreur, CAny(),
                 [&](CComposanteStandard& c) { return c.MemRecupere(pszTable, nPosition); });
}

int32_t CZoneMemoireSTD::nMemOccurrence(const wchar_t* pszTable, CXError* pclErreur) {
    return Opere(pclComposante(), pclErreur, int32_t{0},
                 [&](CComposanteStandard& c) { return c.MemOccurrence(pszTable); });
}

int CZoneMemoireSTD::bMemExiste(const wchar_t* pszTable, CXError* pclErreur) {
    return Opere(pclComposante(), pclErreur, 0,
                 [&](CComposanteStandard& c) { return c.MemExiste(pszTable) ? 1 : 0; });
}

// ------------------------------------------------------------------------ persistence object
int CPersistance::bSauveParametre(const wchar_t* pszChemin, const wchar_t* pszValeur,
                                  CXError* pclErreur) {
    return Opere(pclComposante(), pclErreur, 0, [&](CComposanteStandard& c) {
        c.SauveParametre(Texte(pszChemin), CAny(Texte(pszValeur)));
        return c.pclGetError()->bEstErreur() ? 0 : 1;
    });
}

CAny CPersistance::clChargeParametre(const wchar_t* pszChemin, const wchar_t* pszDefaut,
                                     CXError* pclErreur) {
    return Opere(pclComposante(), pclErreur, CAny(), [&](CComposanteStandard& c) {
        return c.ChargeParametre(Texte(pszChemin), CAny(Texte(pszDefaut)));
    });
}

int CPersistance::bSupprimeParametre(const wchar_t* pszChemin, CXError* pclErreur) {
    return Opere(pclComposante(), pclErreur, 0, [&](CComposanteStandard& c) {
        return (pszChemin ? c.SupprimeParametre(pszChemin) : c.SupprimeParametre()) ? 1 : 0;
    });
}

}  // namespace yv::frame
