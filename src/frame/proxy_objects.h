// Objects the component hands to other components through its slot 7 (pQueryProxy): the
// memory-zone interface CZoneMemoireSTD (number 1: MemRecupere, MemOccurrence, MemExiste) and the
// persistence object CPersistance (number 2: SauveParametre, ChargeParametre,
// SupprimeParametre).
//
// Other components call them through their tables, slot by slot, with the numbers of
// abi/host_api.h (namespaces objet, zonememoire, persistance): the order of the virtual
// functions below is those tables and must not change.  An operation clears the component's
// error object, calls the component's function of the same name and copies the component's
// error into the caller's error object through that object's own copy slot, so that the caller
// reads the outcome as the host reads it after a call.  Nothing thrown inside leaves an
// operation.
//
// References: a memory-zone interface is made for each request and belongs to whoever asked
// for it; the persistence object is made once per component, which keeps one reference to it
// and hands out more.  An object remembers the component it was made for; when that component
// is destroyed while others still hold the object, the component detaches it first, and every
// later operation fails (level 3 in the caller's error object).
#pragma once

#include <atomic>
#include <cstdint>

#include "runtime/any.h"

class CComposanteStandard;
class CXError;

namespace yv::frame {

// The link of an object to its component, cut when the component goes.
class LienComposante {
  public:
    explicit LienComposante(CComposanteStandard* pclComposante);
    ~LienComposante();
    LienComposante(const LienComposante&) = delete;
    LienComposante& operator=(const LienComposante&) = delete;

    CComposanteStandard* pclComposante() const;
    // Cuts the links of every object made for this component.
    static void Detache(const CComposanteStandard* pclComposante);

  private:
    std::atomic<CComposanteStandard*> m_pclComposante;
};

// The first eight slots shared by both objects: version queries, three empty slots, AddRef and
// Release.  T is the object's own class (final), which Release destroys.
template <class T>
class CObjetComposante {
  public:
    virtual int nGetVersion() { return 1; }      // 0
    virtual int nGetCompatSince() { return 1; }  // 1
    virtual int nGetDllNum() { return 8; }       // 2
    virtual void EmptySlot_1() {}                // 3
    virtual void EmptySlot_2() {}                // 4
    virtual void EmptySlot_3() {}                // 5
    virtual int AddRef() {                       // 6
        return m_nRefs.fetch_add(1, std::memory_order_acq_rel) + 1;
    }
    virtual int Release() {  // 7
        const int n = m_nRefs.fetch_sub(1, std::memory_order_acq_rel) - 1;
        if (n == 0) delete static_cast<T*>(this);
        return n;
    }

    CObjetComposante(const CObjetComposante&) = delete;
    CObjetComposante& operator=(const CObjetComposante&) = delete;

  protected:
    CObjetComposante(CComposanteStandard* pclComposante, int nRefs)
        : m_lien(pclComposante), m_nRefs(nRefs) {}
    ~CObjetComposante() = default;
    CComposanteStandard* pclComposante() const { return m_lien.pclComposante(); }

  private:
    LienComposante m_lien;
    std::atomic<int> m_nRefs;
};

class CZoneMemoireSTD final : public CObjetComposante<CZoneMemoireSTD> {
  public:
    // A new interface for this component, holding no reference yet.
    explicit CZoneMemoireSTD(CComposanteStandard* pclComposante)
        : CObjetComposante(pclComposante, 0) {}

    virtual CAny clMemRecupere(const wchar_t* pszTable, int32_t nPosition,
                               CXError* pclErreur);                               // 8
    virtual int32_t nMemOccurrence(const wchar_t* pszTable, CXError* pclErreur);  // 9
    virtual int bMemExiste(const wchar_t* pszTable, CXError* pclErreur);          // 10
    virtual ~CZoneMemoireSTD() = default;                                         // 11, 12
};

class CPersistance final : public CObjetComposante<CPersistance> {
  public:
    // The component's object, holding the component's reference.
    explicit CPersistance(CComposanteStandard* pclComposante)
        : CObjetComposante(pclComposante, 1) {}

    virtual int bSauveParametre(const wchar_t* pszChemin, const wchar_t* pszValeur,
                                CXError* pclErreur);  // 8
    virtual CAny clChargeParametre(const wchar_t* pszChemin, const wchar_t* pszDefaut,
                                   CXError* pclErreur);  // 9
    // A null path removes every parameter.
    virtual int bSupprimeParametre(const wchar_t* pszChemin, CXError* pclErreur);  // 10
    virtual ~CPersistance() = default;                                             // 11, 12
};

}  // namespace yv::frame
