// Crypte, Decrypte, UUEncode and UUDecode: a value protected with a password, optionally
// compressed first and written as text.
//
// The mode word holds the cipher method (bits 0-15), the compression method (bits 16-25) and the
// ANSI flag (0x4000000).  The flag says that text is handled as 8-bit characters: a Unicode
// string is then taken in code page 1252, otherwise as its 32-bit code units.  The flag is
// implied for a value that is not a Unicode string when the caller works with 8-bit strings.
//
// Results: encoded text is a Unicode string, or an ANSI string for a caller working with 8-bit
// strings; bytes (encoding 0) are a buffer, or an ANSI string for such a caller.  Decrypte
// without the ANSI flag gives back a Unicode string when the bytes are whole 32-bit units and the
// input was not an ANSI string, a buffer otherwise; with the flag, a buffer (an ANSI string for
// an 8-bit caller).  The password becomes its code page 1252 bytes when it has them all, its
// UTF-16 units otherwise.  UUEncode and UUDecode are Crypte and Decrypte with no cipher and the
// standard UUEncode text.
#include <cstdint>
#include <cstring>
#include <string>

#include "codec/crypt_pipeline.h"
#include "codec/errors.h"
#include "frame/composante.h"
#include "frame/kit.h"
#include "runtime/any.h"
#include "runtime/codepage.h"

namespace {

namespace yc = yv::codec;

// Code page 1252 bytes of a wide text (unmappable characters become "?").
std::string Ansi(const wchar_t* psz, int n) {
    std::string s;
    if (n <= 0) return s;
    s.resize(WideCharToMultiByte(1252, 0, psz, n, nullptr, 0, nullptr, nullptr));
    WideCharToMultiByte(1252, 0, psz, n, s.data(), int(s.size()), nullptr, nullptr);
    return s;
}

using yv::kit::Octets;

// The ANSI flag in force for this value and caller.
bool bDrapeauAnsi(const STManipAUB& v, int32_t nMode, bool bAppelAnsi) {
    return (v.bEstUnicode() || !bAppelAnsi) ? yc::DecodeModeCrypte(uint32_t(nMode)).bAnsi : true;
}

// The value as Crypte hands it to the core; `tampon` holds converted bytes.
yc::CrypteValeur Valeur(const STManipAUB& v, bool bAnsi, bool bAppelAnsi, yc::Octets& tampon) {
    yc::CrypteValeur val{Octets(v), false, bAppelAnsi ? yc::kGenreAnsi : yc::kGenreBufferUnicode};
    if (v.bEstUnicode()) {
        const std::wstring_view s(v.pszGetStringW(), size_t(v.nGetLongueur()));
        if (bAnsi) {
            const std::string a = Ansi(s.data(), int(s.size()));
            tampon = yc::Octets(yc::asBytes(a).begin(), yc::asBytes(a).end());
        } else {
            tampon = yc::UnicodeEnOctets(s);
        }
        val.donnees = tampon;
        val.bUnicode = !bAnsi;
    }
    return val;
}

// Decrypte's input: a Unicode string as its code page 1252 text, anything else as its bytes.
yc::ByteView Entree(const STManipAUB& v, std::string& tampon) {
    if (!v.bEstUnicode()) return Octets(v);
    tampon = Ansi(v.pszGetStringW(), v.nGetLongueur());
    return yc::asBytes(tampon);
}

// One wide character per byte.
CXYString<wchar_t> Large(yc::ByteView texte) {
    CXYString<wchar_t> s;
    yv::kit::ChaineOctets(
        texte.size(), [&](char* p) { std::memcpy(p, texte.data(), texte.size()); }, s);
    return s;
}

CAny Texte(yc::ByteView o, bool bAppelAnsi) {
    CAny a;
    if (bAppelAnsi) {
        a.SetDSTRA(CXYString<char>(reinterpret_cast<const char*>(o.data()), int(o.size())));
    } else {
        a.SetDSTRW(Large(o));
    }
    return a;
}

CAny Buffer(yc::ByteView o, bool bAppelAnsi) {
    if (bAppelAnsi) return Texte(o, true);
    CAny a;
    a.SetBIN(CJXBIN(o.data(), int(o.size())));
    return a;
}

CAny Unicode(const yc::Octets& o) {
    CXYString<wchar_t> s;
    const size_t n = o.size() / 4;
    if (n > 0 && n <= size_t(INT32_MAX) / sizeof(wchar_t) && s.nSetLength(int(n)) == 0) {
        wchar_t* p = s.pszGetBuffer();
        for (size_t i = 0; i < n; ++i)
            p[i] = wchar_t(yc::loadLE32(reinterpret_cast<const uint8_t*>(o.data()) + 4 * i));
        s.SetUtilLength(int(n));
    }
    CAny a;
    a.SetDSTRW(s);
    return a;
}

}  // namespace

CAny CComposanteStandard::Crypte(const STManipAUB& v, const wchar_t* pszMotDePasse, int32_t nMode,
                                 int32_t nEncodage) {
    const bool bAppelAnsi = bModeAnsi();
    yc::Octets tampon, travail;
    const yc::CrypteValeur val = Valeur(v, bDrapeauAnsi(v, nMode, bAppelAnsi), bAppelAnsi, tampon);
    yc::ByteView octets;
    const auto st = yc::CrypteOctets(val, yc::MotDePasseEnOctets(pszMotDePasse), uint32_t(nMode),
                                     nEncodage, travail, octets);
    if (yv::kit::bLeve(*this, yc::erreurs::kCrypte, st)) return Texte({}, bAppelAnsi);
    if (nEncodage == 0) return Buffer(octets, bAppelAnsi);
    // The encoded text is written once, straight into the result.
    CAny a;
    if (!yv::kit::TexteOctets(
            yc::TailleEncodee(nEncodage, octets.size()), bAppelAnsi,
            [&](char* p) { yc::EcritEncodee(nEncodage, octets, p); }, a))
        RaiseErrorNoMemory();
    return a;
}

CAny CComposanteStandard::Decrypte(const STManipAUB& v, const wchar_t* pszMotDePasse, int32_t nMode,
                                   int32_t nEncodage) {
    const bool bAppelAnsi = bModeAnsi();
    std::string tampon;
    const yc::ModeCrypte m = yc::DecodeModeCrypte(uint32_t(nMode));
    if ((nEncodage == yc::kEncodeBase64 || nEncodage == yc::kEncodeBase64NRX) && m.nMethode == 0 &&
        m.nCompression == 0 && bDrapeauAnsi(v, nMode, bAppelAnsi)) {
        // Base64 text to a buffer (an 8-bit string for an 8-bit caller): decoded straight into
        // the result.
        const std::string_view texte = yc::asText(Entree(v, tampon));
        const size_t nMax = yc::TailleMaxDecodeBase64(texte.size());
        const bool bRemplissage = nEncodage == yc::kEncodeBase64;
        CAny a;
        if (nMax >= size_t(INT32_MAX) - 4) {
            RaiseErrorNoMemory();
            return Texte({}, bAppelAnsi);
        }
        if (bAppelAnsi) {
            CXYString<char> s;
            if (s.nSetLength(int(nMax)) != 0) {
                RaiseErrorNoMemory();
                return Texte({}, true);
            }
            const size_t n = yc::DecodeBase64Vers(texte, bRemplissage,
                                                  reinterpret_cast<uint8_t*>(s.pszGetBuffer()));
            s.SetUtilLength(int(n));
            a.SetDSTRA(s);
        } else {
            CJXBIN b;
            if (b.nSetMemorySize(int(nMax)) != 0) {
                RaiseErrorNoMemory();
                return Texte({}, false);
            }
            b.SetUtilSize(int(yc::DecodeBase64Vers(texte, bRemplissage, b.pbyGetBuffer())));
            a.SetBIN(b);
        }
        return a;
    }
    yc::Octets out;
    const auto st = yc::Decrypte(Entree(v, tampon), yc::MotDePasseEnOctets(pszMotDePasse),
                                 uint32_t(nMode), nEncodage, out);
    if (yv::kit::bLeve(*this, yc::erreurs::kCrypte, st)) return Texte({}, bAppelAnsi);
    if (bDrapeauAnsi(v, nMode, bAppelAnsi)) return Buffer(out, bAppelAnsi);
    const bool bUnites = out.size() % 4 == 0 && v.m_nType != STManipAUB::kChaineA;
    return bUnites ? Unicode(out) : Buffer(out, false);
}

CXYString<wchar_t> CComposanteStandard::UUEncode(const STManipAUB& v) {
    yc::Octets tampon;
    const yc::CrypteValeur val = Valeur(v, bDrapeauAnsi(v, 0, bModeAnsi()), bModeAnsi(), tampon);
    CXYString<wchar_t> s;
    if (!yv::kit::ChaineOctets(
            yc::TailleUUStandard(val.donnees.size()),
            [&](char* p) { yc::EcritUUStandard(val.donnees, p); }, s))
        RaiseErrorNoMemory();
    return s;
}

CJXBIN CComposanteStandard::UUDecode(const STManipAUB& v) {
    std::string tampon;
    yc::Octets out;
    if (yv::kit::bLeve(*this, yc::erreurs::kCrypte,
                       yc::Decrypte(Entree(v, tampon), {}, 0, yc::kEncodeUUStandard, out)))
        return {};
    return yv::kit::Buffer(out);
}
