// Korvane functions on regular expressions: VerifieExpressionReguliere, URLExtraitChemin, and
// fLitLigneExpressionReguliere (the next line of a file handle checked against an expression).
//
// Patterns and subjects are matched as code page 1252 text (characters outside it become "?").
// The groups of a match go to the variables the caller passed after the expression, by
// reference: group 1 to the first, group 2 to the second...  When the first of them is an array,
// it receives the groups instead, from element 1.
#include <cstring>

#include "datautil/pattern.h"
#include "datautil/pattern_backtrack.h"
#include "files/errors.h"
#include "files/file_binding.h"
#include "files/line_reader.h"
#include "files/text_file.h"
#include "frame/composante.h"
#include "frame/kit.h"
#include "runtime/any.h"
#include "runtime/codepage.h"

namespace err = yv::files::erreurs;
using yv::files::DepuisAnsi;
using yv::files::VersAnsi;

namespace {

constexpr int kCP1252 = 1252;

// A pattern refused before the engine's compiler, and a match stopped by its budget: the code of
// a pattern that cannot be used (80500), each with its own text.
constexpr yv::kit::Message<int32_t> kMotifTropImbrique{80500, 30503};  // the deepest nesting
constexpr yv::kit::Message<> kMotifTropGrand{80500, 30504};
constexpr yv::kit::Message<> kLimiteAtteinte{80500, 30505};

// Raises the error of a pattern that did not compile.
void LeveMotif(CComposanteStandard& compo, yv::du::CRegExp::eErreur e, const std::string& sRaison) {
    switch (e) {
        case yv::du::CRegExp::eErreur::IMBRICATION:
            yv::kit::Leve(compo, kMotifTropImbrique,
                          static_cast<int32_t>(yv::du::backtrack::kMaxNesting));
            break;
        case yv::du::CRegExp::eErreur::TROP_GRAND:
            yv::kit::Leve(compo, kMotifTropGrand);
            break;
        default: {
            const std::wstring w(sRaison.begin(), sRaison.end());
            yv::kit::Leve(compo, err::kMotifInvalide, w.c_str());
            break;
        }
    }
}

// Assigns text to the variable passed by reference at position i of the variables (0: the one
// the handler gave as an argument, the others through the host's further arguments).
bool bAffecteVariable(CComposanteStandard& compo, const CAny& premiere, int i,
                      const std::wstring& s);

// Hands the groups of a match to the caller's variables.  Answers whether every variable was
// assigned; raises 80502 when a variable has no group to receive and 80501 when a group that
// took part is left without a variable.
bool bRemplitTableau(CComposanteStandard& compo, const CAny& tableau,
                     const std::vector<std::optional<std::string>>& groupes);

bool bAffecteGroupes(CComposanteStandard& compo, const CAny& premiere,
                     const std::vector<std::optional<std::string>>& groupes) {
    if (premiere.nGetType() == yv::rt::kAnyTabAny) return bRemplitTableau(compo, premiere, groupes);
    const int nVariables = 1 + yv::kit::NbArgSupp(compo);
    for (int i = 0; i < nVariables; ++i) {
        if (static_cast<size_t>(i) >= groupes.size() || !groupes[static_cast<size_t>(i)]) {
            yv::kit::Leve(compo, err::kVariableSansGroupe);
            return false;
        }
        if (!bAffecteVariable(compo, premiere, i,
                              DepuisAnsi(*groupes[static_cast<size_t>(i)], kCP1252)))
            return false;
    }
    if (static_cast<size_t>(nVariables) < groupes.size() &&
        groupes[static_cast<size_t>(nVariables)]) {
        yv::kit::Leve(compo, err::kTropDeGroupes);
        return false;
    }
    return true;
}

bool bVerifie(CComposanteStandard& compo, const wchar_t* pszChaine, const wchar_t* pszFormat,
              const CAny* pPremiere) {
    yv::du::SVerification v =
        yv::du::Verifie(VersAnsi(pszChaine, kCP1252), VersAnsi(pszFormat, kCP1252));
    switch (v.e) {
        case yv::du::eVerification::MOTIF_INVALIDE:
            LeveMotif(compo, v.eCause, v.sErreur);
            compo.pclGetError()->AddDebugMessagePrintf(L"Valeur de retour d'analyse du format : %d",
                                                       -1);
            return false;
        case yv::du::eVerification::LIMITE:
            // Deliberate behaviour: datautil-regex-bounded (docs/deliberate-behaviour.md)
            yv::kit::Leve(compo, kLimiteAtteinte);
            return false;
        case yv::du::eVerification::DIFFERENT:
            return false;
        case yv::du::eVerification::CORRESPOND:
            break;
    }
    return pPremiere ? bAffecteGroupes(compo, *pPremiere, v.tabGroupes) : true;
}

}  // namespace

bool CComposanteStandard::VerifieExpressionReguliere(const wchar_t* pszChaine,
                                                     const wchar_t* pszFormat) {
    return bVerifie(*this, pszChaine, pszFormat, nullptr);
}

bool CComposanteStandard::VerifieExpressionReguliereVar(const wchar_t* pszChaine,
                                                        const wchar_t* pszFormat,
                                                        const CAny& premiere) {
    return bVerifie(*this, pszChaine, pszFormat, &premiere);
}

CXYString<wchar_t> CComposanteStandard::URLExtraitChemin(const STManipAUB& url, int32_t nMasque) {
    const std::string s = url.bEstUnicode()
                              ? VersAnsi(std::wstring_view(url.pszGetStringW(),
                                                           static_cast<size_t>(url.nGetLongueur())),
                                         kCP1252)
                              : yv::kit::Texte8(url, kCP1252);
    return yv::kit::Chaine(
        DepuisAnsi(yv::du::URLExtraitChemin(s, static_cast<uint32_t>(nMasque)), kCP1252));
}

bool CComposanteStandard::fLitLigneExpressionReguliere(int32_t nHandle,
                                                       const wchar_t* pszExpression,
                                                       const CAny& premiere) {
    yv::files::_stINFOFIC* p = yv::files::pHandle(*this, nHandle);
    if (!p) return false;
    std::string sLigne;
    switch (yv::files::LitLigneTexte(*p->pStream, p->bUnicode, sLigne)) {
        case yv::files::eLecture::FIN:
            return false;
        case yv::files::eLecture::ECHEC:
            yv::files::LeveFlux(*this, p->pStream->Erreur());
            return false;
        case yv::files::eLecture::LIGNE:
            break;
    }
    // The line as text, then in code page 1252 for the engine.
    std::wstring w;
    if (p->bUnicode) {
        w.resize(sLigne.size() / 2);
        w.resize(yv::files::nDecodeUTF16LE(reinterpret_cast<const unsigned char*>(sLigne.data()),
                                           sLigne.size(), w.data()));
    } else {
        w = DepuisAnsi(sLigne, STR_nGetCurrentCodePage());
    }
    yv::du::CRegExp re;
    if (re.nCompile(VersAnsi(pszExpression, kCP1252)) != 0) {
        LeveMotif(*this, re.eGetErreur(), re.sGetErreurCompilation());
        return false;
    }
    if (!re.bMatch(VersAnsi(w, kCP1252))) {
        // Deliberate behaviour: datautil-regex-bounded (docs/deliberate-behaviour.md)
        if (re.bLimiteAtteinte()) yv::kit::Leve(*this, kLimiteAtteinte);
        return false;
    }
    std::vector<std::optional<std::string>> groupes;
    for (int i = 1; i < re.nGroupes(); ++i) groupes.push_back(re.Groupe(i));
    return bAffecteGroupes(*this, premiere, groupes);
}

namespace {

// An array given as the first variable receives the groups that took part, from group 1 up to
// the first that did not: element i (from 1) holds group i.  Answers whether every element was
// stored.
bool bRemplitTableau(CComposanteStandard& compo, const CAny& tableau,
                     const std::vector<std::optional<std::string>>& groupes) {
    void* pi = nullptr;
    std::memcpy(&pi, tableau.pValeur(), sizeof pi);
    size_t n = 0;
    while (n < groupes.size() && groupes[n]) ++n;
    // nIndice 0 stands for the array's size.
    auto echec = [&](int nIndice, int nReponse) {
        compo.RaiseErrorInterne();
        compo.pclGetError()->AddDebugMessagePrintf(
            L"array element %d (0: its size) refused, host answer %d", nIndice, nReponse);
        return false;
    };
    if (!pi) return echec(0, -1);
    const int nTaille = static_cast<int>(n);
    if (const int r = yv::host::tabany::nRedimensionne(pi, nTaille); r != 0) return echec(0, r);
    bool bTout = true;
    for (int i = 1; i <= nTaille; ++i) {
        const CXYString<wchar_t> valeur =
            yv::kit::Chaine(DepuisAnsi(*groupes[static_cast<size_t>(i) - 1], kCP1252));
        if (const int r = yv::host::tabany::nAffecte(pi, i, &valeur, yv::host::kTypeString); r != 0)
            bTout = echec(i, r);
    }
    return bTout;
}

// The variables are the arguments from index 2 on (after the subject or handle and the
// expression); the host stores a wide string into the caller's variable (VM slot 147).
bool bAffecteVariable(CComposanteStandard& compo, const CAny&, int i, const std::wstring& s) {
    const yv::host::STJXAppel* pAppel = compo.pstGetAppel();
    const CXYString<wchar_t> valeur = yv::kit::Chaine(s);
    const int n =
        pAppel ? yv::host::vm::nAffecteArgument(pAppel, 2 + i, &valeur, yv::host::kTypeString) : -1;
    if (n == 0) return true;
    compo.RaiseErrorInterne();
    compo.pclGetError()->AddDebugMessagePrintf(
        L"argument %d cannot receive a group (host answer %d)", 2 + i, n);
    return false;
}

}  // namespace
