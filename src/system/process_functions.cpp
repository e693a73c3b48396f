// Korvane process functions: ExeLance (DDELance), LanceAppli, ExeDonnePID, ExeInfo.
//
// ExeLance(command [, show mode [, launch mode [, account]]]): the command is split into
// program and arguments (process_launch.h); the program is run as named (no PATH search, never
// through a shell).  Launch modes: 0 returns 1 at once, 1 waits and returns 1, 2 waits and
// returns the exit code, 3 returns the child's pid at once, others act as 0.  The show mode and
// the account are accepted and ignored.  0 means failure (error 80400, the system error
// attached).
//
// LanceAppli(command [, wait]): what a console host can offer of "run the program associated
// with this command": the command is launched exactly as ExeLance does (no file associations,
// no desktop); with wait 1 (laAttendFin) it returns once the program has ended.  True when the
// program started (and, when waiting, ended).
//
// ExeInfo(information [, file]) reads the file (the running program when none is given):
//   NOM/NAME            the path
//   REPERTOIRE/DIRECTORY the path up to its last '/'
//   MODE                "DOS", "16", "32" or "64" from an MZ header; empty for ELF programs
//   COPYRIGHT, VERSION, DESCRIPTION, SOCIETE/COMPANY, and any other name: strings of a version
//                       block embedded in the file between "VersionInfoMarkStart" and
//                       "VersionInfoMarkEnd" (ELF programs normally have none: empty)
//   VERSION4N, LANCEMENT, BOOT  always empty here.
// Names ignore case, and 'é' reads as 'E'.  A missing or unreadable file gives an empty
// result; something that is not a regular file (a FIFO, a device, a directory) is not read and
// raises 80067 with the empty result.
#include <pthread.h>
#include <unistd.h>

#include <string>

#include "frame/composante.h"
#include "frame/kit.h"
#include "runtime/any.h"
#include "runtime/portability.h"
#include "system/lanceprocessus.h"
#include "system/errors.h"
#include "system/process_launch.h"

namespace {

// Error 80400 with the program's name and the system's text, the system error attached.
void LeveLancement(CComposanteStandard& c, const std::wstring& nom, int nErrno) {
    const std::wstring texte = yv::sys::MessageErreurSysteme(nErrno);
    yv::kit::Leve(c, yv::sys::erreurs::kLancement, nom.c_str(), texte.c_str());
    c.pclGetError()->SetSystemError(static_cast<uint32_t>(nErrno),
                                    yv::sys::TexteErreurSysteme(nErrno).c_str());
}

}  // namespace

int32_t CComposanteStandard::DDELance(const wchar_t* pszCommande, int32_t, int32_t nMode,
                                      const wchar_t*) {
    using yv::sys::EDecoupe;
    const bool bAttend = nMode == 1 || nMode == 2;
    yv::sys::STLigneCommande ligne;
    const EDecoupe e = yv::sys::eDecoupeLigneCommande(pszCommande, ligne);
    if (e != EDecoupe::kOk) {
        const bool bLigne = e == EDecoupe::kLigneTropLongue;
        LeveLancement(*this, bLigne ? pszCommande : ligne.programme, bLigne ? E2BIG : ENAMETOOLONG);
        return 0;
    }
    int nPid = 0, nCode = 0;
    BOOL bEnCours = FALSE;
    if (!CreateProcess(ligne.programme.c_str(), ligne.arguments.c_str(), &nPid, TRUE, &bEnCours,
                       &nCode)) {
        LeveLancement(*this, ligne.programme, errno);
        return 0;
    }
    if (bAttend && bEnCours && WaitPid(nPid, 0xFFFFFFFFu, &nCode) != nPid) {
        LeveLancement(*this, ligne.programme, errno);
        return 0;
    }
    if (!bAttend && bEnCours) CProcessManager::FreePid(nPid);
    return nMode == 2 ? nCode : nMode == 3 ? nPid : 1;
}

int32_t CComposanteStandard::ExeLance(const wchar_t* pszCommande, int32_t nAffichage, int32_t nMode,
                                      const wchar_t* pszCompte) {
    return DDELance(pszCommande, nAffichage, nMode, pszCompte);
}

bool CComposanteStandard::LanceAppli(const wchar_t* pszCommande, int32_t nAttente) {
    return DDELance(pszCommande, 1, nAttente == 1 ? 1 : 0, L"") != 0;
}

CAny CComposanteStandard::ExeDonnePID(int32_t nGenre) {
    CAny r;
    switch (nGenre) {
        case 3:
            r.SetI4(static_cast<int32_t>(getpid()));
            break;
        case 6:
            r.SetI4(static_cast<int32_t>(getppid()));
            break;
        case 7:
            r.SetI4(static_cast<int32_t>(static_cast<uint32_t>(pthread_self())));
            break;
        default:
            yv::kit::Leve(*this, yv::sys::erreurs::kGenreIdentifiant, nGenre);
            r.SetI4(0);
            break;
    }
    return r;
}

CXYString<wchar_t> CComposanteStandard::ExeInfo(const wchar_t* pszInformation,
                                                const wchar_t* pszFichier) {
    using yv::sys::EInfoExe;
    wchar_t programme[261] = {};
    if (!*pszFichier) GetModuleFileNameW(nullptr, programme, 261);
    const std::wstring fichier = std::wstring(*pszFichier ? pszFichier : programme).substr(0, 260);
    const std::wstring nom = yv::sys::NormaliseNomInfo(pszInformation);
    const EInfoExe e = yv::sys::eInfoExe(nom);
    std::string valeur;
    auto eFichier = yv::sys::EFichierExe::kOk;
    switch (e) {
        case EInfoExe::kNom:
            return yv::kit::Chaine(fichier);
        case EInfoExe::kRepertoire:
            return yv::kit::Chaine(yv::sys::RepertoireDe(fichier));
        case EInfoExe::kMode:
            valeur = yv::sys::ModeExecutable(yv::rt::sWideToUtf8(fichier).c_str(), &eFichier);
            break;
        case EInfoExe::kVersion4N:
        case EInfoExe::kLancement:
        case EInfoExe::kBoot:
            break;
        default: {
            const std::wstring_view cle =
                e == EInfoExe::kAutre ? std::wstring_view(nom) : yv::sys::CleVersion(e);
            std::string cle1252;
            for (wchar_t c : cle) cle1252 += c < 0x100 ? static_cast<char>(c) : '?';
            valeur =
                yv::sys::ChaineVersion(yv::rt::sWideToUtf8(fichier).c_str(), cle1252, &eFichier);
            break;
        }
    }
    // Deliberate behaviour: exe-info-regular-only (docs/deliberate-behaviour.md)
    if (eFichier == yv::sys::EFichierExe::kPasUnFichier)
        yv::kit::Leve(*this, yv::sys::erreurs::kPasUnFichier, fichier.c_str());
    // Version strings are 8-bit text (code page 1252): each byte is its character.
    std::wstring texte;
    for (char c : valeur) texte += static_cast<wchar_t>(static_cast<unsigned char>(c));
    return yv::kit::Chaine(texte);
}
