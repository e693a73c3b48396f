// The clipboard and text measures: the Korvane functions.
//
// The clipboard is the host's (hote_services.h): it holds 8-bit text (format 1), wide text
// (format 13), bytes (format 3) or an image known by its size (format 2).  Putting a value
// replaces the content unless vppAjoute (1) asks to add it to the text or bytes already there.
// Reading text takes the wide text, else the 8-bit text (Windows-1252).  A host without a
// clipboard makes these functions answer false, 0 or an empty text.
//
// TexteLargeur and TexteHauteur measure a text in cells of a fixed-cell display (see
// texte_mesure_core.h): that is the measure a console host can offer; the font is not used.
#include <cstring>
#include <string>
#include <vector>

#include "datautil/hote_services.h"
#include "datautil/texte_mesure_core.h"
#include "frame/composante.h"
#include "runtime/any.h"
#include "runtime/unicode.h"

namespace {

constexpr int kTexte = 1, kImage = 2, kOctets = 3, kTexteUnicode = 13;
constexpr int32_t kAjoute = 1;

bool bLit(int nFormat, std::string& octets) {
    auto* f = yv::hote::Fonction<yv::hote::PFNPressePapierLit>("yvhost_PressePapierLit");
    if (!f) return false;
    for (int essai = 0; essai < 3; ++essai) {
        int64_t n = f(nFormat, octets.data(), static_cast<uint32_t>(octets.size()));
        if (n < 0) return false;
        if (static_cast<uint64_t>(n) <= octets.size()) {
            octets.resize(static_cast<size_t>(n));
            return true;
        }
        if (n > INT32_MAX) return false;
        octets.resize(static_cast<size_t>(n));
    }
    return false;
}

bool bTexte(std::wstring& texte) {
    std::string o;
    if (bLit(kTexteUnicode, o)) {
        texte.assign(reinterpret_cast<const wchar_t*>(o.data()), o.size() / sizeof(wchar_t));
        return true;
    }
    if (bLit(kTexte, o)) {
        texte.clear();
        for (char c : o) texte += STR_FromCP1252(static_cast<unsigned char>(c));
        return true;
    }
    return false;
}

bool bImage(int32_t& h, int32_t& w) {
    auto* f = yv::hote::Fonction<yv::hote::PFNPressePapierImage>("yvhost_PressePapierImage");
    h = w = 0;
    return f && f(&h, &w) == 1;
}

}  // namespace

bool CComposanteStandard::VersPressePapier(const STManipAUB& clValeur, int32_t nOptions) {
    auto* f = yv::hote::Fonction<yv::hote::PFNPressePapierEcrit>("yvhost_PressePapierEcrit");
    if (!f) return false;
    const int n = clValeur.nGetLongueur();
    const bool bAjoute = (nOptions & kAjoute) != 0;
    if (clValeur.bEstUnicode()) {
        return f(kTexteUnicode, clValeur.pszGetStringW(),
                 static_cast<uint32_t>(n) * sizeof(wchar_t), bAjoute) == 1;
    }
    return f(clValeur.bEstBuffer() ? kOctets : kTexte, clValeur.pszGetStringA(),
             static_cast<uint32_t>(n), bAjoute) == 1;
}

CXYString<wchar_t> CComposanteStandard::PressePapier() {
    std::wstring t;
    if (!bTexte(t)) return {};
    return CXYString<wchar_t>(t.c_str(), static_cast<int>(t.size()));
}
CAny CComposanteStandard::PressePapier(int32_t nFormat) {
    CAny r;
    std::string o;
    switch (nFormat) {
        case kTexte:
            if (bLit(kTexte, o)) r.SetDSTRA(CXYString<char>(o.data(), static_cast<int>(o.size())));
            break;
        case kTexteUnicode: {
            std::wstring t;
            if (bTexte(t)) r.SetDSTRX(t.c_str(), static_cast<int>(t.size() * sizeof(wchar_t)));
            break;
        }
        case kOctets:
            if (bLit(kOctets, o)) r.SetBIN(CJXBIN(o.data(), static_cast<int>(o.size())));
            break;
        default:
            break;
    }
    return r;
}

int32_t CComposanteStandard::PressePapierHauteur() {
    int32_t h, w;
    return bImage(h, w) ? h : 0;
}
int32_t CComposanteStandard::PressePapierLargeur() {
    int32_t h, w;
    return bImage(h, w) ? w : 0;
}
bool CComposanteStandard::PressePapierFormat(int32_t nFormat) {
    std::string o;
    int32_t h, w;
    switch (nFormat) {
        case kTexte:
        case kTexteUnicode:
            return bLit(kTexteUnicode, o) || bLit(kTexte, o);
        case kImage:
            return bImage(h, w);
        case kOctets:
            return bLit(kOctets, o);
        default:
            return false;
    }
}

int32_t CComposanteStandard::TexteLargeur(const wchar_t* pszTexte, const wchar_t*) {
    return yv::mesure::nLargeur(pszTexte);
}
int32_t CComposanteStandard::TexteHauteur(const wchar_t* pszTexte, const wchar_t*) {
    return yv::mesure::nHauteur(pszTexte);
}
