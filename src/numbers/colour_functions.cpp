// Colours (RVB, TSL, their components, web notations) and sexagesimal angles.
#include "frame/composante.h"
#include "frame/kit.h"
#include "numbers/errors.h"
#include "numbers/colours.h"
#include "numbers/numbers_binding.h"

using yv::num::ErreurNombre;
using yv::kit::Leve;
namespace err = yv::num::erreurs;

int32_t CComposanteStandard::RVB(int32_t nRouge, int32_t nVert, int32_t nBleu) {
    return yv::num::RVB(nRouge, nVert, nBleu);
}

int32_t CComposanteStandard::RVB(const wchar_t* pszRouge, const wchar_t* pszVert,
                                 const wchar_t* pszBleu) {
    int32_t nCouleur = 0;
    std::wstring sFautif;
    if (yv::num::RVB(pszRouge, pszVert, pszBleu, nCouleur, sFautif) != ErreurNombre::Aucune) {
        Leve(*this, err::kHexaInvalide, sFautif.c_str());
        return 0;
    }
    return nCouleur;
}

int32_t CComposanteStandard::RVBRouge(int32_t nCouleur) {
    return yv::num::RVBRouge(nCouleur);
}
int32_t CComposanteStandard::RVBVert(int32_t nCouleur) {
    return yv::num::RVBVert(nCouleur);
}
int32_t CComposanteStandard::RVBBleu(int32_t nCouleur) {
    return yv::num::RVBBleu(nCouleur);
}

int32_t CComposanteStandard::TSL(int32_t nTeinte, int32_t nSaturation, int32_t nLuminosite) {
    int32_t nCouleur = 0;
    const ErreurNombre e = yv::num::TSL(nTeinte, nSaturation, nLuminosite, nCouleur);
    switch (e) {
        case ErreurNombre::Aucune:
            return nCouleur;
        case ErreurNombre::TeinteInvalide:
            Leve(*this, err::kTeinteInvalide, uint32_t(nTeinte));
            break;
        case ErreurNombre::SaturationInvalide:
            Leve(*this, err::kSaturationInvalide, uint32_t(nSaturation));
            break;
        default:
            Leve(*this, err::kLuminositeInvalide, uint32_t(nLuminosite));
            break;
    }
    return 0;
}

int32_t CComposanteStandard::CouleurTeinte(int32_t nCouleur) {
    return yv::num::CouleurTeinte(nCouleur);
}
int32_t CComposanteStandard::CouleurSaturation(int32_t nCouleur) {
    return yv::num::CouleurSaturation(nCouleur);
}
int32_t CComposanteStandard::CouleurLuminosite(int32_t nCouleur) {
    return yv::num::CouleurLuminosite(nCouleur);
}

CXYString<wchar_t> CComposanteStandard::RVBVersHTML(int32_t nCouleur) {
    return yv::num::Chaine(yv::num::RVBVersHTML(nCouleur));
}

int32_t CComposanteStandard::HTMLVersRVB(const wchar_t* pszTexte) {
    int32_t nCouleur = 0;
    if (yv::num::HTMLVersRVB(pszTexte, nCouleur) != ErreurNombre::Aucune) {
        Leve(*this, err::kCouleurInvalide, pszTexte);
        return 0;
    }
    return nCouleur;
}

CXYString<wchar_t> CComposanteStandard::DecimalVersSexagesimal(double dAngle) {
    return yv::num::Chaine(yv::num::DecimalVersSexagesimal(dAngle));
}

double CComposanteStandard::SexagesimalVersDecimal(const wchar_t* pszAngle) {
    return yv::num::SexagesimalVersDecimal(pszAngle).value_or(0.0);
}
