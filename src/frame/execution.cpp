// Loading, starting and stopping the library: the exported entry points, the execution object
// that links the library to its host, and the process-wide signal handling.
//
// Order of loading (bInitLibrary): message module ready, child-process manager with its SIGCHLD
// handler, an empty SIGALRM handler that interrupts system calls (time-outs rely on it), then
// our own SIGCHLD handler on top of the manager's: it chains to it and reaps the child.
// Unloading undoes this in the reverse order.  The lifecycle entry points take no lock: the
// host does not issue them concurrently.
#include <dlfcn.h>
#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>

#include "frame/catalogue.h"
#include "frame/composante.h"
#include "abi/exports.h"
#include "abi/information.h"
#include "frame/module.h"
#include "datautil/hasard_core.h"
#include "datautil/memtable_core.h"
#include "files/handle_table.h"
#include "system/lanceprocessus.h"

void* ghInstance_STD = nullptr;

// ------------------------------------------------------------------------- execution object
class CBaseExecutionDLL {
  public:
    virtual int vbInitialiseDLL() { return 1; }               // 0
    virtual void vSetUtilisation(uint32_t, uint32_t) {}       // 1
    virtual void vTermineDLL() {}                             // 2
    virtual void vChangeLangue() {}                           // 3
    virtual void vDesactiveApplication() {}                   // 4
    virtual void vReactiveApplication() {}                    // 5
    virtual int vbInitialiseTypeDINO(CXError*) { return 1; }  // 6
    virtual int vbDumpMemoire(IDumpMemoire*) { return 0; }    // 7
    virtual ~CBaseExecutionDLL() = default;

    static inline int32_t ms_nNbInitialisation = 0;

    void* m_hHote = nullptr;
    yv::host::PFNExecutionHote m_pfnHote = nullptr;
    int32_t m_bTermine = 0;

    bool __bInitialiseInterne__INTERNE__(void* hHote, void* piShop);
    intptr_t nAppelleHote(uint32_t nCode, intptr_t nArgument) const {
        return m_pfnHote ? m_pfnHote(nCode, nArgument) : 0;
    }
};

class CExecutionSTD : public CBaseExecutionDLL {
  public:
    int vbDumpMemoire(IDumpMemoire* piDump) override {
        return CComposanteStandard::s_vbDumpMemoire(piDump);
    }
};

CBaseExecutionDLL* gpclExecutionDLL8 = nullptr;

bool CBaseExecutionDLL::__bInitialiseInterne__INTERNE__(void* hHote, void* piShop) {
    using namespace yv::host;
    if (hHote) {
        m_hHote = hHote;
        CInformationDLL::ms_hModuleHote = hHote;
        auto pfn = reinterpret_cast<PFNExecutionHote>(dlsym(hHote, "Execution"));
        if (!pfn) return false;
        auto query = [pfn](intptr_t k) { return pfn(kHoteQuery, k); };
        CInformationDLL::ms_piGlobalFactory = reinterpret_cast<void*>(query(kQueryGlobalFactory));
        CInformationDLL::ms_piCollecteurTopo = reinterpret_cast<void*>(query(kQueryCollecteurTopo));
        CInformationDLL::ms_piInfoLocale = reinterpret_cast<void*>(query(kQueryInfoLocale));
        CInformationModule::ms_piStrMemAlloc = reinterpret_cast<void*>(query(kQueryStrMemAlloc));
        CInformationDLL::ms_piInformationComposante =
            reinterpret_cast<void*>(query(kQueryInfoComposante));
        m_pfnHote = pfn;

        CInformationDLL::ms_piLibShop =
            piShop ? piShop : reinterpret_cast<void*>(query(kQueryLibShop));
        CInformationDLL::ms_nCodeProduitExecution = query(kQueryCodeProduit);
        CInformationDLL::ms_nCodeProduitReel = query(kQueryCodeProduitReel);
        CInformationDLL::ms_nLangueInterne = query(kQueryLangueInterne);
        CInformationDLL::ms_pszNomProduit =
            reinterpret_cast<const wchar_t*>(query(kQueryNomProduit));
        CInformationDLL::ms_dwOptions = query(kQueryOptions);
        auto nVersion = static_cast<uint32_t>(query(kQueryVersionActive));
        if (nVersion > CInformationDLL::ms_dwVersionActive) {
            CInformationDLL::ms_dwVersionActive = nVersion;
        }
        CInformationDLL::ms_pbMultithread = reinterpret_cast<int*>(query(kQueryMultithread));
    }
    return vbInitialiseDLL() != 0;
}

// Services asked of the host on behalf of the library's own threads.
void CBaseExecutionDLL_s_DebutThread() {
    if (gpclExecutionDLL8) gpclExecutionDLL8->nAppelleHote(yv::host::kHoteDebutThread, 0);
}
void CBaseExecutionDLL_s_FinThread() {
    if (gpclExecutionDLL8) gpclExecutionDLL8->nAppelleHote(yv::host::kHoteFinThread, 0);
}

// ------------------------------------------------------------------------------ memory report
// What the process holds, reported through the host's dump interface (Execution 5238): every
// memory table that has records, by the bytes of its live records (kind 19); then every open
// handle of the table of files from handle 2 on: a file (kind 17, the fixed size of a file
// object, the file's name) or a shared-memory zone (kind 18, the zone's size and name).  False
// when the report could not be made whole (memory ran out).
int CComposanteStandard::s_vbDumpMemoire(IDumpMemoire* piDump) {
    namespace dump = yv::host::dump;
    if (!piDump) return 1;
    try {
        for (const yv::mem::Contexte::Occupation& o :
             yv::mem::Contexte::Processus().Occupations()) {
            if (o.nEntrees < 1 || o.nOctets == 0) continue;
            const auto nTaille =
                static_cast<intptr_t>(std::min<uint64_t>(o.nOctets, uint64_t{INTPTR_MAX}));
            dump::Rapporte(piDump, o.pTable, dump::kGenreTableMemoire, nTaille, o.nom.c_str());
        }
        yv::files::CTableFichiers& fichiers = yv::files::CTableFichiers::Instance();
        for (int32_t n = 2; n < fichiers.Bag().nGetUtilises(); ++n) {
            const yv::files::_stINFOFIC* pInfo = fichiers.pGetInfo(n);
            if (!pInfo || !pInfo->pStream) continue;
            yv::files::IXStream* pStream = pInfo->pStream;
            const std::wstring nom = pStream->sGetName();
            if (pInfo->eGenre == yv::files::GENRE_ZONE_MEMOIRE) {
                const int64_t nTaille = std::max<int64_t>(pStream->oGetSize(), 0);
                dump::Rapporte(piDump, pStream, dump::kGenreZonePartagee,
                               static_cast<intptr_t>(std::min<int64_t>(nTaille, INTPTR_MAX)),
                               nom.c_str());
            } else {
                dump::Rapporte(piDump, pStream, dump::kGenreFichier, dump::kTailleFichier,
                               nom.c_str());
            }
        }
    } catch (...) {
        return 0;
    }
    return 1;
}

// ------------------------------------------------------------------------------ signals
namespace {

struct sigaction gstOldActChld;  // the action our SIGCHLD handler replaced
struct sigaction gstOldActAlrm;
bool gbSignauxInstalles = false;

void alarm_handler(int) {}

void child_sigaction(int nSignal, siginfo_t* pInfo, void* pContexte) {
    const struct sigaction& old = gstOldActChld;
    if (old.sa_flags & SA_SIGINFO) {
        if (reinterpret_cast<uintptr_t>(old.sa_sigaction) > 1) {
            old.sa_sigaction(nSignal, pInfo, pContexte);
        }
    } else if (reinterpret_cast<uintptr_t>(old.sa_handler) > 1) {
        old.sa_handler(nSignal);
    }
    // Reap the child if it has ended, never blocking: a child that only stopped or continued also
    // sends SIGCHLD, and a blocking wait would hang the handler.  Any signal of the child, even
    // one that says it continued, may stand for its end too (signals of one kind merge).
    if (pInfo) {
        int nErrno = errno;
        waitpid(pInfo->si_pid, nullptr, WNOHANG);
        errno = nErrno;
    }
}

void InitAlarmHandler() {
    struct sigaction act {};
    act.sa_handler = alarm_handler;
    sigemptyset(&act.sa_mask);
    // no SA_RESTART: an alarm interrupts blocking system calls (what siginterrupt(SIGALRM, 1)
    // asks for)
    sigaction(SIGALRM, &act, &gstOldActAlrm);
}

}  // namespace

// --------------------------------------------------------------------------- entry points
YV_EXPORT int bInitLibrary(void* hModule) {
    DLLRES_bInit();
    CLanceProcessus::sInit();
    InitAlarmHandler();
    struct sigaction act {};
    act.sa_sigaction = child_sigaction;
    sigemptyset(&act.sa_mask);
    act.sa_flags = SA_SIGINFO | SA_NODEFER;
    sigaction(SIGCHLD, &act, &gstOldActChld);
    gbSignauxInstalles = true;
    CJXLibrary::bInit(hModule);
    return 1;
}

YV_EXPORT void TermLibrary() {
    if (gpclExecutionDLL8 && !gpclExecutionDLL8->m_bTermine && gpclExecutionDLL8->m_pfnHote) {
        gpclExecutionDLL8->m_pfnHote(yv::host::kHoteDechargement, 0);
        delete gpclExecutionDLL8;
        gpclExecutionDLL8 = nullptr;
    }
    CJXLibrary::Term();
    DLLRES_Term();
    if (gbSignauxInstalles) {
        sigaction(SIGCHLD, &gstOldActChld, nullptr);
        sigaction(SIGALRM, &gstOldActAlrm, nullptr);
        gbSignauxInstalles = false;
    }
    CLanceProcessus::sTerm();
}

YV_EXPORT intptr_t Execution(uint32_t nCode, void* pParametre) {
    switch (nCode) {
        case 3985: {  // initialise
            auto* pstBloc = static_cast<const yv::host::STInitBloc*>(pParametre);
            if (!gpclExecutionDLL8) {
                gpclExecutionDLL8 = new CExecutionSTD;
                void* hHote = pstBloc ? pstBloc->hModuleHote : nullptr;
                void* piShop = pstBloc && static_cast<uintptr_t>(pstBloc->nNombre) > 11
                                   ? pstBloc->piLibShop
                                   : nullptr;
                if (!gpclExecutionDLL8->__bInitialiseInterne__INTERNE__(hHote, piShop)) return 0;
            }
            gpclExecutionDLL8->vSetUtilisation(
                pstBloc ? static_cast<uint32_t>(pstBloc->nUtilisation1) : 0,
                pstBloc ? static_cast<uint32_t>(pstBloc->nUtilisation2) : 0);
            ++CBaseExecutionDLL::ms_nNbInitialisation;
            return 1;
        }
        case 4875:  // terminate
            if (CBaseExecutionDLL::ms_nNbInitialisation != 0 &&
                --CBaseExecutionDLL::ms_nNbInitialisation != 0) {
                return 1;
            }
            if (gpclExecutionDLL8) {
                gpclExecutionDLL8->m_bTermine = 1;
                gpclExecutionDLL8->vTermineDLL();
                delete gpclExecutionDLL8;
                gpclExecutionDLL8 = nullptr;
            }
            return 1;
        case 4878:  // set locale
            CInformationDLL::ms_piInfoLocale = pParametre;
            return 1;
        case 4879:
            if (gpclExecutionDLL8) gpclExecutionDLL8->vChangeLangue();
            return 1;
        case 4963: {  // initialise types
            void* piFactory = CInformationDLL::ms_piGlobalFactory;
            if (piFactory && yv::host::CallSlot<intptr_t>(piFactory, 0) >= 2) {
                if (!gpclExecutionDLL8) return 2;
                return gpclExecutionDLL8->vbInitialiseTypeDINO(static_cast<CXError*>(pParametre))
                           ? 1
                           : 2;
            }
            return 1;
        }
        case 5238:  // memory report
            return gpclExecutionDLL8
                       ? gpclExecutionDLL8->vbDumpMemoire(static_cast<IDumpMemoire*>(pParametre))
                       : 0;
        case 5684:
            if (gpclExecutionDLL8) gpclExecutionDLL8->vDesactiveApplication();
            return 1;
        case 5864:
            if (gpclExecutionDLL8) gpclExecutionDLL8->vReactiveApplication();
            return 1;
        default:
            return 0;
    }
}

YV_EXPORT intptr_t CommandeComposante(int nCommande, void* pParametre) {
    switch (nCommande) {
        case 2:
            gpfnLoadStringYVM = reinterpret_cast<PFNLoadStringYVM>(pParametre);
            return 1;
        case 3: {
            auto* p = static_cast<intptr_t*>(pParametre);
            if (!p) return 0;
            p[4] = DLLRES_nLoadString(&gstMyModuleInfo8, static_cast<uint32_t>(p[1]),
                                      reinterpret_cast<wchar_t*>(p[2]), static_cast<int>(p[3]));
            return p[4];
        }
        case 4:
            return DLLRES_nGetUtilisation(&gstMyModuleInfo8,
                                          reinterpret_cast<intptr_t>(pParametre));
        default:
            return 0;
    }
}

namespace {
constexpr const wchar_t* kTabAide8[3] = {L"", L"", L""};
constexpr const wchar_t* kTabDescription8[3] = {L"", L"", L""};
}  // namespace

YV_EXPORT intptr_t InfoComposante(uint32_t nGenre, uint32_t nIndex) {
    using namespace yv::cat;
    switch (nGenre) {
        case 0:
            return 13;
        case 1:
            return 8;
        case 2:
            return 558;
        case 3:
        case 30:
        case 44:
            return 1;
        case 4:
            return nIndex < 3 ? reinterpret_cast<intptr_t>(kTabAide8[nIndex]) : 0;
        case 23:
            return reinterpret_cast<intptr_t>(__gstTabConstante8);
        case 24:
            return gnNbConstante;
        case 25:
            return reinterpret_cast<intptr_t>(__gstTabVariable8);
        case 26:
            return gnNbVariable;
        case 29:
            return reinterpret_cast<intptr_t>(__gpstTabClasse8);
        case 31:
            return reinterpret_cast<intptr_t>(__gstTabTypeRef8);
        case 32:
            return gnNbTypeRef;
        case 33:
            return reinterpret_cast<intptr_t>(__gstTabFonction8);
        case 34:
            return gnNbFonction;
        case 39:
            return nIndex < 3 ? reinterpret_cast<intptr_t>(kTabDescription8[nIndex]) : 0;
        case 40:
            return reinterpret_cast<intptr_t>(gbyBlocNom);
        case 41:
            return gnTailleBlocNom;
        default:
            return 0;
    }
}

YV_EXPORT void DeclareProxy(void** pp1, void** pp2, void** pp3, void** pp4) {
    for (void** pp : {pp1, pp2, pp3, pp4}) {
        if (pp) *pp = nullptr;
    }
}

YV_EXPORT void* pQueryProxy(int nNumero) {
    switch (nNumero) {
        case 60:
            return new (std::nothrow) CComposanteStandard;
        case 6:
            // The random-number object: Release, AddRef, nHasard(a, b) on the library's sequence.
            return yv::hasard::pCreeHasard();
        default:
            return nullptr;
    }
}

YV_EXPORT void* DLLRES_pLoadResourceModule() {
    return nullptr;
}
