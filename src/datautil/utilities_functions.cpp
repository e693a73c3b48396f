// Random numbers, identifiers, passwords and phonetic keys: the Korvane functions.
#include <atomic>
#include <string>
#include <vector>

#include "datautil/guid_core.h"
#include "datautil/hasard_core.h"
#include "datautil/hote_services.h"
#include "datautil/password_core.h"
#include "datautil/phonetique_core.h"
#include "datautil/errors.h"
#include "frame/composante.h"
#include "frame/kit.h"

double CComposanteStandard::Hasard() {
    return yv::hasard::dReel();
}
int32_t CComposanteStandard::Hasard(int32_t n) {
    if (n < 1) {
        yv::kit::Leve(*this, yv::datautil::erreurs::kBorneHasard, n);
        return 0;
    }
    return static_cast<int32_t>(yv::hasard::nTirage(n) + 1);
}
int32_t CComposanteStandard::Hasard(int32_t a, int32_t b) {
    if (a > b) {
        yv::kit::Leve(*this, yv::datautil::erreurs::kBornesHasard, a, b);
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

CXYString<wchar_t> CComposanteStandard::DonneGUID(int32_t nFormat) {
    return CXYString<wchar_t>(yv::guid::Nouveau(nFormat != 0).c_str());
}

CXYString<wchar_t> CComposanteStandard::GenereMotDePasse(int32_t nLongueur, const wchar_t* pszJeu) {
    // Beyond a million characters the text no longer fits a 32-bit process in reasonable time
    // (one system random draw per character): refused like a negative length.
    if (nLongueur < 0 || nLongueur > (1 << 20)) {
        yv::kit::Leve(*this, yv::datautil::erreurs::kLongueurMotDePasse, nLongueur);
        return {};
    }
    return CXYString<wchar_t>(
        yv::motdepasse::Genere(nLongueur, pszJeu, yv::motdepasse::nSysteme).c_str());
}

CXYString<wchar_t> CComposanteStandard::Phonetique(const wchar_t* pszTexte) {
    return CXYString<wchar_t>(yv::phonetique::Cle(pszTexte).c_str());
}

// ZigouigouiARoulette: the frames of a text spinner ("|", "/", "-", "\") that a console program
// shows while it works.  Without argument, the next frame of the process's spinner; with one,
// frame n (modulo 4).
CXYString<wchar_t> CComposanteStandard::ZigouigouiARoulette() {
    static std::atomic<uint32_t> s_nImage{0};
    return ZigouigouiARoulette(static_cast<int32_t>(s_nImage.fetch_add(1) % 4));
}
CXYString<wchar_t> CComposanteStandard::ZigouigouiARoulette(int32_t nImage) {
    static constexpr const wchar_t* kImages[] = {L"|", L"/", L"-", L"\\"};
    return CXYString<wchar_t>(kImages[((nImage % 4) + 4) % 4]);
}

// DonneListePays: the countries named in the host's language, sorted by name, one per line
// (CR LF); with format 1, each line is "CODE<tab>Name" (ISO 3166 code).  Empty when the host has
// no region data.
CXYString<wchar_t> CComposanteStandard::DonneListePays(int32_t nFormat) {
    auto* f = yv::hote::Fonction<yv::hote::PFNListePays>("yvhost_ListePays");
    if (!f) return {};
    std::string langue = yv::hote::LangueHote();
    int n = f(langue.c_str(), nullptr, 0);
    if (n <= 0) return {};
    std::vector<wchar_t> t(static_cast<size_t>(n) + 1);
    if (f(langue.c_str(), t.data(), static_cast<uint32_t>(t.size())) != n) return {};
    std::wstring liste(t.data(), static_cast<size_t>(n));
    if (nFormat == 1) return CXYString<wchar_t>(liste.c_str(), n);
    std::wstring noms;
    for (size_t d = 0; d < liste.size();) {
        size_t fin = liste.find(L"\r\n", d);
        if (fin == std::wstring::npos) fin = liste.size();
        size_t tab = liste.find(L'\t', d);
        if (!noms.empty()) noms += L"\r\n";
        noms += liste.substr(tab < fin ? tab + 1 : d, fin - (tab < fin ? tab + 1 : d));
        d = fin + 2;
    }
    return CXYString<wchar_t>(noms.c_str(), static_cast<int>(noms.size()));
}
