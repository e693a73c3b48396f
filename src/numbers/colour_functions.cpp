// Colours (RVB, TSL, their components, web notations) and sexagesimal angles.
#include "frame/composante.h"
#include "frame/kit.h"
#include "numbers/errors.h"
#include "numbers/colours.h"
#include "numbers/numbers_binding.h"

using yv::num::ErreurNombre;
namespace err = yv::num::erreurs;

int32_t CComposanteStandard::RVB(int32_t nRouge, int32_t nVert, int32_t nBleu) {
    return yv::num::RVB(nRouge, nVert, nBleu);
}

// Each text is read as hexadecimal. When one fails, that text becomes the offending value handed
// to err::bLeve, and 0 is returned whenever bLeve returns true.
int32_t CComposanteStandard::RVB(const wchar_t* pszRouge, const wchar_t* pszVert,
                                 const wchar_t* pszBleu) {
    int32_t nCouleur = 0;
    std::wstring sFautif;
    const ErreurNombre e = yv::num::RVB(pszRouge, pszVert, pszBleu, nCouleur, sFautif);
    return err::bLeve(*this, e, {.psz = sFautif.c_str()}) ? 0 : nCouleur;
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
    // Chooses the argument to report. A hue of 400 gives TeinteInvalide and nFautif 400; every
    // other result, success included, picks the luminosity.
    const int32_t nFautif = e == ErreurNombre::TeinteInvalide       ? nTeinte
                            : e == ErreurNombre::SaturationInvalide ? nSaturation
                                                                    : nLuminosite;
    return err::bLeve(*this, e, {.n = nFautif}) ? 0 : nCouleur;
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

// Gives '#rrggbb' with lower-case hex digits.
CXYString<wchar_t> CComposanteStandard::RVBVersHTML(int32_t nCouleur) {
    return yv::num::Chaine(yv::num::RVBVersHTML(nCouleur));
}

int32_t CComposanteStandard::HTMLVersRVB(const wchar_t* pszTexte) {
    int32_t nCouleur = 0;
    const ErreurNombre e = yv::num::HTMLVersRVB(pszTexte, nCouleur);
    // The whole text, not just the part that failed, is reported as the offending value.
    return err::bLeve(*this, e, {.psz = pszTexte}) ? 0 : nCouleur;
}

CXYString<wchar_t> CComposanteStandard::DecimalVersSexagesimal(double dAngle) {
    return yv::num::Chaine(yv::num::DecimalVersSexagesimal(dAngle));
}

double CComposanteStandard::SexagesimalVersDecimal(const wchar_t* pszAngle) {
    // Text that does not parse yields 0.0 and raises no error, so a failure reads the same as an
    // angle of zero.
    return yv::num::SexagesimalVersDecimal(pszAngle).value_or(0.0);
}
