// Korvane service functions: install, start, stop, query, list and remove system services.
//
// The machine name every function takes last is ignored (local services only).  ServiceInstalle
// reads the description of the service from the component's variables 39 (display name), 40
// (start type: 2 registers the service for boot and starts it) and 42 (command line, to which
// " --SERVICE" is appended).  A name that cannot be a service's (empty, "/", "..", control
// characters, leading "-") is never found and never installed.
#include <strings.h>
#include <unistd.h>

#include <string>

#include "frame/composante.h"
#include "frame/kit.h"
#include "runtime/portability.h"
#include "system/service.h"
#include "system/service_errors.h"

namespace {

using yv::sys::CService;
using yv::sys::CServiceManager;
using yv::sys::EEtatService;
namespace erreurs = yv::sys::erreurs;

// The service of that name, or null after error 81601.
std::unique_ptr<CService> pclTrouve(CComposanteStandard& c, CServiceManager& m,
                                    const wchar_t* pszNom) {
    auto s = m.pclGetService(yv::rt::sWideToUtf8(pszNom));
    if (!s) yv::kit::Leve(c, erreurs::kServiceAbsent, pszNom);
    return s;
}

// A service's state as the functions report it (8 read as 1), -1 after error 81605.
int32_t nEtat(CComposanteStandard& c, CService& s, const wchar_t* pszNom) {
    // The cast turns kIndetermine into -1, so the error raised here and the value returned go
    // together; kEnCours, for example, comes back as 4.
    const EEtatService e = s.eGetStatus();
    if (e == EEtatService::kIndetermine) yv::kit::Leve(c, erreurs::kServiceEtat, pszNom);
    return e == EEtatService::kEchec ? 1 : static_cast<int32_t>(e);
}

int32_t nAttendEtat(CComposanteStandard& c, CService& s, const wchar_t* pszNom, int32_t nVoulu,
                    int32_t nDelai) {
    // A delay of -1 sets the count to 1000 but never decrements it, so the loop polls once a
    // second until the state matches; any other delay counts seconds, e.g. 10 allows ten polls
    // after the first read.
    int32_t nCompte = nDelai == -1 ? 1000 : nDelai;
    int32_t nEtatLu = nEtat(c, s, pszNom);
    while (nCompte > 0 && nEtatLu != nVoulu) {
        usleep(1000000);
        nEtatLu = nEtat(c, s, pszNom);
        if (nDelai != -1) --nCompte;
    }
    // A count left over means the loop stopped on the wanted state; once the count is used up, the
    // last state read decides: 1 when the service is stopped, -1 otherwise, whatever state was
    // wanted.
    if (nCompte != 0) return nVoulu;
    return nEtatLu == 1 ? 1 : -1;
}

}  // namespace

bool CComposanteStandard::ServiceExiste(const wchar_t* pszNom, const wchar_t*) {
    CServiceManager m;
    // The comma expression raises 81600 and then returns false; every function here answers a
    // failed bInit the same way, before any lookup.
    if (!m.bInit()) return yv::kit::Leve(*this, erreurs::kGestionnaireServices), false;
    // System V lists scripts: a service is also found under its script name.
    const std::string nom = yv::rt::sWideToUtf8(pszNom), script = yv::sys::NomScript(nom);
    // Enumere without a prefix lists every service; names compare without case against both forms,
    // so "My App" also matches the script name "My_App".
    for (const auto& s : m.Enumere()) {
        const char* psz = s->pszGetName().c_str();
        if (strcasecmp(psz, nom.c_str()) == 0 || strcasecmp(psz, script.c_str()) == 0) return true;
    }
    return false;
}

int32_t CComposanteStandard::ServiceEtat(const wchar_t* pszNom, const wchar_t*) {
    CServiceManager m;
    if (!m.bInit()) return yv::kit::Leve(*this, erreurs::kGestionnaireServices), -1;
    const auto s = pclTrouve(*this, m, pszNom);
    return s ? nEtat(*this, *s, pszNom) : -1;
}

int32_t CComposanteStandard::ServiceAttendEtat(const wchar_t* pszNom, int32_t nEtatVoulu,
                                               int32_t nDelai, const wchar_t*) {
    CServiceManager m;
    if (!m.bInit()) return yv::kit::Leve(*this, erreurs::kGestionnaireServices), -1;
    const auto s = pclTrouve(*this, m, pszNom);
    return s ? nAttendEtat(*this, *s, pszNom, nEtatVoulu, nDelai) : -1;
}

bool CComposanteStandard::ServiceDemarre(const wchar_t* pszNom, const wchar_t* pszArguments,
                                         const wchar_t*) {
    CServiceManager m;
    if (!m.bInit()) return yv::kit::Leve(*this, erreurs::kGestionnaireServices), false;
    const auto s = pclTrouve(*this, m, pszNom);
    if (!s) return false;
    // Arguments are passed on as UTF-8; a failed start raises 81603, while a missing service has
    // already raised 81601 in pclTrouve.
    if (s->bStart(yv::rt::sWideToUtf8(pszArguments))) return true;
    return yv::kit::Leve(*this, erreurs::kServiceDemarrage, pszNom), false;
}

bool CComposanteStandard::ServiceControle(const wchar_t* pszNom, int32_t nCode, const wchar_t*,
                                          int32_t) {
    CServiceManager m;
    if (!m.bInit()) return yv::kit::Leve(*this, erreurs::kGestionnaireServices), false;
    const auto s = pclTrouve(*this, m, pszNom);
    if (!s) return false;
    // The last two parameters are ignored; the code goes to the service unchanged and a refusal
    // raises 81602.
    if (s->bSendControlCommand(nCode)) return true;
    return yv::kit::Leve(*this, erreurs::kServiceControle, pszNom), false;
}

bool CComposanteStandard::ServiceArrete(const wchar_t* pszNom, const wchar_t* pszMachine) {
    // ServiceArrete, ServicePause, ServiceRelance and ServiceActualise send control codes 1, 2, 3
    // and 6 through ServiceControle, so their failures raise 81602.
    return ServiceControle(pszNom, 1, pszMachine, 0);
}

bool CComposanteStandard::ServicePause(const wchar_t* pszNom, const wchar_t* pszMachine) {
    return ServiceControle(pszNom, 2, pszMachine, 0);
}

bool CComposanteStandard::ServiceRelance(const wchar_t* pszNom, const wchar_t* pszMachine) {
    return ServiceControle(pszNom, 3, pszMachine, 0);
}

bool CComposanteStandard::ServiceActualise(const wchar_t* pszNom, const wchar_t* pszMachine) {
    return ServiceControle(pszNom, 6, pszMachine, 0);
}

bool CComposanteStandard::ServiceRedemarre(const wchar_t* pszNom, const wchar_t*) {
    CServiceManager m;
    if (!m.bInit()) return yv::kit::Leve(*this, erreurs::kGestionnaireServices), false;
    const auto s = pclTrouve(*this, m, pszNom);
    if (!s) return false;
    if (!s->bStop()) return yv::kit::Leve(*this, erreurs::kServiceArret, pszNom), false;
    EEtatService e = s->eGetStatus();
    // Polls up to 30 times, one second apart, for kArrete itself; unlike nEtat, a service left in
    // kEchec is not taken as stopped here and the call ends in 81604.
    for (int n = 30; n > 0 && e != EEtatService::kArrete; --n, e = s->eGetStatus()) usleep(1000000);
    if (e != EEtatService::kArrete)
        return yv::kit::Leve(*this, erreurs::kServiceArret, pszNom), false;
    if (s->bStart({})) return true;
    return yv::kit::Leve(*this, erreurs::kServiceDemarrage, pszNom), false;
}

bool CComposanteStandard::ServiceInstalle(const wchar_t* pszNom, const wchar_t*) {
    if (!yv::sys::bSuperUtilisateur()) return yv::kit::Leve(*this, erreurs::kDroitsRoot), false;
    CServiceManager m;
    if (!m.bInit()) return yv::kit::Leve(*this, erreurs::kGestionnaireServices), false;
    // Command line from variable 42 with " --SERVICE" appended; display name and start type come
    // from variables 39 and 40.
    const std::string ligne = yv::rt::sWideToUtf8(m_sVar42.pszGet()) + " --SERVICE";
    if (!m.pclInstallEx(yv::rt::sWideToUtf8(pszNom), yv::rt::sWideToUtf8(m_sVar39.pszGet()), ligne,
                        m_nVar40))
        return yv::kit::Leve(*this, erreurs::kServiceInstallation), false;
    // Start type 2 also starts the service; the outcome of ServiceDemarre does not change the
    // return value, though its failure still raises 81603.
    if (m_nVar40 == 2) ServiceDemarre(pszNom, L"", L"");
    return true;
}

bool CComposanteStandard::ServiceDesinstalle(const wchar_t* pszNom, const wchar_t* pszMachine) {
    CServiceManager m;
    if (!m.bInit()) return yv::kit::Leve(*this, erreurs::kGestionnaireServices), false;
    const auto s = pclTrouve(*this, m, pszNom);
    if (!s) return false;
    // The state before stopping picks the wait: a service already stopped waits with no limit,
    // which returns at once while it stays stopped; otherwise ServiceArrete is tried, its own
    // result ignored, and up to 10 seconds are allowed to reach state 1.
    const int32_t nAvant = nEtat(*this, *s, pszNom);
    if (nAvant != 1) ServiceArrete(pszNom, pszMachine);
    if (nAttendEtat(*this, *s, pszNom, 1, nAvant == 1 ? -1 : 10) == -1)
        return yv::kit::Leve(*this, erreurs::kServiceArret, pszNom), false;
    // Removal is tried only once the wait reported stopped; a failed wait raises 81604, a failed
    // removal 81606.
    if (s->bRemove()) return true;
    return yv::kit::Leve(*this, erreurs::kServiceSuppression, pszNom), false;
}

CXYString<wchar_t> CComposanteStandard::ServiceListe(const wchar_t*) {
    CServiceManager m;
    if (!m.bInit())
        return yv::kit::Leve(*this, erreurs::kGestionnaireServices), CXYString<wchar_t>();
    std::string liste;
    for (const auto& s : m.Enumere()) {
        // Entries are separated by CRLF with none after the last, each being the name, a tab and
        // the display name; no services gives an empty string.
        if (!liste.empty()) liste += "\r\n";
        liste += s->pszGetName() + '\t' + s->pszGetDisplayName();
    }
    return yv::kit::Chaine(yv::rt::sUtf8ToWide(liste));
}

// Changing or describing an installed service is not offered on this platform.
bool CComposanteStandard::ServiceModifie(const wchar_t*, const wchar_t*) {
    return false;
}

bool CComposanteStandard::ServiceInfo(const wchar_t*, const wchar_t*) {
    return false;
}
