// Korvane functions on whole text and buffer files (fChargeTexte, fSauveTexte, fAjouteTexte,
// fChargeBuffer, fSauveBuffer, fAjouteBuffer) and on lines of an open handle (fLitLigne,
// fEcritLigne).
//
// Results follow the catalogue's result types: text results are Unicode strings (8-bit text is
// converted from the current code page), byte results are buffers.
#include <dlfcn.h>

#include <algorithm>
#include <cerrno>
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
#include "runtime/posix_io.h"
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

// Widens n bytes of code page 1252 into p.  The bytes may lie in p's own block, from byte 3 * N
// of it on (N >= n the room in characters): each block of bytes is loaded before its characters
// are stored, and the characters never reach bytes not yet loaded.  Answers whether a byte of
// 80-9F (the characters that differ from Latin-1) was met; those are mapped afterwards.
bool bElargit1252(const unsigned char* o, size_t n, wchar_t* p) {
    unsigned char cOu = 0;
    size_t j = 0;
#if defined(__SSE2__)
    {
        const __m128i z = _mm_setzero_si128();
        __m128i ou = z;
        for (; j + 16 <= n; j += 16) {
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
    for (; j < n; ++j) {
        const unsigned char c = o[j];
        p[j] = static_cast<wchar_t>(c);
        cOu |= c;
    }
    return cOu >= 0x80;
}

void Corrige1252(wchar_t* p, size_t n) {
    for (size_t i = 0; i < n; ++i)
        if (p[i] >= 0x80 && p[i] < 0xA0) p[i] = kCp1252_80_9F[p[i] - 0x80];
}

bool bTropPourChaine(size_t nCar) {
    return nCar > static_cast<size_t>(CXYString<wchar_t>::kMaxLongueur) / sizeof(wchar_t);
}

CXYString<wchar_t> ChaineAnsi(std::string_view s, int nCodePage, CXYString<wchar_t> r = {}) {
    if (s.empty()) return {};
    if (nCodePage != 1252 || bTropPourChaine(s.size()))
        return yv::kit::Chaine(DepuisAnsi(s, nCodePage));
    // Code page 1252 straight into the result: the bytes below 80 and from A0 are the same code
    // points, 80-9F go through the table.
    if (r.nSetLength(static_cast<int>(s.size())) != 0) throw std::bad_alloc();
    wchar_t* p = r.pszGetBuffer();
    if (bElargit1252(reinterpret_cast<const unsigned char*>(s.data()), s.size(), p))
        Corrige1252(p, s.size());
    r.SetUtilLength(static_cast<int>(s.size()));
    return r;
}

// UTF-8 bytes straight into a Unicode string (r: a private block to write into again, or empty).
CXYString<wchar_t> ChaineUTF8(std::string_view s, CXYString<wchar_t> r = {}) {
    if (s.empty()) return {};
    const auto n = static_cast<int>(std::min<size_t>(s.size(), 0x3FFFFFFF));
    const int nCar = nUTF8ToWide(s.data(), n, nullptr, 0);
    if (nCar <= 0) return {};
    if (bTropPourChaine(static_cast<size_t>(nCar)) || r.nSetLength(nCar) != 0)
        throw std::bad_alloc();
    const int k = nUTF8ToWide(s.data(), n, r.pszGetBuffer(), nCar);
    r.SetUtilLength(k > 0 ? k : 0);
    return r;
}

// The text of a string argument in a handle's or a file's encoding.
std::string VersUTF16(std::wstring_view w) {
    return EncodeUTF16LE(w.data(), w.size());
}

// What fChargeTexte makes of a file's bytes: a marked file is decoded unless the caller wants
// the bytes (an 8-bit caller with mode 0); mode 0x2000 then gives the text in the code page.
struct SDecision {
    eMarque eM = eMarque::AUCUNE;
    bool bDecode = false;
};

SDecision Decide(const unsigned char* p, size_t n, uint32_t m, bool bAppelantAnsi) {
    SDecision d;
    d.eM = DetecteMarque(p, n);
    d.bDecode = d.eM != eMarque::AUCUNE && (m != 0 || !bAppelantAnsi);
    return d;
}

CXYString<wchar_t> TexteDepuisOctets(std::string_view o, const SDecision& d, uint32_t m, int cp) {
    if (!d.bDecode) return ChaineAnsi(o, cp);
    CXYString<wchar_t> r =
        d.eM == eMarque::UTF8 ? ChaineUTF8(o.substr(3)) : ChaineUTF16(o.substr(2));
    if (m != kModeAnsi) return r;
    // The text as the 8-bit string the caller asked for, in the current code page, written back
    // into the same block.
    const std::string a =
        VersAnsi(std::wstring_view(r.pszGet(), static_cast<size_t>(r.nGetLength())), cp);
    return ChaineAnsi(a, cp, std::move(r));
}

// Raises a failure of ChargeFichierDans or of an open for loading: 80067 for a name that is not
// a regular file (a FIFO or a device would never end, or make the caller wait), 80041 for a size
// out of reach, the file's own error otherwise.
void LeveChargement(CComposanteStandard& compo, eChargement e, const wchar_t* pszNom,
                    const CStreamError& clErreur) {
    switch (e) {
        case eChargement::OK:
            break;
        case eChargement::TROP_GRAND:
        case eChargement::MEMOIRE:
            yv::kit::Leve(compo, err::kMemoire);
            break;
        case eChargement::PAS_UN_FICHIER:
            yv::kit::Leve(compo, err::kFichierInexistant, pszNom);
            compo.pclGetError()->SetErrorLevel(ERRORLEVEL_ERREUR);
            break;
        case eChargement::ECHEC:
            LeveFlux(compo, clErreur);
            break;
    }
}

// A whole file opened for loading: a regular file, read only.  Raises the failure.
bool bOuvreALire(CComposanteStandard& compo, const wchar_t* pszNom, CDiskFile& f,
                 int64_t& nTaille) {
    bool bPasRegulier = false;
    if (!f.bOuvreLectureReguliere(pszNom, &bPasRegulier)) {
        LeveChargement(compo, bPasRegulier ? eChargement::PAS_UN_FICHIER : eChargement::ECHEC,
                       pszNom, f.Erreur());
        return false;
    }
    nTaille = f.oGetSize();
    if (nTaille < 0) {
        yv::kit::Leve(compo, err::kMemoire);
        return false;
    }
    return true;
}

// Reads n bytes from nDebut into p (fewer when the file shrank meanwhile); raises a failure.
bool bLit(CComposanteStandard& compo, CDiskFile& f, int64_t nDebut, void* p, size_t n,
          size_t& nLu) {
    const ptrdiff_t k = yv::io::ReadAllAt(f.nGetDescripteur(), p, n, static_cast<uint64_t>(nDebut));
    if (k < 0) {
        f.Erreur().RAZ();
        f.Erreur().nNiveau = 3;
        f.Erreur().nSysteme = static_cast<uint32_t>(errno);
        f.Erreur().nMessage = MSG_LECTURE;
        f.Erreur().sNom = f.sGetName();
        LeveFlux(compo, f.Erreur());
        return false;
    }
    nLu = static_cast<size_t>(k);
    return true;
}

constexpr int64_t k4Gio = int64_t{1} << 32;

}  // namespace

// ------------------------------------------------------------------------------ whole files

// Memory: a whole file becomes its result without a second copy of it beside.  8-bit text in
// code page 1252 is read into the tail of the result's own block and widened in place; UTF-16
// text is decoded block by block into the result; other texts hold the file's bytes and the
// result at once, never more.
CXYString<wchar_t> CComposanteStandard::fChargeTexte(const wchar_t* pszNom, int32_t nMode) {
    const auto m = static_cast<uint32_t>(nMode);
    if (m != 0 && m != kModeUnicode && m != kModeAnsi) {
        yv::kit::Leve(*this, err::kModeTexteInvalide, nMode);
        return {};
    }
    const int cp = STR_nGetCurrentCodePage();
    int32_t nBib = 0;
    std::wstring sElement;
    if (bNomElementBibliotheque(pszNom, nBib, sElement)) {
        SContenu c;
        if (!bChargeElement(*this, pszNom, nBib, sElement, 0, -1, c)) return {};
        return TexteDepuisOctets(Vue(c), Decide(c.p.get(), c.n, m, bModeAnsi()), m, cp);
    }

    CDiskFile f;
    int64_t nTaille = 0;
    if (!bOuvreALire(*this, pszNom, f, nTaille)) return {};
    if (nTaille >= k4Gio) {
        yv::kit::Leve(*this, err::kMemoire);
        return {};
    }
    const auto n = static_cast<size_t>(nTaille);
    unsigned char by[3];
    size_t nTete = 0;
    if (!bLit(*this, f, 0, by, std::min<size_t>(3, n), nTete)) return {};
    const SDecision d = Decide(by, nTete, m, bModeAnsi());
    if (n == 0) return {};

    if (!d.bDecode && cp == 1252) {
        if (bTropPourChaine(n)) {
            yv::kit::Leve(*this, err::kMemoire);
            return {};
        }
        CXYString<wchar_t> r;
        if (r.nSetLength(static_cast<int>(n)) != 0) throw std::bad_alloc();
        wchar_t* p = r.pszGetBuffer();
        auto* o = reinterpret_cast<unsigned char*>(p) + 3 * n;
        size_t nLu = 0;
        if (!bLit(*this, f, 0, o, n, nLu)) return {};
        if (bElargit1252(o, nLu, p)) Corrige1252(p, nLu);
        r.SetUtilLength(static_cast<int>(nLu));
        return r;
    }
    if (d.bDecode && d.eM == eMarque::UTF16LE && m != kModeAnsi) {
        const size_t nCar = (n - 2) / 2;
        if (bTropPourChaine(nCar)) {
            yv::kit::Leve(*this, err::kMemoire);
            return {};
        }
        CXYString<wchar_t> r;
        if (nCar == 0) return r;
        if (r.nSetLength(static_cast<int>(nCar)) != 0) throw std::bad_alloc();
        const int64_t k =
            f.bSeek(2, IXStream::SEEK_DEBUT) ? nDecodeFichierUTF16(f, r.pszGetBuffer(), nCar) : -1;
        if (k < 0) {
            LeveFlux(*this, f.Erreur());
            return {};
        }
        r.SetUtilLength(static_cast<int>(k));
        return r;
    }
    SContenu c;
    c.p.reset(new (std::nothrow) unsigned char[n]);
    if (!c.p) {
        yv::kit::Leve(*this, err::kMemoire);
        return {};
    }
    if (!bLit(*this, f, 0, c.p.get(), n, c.n)) return {};
    f.Close();
    return TexteDepuisOctets(Vue(c), d, m, cp);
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

// The bytes are read straight into the result's block.
CJXBIN CComposanteStandard::fChargeBuffer(const wchar_t* pszNom, int64_t nDebut, int32_t nTaille) {
    if (nTaille < -1 || nDebut < 0) return {};
    int32_t nBib = 0;
    std::wstring sElement;
    if (bNomElementBibliotheque(pszNom, nBib, sElement)) {
        SContenu c;
        if (!bChargeElement(*this, pszNom, nBib, sElement, nDebut, nTaille, c)) return {};
        return yv::kit::Buffer(Vue(c));
    }
    CJXBIN r;
    CStreamError e;
    size_t nLu = 0;
    const eChargement eC = ChargeFichierDans(
        pszNom, nDebut, nTaille,
        [&r](size_t n) -> unsigned char* {
            if (n > static_cast<size_t>(CJXBIN::kMaxTaille) ||
                r.__nPrepareModification(static_cast<int>(n)) != 0)
                return nullptr;
            return r.pbyGetBuffer();
        },
        nLu, e);
    if (eC != eChargement::OK) {
        LeveChargement(*this, eC, pszNom, e);
        return {};
    }
    r.SetUtilSize(static_cast<int>(nLu));
    return r;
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
