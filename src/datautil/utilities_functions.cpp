// Random numbers, identifiers, passwords and phonetic keys: the Korvane functions.
#include <string>

#include "datautil/guid_core.h"
#include "datautil/hasard_core.h"
#include "datautil/password_core.h"
#include "datautil/phonetique_core.h"
#include "frame/composante.h"

double CComposanteStandard::Hasard() {
    return yv::hasard::dReel();
}
int32_t CComposanteStandard::Hasard(int32_t n) {
    if (n < 1) {
        RaiseError(80260, n);
        return 0;
    }
    return static_cast<int32_t>(yv::hasard::nTirage(n) + 1);
}
int32_t CComposanteStandard::Hasard(int32_t a, int32_t b) {
    if (a > b) {
        RaiseError(80210, a, b);
        return 0;
    }
    return yv::hasard::nEntre(a, b);
}

void CComposanteStandard::InitHasard() {
    yv::hasard::InitialiseHorloge();
}
void CComposanteStandard::InitHasard(int32_t nGraine) {
    yv::hasard::Initialise(static_cast<uint32_t>(nGraine));
}

CXYString<wchar_t> CComposanteStandard::DonneGUID() {
    return DonneGUID(0);
}
CXYString<wchar_t> CComposanteStandard::DonneGUID(int32_t nFormat) {
    return CXYString<wchar_t>(yv::guid::Nouveau(nFormat != 0).c_str());
}

CXYString<wchar_t> CComposanteStandard::GenereMotDePasse(int32_t nLongueur) {
    return GenereMotDePasse(nLongueur, L"");
}
CXYString<wchar_t> CComposanteStandard::GenereMotDePasse(int32_t nLongueur, const wchar_t* pszJeu) {
    if (nLongueur < 0) {
        RaiseError(81844, nLongueur);
        return {};
    }
    return CXYString<wchar_t>(
        yv::motdepasse::Genere(nLongueur, pszJeu, yv::motdepasse::nSysteme).c_str());
}

CXYString<wchar_t> CComposanteStandard::Phonetique(const wchar_t* pszTexte) {
    return CXYString<wchar_t>(yv::phonetique::Cle(pszTexte).c_str());
}
