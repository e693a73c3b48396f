// CXError: the error object through which every failure reaches the host.
//
// A standard function never throws to the host nor returns an error code: it fills the
// component's module error object (a `_CXErrorModule8`) and returns its failure value; the host
// reads the object after the call.  An error has a level (1 no error, 2 and 3 error levels taken
// from the definition table, bit 16 marking the slow-access warnings), a user error code looked
// up in the definition table `gstErrorDef8`, a user message built from the message resources
// (one message number recorded per message added), a debug message, a system error (errno and
// its text), information items, and sub-errors.
//
// The field order is the one the host reads: the host looks at the level, the code and the two
// messages right after the reference count.  Every string field is changed only through the
// virtual string slots, so that a host-side subclass could allocate them its own way.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <vector>

struct _stMyModuleInfo;

enum eERRORLEVEL : int32_t {
    ERRORLEVEL_AUCUNE = 1,
    ERRORLEVEL_ERREUR = 2,
    ERRORLEVEL_FATALE = 3,
    ERRORLEVEL_AVERTISSEMENT = 0x10002,
};

enum eERRORINFOTYPE : int32_t {
    EIT_AUCUN = 0,
    EIT_SRCFILE = 1,
    EIT_DSTFILE = 2,
    EIT_RECNUM = 12,
    EIT_BASECODE = 15,
    EIT_DATAACCESS = 21,
    EIT_PILEJX = 24,
    EIT_XINFO = 30,
    EIT_HLOCKTIME = 36,
    EIT_EXCEPTIONDOTNET = 38,
    EIT_TYPE_YVFILE = 41,
    EIT_IDCODE = 42,
    EIT_DERNIER = 42,
};

struct _stERRORINFO {
    int32_t eType;
    intptr_t nValeur;       // integer value, or address of an owned wide string
    intptr_t nValeurHaute;  // high word of 64-bit values
};

// One row of an error definition table.
struct _stErrorDef {
    uint32_t nCode;
    uint32_t nMessage;  // message number in the resources, 0 for none
    uint32_t nDetail;
    int32_t eNiveau;
};

class CXError {
  public:
    explicit CXError(const _stMyModuleInfo* pstModule = nullptr);
    CXError(const _stMyModuleInfo* pstModule, uint32_t nCode, ...);
    CXError(const CXError& o);
    CXError& operator=(const CXError&) = delete;

    virtual ~CXError();
    virtual uint32_t dwRelease();
    virtual bool __vpszAllocString(wchar_t** ppsz, const wchar_t* psz);
    virtual bool __vpszReallocString(wchar_t** ppsz, const wchar_t* psz);
    virtual bool __vpszReallocString(wchar_t** ppsz, unsigned nCaracteres);
    virtual bool __vpszConcatString(wchar_t** ppsz, const wchar_t* psz);
    virtual void __vDeleteString(wchar_t** ppsz);
    virtual void __AddSubError(CXError* pclErreur, int bLight, int bSansMessage);
    virtual void __DeleteAllSubError();
    virtual void vCopy(const CXError* pclSource);

    uint32_t dwAddRef();

    // ------------------------------------------------------------------ state
    void RAZ();
    void __RAZALL();
    bool bEstErreur() const { return m_eNiveau != ERRORLEVEL_AUCUNE; }
    int32_t eGetErrorLevel() const { return m_eNiveau; }
    void SetErrorLevel(int32_t eNiveau);

    // ------------------------------------------------------------------ user errors
    void SetUserError(const _stMyModuleInfo* pstModule, uint32_t nCode, ...);
    void SetUserErrorList(const _stMyModuleInfo* pstModule, uint32_t nCode, va_list args);
    void ChangeUserError(const _stMyModuleInfo* pstModule, uint32_t nCode, ...);
    void ChangeUserErrorList(const _stMyModuleInfo* pstModule, uint32_t nCode, va_list args);
    void SetUserErrorMessage(const _stMyModuleInfo* pstModule, uint32_t nCode,
                             const wchar_t* pszTexte);
    // The code's detail and level with the text of another message number.
    void SetUserErrorOtherMessageList(const _stMyModuleInfo* pstModule, uint32_t nCode,
                                      uint32_t nMessage, va_list args);
    void SetUserErrorIE(unsigned nMajeur, unsigned nMineur, const _stMyModuleInfo* pstModule,
                        uint32_t nCode, ...);
    void SetUserErrorCode(uint32_t nCode) { m_nCodeUtilisateur = nCode; }
    uint32_t nGetUserErrorCode() const { return m_nCodeUtilisateur; }
    void SetUserErrorCode55(uint32_t nCode) { m_nCodeUtilisateur55 = nCode; }
    uint32_t nGetUserErrorCode55() const { return m_nCodeUtilisateur55; }
    static uint32_t nGetRessourceIdFromUserErrorCode(const _stMyModuleInfo* pstModule,
                                                     uint32_t nCode);
    static const _stErrorDef* pstChercheDefinition(const _stMyModuleInfo* pstModule,
                                                   uint32_t nCode);

    // ------------------------------------------------------------------ messages
    void AddUserMessage(const wchar_t* pszTexte);
    void AddUserMessageFirst(const wchar_t* pszTexte);
    void AddUserMessage(const _stMyModuleInfo* pstModule, uint32_t nMessage, ...);
    void AddUserMessageList(const _stMyModuleInfo* pstModule, uint32_t nMessage, va_list args);
    void AddUserMessageFirst(const _stMyModuleInfo* pstModule, uint32_t nMessage, ...);
    void AddUserMessageFirstList(const _stMyModuleInfo* pstModule, uint32_t nMessage, va_list args);
    void AddUserMessageNoFormat(const _stMyModuleInfo* pstModule, uint32_t nMessage);
    void RAZUserMessage();
    void AddDebugMessage(const wchar_t* pszTexte);
    void AddDebugMessageFirst(const wchar_t* pszTexte);
    void AddDebugMessagePrintf(const wchar_t* pszFormat, ...);
    void RAZDebugMessage();
    const wchar_t* pszGetUserMessage() const { return m_pszMessage ? m_pszMessage : L""; }
    const wchar_t* pszGetDebugMessage() const { return m_pszDebug ? m_pszDebug : L""; }
    int nNumErrorId() const { return static_cast<int>(m_tabIdErreur.size()); }
    uint32_t nGetErrorId(int i) const;

    // ------------------------------------------------------------------ system errors
    void SetSystemError(uint32_t nCode, const wchar_t* pszTexte);
    void SetSystemErrorMessage(const wchar_t* pszTexte);
    void SetSystemErrorMessage(const _stMyModuleInfo* pstModule, uint32_t nMessage, ...);
    void SetSystemErrorMessageA(const char* pszTexte);
    void SetSystemErrorMessagePrintf(const wchar_t* pszFormat, ...);
    void SetSystemErrorParam(uint32_t nCode, ...);
    void __SetSystemError(uint32_t nCode, va_list args);
    void SetSystemErrorForGetHostBy(int nCode);
    uint32_t dwGetSystemErrorCode() const { return m_nCodeSysteme; }
    const wchar_t* pszGetSystemErrorMessage() const { return m_pszSysteme ? m_pszSysteme : L""; }
    void SetErrorNoMemory();

    // ------------------------------------------------------------------ context
    void SetFunctionName(const wchar_t* pszNom, uint8_t nSyntaxe);
    const wchar_t* pszGetFunctionName() const { return m_pszFonction ? m_pszFonction : L""; }
    uint8_t nGetFunctionSyntax() const { return m_nSyntaxe; }
    void SetVMContext(const wchar_t* pszLibelle, const wchar_t* pszObjet, uint16_t nLigne,
                      uint16_t nThread);
    const wchar_t* pszGetTraitmentCaption() const { return m_pszLibelle ? m_pszLibelle : L""; }
    const wchar_t* pszGetObjectName() const { return m_pszObjet ? m_pszObjet : L""; }
    uint16_t wGetTraitmentLine() const { return m_wLigne; }
    uint16_t wGetTraitmentThread() const { return m_wThread; }
    void SetDetailId(uint32_t n) { m_nDetail = n; }
    uint32_t nGetDetailId() const { return m_nDetail; }
    void InitModName(const wchar_t* psz) { __vpszReallocString(&m_pszModule, psz); }
    void InitModVersion(const wchar_t* psz) { __vpszReallocString(&m_pszVersion, psz); }
    const wchar_t* pszGetModName() const { return m_pszModule ? m_pszModule : L""; }
    const wchar_t* pszGetModVersion() const { return m_pszVersion ? m_pszVersion : L""; }
    uint32_t nGetModule() const { return m_nModule; }

    // ------------------------------------------------------------------ information items
    // String items (every type printed with %s) own a copy of the text.
    void AddInfo(int32_t eType, intptr_t nValeur);
    void AddInfo64(int32_t eType, int64_t nValeur);
    void AddInfoString(int32_t eType, const wchar_t* pszValeur);
    int32_t GetInfo(int i, intptr_t* pnValeur) const;
    bool bGetInfo(int32_t eType, intptr_t* pnValeur) const;
    bool bHasInfo(int32_t eType) const;
    void DeleteInfo(int32_t eType);
    int nNumInfo() const { return static_cast<int>(m_tabInfo.size()); }
    // Text of an item (its type's label and value); empty for types that are not items and for
    // empty string items unless bForce.
    static bool DumpInfo(int32_t eType, intptr_t nValeur, intptr_t nValeurHaute, wchar_t* pszTexte,
                         size_t nTaille, bool bForce = false);
    void __SetXInfo(uint32_t dwBits, bool bPositionne);
    uint32_t dwGetIdCode() const;
    uint32_t dwGetTypeYVFile() const;

    // ------------------------------------------------------------------ sub-errors
    void AddSubError(const CXError* pclErreur);
    void AddSubErrorLight(CXError* pclErreur);
    void AddSubErrorNoUserMessage(const CXError* pclErreur);
    void AddSubErrorLightNoUserMessage(CXError* pclErreur);
    CXError* pclGetSubError(int i) const;
    int nGetNbSubError() const { return m_ptabSousErreur ? (int)m_ptabSousErreur->size() : 0; }
    void DeleteAllSubError() { __DeleteAllSubError(); }

    // ------------------------------------------------------------------ copies
    void Copy(const CXError* pclSource) { vCopy(pclSource); }
    void LightCopy(CXError* pclSource);

  private:
    // The host reads the first fields of this object (level, code, messages) by their place;
    // it checks that place against this class at compile time.
    friend struct CXErrorLayout;
    static bool bTypeChaine(int32_t eType);
    static wchar_t* CXError::*const kChaines[9];
    void CopieValeurs(const CXError& o);
    void InsereDevant(wchar_t** ppszMessage, const wchar_t* pszTexte);
    void AjouteApres(wchar_t** ppszMessage, const wchar_t* pszTexte);
    void LibereInfos();
    void __AddUserMessageList(const _stMyModuleInfo* pstModule, uint32_t nMessage, bool bPremier,
                              bool bFormate, va_list args);

    int32_t m_nCompte = 1;
    int32_t m_eNiveau = ERRORLEVEL_AUCUNE;
    uint32_t m_nCodeUtilisateur = 0;
    wchar_t* m_pszMessage = nullptr;
    wchar_t* m_pszDebug = nullptr;
    wchar_t* m_pszFonction = nullptr;
    wchar_t* m_pszModule = nullptr;
    wchar_t* m_pszVersion = nullptr;
    uint8_t m_nSyntaxe = 0;
    uint32_t m_nDetail = 0;
    std::vector<uint32_t> m_tabIdErreur;
    std::vector<_stERRORINFO> m_tabInfo;
    uint32_t m_nCodeSysteme = 0;
    wchar_t* m_pszSysteme = nullptr;
    wchar_t* m_pszLibelle = nullptr;
    wchar_t* m_pszObjet = nullptr;
    uint16_t m_wLigne = 0;
    uint16_t m_wThread = 0;
    wchar_t* m_pszAutre = nullptr;
    std::vector<CXError*>* m_ptabSousErreur = nullptr;
    uint32_t m_nModule = 0;
    uint32_t m_nCodeUtilisateur55 = 0;
};

// The component's own error object: changes nothing but its type.
class _CXErrorModule8 : public CXError {
  public:
    using CXError::CXError;
};

// Formats a printf-style wide template whose %s and %c mean wide text (the host convention;
// %S and %C mean 8-bit) into a new malloc'd string; null on failure.
wchar_t* pszFormateListe(const wchar_t* pszModele, va_list args);
wchar_t* pszFormate(const wchar_t* pszModele, ...);
