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

// A wide string of n characters written in place by `ecrit(p)` (empty when it cannot be had).
template <class Ecrit>
CXYString<wchar_t> ChaineLarge(size_t n, Ecrit ecrit) {
    CXYString<wchar_t> s;
    if (n == 0 || n > size_t(INT32_MAX) || s.nSetLength(int(n)) != 0) return s;
    ecrit(s.pszGetBuffer());
    s.SetUtilLength(int(n));
    return s;
}

// One wide character per byte.
CXYString<wchar_t> Large(const yc::Octets& texte) {
    return ChaineLarge(texte.size(), [&](wchar_t* p) {
        const auto* o = reinterpret_cast<const unsigned char*>(texte.data());
        for (size_t i = 0; i < texte.size(); ++i) p[i] = wchar_t(o[i]);
    });
}

CAny Texte(const yc::Octets& o, bool bAppelAnsi) {
    CAny a;
    if (bAppelAnsi) {
        a.SetDSTRA(CXYString<char>(reinterpret_cast<const char*>(o.data()), int(o.size())));
    } else {
        a.SetDSTRW(Large(o));
    }
    return a;
}

CAny Buffer(const yc::Octets& o, bool bAppelAnsi) {
    if (bAppelAnsi) return Texte(o, true);
    CAny a;
    a.SetBIN(CJXBIN(o.data(), int(o.size())));
    return a;
}

CAny Unicode(const yc::Octets& o) {
    CAny a;
    a.SetDSTRW(ChaineLarge(o.size() / 4, [&](wchar_t* p) {
        for (size_t i = 0; i < o.size() / 4; ++i)
            p[i] = wchar_t(yc::loadLE32(reinterpret_cast<const uint8_t*>(o.data()) + 4 * i));
    }));
    return a;
}

// Base64 of bytes without cipher or compression, written straight into the result string (a
// wide string gets its characters widened in place, from the end).
CAny Base64Direct(yc::ByteView octets, bool bRemplissage, bool bAppelAnsi) {
    const size_t n = yc::TailleBase64(octets.size(), bRemplissage, yc::kGroupesParLigne);
    CAny a;
    if (bAppelAnsi) {
        CXYString<char> s;
        if (n > 0 && n <= size_t(INT32_MAX) && s.nSetLength(int(n)) == 0) {
            yc::EcritBase64(octets, bRemplissage, yc::kGroupesParLigne, s.pszGetBuffer());
            s.SetUtilLength(int(n));
        }
        a.SetDSTRA(s);
    } else {
        a.SetDSTRW(ChaineLarge(n, [&](wchar_t* p) {
            char* c = reinterpret_cast<char*>(p);
            yc::EcritBase64(octets, bRemplissage, yc::kGroupesParLigne, c);
            for (size_t i = n; i-- > 0;) p[i] = wchar_t(static_cast<unsigned char>(c[i]));
        }));
    }
    return a;
}

}  // namespace

CAny CComposanteStandard::Crypte(const STManipAUB& v, const wchar_t* pszMotDePasse, int32_t nMode,
                                 int32_t nEncodage) {
    const bool bAppelAnsi = bModeAnsi();
    const yc::ModeCrypte m = yc::DecodeModeCrypte(uint32_t(nMode));
    if (!v.bEstUnicode() && m.nMethode == 0 && m.nCompression == 0 &&
        (nEncodage == yc::kEncodeBase64NRX || nEncodage == yc::kEncodeBase64))
        return Base64Direct(Octets(v), nEncodage == yc::kEncodeBase64, bAppelAnsi);
    yc::Octets tampon, out;
    const yc::CrypteValeur val = Valeur(v, bDrapeauAnsi(v, nMode, bAppelAnsi), bAppelAnsi, tampon);
    const auto st =
        yc::Crypte(val, yc::MotDePasseEnOctets(pszMotDePasse), uint32_t(nMode), nEncodage, out);
    yv::kit::bLeve(*this, yc::erreurs::kCrypte, st);
    return nEncodage != 0 || st != yc::CrypteStatus::Ok ? Texte(out, bAppelAnsi)
                                                        : Buffer(out, bAppelAnsi);
}

CAny CComposanteStandard::Decrypte(const STManipAUB& v, const wchar_t* pszMotDePasse, int32_t nMode,
                                   int32_t nEncodage) {
    const bool bAppelAnsi = bModeAnsi();
    std::string tampon;
    yc::Octets out;
    const auto st = yc::Decrypte(Entree(v, tampon), yc::MotDePasseEnOctets(pszMotDePasse),
                                 uint32_t(nMode), nEncodage, out);
    if (yv::kit::bLeve(*this, yc::erreurs::kCrypte, st)) return Texte({}, bAppelAnsi);
    if (bDrapeauAnsi(v, nMode, bAppelAnsi)) return Buffer(out, bAppelAnsi);
    const bool bUnites = out.size() % 4 == 0 && v.m_nType != STManipAUB::kChaineA;
    return bUnites ? Unicode(out) : Buffer(out, false);
}

CXYString<wchar_t> CComposanteStandard::UUEncode(const STManipAUB& v) {
    yc::Octets tampon, out;
    const yc::CrypteValeur val = Valeur(v, bDrapeauAnsi(v, 0, bModeAnsi()), bModeAnsi(), tampon);
    yc::Crypte(val, {}, 0, yc::kEncodeUUStandard, out);
    return Large(out);
}

CJXBIN CComposanteStandard::UUDecode(const STManipAUB& v) {
    std::string tampon;
    yc::Octets out;
    if (yv::kit::bLeve(*this, yc::erreurs::kCrypte,
                       yc::Decrypte(Entree(v, tampon), {}, 0, yc::kEncodeUUStandard, out)))
        return {};
    return yv::kit::Buffer(out);
}
