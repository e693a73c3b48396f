// CXError: see xerror.h.
#include "frame/xerror.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <netdb.h>
#include <utility>

#include "frame/module.h"
#include "runtime/portability.h"

namespace {

// Holds the state of one error: level, user and system codes, the texts in the string slots listed
// in kChaines, the numbers of the messages loaded, typed items and sub-errors. Module functions
// fill it: SetUserError looks a code up in the module's definition table, loads and formats its
// message through DLLRES, and sets level and detail from the definition. RAZ clears everything
// except the module number; vCopy makes an independent deep copy, while LightCopy moves the
// contents and leaves the source reset. Texts are malloc'd and joined with CR LF, and a null slot
// stands for an empty text.
constexpr const wchar_t kSeparateur[] = L"\r\n";

// Returns null for null input and also when malloc fails, so callers must check it; the copy
// includes the terminator and is released with free.
wchar_t* DupliqueW(const wchar_t* psz) {
    if (!psz) return nullptr;
    size_t n = wcslen(psz);
    auto* p = static_cast<wchar_t*>(malloc((n + 1) * sizeof(wchar_t)));
    if (p) wmemcpy(p, psz, n + 1);
    return p;
}

}  // namespace

// ----------------------------------------------------------------------------- formatting
// Message templates follow the host convention (%s wide, %S 8-bit), which the portability
// layer's formatter speaks.
wchar_t* pszFormateListe(const wchar_t* pszModele, va_list args) {
    // vaswprintf allocates the buffer itself; on failure the answer is null, otherwise a string
    // the caller releases with free, as every caller in this file does.
    wchar_t* psz = nullptr;
    return vaswprintf(&psz, pszModele, args) < 0 ? nullptr : psz;
}

wchar_t* pszFormate(const wchar_t* pszModele, ...) {
    va_list args;
    va_start(args, pszModele);
    wchar_t* p = pszFormateListe(pszModele, args);
    va_end(args);
    return p;
}

// ----------------------------------------------------------------------------- construction
CXError::CXError(const _stMyModuleInfo* pstModule)
    : m_nModule(pstModule ? pstModule->nComposante : 0) {}

// Records the module's component number first, then fills the error exactly as SetUserError would;
// a null module leaves the number 0 and yields the fatal no-definition case.
CXError::CXError(const _stMyModuleInfo* pstModule, uint32_t nCode, ...)
    : m_nModule(pstModule ? pstModule->nComposante : 0) {
    va_list args;
    va_start(args, nCode);
    SetUserErrorList(pstModule, nCode, args);
    va_end(args);
}

// The module number is set here, but vCopy sets it again from the source after its own RAZ.
CXError::CXError(const CXError& o) : m_nModule(o.m_nModule) {
    vCopy(&o);
}

// RAZ releases the sub-errors but keeps their vector allocated, so the vector itself is deleted
// here.
CXError::~CXError() {
    __RAZALL();
    delete m_ptabSousErreur;
}

uint32_t CXError::dwAddRef() {
    return __atomic_add_fetch(&m_nCompte, 1, __ATOMIC_ACQ_REL);
}

// The copies held as sub-errors are released through this count by __DeleteAllSubError; the object
// deletes itself when the count reaches zero, and the new count is returned.
uint32_t CXError::dwRelease() {
    int32_t n = __atomic_sub_fetch(&m_nCompte, 1, __ATOMIC_ACQ_REL);
    if (n == 0) delete this;
    return static_cast<uint32_t>(n);
}

// ----------------------------------------------------------------------------- string slots
bool CXError::__vpszAllocString(wchar_t** ppsz, const wchar_t* psz) {
    // Stores a fresh copy, an empty text for null; when malloc fails it returns false and leaves
    // the slot untouched.
    wchar_t* p = DupliqueW(psz ? psz : L"");
    if (!p) return false;
    *ppsz = p;
    return true;
}

bool CXError::__vpszReallocString(wchar_t** ppsz, const wchar_t* psz) {
    // A null or empty text deletes the slot, which keeps the rule that an empty text is held as a
    // null pointer.
    if (!psz || !*psz) {
        __vDeleteString(ppsz);
        return true;
    }
    wchar_t* p = DupliqueW(psz);
    if (!p) return false;  // the previous string stays
    free(*ppsz);
    *ppsz = p;
    return true;
}

// Resizes the slot to nCaracteres characters plus the terminator, cutting any longer text; a slot
// that was null starts empty. Example: 10 gives room for 11 wchar_t with p[10] = 0.
bool CXError::__vpszReallocString(wchar_t** ppsz, unsigned nCaracteres) {
    auto* p = static_cast<wchar_t*>(realloc(*ppsz, (size_t{nCaracteres} + 1) * sizeof(wchar_t)));
    if (!p) return false;
    if (!*ppsz) p[0] = 0;
    p[nCaracteres] = 0;
    *ppsz = p;
    return true;
}

bool CXError::__vpszConcatString(wchar_t** ppsz, const wchar_t* psz) {
    // Appending nothing counts as success. Example: "ab" plus "cd" reallocates to 5 characters and
    // copies "cd" together with its terminator.
    if (!psz || !*psz) return true;
    size_t nAncien = *ppsz ? wcslen(*ppsz) : 0;
    size_t nAjout = wcslen(psz);
    auto* p = static_cast<wchar_t*>(realloc(*ppsz, (nAncien + nAjout + 1) * sizeof(wchar_t)));
    if (!p) return false;
    wmemcpy(p + nAncien, psz, nAjout + 1);
    *ppsz = p;
    return true;
}

void CXError::__vDeleteString(wchar_t** ppsz) {
    free(*ppsz);
    *ppsz = nullptr;
}

// ----------------------------------------------------------------------------- state
void CXError::LibereInfos() {
    // Only string items own memory, a copy made by AddInfoString; every other value is stored
    // inline.
    for (auto& info : m_tabInfo) {
        if (bTypeChaine(info.eType)) free(reinterpret_cast<wchar_t*>(info.nValeur));
    }
    m_tabInfo.clear();
}

void CXError::RAZ() {
    m_eNiveau = ERRORLEVEL_AUCUNE;
    m_nCodeUtilisateur = 0;
    m_nCodeUtilisateur55 = 0;
    m_nDetail = 0;
    m_nSyntaxe = 0;
    m_nCodeSysteme = 0;
    m_wLigne = m_wThread = 0;
    // Called before every function: the common case, nothing to free, stays cheap.
    for (wchar_t* CXError::*pChaine : kChaines)
        if (this->*pChaine) __vDeleteString(&(this->*pChaine));
    m_tabIdErreur.clear();
    if (!m_tabInfo.empty()) LibereInfos();
    __DeleteAllSubError();
}

void CXError::__RAZALL() {
    RAZ();
    m_nModule = 0;
}

void CXError::SetErrorLevel(int32_t eNiveau) {
    // Setting no error clears the whole error instead of only the level, so no texts are left
    // behind under a level that says nothing happened.
    if (eNiveau == ERRORLEVEL_AUCUNE) {
        RAZ();
    } else {
        m_eNiveau = eNiveau;
    }
}

// ----------------------------------------------------------------------------- user errors
const _stErrorDef* CXError::pstChercheDefinition(const _stMyModuleInfo* pstModule, uint32_t nCode) {
    // A linear search in which the first entry with the code wins; a missing module or table gives
    // null, which the callers treat as an undefined code.
    if (!pstModule || !pstModule->pstErrorDef) return nullptr;
    for (uint32_t i = 0; i < pstModule->nNbErrorDef; ++i) {
        if (pstModule->pstErrorDef[i].nCode == nCode) return &pstModule->pstErrorDef[i];
    }
    return nullptr;
}

uint32_t CXError::nGetRessourceIdFromUserErrorCode(const _stMyModuleInfo* pstModule,
                                                   uint32_t nCode) {
    const _stErrorDef* pst = pstChercheDefinition(pstModule, nCode);
    return pst ? pst->nMessage : 0;
}

void CXError::SetUserError(const _stMyModuleInfo* pstModule, uint32_t nCode, ...) {
    va_list args;
    va_start(args, nCode);
    SetUserErrorList(pstModule, nCode, args);
    va_end(args);
}

// Clears the error first; ChangeUserErrorList on its own keeps the current texts and puts the new
// message in front of them.
void CXError::SetUserErrorList(const _stMyModuleInfo* pstModule, uint32_t nCode, va_list args) {
    RAZ();
    ChangeUserErrorList(pstModule, nCode, args);
}

void CXError::ChangeUserError(const _stMyModuleInfo* pstModule, uint32_t nCode, ...) {
    va_list args;
    va_start(args, nCode);
    ChangeUserErrorList(pstModule, nCode, args);
    va_end(args);
}

void CXError::ChangeUserErrorList(const _stMyModuleInfo* pstModule, uint32_t nCode, va_list args) {
    const _stErrorDef* pst = pstChercheDefinition(pstModule, nCode);
    // An undefined code makes the error fatal with a debug text, and the user code and message
    // stay as they were.
    if (!pst) {
        m_eNiveau = ERRORLEVEL_FATALE;
        AddDebugMessagePrintf(
            L"##(CXError)-Pas de definition d'erreur dans gstErrorDef pour l'identifiant <%u>##",
            nCode);
        return;
    }
    m_nCodeUtilisateur = nCode;
    // A definition whose message number is 0 sets the code, detail and level without adding any
    // text.
    if (pst->nMessage != 0) __AddUserMessageList(pstModule, pst->nMessage, true, true, args);
    m_nDetail = pst->nDetail;
    m_eNiveau = pst->eNiveau;
}

void CXError::SetUserErrorMessage(const _stMyModuleInfo* pstModule, uint32_t nCode,
                                  const wchar_t* pszTexte) {
    // Unlike the other setters, an undefined code is still recorded here with the given text, at
    // the fatal level and with detail 0.
    RAZ();
    const _stErrorDef* pst = pstChercheDefinition(pstModule, nCode);
    m_nCodeUtilisateur = nCode;
    AddUserMessageFirst(pszTexte);
    m_nDetail = pst ? pst->nDetail : 0;
    m_eNiveau = pst ? pst->eNiveau : ERRORLEVEL_FATALE;
}

void CXError::SetUserErrorOtherMessageList(const _stMyModuleInfo* pstModule, uint32_t nCode,
                                           uint32_t nMessage, va_list args) {
    RAZ();
    const _stErrorDef* pst = pstChercheDefinition(pstModule, nCode);
    if (!pst) {
        m_eNiveau = ERRORLEVEL_FATALE;
        AddDebugMessagePrintf(
            L"##(CXError)-Pas de definition d'erreur dans gstErrorDef pour l'identifiant <%u>##",
            nCode);
        return;
    }
    m_nCodeUtilisateur = nCode;
    // The message comes from nMessage, not from the definition; the definition only supplies
    // detail and level.
    __AddUserMessageList(pstModule, nMessage, true, true, args);
    m_nDetail = pst->nDetail;
    m_eNiveau = pst->eNiveau;
}

void CXError::SetUserErrorIE(unsigned nMajeur, unsigned nMineur, const _stMyModuleInfo* pstModule,
                             uint32_t nCode, ...) {
    va_list args;
    va_start(args, nCode);
    SetUserErrorList(pstModule, nCode, args);
    va_end(args);
    // Runs after SetUserErrorList, so the module and version text survives that function's reset.
    AddDebugMessagePrintf(L"IE%s=%u.%u\r\nModule=<%s>\r\nVersion=<%s>", L"YVSTD", nMajeur, nMineur,
                          L"YVSTD", L"21.0.108.1");
}

// ----------------------------------------------------------------------------- messages
void CXError::AddUserMessage(const wchar_t* pszTexte) {
    AjouteApres(&m_pszMessage, pszTexte);
}

void CXError::AddUserMessageFirst(const wchar_t* pszTexte) {
    InsereDevant(&m_pszMessage, pszTexte);
}

// Puts a text before a message, separated from what was there by CR LF.
void CXError::InsereDevant(wchar_t** ppszMessage, const wchar_t* pszTexte) {
    if (!pszTexte || !*pszTexte) return;
    // An empty message simply takes the text, so no separator is left at the front.
    if (!*ppszMessage || !**ppszMessage) {
        __vpszReallocString(ppszMessage, pszTexte);
        return;
    }
    // Example: message "B" with text "A" becomes "A\r\nB". If formatting fails, the old message
    // stays unchanged.
    wchar_t* p = pszFormate(L"%s%s%s", pszTexte, kSeparateur, *ppszMessage);
    if (!p) return;
    __vDeleteString(ppszMessage);
    *ppszMessage = p;
}

// Appends a text to a message, after CR LF when the message is not empty.
void CXError::AjouteApres(wchar_t** ppszMessage, const wchar_t* pszTexte) {
    if (!pszTexte || !*pszTexte) return;
    // Example: "A" followed by "B" gives "A\r\nB"; an empty message receives only "B".
    if (*ppszMessage && **ppszMessage) __vpszConcatString(ppszMessage, kSeparateur);
    __vpszConcatString(ppszMessage, pszTexte);
}

void CXError::__AddUserMessageList(const _stMyModuleInfo* pstModule, uint32_t nMessage,
                                   bool bPremier, bool bFormate, va_list args) {
    // The module's name and version go into the error before the message, so they are there even
    // when the load fails.
    if (pstModule) {
        InitModName(pstModule->pszNomModule);
        InitModVersion(pstModule->pszVersion);
    }
    // The number is recorded even when loading fails, so nGetErrorId lists every message that was
    // asked for.
    m_tabIdErreur.push_back(nMessage);
    wchar_t* pszModele = DLLRES_pszLoadString(pstModule, nMessage);
    if (!pszModele) {
        AddDebugMessagePrintf(L"##(CXError)-Ressource <%u> non chargée##", nMessage);
        return;
    }
    // Without formatting the template is copied as it stands and args is never read, which
    // AddUserMessageNoFormat relies on.
    wchar_t* pszTexte = bFormate ? pszFormateListe(pszModele, args) : DupliqueW(pszModele);
    free(pszModele);
    // A formatting failure and an empty result are reported the same way, together with the
    // current errno.
    if (!pszTexte || !*pszTexte) {
        AddDebugMessagePrintf(L"##(CXError)-Ressource <%u> vide. LastError = <%u>##", nMessage,
                              static_cast<unsigned>(errno));
    } else if (bPremier) {
        AddUserMessageFirst(pszTexte);
    } else {
        AddUserMessage(pszTexte);
    }
    free(pszTexte);
}

void CXError::AddUserMessage(const _stMyModuleInfo* pstModule, uint32_t nMessage, ...) {
    va_list args;
    va_start(args, nMessage);
    __AddUserMessageList(pstModule, nMessage, false, true, args);
    va_end(args);
}

void CXError::AddUserMessageList(const _stMyModuleInfo* pstModule, uint32_t nMessage,
                                 va_list args) {
    __AddUserMessageList(pstModule, nMessage, false, true, args);
}

void CXError::AddUserMessageFirst(const _stMyModuleInfo* pstModule, uint32_t nMessage, ...) {
    va_list args;
    va_start(args, nMessage);
    __AddUserMessageList(pstModule, nMessage, true, true, args);
    va_end(args);
}

void CXError::AddUserMessageFirstList(const _stMyModuleInfo* pstModule, uint32_t nMessage,
                                      va_list args) {
    __AddUserMessageList(pstModule, nMessage, true, true, args);
}

void CXError::AddUserMessageNoFormat(const _stMyModuleInfo* pstModule, uint32_t nMessage) {
    // Never read: this path passes bFormate false.
    va_list vide{};
    __AddUserMessageList(pstModule, nMessage, false, false, vide);
}

void CXError::RAZUserMessage() {
    __vDeleteString(&m_pszMessage);
    m_tabIdErreur.clear();
}

void CXError::AddDebugMessage(const wchar_t* pszTexte) {
    AjouteApres(&m_pszDebug, pszTexte);
}

void CXError::AddDebugMessageFirst(const wchar_t* pszTexte) {
    InsereDevant(&m_pszDebug, pszTexte);
}

void CXError::AddDebugMessagePrintf(const wchar_t* pszFormat, ...) {
    va_list args;
    va_start(args, pszFormat);
    wchar_t* p = pszFormateListe(pszFormat, args);
    va_end(args);
    AddDebugMessage(p);
    free(p);
}

void CXError::RAZDebugMessage() {
    __vDeleteString(&m_pszDebug);
}

uint32_t CXError::nGetErrorId(int i) const {
    // An index out of range gives 0 rather than failing.
    return i >= 0 && i < nNumErrorId() ? m_tabIdErreur[i] : 0;
}

// ----------------------------------------------------------------------------- system errors
void CXError::SetSystemError(uint32_t nCode, const wchar_t* pszTexte) {
    m_nCodeSysteme = nCode;
    // A null or empty text removes any previous system text while still recording the code.
    __vpszReallocString(&m_pszSysteme, pszTexte);
}

void CXError::SetSystemErrorMessage(const wchar_t* pszTexte) {
    __vpszReallocString(&m_pszSysteme, pszTexte);
}

void CXError::SetSystemErrorMessage(const _stMyModuleInfo* pstModule, uint32_t nMessage, ...) {
    va_list args;
    va_start(args, nMessage);
    // A missing message gives null and leaves the current system text in place; free accepts the
    // null.
    wchar_t* p = DLLRES_pszFormatMessageList(pstModule, nMessage, args);
    va_end(args);
    if (p) SetSystemErrorMessage(p);
    free(p);
}

void CXError::SetSystemErrorMessageA(const char* pszTexte) {
    // The UTF-8 text is widened into a malloc'd copy; if conversion fails the current text stays.
    wchar_t* p = yv::rt::pszUtf8ToWideDup(pszTexte ? pszTexte : "");
    if (p) SetSystemErrorMessage(p);
    free(p);
}

void CXError::SetSystemErrorMessagePrintf(const wchar_t* pszFormat, ...) {
    va_list args;
    va_start(args, pszFormat);
    wchar_t* p = pszFormateListe(pszFormat, args);
    va_end(args);
    if (p) SetSystemErrorMessage(p);
    free(p);
}

void CXError::SetSystemErrorParam(uint32_t nCode, ...) {
    va_list args;
    va_start(args, nCode);
    __SetSystemError(nCode, args);
    va_end(args);
}

// The text always comes from the current errno, never from nCode, and the argument list is
// ignored. Code 0 clears the text instead.
void CXError::__SetSystemError(uint32_t nCode, va_list) {
    m_nCodeSysteme = nCode;
    if (nCode == 0) {
        __vDeleteString(&m_pszSysteme);
        return;
    }
    int nErrno = errno;
    // These three errno values are looked up as 11.
    if (nErrno == static_cast<int>(0x80000000u) || nErrno == static_cast<int>(0x80000001u) ||
        nErrno == static_cast<int>(0x80000002u)) {
        nErrno = 11;
    }
    char szTampon[1024];
    // This form of strerror_r returns a pointer that may or may not point into szTampon, so the
    // returned pointer is used rather than the buffer.
    const char* psz = strerror_r(nErrno, szTampon, sizeof szTampon);
    SetSystemErrorMessageA(psz);
}

void CXError::SetSystemErrorForGetHostBy(int nCode) {
    m_nCodeSysteme = static_cast<uint32_t>(nCode);
    // A resolver code is described through gai_strerror, not through strerror.
    SetSystemErrorMessageA(gai_strerror(nCode));
}

void CXError::SetErrorNoMemory() {
    // Resets first, so only this message, the fatal level and the system code and text remain.
    RAZ();
    AddUserMessageFirst(&gstMyModuleInfo8, 25193);
    m_eNiveau = ERRORLEVEL_FATALE;
    m_nCodeSysteme = 12;
    SetSystemErrorMessageA(strerror(12));
}

// ----------------------------------------------------------------------------- context
void CXError::SetFunctionName(const wchar_t* pszNom, uint8_t nSyntaxe) {
    // A null or empty name clears the function name, while the syntax number is stored in any
    // case.
    __vpszReallocString(&m_pszFonction, pszNom);
    m_nSyntaxe = nSyntaxe;
}

void CXError::SetVMContext(const wchar_t* pszLibelle, const wchar_t* pszObjet, uint16_t nLigne,
                           uint16_t nThread) {
    __vpszReallocString(&m_pszLibelle, pszLibelle);
    __vpszReallocString(&m_pszObjet, pszObjet);
    m_wLigne = nLigne;
    m_wThread = nThread;
}

// ----------------------------------------------------------------------------- items
namespace {
// One row per item type: the display template, and a kind that decides both how the value is
// stored and how it is formatted.
struct InfoTexte {
    int32_t eType;
    const wchar_t* pszModele;
    char cGenre;  // 's' string, 'd' 32-bit, 'L' 64-bit, 'p' pointer, '-' no value, 0 stored only
};
// Types absent from this table are rejected by AddInfo. Type 29 has no template: it can be stored,
// but DumpInfo shows nothing for it.
constexpr InfoTexte kTextesInfo[] = {
    {1, L"EIT_SRCFILE : <%s>", 's'},
    {2, L"EIT_DSTFILE : <%s>", 's'},
    {3, L"EIT_USERNAME : <%s>", 's'},
    {4, L"EIT_HELPFILE : <%s>", 's'},
    {5, L"EIT_PATHYVD : <%s>", 's'},
    {6, L"EIT_LOGICALTABLENAME : <%s>", 's'},
    {7, L"EIT_ITEMNAME : <%s>", 's'},
    {8, L"EIT_PATHFIC : <%s>", 's'},
    {9, L"EIT_PATHNDX : <%s>", 's'},
    {10, L"EIT_PATHMMO : <%s>", 's'},
    {11, L"EIT_LINKNAME : <%s>", 's'},
    {12, L"EIT_RECNUM : <%lld>", 'L'},
    {13, L"EIT_ODBCCODE : <%s>", 's'},
    {14, L"EIT_ODBCDESCRIPTION : <%s>", 's'},
    {15, L"EIT_BASECODE : <%d>", 'd'},
    {16, L"EIT_NATIVECODE : <%d>", 'd'},
    {17, L"EIT_ADOCODE : <%d>", 'd'},
    {18, L"EIT_BASEMESSAGE : <%s>", 's'},
    {19, L"EIT_NATIVEMESSAGE : <%s>", 's'},
    {20, L"EIT_ADOMESSAGE : <%s>", 's'},
    {21, L"EIT_DATAACCESS : <%p>", 'p'},
    {22, L"EIT_INFOCLIENT : <%s>", 's'},
    {23, L"EIT_INFOSERVEUR : <%s>", 's'},
    {24, L"EIT_PILEJX :\r\n%s", 's'},
    {25, L"EIT_DATEHEURE : %s", 's'},
    {26, L"EIT_LOCKINFO : %s", 's'},
    {27, L"EIT_CORRIGE_ETAT : %s", 's'},
    {28, L"EIT_INFOCS : <%s>", 's'},
    {29, nullptr, 0},
    {30, L"EIT_XINFO : <%d>", 'd'},
    {31, L"EIT_COMPOSANT :\r\n%s", 's'},
    {32, L"EIT_SERVEURCS : <%s>", 's'},
    {33, L"EIT_PILEC :\r\n%s", 's'},
    {36, L"EIT_HLOCKTIME : <%lld>", 'L'},
    {37, L"EIT_HCNXID : <%d>", 'd'},
    {38, L"EIT_EXCEPTIONDOTNET", '-'},
    {39, L"EIT_POSITION_ERREUR : <%s>", 's'},
    {40, L"EIT_EXCEPTION_CLASS_NAME : <%s>", 's'},
    {41, L"EIT_TYPE_YVFILE : <%d>", 'd'},
    {42, L"EIT_IDCODE : <%d>", 'd'},
};

const InfoTexte* pstInfo(int32_t eType) {
    for (const auto& t : kTextesInfo) {
        if (t.eType == eType) return &t;
    }
    return nullptr;
}
}  // namespace

// Only 's' items hold an owned wide string pointer; the others hold numbers or raw pointers that
// are never freed.
bool CXError::bTypeChaine(int32_t eType) {
    const InfoTexte* p = pstInfo(eType);
    return p && p->cGenre == 's';
}

// For a string type nValeur is read as a text pointer and copied. Otherwise the third field keeps
// the sign: -5 stores -1 there, so DumpInfo rebuilds the full 64-bit -5.
void CXError::AddInfo(int32_t eType, intptr_t nValeur) {
    if (!pstInfo(eType)) return;  // not an item type
    if (bTypeChaine(eType)) {
        AddInfoString(eType, reinterpret_cast<const wchar_t*>(nValeur));
        return;
    }
    int64_t n = nValeur;
    m_tabInfo.push_back({eType, nValeur, static_cast<intptr_t>(n < 0 ? -1 : 0)});
}

// Splits the value into 32-bit halves: 5000000000 stores 705032704 as the low part and 1 as the
// high part. String types are ignored.
void CXError::AddInfo64(int32_t eType, int64_t nValeur) {
    if (!pstInfo(eType) || bTypeChaine(eType)) return;
    auto u = static_cast<uint64_t>(nValeur);
    m_tabInfo.push_back({eType, static_cast<intptr_t>(static_cast<uint32_t>(u)),
                         static_cast<intptr_t>(static_cast<uint32_t>(u >> 32))});
}

void CXError::AddInfoString(int32_t eType, const wchar_t* pszValeur) {
    if (!bTypeChaine(eType)) return;
    // The item owns this copy, which LibereInfos and DeleteInfo free.
    wchar_t* p = DupliqueW(pszValeur ? pszValeur : L"");
    if (!p) return;
    m_tabInfo.push_back({eType, reinterpret_cast<intptr_t>(p), 0});
}

int32_t CXError::GetInfo(int i, intptr_t* pnValeur) const {
    // Out of range, the answer is EIT_AUCUN and *pnValeur is left untouched.
    if (i < 0 || i >= nNumInfo()) return EIT_AUCUN;
    if (pnValeur) *pnValeur = m_tabInfo[i].nValeur;
    return m_tabInfo[i].eType;
}

bool CXError::bGetInfo(int32_t eType, intptr_t* pnValeur) const {
    // When an item type occurs more than once, the first one is the one reported.
    for (const auto& info : m_tabInfo) {
        if (info.eType == eType) {
            if (pnValeur) *pnValeur = info.nValeur;
            return true;
        }
    }
    return false;
}

bool CXError::bHasInfo(int32_t eType) const {
    return bGetInfo(eType, nullptr);
}

void CXError::DeleteInfo(int32_t eType) {
    // Removes every item of the type; the index only moves on when nothing was erased, so
    // neighbouring duplicates are not skipped.
    for (size_t i = 0; i < m_tabInfo.size();) {
        if (m_tabInfo[i].eType == eType) {
            if (bTypeChaine(eType)) free(reinterpret_cast<wchar_t*>(m_tabInfo[i].nValeur));
            m_tabInfo.erase(m_tabInfo.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            ++i;
        }
    }
}

bool CXError::DumpInfo(int32_t eType, intptr_t nValeur, intptr_t nValeurHaute, wchar_t* pszTexte,
                       size_t nTaille, bool bForce) {
    // The text is cleared before any check, so a false answer always leaves an empty string
    // behind.
    if (!pszTexte || nTaille == 0) return false;
    pszTexte[0] = 0;
    const InfoTexte* p = pstInfo(eType);
    if (!p || !p->pszModele) return false;
    int n = -1;
    switch (p->cGenre) {
        // An empty string is shown only when bForce is set. The template is expanded by the wide
        // formatter, which takes %s as wide, and then copied with %ls, because swprintf would read
        // %s as narrow.
        case 's': {
            auto psz = reinterpret_cast<const wchar_t*>(nValeur);
            if ((!psz || !*psz) && !bForce) return false;
            wchar_t* pszFormate = ::pszFormate(p->pszModele, psz ? psz : L"");
            if (!pszFormate) return false;
            n = swprintf(pszTexte, nTaille, L"%ls", pszFormate);
            free(pszFormate);
            break;
        }
        case 'd':
            n = swprintf(pszTexte, nTaille, p->pszModele, static_cast<int>(nValeur));
            break;
        case 'L': {
            // Joins the two halves again: high 1 and low 705032704 give 5000000000.
            uint64_t v = (static_cast<uint64_t>(static_cast<uint32_t>(nValeurHaute)) << 32) |
                         static_cast<uint32_t>(nValeur);
            // On 64-bit builds a value stored by AddInfo with high part 0 is already complete in
            // nValeur, so it is used as it is.
            if (sizeof(intptr_t) == 8 && nValeurHaute == 0) v = static_cast<uint64_t>(nValeur);
            n = swprintf(pszTexte, nTaille, p->pszModele, static_cast<long long>(v));
            break;
        }
        case 'p':
            n = swprintf(pszTexte, nTaille, p->pszModele, reinterpret_cast<void*>(nValeur));
            break;
        case '-':
            n = swprintf(pszTexte, nTaille, L"%ls", p->pszModele);
            break;
        default:
            return false;
    }
    // swprintf answers negative when the text does not fit in nTaille, so a cut text counts as
    // failure.
    return n >= 0;
}

void CXError::__SetXInfo(uint32_t dwBits, bool bPositionne) {
    for (auto& info : m_tabInfo) {
        if (info.eType == EIT_XINFO) {
            // The existing XINFO item is changed in place: value 0b0101 with bits 0b0100 cleared
            // becomes 0b0001.
            auto v = static_cast<uint32_t>(info.nValeur);
            info.nValeur = static_cast<intptr_t>(bPositionne ? (v | dwBits) : (v & ~dwBits));
            return;
        }
    }
    // Clearing bits when there is no XINFO item adds nothing.
    if (bPositionne) AddInfo(EIT_XINFO, static_cast<intptr_t>(dwBits));
}

uint32_t CXError::dwGetIdCode() const {
    intptr_t n = 0;
    // A missing item reads as 0, the same as a stored 0.
    return bGetInfo(EIT_IDCODE, &n) ? static_cast<uint32_t>(n) : 0;
}

uint32_t CXError::dwGetTypeYVFile() const {
    intptr_t n = 0;
    return bGetInfo(EIT_TYPE_YVFILE, &n) ? static_cast<uint32_t>(n) : 0;
}

// ----------------------------------------------------------------------------- sub-errors
void CXError::__AddSubError(CXError* pclErreur, int bLight, int bSansMessage) {
    if (!pclErreur) return;
    // The vector is created on first use and kept until the destructor; RAZ only empties it.
    if (!m_ptabSousErreur) m_ptabSousErreur = new std::vector<CXError*>;
    bool bPremier = m_ptabSousErreur->empty();
    auto* pclCopie = new CXError(nullptr);
    // A light copy takes the contents out of the given error and leaves that error reset, while a
    // full copy leaves it unchanged.
    if (bLight) {
        pclCopie->LightCopy(pclErreur);
    } else {
        pclCopie->vCopy(pclErreur);
    }
    m_ptabSousErreur->push_back(pclCopie);
    // Only the first sub-error's user message is appended to this error's own message, after CR
    // LF.
    if (bPremier && !bSansMessage) AddUserMessage(pclCopie->pszGetUserMessage());
}

void CXError::__DeleteAllSubError() {
    if (!m_ptabSousErreur) return;
    for (CXError* p : *m_ptabSousErreur) p->dwRelease();
    m_ptabSousErreur->clear();
}

void CXError::AddSubError(const CXError* pclErreur) {
    // The full-copy path only reads the source through vCopy, so the const_cast does not lead to
    // any change.
    __AddSubError(const_cast<CXError*>(pclErreur), 0, 0);
}
void CXError::AddSubErrorLight(CXError* pclErreur) {
    __AddSubError(pclErreur, 1, 0);
}
void CXError::AddSubErrorNoUserMessage(const CXError* pclErreur) {
    __AddSubError(const_cast<CXError*>(pclErreur), 0, 1);
}
void CXError::AddSubErrorLightNoUserMessage(CXError* pclErreur) {
    __AddSubError(pclErreur, 1, 1);
}

CXError* CXError::pclGetSubError(int i) const {
    return i >= 0 && i < nGetNbSubError() ? (*m_ptabSousErreur)[i] : nullptr;
}

// ----------------------------------------------------------------------------- copies
// The string fields, in one list for resetting, copying and moving them.
wchar_t* CXError::*const CXError::kChaines[9] = {
    &CXError::m_pszMessage, &CXError::m_pszDebug,   &CXError::m_pszFonction,
    &CXError::m_pszModule,  &CXError::m_pszVersion, &CXError::m_pszSysteme,
    &CXError::m_pszLibelle, &CXError::m_pszObjet,   &CXError::m_pszAutre,
};

// Copies the scalar fields but not the module number: vCopy copies that separately, and LightCopy
// keeps the target's own.
void CXError::CopieValeurs(const CXError& o) {
    m_eNiveau = o.m_eNiveau;
    m_nCodeUtilisateur = o.m_nCodeUtilisateur;
    m_nCodeUtilisateur55 = o.m_nCodeUtilisateur55;
    m_nSyntaxe = o.m_nSyntaxe;
    m_nDetail = o.m_nDetail;
    m_nCodeSysteme = o.m_nCodeSysteme;
    m_wLigne = o.m_wLigne;
    m_wThread = o.m_wThread;
}

void CXError::vCopy(const CXError* pclSource) {
    // Without this check, RAZ would wipe the very error that is about to be copied.
    if (pclSource == this) return;
    RAZ();
    if (!pclSource) return;
    CopieValeurs(*pclSource);
    m_nModule = pclSource->m_nModule;
    for (wchar_t* CXError::*pChaine : kChaines) {
        __vpszReallocString(&(this->*pChaine), pclSource->*pChaine);
    }
    m_tabIdErreur = pclSource->m_tabIdErreur;
    // String items are duplicated so that each error frees only its own copies.
    for (const auto& info : pclSource->m_tabInfo) {
        if (bTypeChaine(info.eType)) {
            AddInfoString(info.eType, reinterpret_cast<const wchar_t*>(info.nValeur));
        } else {
            m_tabInfo.push_back(info);
        }
    }
    for (int i = 0; i < pclSource->nGetNbSubError(); ++i) {
        // bSansMessage is set because the source's message, which already contains the sub-errors'
        // text, was copied with the strings.
        __AddSubError(pclSource->pclGetSubError(i), 0, 1);
    }
}

void CXError::LightCopy(CXError* pclSource) {
    if (pclSource == this) return;
    RAZ();
    if (!pclSource) return;
    CopieValeurs(*pclSource);
    // The target was just reset, so the source receives null slots and empty tables, and the RAZ
    // that follows leaves it clean with the level reset.
    for (wchar_t* CXError::*pChaine : kChaines) std::swap(this->*pChaine, pclSource->*pChaine);
    m_tabIdErreur.swap(pclSource->m_tabIdErreur);
    m_tabInfo.swap(pclSource->m_tabInfo);
    std::swap(m_ptabSousErreur, pclSource->m_ptabSousErreur);
    pclSource->RAZ();
}
