// The component object: CJXLibrary, the host-facing base, and CComposanteStandard, whose
// members are the library's standard functions.
//
// The host calls CJXLibrary through its virtual table, slot by slot; the order of the virtual
// functions below is that table and must not change.  Every standard function is a member of
// CComposanteStandard; its declaration is generated from the catalogue (composante_members.inc)
// and its definition lives in the subsystem's folder, next to the core it calls.
#pragma once

#include <cstdarg>
#include <cstdint>

#include "frame/converters.h"
#include "abi/host_api.h"
#include "frame/module.h"
#include "frame/xerror.h"
#include "runtime/jxbin.h"
#include "runtime/xystring.h"

struct IDumpMemoire;
namespace yv::frame {
class CPersistance;
}

// Growable array of 32-bit integers shared with the host (variables 51 and 52).
struct CJXINTArray {
    int32_t* m_pnValeurs = nullptr;
    int32_t m_nNombre = 0;
    int32_t m_nCapacite = 0;
    int32_t m_nCroissance = 10;

    CJXINTArray() = default;
    CJXINTArray(const CJXINTArray&) = delete;
    CJXINTArray& operator=(const CJXINTArray&) = delete;
    ~CJXINTArray();
    void Vide();
    // Makes element n exist (zero-filled); false when memory runs out.
    bool bAgrandit(int32_t n);
};

class CJXLibrary {
  public:
    CJXLibrary();

    // ---------------------------------------------------------------- virtual table, in order
    virtual int nGetVersion();                                                      // 0
    virtual int nGetCompatSince();                                                  // 1
    virtual int nGetDllNum();                                                       // 2
    virtual void StdVersion_EmptySlot_1();                                          // 3
    virtual void StdVersion_EmptySlot_2();                                          // 4
    virtual void StdVersion_EmptySlot_3();                                          // 5
    virtual int Release();                                                          // 6
    virtual void* pQueryProxy(int nNumero);                                         // 7
    virtual void AssertValid_INTERNE_OBSOLETE();                                    // 8
    virtual int nGetLibraryId_OBSOLETE();                                           // 9
    virtual int nGetVersionJX_OBSOLETE();                                           // 10
    virtual int nGetVersionJXCompat_OBSOLETE();                                     // 11
    virtual void GetResume_DEPRECATED(wchar_t* psz, uint32_t n);                    // 12
    virtual void GetDescription_DEPRECATED(wchar_t* psz, uint32_t n);               // 13
    virtual const wchar_t* pzGetHelpFile_DEPRECATED();                              // 14
    virtual CXError* pclGetError();                                                 // 15
    virtual void SetLibShop_OBSOLETE(void* piLibShop);                              // 16
    virtual int bFinInitJXL();                                                      // 17
    virtual void TermJXL();                                                         // 18
    virtual uint32_t dwActionGenerique(uint32_t nAction, uint32_t nValeur);         // 19
    virtual intptr_t InfoComposante_OBSOLETE(uint32_t nGenre, uint32_t nIndex);     // 20
    virtual yv::host::STJXAppel* ChangeContexteAppel(yv::host::STJXAppel* pAppel);  // 21
    virtual void* pRecupereAdresseVariable(yv::host::STJXAppel* pAppel);            // 22
    virtual int bSignaleEcritureVariable(yv::host::STJXAppel* pAppel);              // 23
    virtual int DumpMemoireInstance(IDumpMemoire* piDump);                          // 24
    virtual void m817EmptyMethodJXLibrary();                                        // 25
    virtual void m818EmptyMethodJXLibrary();                                        // 26
    virtual ~CJXLibrary();                                                          // 27, 28
    virtual int bFinInit();                                                         // 29
    virtual void TermCompo();                                                       // 30
    virtual void* pGetVariableAdresse(int nNumero);                                 // 31
    virtual void EcritVariable(int nNumero, intptr_t nValeur);                      // 32
    virtual void vDumpMemoireInstance(IDumpMemoire* piDump);                        // 33

    CJXLibrary(const CJXLibrary&) = delete;
    CJXLibrary& operator=(const CJXLibrary&) = delete;

    // ---------------------------------------------------------------- errors
    void RAZError();
    void RaiseError(CXError* pclErreur);  // moves its content in; null clears
    void RaiseErrorCopy(const CXError* pclErreur);
    void RaiseErrorNoMemory();
    void RaiseErrorInterne();
    // User errors with parameters are raised through the kit, type-checked: yv::kit::Leve.

    // ---------------------------------------------------------------- call context
    yv::host::STJXAppel* pstGetAppel() const { return m_pstAppel; }
    const wchar_t* pszGetLibelleTraitementCourant() const;
    const wchar_t* pszGetNomTraitementCourant() const;
    int nGetLigneTraitementCourant() const;
    // True when the calling code works with 8-bit strings.
    bool bModeAnsi() const;

    static bool bInit(void* hInstance);
    static void Term();

  protected:
    yv::host::STJXAppel* m_pstAppel = nullptr;  // call in progress, null outside calls
    _CXErrorModule8* m_pclErreur;
    void* m_piLibShop = nullptr;
    uint64_t m_nThreadProprietaire;
    uint64_t m_nThreadAppelant = 0;
};

class CComposanteStandard : public CJXLibrary {
  public:
    CComposanteStandard();
    ~CComposanteStandard() override;

    void* pQueryProxy(int nNumero) override;
    int DumpMemoireInstance(IDumpMemoire* piDump) override;
    int bFinInit() override;
    void TermCompo() override;
    void* pGetVariableAdresse(int nNumero) override;
    void EcritVariable(int nNumero, intptr_t nValeur) override;

    static int s_vbDumpMemoire(IDumpMemoire* piDump);
    // The component's persistence object, made on first use (null when memory runs out); the
    // component holds one reference to it until it stops.
    yv::frame::CPersistance* _pclGetPersistance();

    // Process-wide state shared by every component.
    static inline int32_t m_snStaticCountInit = 0;
    static inline bool m_sbStaticInit = false;

    bool bEstInitialise() const { return m_bInitialise != 0; }
    // The currency-rate table obtained from the host's object library (null until obtained).
    void* pvGetTauxDeChange() const { return m_pvTauxDeChange; }
    void SetTauxDeChange(void* pv) { m_pvTauxDeChange = pv; }
    bool bVariable44Lue() const { return m_bVariable44Lue != 0; }

    // ---------------------------------------------------------------- standard functions
#include "composante_members.inc"

  private:
    static bool _DIVERS_bInitModule();
    static void _DIVERS_FinModule();
    bool _EURO_bInitModule();
    static bool _FIC_bInitModule();
    static void _FIC_FinModule();
    void LibereObjet(void*& pi, unsigned nSlot);

    int32_t m_eDeviseAffichage = 0;
    int32_t m_eDeviseStockage = 0;
    void* m_piDevise = nullptr;
    void* m_pvTauxDeChange = nullptr;
    int32_t m_bInitialise = 0;
    void* m_piCalendrier = nullptr;
    void* m_piRadoDor = nullptr;
    void* m_pclPersistance = nullptr;     // the persistence object handed out through slot 7
    void* m_pclEtatParametres = nullptr;  // the parameter file in use (datautil/ini_functions.cpp)

    // Exported variables 39 to 54.
    CXYString<wchar_t> m_sVar39;
    int32_t m_nVar40 = 0, m_nVar41 = 0;
    CXYString<wchar_t> m_sVar42, m_sVar43, m_sVar44;
    int32_t m_nVar45 = 0;
    CXYString<wchar_t> m_sVar47;
    int32_t m_nVar48 = 0;
    CXYString<wchar_t> m_sVar49, m_sVar50;
    CJXINTArray m_tabVar51, m_tabVar52;
    int32_t m_bVar53 = 0;
    int32_t m_nVar54 = 0;
    int32_t m_bVariable44Lue = 0;
};

// The running process's only execution object, null when none.
class CBaseExecutionDLL;
extern CBaseExecutionDLL* gpclExecutionDLL8;
