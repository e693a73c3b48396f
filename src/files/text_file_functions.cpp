// Korvane functions on whole text and buffer files (fChargeTexte, fSauveTexte, fAjouteTexte,
// fChargeBuffer, fSauveBuffer, fAjouteBuffer) and on lines of an open handle (fLitLigne,
// fEcritLigne).
//
// Results follow the catalogue's result types: text results are Unicode strings (8-bit text is
// converted from the current code page), byte results are buffers.
#include <dlfcn.h>

#include <algorithm>
#include <cstring>
#include <new>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "abi/information.h"
#include "datautil/pattern.h"
#include "files/disk_file.h"
#include "files/errors.h"
#include "files/file_binding.h"
#include "files/line_reader.h"
#include "files/text_file.h"
#include "frame/composante.h"
#include "frame/kit.h"
#include "runtime/any.h"
#include "runtime/codepage.h"
#include "runtime/unicode.h"

using namespace yv::files;
namespace err = yv::files::erreurs;

namespace {

constexpr uint32_t kModeUnicode = 0x1000;
constexpr uint32_t kModeAnsi = 0x2000;
constexpr wchar_t kFinDeFichier[] = L"\x04";

std::string_view Vue(const SContenu& c, size_t nSaute = 0) {
    return std::string_view(reinterpret_cast<const char*>(c.p.get()) + nSaute, c.n - nSaute);
}

// An element of the project's library, read by the host (its exported
// yvhost_LitElementBibliotheque: the size, the bytes copied when they fit, -1 when absent), then
// cut to [nDebut, nDebut + nTaille) as a file would be.  Raises the error and answers false when
// the host has no such element.
using PFNLitElement = int64_t(int32_t, const wchar_t*, void*, uint64_t);

bool bChargeElement(CComposanteStandard& compo, const wchar_t* pszNom, int32_t nBib,
                    const std::wstring& sElement, int64_t nDebut, int64_t nTaille, SContenu& c) {
    void* h = CInformationDLL::ms_hModuleHote;
    auto* f =
        h ? reinterpret_cast<PFNLitElement*>(dlsym(h, "yvhost_LitElementBibliotheque")) : nullptr;
    int64_t n = f ? f(nBib, sElement.c_str(), nullptr, 0) : -1;
    // The element may change between the two requests: ask again with the new size.
    for (int nEssai = 0; n >= 0 && nEssai < 3; ++nEssai) {
        if (n >= (int64_t{1} << 32) || static_cast<uint64_t>(n) > SIZE_MAX / 2) {
            yv::kit::Leve(compo, err::kMemoire);
            return false;
        }
        c.p.reset(new (std::nothrow) unsigned char[static_cast<size_t>(n) + 1]);
        if (!c.p) {
            yv::kit::Leve(compo, err::kMemoire);
            return false;
        }
        const int64_t m = f(nBib, sElement.c_str(), c.p.get(), static_cast<uint64_t>(n));
        if (m == n) {
            c.n = static_cast<size_t>(n);
            const auto d = static_cast<size_t>(std::min<int64_t>(nDebut, n));
            size_t k = c.n - d;
            if (nTaille >= 0) k = std::min(k, static_cast<size_t>(nTaille));
            if (d > 0 && k > 0) std::memmove(c.p.get(), c.p.get() + d, k);
            c.n = k;
            return true;
        }
        n = m;
    }
    yv::kit::Leve(compo, err::kElementBibliotheque, pszNom, nBib);
    return false;
}

// UTF-16LE bytes straight into a Unicode string (r: a private block to write into again, or
// empty).
CXYString<wchar_t> ChaineUTF16(std::string_view s, CXYString<wchar_t> r = {}) {
    const size_t n = s.size() / 2;
    if (n == 0) return {};
    if (n > static_cast<size_t>(CXYString<wchar_t>::kMaxLongueur /
                                static_cast<int32_t>(sizeof(wchar_t))) ||
        r.nSetLength(static_cast<int>(n)) != 0)
        throw std::bad_alloc();
    size_t k = nDecodeUTF16LE(reinterpret_cast<const unsigned char*>(s.data()), s.size(),
                              r.pszGetBuffer());
    r.SetUtilLength(static_cast<int>(k));
    return r;
}

CXYString<wchar_t> ChaineAnsi(std::string_view s, int nCodePage, CXYString<wchar_t> r = {}) {
    if (s.empty()) return {};
    if (nCodePage != 1252 ||
        s.size() > static_cast<size_t>(CXYString<wchar_t>::kMaxLongueur) / sizeof(wchar_t))
        return yv::kit::Chaine(DepuisAnsi(s, nCodePage));
    // Code page 1252 straight into the result: the bytes below 80 and from A0 are the same code
    // points, 80-9F go through the converter's table.
    if (r.nSetLength(static_cast<int>(s.size())) != 0) throw std::bad_alloc();
    wchar_t* p = r.pszGetBuffer();
    // Widened in one pass (16 bytes at a time where SSE2 is there), then the first byte of 80-9F
    // looked for only when some byte is 80 or above.
    const auto* o = reinterpret_cast<const unsigned char*>(s.data());
    unsigned char cOu = 0;
    size_t j = 0;
#if defined(__SSE2__)
    {
        const __m128i z = _mm_setzero_si128();
        __m128i ou = z;
        for (; j + 16 <= s.size(); j += 16) {
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(o + j));
            ou = _mm_or_si128(ou, b);
            const __m128i bas = _mm_unpacklo_epi8(b, z), haut = _mm_unpackhi_epi8(b, z);
            auto* q = reinterpret_cast<__m128i*>(p + j);
            _mm_storeu_si128(q, _mm_unpacklo_epi16(bas, z));
            _mm_storeu_si128(q + 1, _mm_unpackhi_epi16(bas, z));
            _mm_storeu_si128(q + 2, _mm_unpacklo_epi16(haut, z));
            _mm_storeu_si128(q + 3, _mm_unpackhi_epi16(haut, z));
        }
        if (_mm_movemask_epi8(ou) != 0) cOu = 0x80;
    }
#endif
    for (; j < s.size(); ++j) {
        p[j] = static_cast<wchar_t>(o[j]);
        cOu |= o[j];
    }
    size_t i = s.size();
    if (cOu >= 0x80)
        for (i = 0; i < s.size(); ++i)
            if (o[i] >= 0x80 && o[i] < 0xA0) break;
    if (i < s.size()) {
        const std::wstring w = DepuisAnsi(s.substr(i), 1252);
        std::copy(w.begin(), w.end(), p + i);
        i += w.size();
    }
    r.SetUtilLength(static_cast<int>(i));
    return r;
}

std::wstring DepuisUTF8(std::string_view s) {
    std::wstring w;
    if (s.empty()) return w;
    const auto n = static_cast<int>(std::min<size_t>(s.size(), 0x3FFFFFFF));
    int nCar = nUTF8ToWide(s.data(), n, nullptr, 0);
    if (nCar <= 0) return w;
    w.resize(static_cast<size_t>(nCar) + 1);
    nCar = nUTF8ToWide(s.data(), n, w.data(), nCar + 1);
    w.resize(nCar > 0 ? static_cast<size_t>(nCar) : 0);
    return w;
}

// The text of a string argument in a handle's or a file's encoding.
std::string VersUTF16(std::wstring_view w) {
    return EncodeUTF16LE(w.data(), w.size());
}

// Loads a file marked FF FE as Unicode text into s.  False when the file is not such a file
// (or cannot be opened: the general path then reports it); a failure after that is raised here
// and s is left empty.
bool bChargeUTF16(CComposanteStandard& compo, const wchar_t* pszNom, CXYString<wchar_t>& s) {
    CDiskFile f;
    if (!f.bOpen(pszNom, IXStream::ACCESS_LECTURE, IXStream::SHARE_AUCUN, IXStream::CREATE_EXISTANT,
                 IXStream::FLAG_AUCUN, nullptr))
        return false;
    unsigned char by[3];
    uint32_t nLu = 0;
    const int64_t nTaille = f.oGetSize();
    if (nTaille < 2 || nTaille >= (int64_t{1} << 32) || !f.bRead(by, 3, &nLu) ||
        DetecteMarque(by, nLu) != eMarque::UTF16LE)
        return false;
    const auto nCar = static_cast<size_t>((nTaille - 2) / 2);
    if (nCar > static_cast<size_t>(CXYString<wchar_t>::kMaxLongueur) / sizeof(wchar_t)) {
        yv::kit::Leve(compo, err::kMemoire);
        return true;
    }
    if (nCar == 0) return true;
    if (s.nSetLength(static_cast<int>(nCar)) != 0) throw std::bad_alloc();
    int64_t n =
        f.bSeek(2, IXStream::SEEK_DEBUT) ? nDecodeFichierUTF16(f, s.pszGetBuffer(), nCar) : -1;
    if (n < 0) {
        s.ReleaseDynStr();
        LeveFlux(compo, f.Erreur());
        return true;
    }
    s.SetUtilLength(static_cast<int>(n));
    return true;
}

}  // namespace

// ------------------------------------------------------------------------------ whole files

CXYString<wchar_t> CComposanteStandard::fChargeTexte(const wchar_t* pszNom, int32_t nMode) {
    const auto m = static_cast<uint32_t>(nMode);
    if (m != 0 && m != kModeUnicode && m != kModeAnsi) {
        yv::kit::Leve(*this, err::kModeTexteInvalide, nMode);
        return {};
    }
    SContenu c;
    CStreamError e;
    int32_t nBib = 0;
    std::wstring sElement;
    const bool bElement = bNomElementBibliotheque(pszNom, nBib, sElement);
    // A UTF-16 file read as Unicode text is decoded block by block straight into the result.
    if (!bElement && m != kModeAnsi && !(m == 0 && bModeAnsi())) {
        CXYString<wchar_t> s;
        if (bChargeUTF16(*this, pszNom, s)) return s;
    }
    if (bElement && !bChargeElement(*this, pszNom, nBib, sElement, 0, -1, c)) return {};
    switch (bElement ? eChargement::OK : ChargeFichier(pszNom, 0, -1, c, e)) {
        case eChargement::OK:
            break;
        case eChargement::TROP_GRAND:
        case eChargement::MEMOIRE:
            yv::kit::Leve(*this, err::kMemoire);
            return {};
        case eChargement::ECHEC:
            LeveFlux(*this, e);
            return {};
    }
    const int cp = STR_nGetCurrentCodePage();
    const eMarque eM = DetecteMarque(c.p.get(), c.n);
    const bool bDecode = eM != eMarque::AUCUNE && (m != 0 || !bModeAnsi());
    if (!bDecode) return ChaineAnsi(Vue(c), cp);
    if (m == kModeAnsi) {
        // The text as the 8-bit string the caller asked for, in the current code page.
        std::wstring w = eM == eMarque::UTF8 ? DepuisUTF8(Vue(c, 3)) : std::wstring();
        if (eM == eMarque::UTF16LE) {
            CXYString<wchar_t> s = ChaineUTF16(Vue(c, 2));
            w.assign(s.pszGet(), static_cast<size_t>(s.nGetLength()));
        }
        return ChaineAnsi(VersAnsi(w, cp), cp);
    }
    if (eM == eMarque::UTF8) return yv::kit::Chaine(DepuisUTF8(Vue(c, 3)));
    return ChaineUTF16(Vue(c, 2));
}

bool CComposanteStandard::fSauveTexte(const wchar_t* pszNom, const STManipAUB& texte) {
    CStreamError e;
    bool bOk;
    if (texte.bEstUnicode()) {
        const std::string s = VersUTF16(
            std::wstring_view(texte.pszGetStringW(), static_cast<size_t>(texte.nGetLongueur())));
        bOk = bRemplaceFichier(pszNom, bModeAnsi() || s.empty() ? "" : "\xFF\xFE", s, e);
    } else {
        auto b = yv::kit::Octets(texte);
        bOk = bRemplaceFichier(
            pszNom, std::string_view(reinterpret_cast<const char*>(b.data()), b.size()), "", e);
    }
    if (!bOk) LeveFlux(*this, e);
    return bOk;
}

bool CComposanteStandard::fSauveBuffer(const wchar_t* pszNom, const CJXBIN& buffer) {
    CStreamError e;
    auto b = yv::kit::Octets(buffer);
    const bool bOk = bRemplaceFichier(
        pszNom, std::string_view(reinterpret_cast<const char*>(b.data()), b.size()), "", e);
    if (!bOk) LeveFlux(*this, e);
    return bOk;
}

bool CComposanteStandard::fAjouteTexte(const wchar_t* pszNom, const STManipAUB& texte) {
    CStreamError e;
    auto b = yv::kit::Octets(texte);
    const bool bOk =
        texte.bEstUnicode()
            ? bAjouteTexte(pszNom, true, texte.pszGetStringW(),
                           static_cast<size_t>(texte.nGetLongueur()), "", STR_nGetCurrentCodePage(),
                           e)
            : bAjouteTexte(pszNom, false, nullptr, 0,
                           std::string_view(reinterpret_cast<const char*>(b.data()), b.size()),
                           STR_nGetCurrentCodePage(), e);
    if (!bOk) LeveFlux(*this, e);
    return bOk;
}

bool CComposanteStandard::fAjouteBuffer(const wchar_t* pszNom, const CJXBIN& buffer) {
    CStreamError e;
    auto b = yv::kit::Octets(buffer);
    const bool bOk = bAjouteFichier(
        pszNom, std::string_view(reinterpret_cast<const char*>(b.data()), b.size()), e);
    if (!bOk) LeveFlux(*this, e);
    return bOk;
}

CJXBIN CComposanteStandard::fChargeBuffer(const wchar_t* pszNom, int64_t nDebut, int32_t nTaille) {
    if (nTaille < -1 || nDebut < 0) return {};
    SContenu c;
    CStreamError e;
    int32_t nBib = 0;
    std::wstring sElement;
    if (bNomElementBibliotheque(pszNom, nBib, sElement)) {
        if (!bChargeElement(*this, pszNom, nBib, sElement, nDebut, nTaille, c)) return {};
        return yv::kit::Buffer(Vue(c));
    }
    switch (ChargeFichier(pszNom, nDebut, nTaille, c, e)) {
        case eChargement::OK:
            return yv::kit::Buffer(Vue(c));
        case eChargement::TROP_GRAND:
        case eChargement::MEMOIRE:
            yv::kit::Leve(*this, err::kMemoire);
            return {};
        case eChargement::ECHEC:
            LeveFlux(*this, e);
            return {};
    }
    return {};
}

// ------------------------------------------------------------------------------ lines

namespace {

// The block of the last line handed out through a handle, kept in the handle's entry with a
// reference of its own.  By the next line the caller has usually let its references go: the
// block is then written again in place instead of a block being allocated and freed per line.
// A block someone still holds is left to them; long lines are not kept.
constexpr uint32_t kMaxOctetsGardes = 256 << 10;

void LibereGarde(void* p) {
    CXYString<wchar_t> s;
    s.Take(static_cast<wchar_t*>(p));
}

// A private block to write the handle's next line into, or an empty string.
CXYString<wchar_t> BlocLigne(_stINFOFIC& info) {
    CXYString<wchar_t> r;
    r.Take(static_cast<wchar_t*>(info.pGarde));
    info.pGarde = nullptr;
    if (r.bPartage()) r.ReleaseDynStr();
    return r;
}

void GardeLigne(_stINFOFIC& info, const CXYString<wchar_t>& s) {
    wchar_t* p = s.pszGetDyn();
    if (!p || s.nGetCapacity() > kMaxOctetsGardes) return;
    yv::rt::DynAddRef(p);
    info.pGarde = p;
    info.pfnLibereGarde = &LibereGarde;
}

}  // namespace

CXYString<wchar_t> CComposanteStandard::fLitLigne(int32_t nHandle, const wchar_t* pszSeparateur) {
    _stINFOFIC* p = pHandle(*this, nHandle);
    if (!p) return {};
    const bool bUnicode = p->bUnicode;
    const int cp = STR_nGetCurrentCodePage();
    std::string& sLigne = p->sTamponLigne;
    // A line is converted straight from the read-ahead window when it lies whole in it, and only
    // then consumed.
    SLigneVue l;
    eLecture e;
    if (*pszSeparateur == 0) {
        e = LitLigneVue(*p->pStream, bUnicode, sLigne, l);
    } else {
        const std::wstring_view sep(pszSeparateur);
        e = LitJusquA(*p->pStream, bUnicode, bUnicode ? VersUTF16(sep) : VersAnsi(sep, cp), sLigne);
        l.vLigne = sLigne;
    }
    switch (e) {
        case eLecture::FIN:
            return CXYString<wchar_t>(kFinDeFichier);
        case eLecture::ECHEC:
            LeveFlux(*this, p->pStream->Erreur());
            return {};
        case eLecture::LIGNE:
            break;
    }
    // (An empty line leaves the kept block for the next one.)
    CXYString<wchar_t> r;
    if (l.vLigne.size() >= (bUnicode ? 2 : 1))
        r = bUnicode ? ChaineUTF16(l.vLigne, BlocLigne(*p))
                     : ChaineAnsi(l.vLigne, cp, BlocLigne(*p));
    if (!bFinitLigne(*p->pStream, l)) {
        LeveFlux(*this, p->pStream->Erreur());
        return {};
    }
    GardeLigne(*p, r);
    return r;
}

namespace {

// Writes the bytes then the handle's line terminator; true when the terminator was written.
bool bEcritLigne(CComposanteStandard& compo, _stINFOFIC& info, std::string_view s) {
    static constexpr char kCRLF16[] = {'\r', 0, '\n', 0};
    const std::string_view fin =
        info.bUnicode ? std::string_view(kCRLF16, 4) : std::string_view("\r\n", 2);
    IXStream& f = *info.pStream;
    if ((!s.empty() && !f.bWrite(s.data(), static_cast<uint32_t>(s.size()), nullptr)) ||
        !f.bWrite(fin.data(), static_cast<uint32_t>(fin.size()), nullptr)) {
        LeveFlux(compo, f.Erreur());
        return false;
    }
    return true;
}

}  // namespace

bool CComposanteStandard::fEcritLigne(int32_t nHandle, const CAny& texte, int32_t nTaille) {
    _stINFOFIC* p = pHandle(*this, nHandle);
    if (!p) return false;
    const int cp = STR_nGetCurrentCodePage();
    std::string s;
    STManipAUB m;
    if (texte.nGetManipAUB(&m) == 0 && m.bEstUnicode()) {
        std::wstring_view w(m.pszGetStringW(), static_cast<size_t>(m.nGetLongueur()));
        s = p->bUnicode ? VersUTF16(w) : VersAnsi(w, cp);
    } else if (texte.nGetManipAUB(&m) == 0) {
        auto b = yv::kit::Octets(m);
        std::string_view a(reinterpret_cast<const char*>(b.data()), b.size());
        s = p->bUnicode && !m.bEstBuffer() ? VersUTF16(DepuisAnsi(a, cp)) : std::string(a);
    } else if (!texte.bEstVide()) {
        CXYString<wchar_t> w;
        if (texte.__nFillString(w) == 0) {
            std::wstring_view v(w.pszGet(), static_cast<size_t>(w.nGetLength()));
            s = p->bUnicode ? VersUTF16(v) : VersAnsi(v, cp);
        }
    }
    if (nTaille >= 0 && static_cast<size_t>(nTaille) < s.size())
        s.resize(static_cast<size_t>(nTaille));
    return bEcritLigne(*this, *p, s);
}

bool CComposanteStandard::fEcritLigneMemoire(int32_t nHandle, int32_t nAdresse, int32_t nTaille) {
    _stINFOFIC* p = pHandle(*this, nHandle);
    if (!p) return false;
    if (nAdresse == 0 && nTaille != 0) {
        yv::kit::Leve(*this, err::kAdresseNulle, 0, nTaille);
        return false;
    }
    const char* pby =
        reinterpret_cast<const char*>(static_cast<uintptr_t>(static_cast<uint32_t>(nAdresse)));
    return bEcritLigne(
        *this, *p,
        nTaille > 0 ? std::string_view(pby, static_cast<size_t>(nTaille)) : std::string_view());
}
