// CJXLibrary and CComposanteStandard: the component object's lifecycle, errors and variables.
#include "frame/composante.h"

#include <pthread.h>

#include <cstdlib>
#include <cstring>
#include <new>

#include "frame/catalogue.h"
#include "abi/exports.h"
#include "datautil/memtable_core.h"
#include "frame/proxy_objects.h"

namespace {
// Turns the calling thread's pthread identity into an integer, so that the owner thread and the
// calling thread can be stored and compared as plain numbers.
uint64_t nThreadCourant() {
    return static_cast<uint64_t>(pthread_self());
}
}  // namespace

// ---------------------------------------------------------------------------------- CJXINTArray
CJXINTArray::~CJXINTArray() {
    free(m_pnValeurs);
}

// Frees the storage and zeroes count and capacity, so that the next bAgrandit starts again from a
// capacity of 10.
void CJXINTArray::Vide() {
    free(m_pnValeurs);
    m_pnValeurs = nullptr;
    m_nNombre = 0;
    m_nCapacite = 0;
}

// Makes index n valid. A negative n succeeds without change. Capacity starts from 10, or from the
// current capacity, and grows in steps of m_nCroissance until it exceeds n. For example, with a
// step of 10, an empty array and n = 25, the capacity goes 10, 20, 30, and the count becomes 26.
bool CJXINTArray::bAgrandit(int32_t n) {
    if (n < 0) return true;
    if (n >= m_nCapacite) {
        int64_t nCapacite = m_nCapacite == 0 ? 10 : m_nCapacite;
        while (nCapacite <= n) nCapacite += m_nCroissance;
        // Above 2^28 elements (1 GiB of int32_t) the growth is refused and the array is left as it
        // was.
        if (nCapacite > (int64_t{1} << 28)) return false;
        auto* p = static_cast<int32_t*>(realloc(m_pnValeurs, nCapacite * sizeof(int32_t)));
        if (!p) return false;
        // realloc leaves the added bytes undefined, so only the slots past the old capacity are
        // cleared. On the first growth the pointer is null and realloc allocates.
        memset(p + m_nCapacite, 0, (nCapacite - m_nCapacite) * sizeof(int32_t));
        m_pnValeurs = p;
        m_nCapacite = static_cast<int32_t>(nCapacite);
    }
    // The count only ever rises here, so asking for a smaller index keeps the elements already
    // counted.
    if (n >= m_nNombre) m_nNombre = n + 1;
    return true;
}

// ----------------------------------------------------------------------------------- CJXLibrary
CJXLibrary::CJXLibrary()
    : m_pclErreur(new _CXErrorModule8(&gstMyModuleInfo8)),
      m_nThreadProprietaire(nThreadCourant()) {}

// Drops the reference on the error module that the constructor created.
CJXLibrary::~CJXLibrary() {
    m_pclErreur->dwRelease();
}

int CJXLibrary::nGetVersion() {
    return 7;
}
int CJXLibrary::nGetCompatSince() {
    return 2;
}
int CJXLibrary::nGetDllNum() {
    return 8;
}
void CJXLibrary::StdVersion_EmptySlot_1() {}
void CJXLibrary::StdVersion_EmptySlot_2() {}
void CJXLibrary::StdVersion_EmptySlot_3() {}
// Destroys the library object; the caller must not use it after this returns.
int CJXLibrary::Release() {
    delete this;
    return 0;
}
void* CJXLibrary::pQueryProxy(int) {
    return nullptr;
}
void CJXLibrary::AssertValid_INTERNE_OBSOLETE() {}
int CJXLibrary::nGetLibraryId_OBSOLETE() {
    return 8;
}
int CJXLibrary::nGetVersionJX_OBSOLETE() {
    return 558;
}
int CJXLibrary::nGetVersionJXCompat_OBSOLETE() {
    return 1;
}
void CJXLibrary::GetResume_DEPRECATED(wchar_t*, uint32_t) {}
void CJXLibrary::GetDescription_DEPRECATED(wchar_t*, uint32_t) {}
const wchar_t* CJXLibrary::pzGetHelpFile_DEPRECATED() {
    return L"";
}
CXError* CJXLibrary::pclGetError() {
    return m_pclErreur;
}
void CJXLibrary::SetLibShop_OBSOLETE(void* piLibShop) {
    m_piLibShop = piLibShop;
}
int CJXLibrary::bFinInitJXL() {
    return bFinInit();
}
void CJXLibrary::TermJXL() {
    TermCompo();
}

// Only action 1 is understood: it replaces the owner thread with the given value and answers 1.
// Any other action answers 0.
uint32_t CJXLibrary::dwActionGenerique(uint32_t nAction, uint32_t nValeur) {
    if (nAction != 1) return 0;
    m_nThreadProprietaire = nValeur;
    return 1;
}

intptr_t CJXLibrary::InfoComposante_OBSOLETE(uint32_t nGenre, uint32_t nIndex) {
    return InfoComposante(nGenre, nIndex);
}

// Makes pAppel the current call and records the calling thread. It returns the previous call so
// that the caller can restore it once the nested work is done.
yv::host::STJXAppel* CJXLibrary::ChangeContexteAppel(yv::host::STJXAppel* pAppel) {
    m_nThreadAppelant = nThreadCourant();
    yv::host::STJXAppel* pPrecedent = m_pstAppel;
    m_pstAppel = pAppel;
    return pPrecedent;
}

// The call is current only while pGetVariableAdresse runs, so an override can consult it. The
// previous call is then put back.
void* CJXLibrary::pRecupereAdresseVariable(yv::host::STJXAppel* pAppel) {
    yv::host::STJXAppel* pPrecedent = ChangeContexteAppel(pAppel);
    void* p = pGetVariableAdresse(static_cast<int>(pAppel->nVariable));
    m_nThreadAppelant = nThreadCourant();
    m_pstAppel = pPrecedent;
    return p;
}

// Returns 0 when the write left an error on the module, for example the no-memory error from
// CComposanteStandard::EcritVariable, and 1 otherwise.
int CJXLibrary::bSignaleEcritureVariable(yv::host::STJXAppel* pAppel) {
    yv::host::STJXAppel* pPrecedent = ChangeContexteAppel(pAppel);
    EcritVariable(static_cast<int>(pAppel->nVariable), pAppel->nValeur);
    m_nThreadAppelant = nThreadCourant();
    m_pstAppel = pPrecedent;
    return m_pclErreur->bEstErreur() ? 0 : 1;
}

int CJXLibrary::DumpMemoireInstance(IDumpMemoire* piDump) {
    vDumpMemoireInstance(piDump);
    return 1;
}
void CJXLibrary::m817EmptyMethodJXLibrary() {}
void CJXLibrary::m818EmptyMethodJXLibrary() {}
// Default hooks: initialisation succeeds and the other hooks do nothing. CComposanteStandard
// overrides them.
int CJXLibrary::bFinInit() {
    return 1;
}
void CJXLibrary::TermCompo() {}
void* CJXLibrary::pGetVariableAdresse(int) {
    return nullptr;
}
void CJXLibrary::EcritVariable(int, intptr_t) {}
void CJXLibrary::vDumpMemoireInstance(IDumpMemoire*) {}

void CJXLibrary::RAZError() {
    m_pclErreur->RAZ();
}

// A null error clears the module's error; otherwise the given error is light-copied into it.
void CJXLibrary::RaiseError(CXError* pclErreur) {
    if (!pclErreur) {
        m_pclErreur->RAZ();
    } else {
        m_pclErreur->LightCopy(pclErreur);
    }
}

void CJXLibrary::RaiseErrorCopy(const CXError* pclErreur) {
    m_pclErreur->Copy(pclErreur);
}

void CJXLibrary::RaiseErrorNoMemory() {
    m_pclErreur->SetErrorNoMemory();
}

// Clears first so that details of an earlier error do not mix with this one. Protege
// (class_handler.h) calls this for any exception other than bad_alloc.
void CJXLibrary::RaiseErrorInterne() {
    m_pclErreur->RAZ();
    m_pclErreur->SetErrorLevel(ERRORLEVEL_FATALE);
    m_pclErreur->AddDebugMessage(L"unexpected internal failure");
}

// Asks the host for information kind 1 about the current call. Without a call, or when the host
// gives null, it returns an empty string.
const wchar_t* CJXLibrary::pszGetLibelleTraitementCourant() const {
    if (!m_pstAppel) return L"";
    auto p = reinterpret_cast<const wchar_t*>(yv::host::vm::InfoTraitement(m_pstAppel, 1));
    return p ? p : L"";
}

const wchar_t* CJXLibrary::pszGetNomTraitementCourant() const {
    if (!m_pstAppel) return L"";
    auto p = reinterpret_cast<const wchar_t*>(yv::host::vm::InfoTraitement(m_pstAppel, 2));
    return p ? p : L"";
}

// Information kind 3 about the current call, or 0 when no call is current.
int CJXLibrary::nGetLigneTraitementCourant() const {
    return m_pstAppel ? static_cast<int>(yv::host::vm::InfoTraitement(m_pstAppel, 3)) : 0;
}

// True only when the host reports string mode 1 or 2 for the current call.
bool CJXLibrary::bModeAnsi() const {
    if (!m_pstAppel) return false;
    int n = yv::host::vm::nModeChaine(m_pstAppel);
    return n == 1 || n == 2;
}

bool CJXLibrary::bInit(void* hInstance) {
    ghInstance_STD = hInstance;
    return true;
}

void CJXLibrary::Term() {}

// -------------------------------------------------------------------------- CComposanteStandard
CComposanteStandard::CComposanteStandard() = default;

// LibereObjet releases each held interface through the given slot and nulls the pointer.
CComposanteStandard::~CComposanteStandard() {
    // Objects handed to other components may outlive this one: they stop reaching it now.
    yv::frame::LienComposante::Detache(this);
    LibereObjet(m_piCalendrier, 1);
    LibereObjet(m_piRadoDor, 7);
    LibereObjet(m_pclPersistance, 7);
    LibereObjet(m_pclEtatParametres, 7);
}

// Because the pointer is nulled, a second release of the same member finds null and calls nothing.
void CComposanteStandard::LibereObjet(void*& pi, unsigned nSlot) {
    if (pi) yv::host::CallSlot<intptr_t>(pi, nSlot);
    pi = nullptr;
}

// Each memory-zone request creates a new proxy. A persistence request returns the component's
// single lazily created object with one added reference for the caller. An exception gives null.
void* CComposanteStandard::pQueryProxy(int nNumero) {
    try {
        switch (nNumero) {
            case yv::host::compo::kProxyZoneMemoire: {
                auto* p = new yv::frame::CZoneMemoireSTD(this);
                p->AddRef();
                return p;
            }
            case yv::host::compo::kProxyPersistance: {
                yv::frame::CPersistance* p = _pclGetPersistance();
                if (p) p->AddRef();
                return p;
            }
            default:
                return nullptr;
        }
    } catch (...) {
        return nullptr;
    }
}

// If construction throws, the member stays null and the next call tries again.
yv::frame::CPersistance* CComposanteStandard::_pclGetPersistance() {
    if (!m_pclPersistance) {
        try {
            m_pclPersistance = new yv::frame::CPersistance(this);
        } catch (...) {
            return nullptr;
        }
    }
    return static_cast<yv::frame::CPersistance*>(m_pclPersistance);
}

int CComposanteStandard::DumpMemoireInstance(IDumpMemoire* piDump) {
    return CJXLibrary::DumpMemoireInstance(piDump);
}

// s_vbDumpMemoire, the memory report of Execution(5238): in execution.cpp.

bool CComposanteStandard::_DIVERS_bInitModule() {
    // A fixed seed makes the C random sequence the same after every initialisation.
    srand(0);
    return true;
}

void CComposanteStandard::_DIVERS_FinModule() {}

// Fails without the library shop; succeeds only when its currency slot returns an interface.
bool CComposanteStandard::_EURO_bInitModule() {
    m_eDeviseAffichage = 0;
    m_eDeviseStockage = 0;
    void* piShop = CInformationDLL::ms_piLibShop;
    if (!piShop) return false;
    m_piDevise = yv::host::CallSlot<void*>(piShop, yv::host::libshop::kSlotDevise, intptr_t{0},
                                           static_cast<CXError*>(m_pclErreur));
    return m_piDevise != nullptr;
}

// _FIC_bInitModule and _FIC_FinModule: the table of open files, in files/file_functions.cpp.

int CComposanteStandard::bFinInit() {
    // Each init call sits left of &&, so every module starts even after an earlier one has failed.
    bool bResultat = _DIVERS_bInitModule();
    bResultat = _EURO_bInitModule() && bResultat;
    ++m_snStaticCountInit;
    // The process-wide modules are started again whenever the count rises from 0, so that a
    // component created after the last one stopped finds them usable.
    if (!m_sbStaticInit || m_snStaticCountInit == 1) {
        // The file table starts on the first initialisation and again whenever the count has gone
        // back to 1.
        bResultat = _FIC_bInitModule() && bResultat;
        m_sbStaticInit = true;
    }
    // Drops persistence state and resets every exposed variable, so that a repeated bFinInit
    // starts from empty values.
    LibereObjet(m_pclPersistance, 7);
    LibereObjet(m_pclEtatParametres, 7);
    for (CXYString<wchar_t>* ps :
         {&m_sVar39, &m_sVar42, &m_sVar43, &m_sVar44, &m_sVar47, &m_sVar49, &m_sVar50}) {
        ps->ReleaseDynStr();
    }
    m_nVar40 = m_nVar41 = m_nVar45 = m_nVar48 = m_nVar54 = 0;
    m_bVar53 = 0;
    m_bVariable44Lue = 0;
    m_tabVar51.Vide();
    m_tabVar52.Vide();
    // TermCompo reads this flag and tears nothing down after a failed initialisation.
    m_bInitialise = bResultat ? 1 : 0;
    return m_bInitialise;
}

void CComposanteStandard::TermCompo() {
    if (!m_bInitialise) return;
    LibereObjet(m_piRadoDor, 7);
    _DIVERS_FinModule();
    // The last component to end closes the file table and deletes every memory table in the
    // process.
    if (--m_snStaticCountInit < 1) {
        _FIC_FinModule();
        yv::mem::Contexte::Processus().Supprime(L"*", -1);  // every memory table goes
    }
    LibereObjet(m_pclPersistance, 7);
    LibereObjet(m_pclEtatParametres, 7);
    LibereObjet(m_piCalendrier, 1);
    m_pvTauxDeChange = nullptr;
    m_bInitialise = 0;
}

// Maps the host's variable numbers 39 to 54, except 46, to members. Reading 44 sets
// m_bVariable44Lue. Unknown numbers give null.
void* CComposanteStandard::pGetVariableAdresse(int nNumero) {
    switch (nNumero) {
        case 39:
            return &m_sVar39;
        case 40:
            return &m_nVar40;
        case 41:
            return &m_nVar41;
        case 42:
            return &m_sVar42;
        case 43:
            return &m_sVar43;
        case 44:
            m_bVariable44Lue = 1;
            return &m_sVar44;
        case 45:
            return &m_nVar45;
        case 47:
            return &m_sVar47;
        case 48:
            return &m_nVar48;
        case 49:
            return &m_sVar49;
        case 50:
            return &m_sVar50;
        case 51:
            return &m_tabVar51;
        case 52:
            return &m_tabVar52;
        case 53:
            return &m_bVar53;
        case 54:
            return &m_nVar54;
        default:
            return nullptr;
    }
}

// Only variable 54 reacts to a write. It reads m_nVar54 rather than the passed value and sizes
// arrays 51 and 52 to match. For example, 5 calls bAgrandit(4) on each array, giving a count of 5,
// while 0 or less empties both. A failed growth raises no-memory, which bSignaleEcritureVariable
// reports as 0.
void CComposanteStandard::EcritVariable(int nNumero, intptr_t) {
    if (nNumero != 54) return;
    if (m_nVar54 < 1) {
        m_tabVar51.Vide();
        m_tabVar52.Vide();
        return;
    }
    if (!m_tabVar51.bAgrandit(m_nVar54 - 1) || !m_tabVar52.bAgrandit(m_nVar54 - 1)) {
        RaiseErrorNoMemory();
    }
}
