/*
 * Turns the host's name and text arguments into system names and wide texts, refuses names that
 * hold a zero, and adds the system's own error text to an error already raised. It also finds a
 * procedure of the calling program through the host and calls it. 8-bit text is converted through
 * the current code page.
 */
#include "files/dir_binding.h"

#include <cerrno>
#include <cstdarg>
#include <vector>

#include "files/dir_errors.h"
#include "files/paths.h"
#include "frame/composante.h"
#include "abi/host_api.h"
#include "frame/module.h"
#include "runtime/codepage.h"

namespace yv::files {

// A null pointer gives an empty name instead of being read.
std::string NomArgument(const wchar_t* psz) {
    return NomSysteme(psz != nullptr ? std::wstring_view(psz) : std::wstring_view());
}

// Gets the wide text of an argument. Unicode text is copied for nGetLongueur characters. 8-bit
// text goes through MultiByteToWideChar twice: the first call counts the characters and the second
// fills them. An empty argument or a failed count gives an empty text.
std::wstring TexteArgument(const STManipAUB& arg) {
    if (arg.m_pData == nullptr) return {};
    if (arg.bEstUnicode())
        return std::wstring(arg.pszGetStringW(), static_cast<size_t>(arg.nGetLongueur()));
    const int n = arg.nGetLongueur();
    if (n <= 0) return {};
    const int nCodePage = STR_nGetCurrentCodePage();
    const int nLong = MultiByteToWideChar(static_cast<uint32_t>(nCodePage), 0, arg.pszGetStringA(),
                                          n, nullptr, 0);
    if (nLong <= 0) return {};
    std::wstring w(static_cast<size_t>(nLong), L'\0');
    MultiByteToWideChar(static_cast<uint32_t>(nCodePage), 0, arg.pszGetStringA(), n, w.data(),
                        nLong);
    return w;
}

// Unicode text is searched over its character count and 8-bit text over its useful byte size.
// Either way a zero at any place, not only at the end, counts.
bool bNomAvecZero(const STManipAUB& arg) {
    if (arg.m_pData == nullptr) return false;
    if (arg.bEstUnicode()) {
        const std::wstring_view w(arg.pszGetStringW(), static_cast<size_t>(arg.nGetLongueur()));
        return w.find(L'\0') != std::wstring_view::npos;
    }
    const std::string_view s(arg.pszGetStringA(), arg.nGetTailleUtile());
    return s.find('\0') != std::string_view::npos;
}

bool bRefuseNomAvecZero(CJXLibrary& c, const STManipAUB& arg) {
    if (!bNomAvecZero(arg)) return false;
    std::wstring nom;
    // A buffer's bytes go through NomAffiche and text goes through TexteArgument. Each zero is
    // then shown as U+2400, so the message shows where the name was cut.
    if (arg.bEstBuffer()) {
        const std::string_view s(arg.pszGetStringA(), static_cast<size_t>(arg.nGetTailleUtile()));
        nom = NomAffiche(s);
    } else {
        nom = TexteArgument(arg);
    }
    for (wchar_t& w : nom)
        if (w == L'\0') w = L'\u2400';
    kit::Leve(c, erreurs_rep::kSourceAbsente, nom.c_str());
    // kit::Leve raises the error first. Its level is then raised to an error, and true tells the
    // caller to stop.
    c.pclGetError()->SetErrorLevel(ERRORLEVEL_ERREUR);
    return true;
}

std::string NomArgument(const STManipAUB& arg) {
    // A buffer's bytes are kept, except that each backslash becomes a slash.
    if (arg.bEstBuffer()) {
        std::string s(arg.pszGetStringA(), arg.nGetTailleUtile());
        for (auto& c : s) {
            if (c == '\\') c = '/';
        }
        return s;
    }
    return NomSysteme(TexteArgument(arg));
}

CXYString<wchar_t> TexteHote(std::wstring_view s) {
    return CXYString<wchar_t>(s.data(), static_cast<int>(s.size()));
}

std::wstring Affiche(std::string_view nomSysteme) {
    return NomAffiche(nomSysteme);
}

void AjouteErreurSysteme(CXError* pclErreur, int nErrno) {
    // A null error or errno 0 adds nothing. Otherwise errno is also set to nErrno before it is
    // attached.
    if (pclErreur == nullptr || nErrno == 0) return;
    errno = nErrno;
    pclErreur->SetSystemErrorParam(static_cast<uint32_t>(nErrno));
}

void AjouteRaisonSysteme(CJXLibrary& c, int nErrno) {
    CXError* pclErreur = c.pclGetError();
    if (pclErreur == nullptr || nErrno == 0) return;
    AjouteErreurSysteme(pclErreur, nErrno);
    // The system's own words, after ours.
    if (const wchar_t* psz = pclErreur->pszGetSystemErrorMessage(); psz && *psz)
        pclErreur->AddUserMessage(psz);
}

CProcedureAppelant::CProcedureAppelant(const CJXLibrary& c, void* pArgument) {
    const yv::host::STJXAppel* pAppel = c.pstGetAppel();
    // With no argument, no call context, or a null or empty name, the object stays not found: m_pi
    // is null and the name is empty.
    if (pArgument == nullptr || pAppel == nullptr) return;
    const wchar_t* psz = *static_cast<const wchar_t* const*>(pArgument);
    if (psz == nullptr || *psz == 0) return;
    m_pszNom = psz;
    m_pi = yv::host::vm::piProcedure(pAppel, psz);
}

int CProcedureAppelant::nAppelle(std::initializer_list<std::pair<const void*, int>> parametres,
                                 int64_t& nResultat) const {
    // The pairs are split into two parallel arrays in the order given. nResultat is reset to 0
    // before the call, so a procedure with no result leaves 0.
    if (m_pi == nullptr) return -1;
    std::vector<const void*> valeurs;
    std::vector<int> types;
    for (const auto& [p, t] : parametres) {
        valeurs.push_back(p);
        types.push_back(t);
    }
    nResultat = 0;
    return yv::host::procedure::nAppelle(m_pi, static_cast<int>(valeurs.size()), valeurs.data(),
                                         types.data(), &nResultat);
}

}  // namespace yv::files
