// The binding kit (kit.h).
#include "frame/kit.h"

#include <dlfcn.h>

#include <cstdarg>
#include <cstring>
#include <mutex>

#include "frame/composante.h"
#include "abi/information.h"
#include "frame/module.h"
#include "runtime/any.h"
#include "runtime/codepage.h"

namespace yv::kit {

// The view covers only the useful part of the value, so a Unicode string yields its wchar_t code
// units as raw bytes rather than characters.
ByteView Octets(const STManipAUB& v) noexcept {
    return {reinterpret_cast<const std::byte*>(v.pbyGetContenuUtile()), v.nGetTailleUtile()};
}

ByteView Octets(const CJXBIN& b) noexcept {
    return {reinterpret_cast<const std::byte*>(b.pbyGet()), static_cast<std::size_t>(b.nGetSize())};
}

ByteView Octets(const CXYString<char>& s) noexcept {
    return {reinterpret_cast<const std::byte*>(s.pszGet()),
            static_cast<std::size_t>(s.nGetLength())};
}

// An 8-bit string or buffer is returned byte for byte and the code page is ignored; only a Unicode
// value goes through the two-call conversion below.
std::string Texte8(const STManipAUB& v, uint32_t nCodePage) {
    if (!v.bEstUnicode()) {
        const ByteView o = Octets(v);
        return std::string(reinterpret_cast<const char*>(o.data()), o.size());
    }
    const int n = v.nGetLongueur();
    // An empty string returns at once, without calling the converter with a zero length.
    if (n <= 0) return {};
    // The first call, with no output buffer, only measures the result; a size of zero or less
    // gives the empty string. Passing the length n means embedded zeros are converted and no
    // terminator is added.
    const int nTaille =
        WideCharToMultiByte(nCodePage, 0, v.pszGetStringW(), n, nullptr, 0, nullptr, nullptr);
    std::string s(nTaille > 0 ? static_cast<std::size_t>(nTaille) : 0, '\0');
    if (!s.empty())
        WideCharToMultiByte(nCodePage, 0, v.pszGetStringW(), n, s.data(), nTaille, nullptr,
                            nullptr);
    return s;
}

std::wstring TexteLarge(const STManipAUB& v, uint32_t nCodePage) {
    // A Unicode value is copied as it is, so nCodePage only matters for 8-bit text and buffers.
    if (v.bEstUnicode())
        return std::wstring(v.pszGetStringW(), static_cast<std::size_t>(v.nGetLongueur()));
    const ByteView o = Octets(v);
    if (o.empty()) return {};
    const auto* p = reinterpret_cast<const char*>(o.data());
    const int n = static_cast<int>(o.size());
    // Same two-call pattern as Texte8: measure, then convert into a string of exactly that size.
    const int nTaille = MultiByteToWideChar(nCodePage, 0, p, n, nullptr, 0);
    std::wstring w(nTaille > 0 ? static_cast<std::size_t>(nTaille) : 0, L'\0');
    if (!w.empty()) MultiByteToWideChar(nCodePage, 0, p, n, w.data(), nTaille);
    return w;
}

CXYString<wchar_t> Chaine(std::wstring_view s) {
    // The explicit length keeps embedded zeros that a terminated copy would cut off.
    return CXYString<wchar_t>(s.data(), static_cast<int>(s.size()));
}

CXYString<wchar_t> ChaineAscii(std::string_view s) {
    // Each char becomes the wide character with the same value, with no code-page conversion.
    const std::wstring w(s.begin(), s.end());
    return Chaine(w);
}

CXYString<char> ChaineA(std::string_view s) {
    return CXYString<char>(s.data(), static_cast<int>(s.size()));
}

CJXBIN Buffer(ByteView b) {
    return CJXBIN(b.data(), static_cast<int>(b.size()));
}

void ElargitEnPlace(wchar_t* p, size_t n) noexcept {
    // From the end: wide character i (bytes 4i..4i+3) never overwrites a byte below i, and the
    // bytes of each piece are read before its characters are written.
    const auto* c = reinterpret_cast<const unsigned char*>(p);
    size_t i = n;
    // Full pieces of 32 bytes are handled from the end. For n = 70, the first piece covers bytes
    // 38..69, the second covers bytes 6..37, and the loop below handles bytes 5 down to 0.
    while (i >= 32) {
        i -= 32;
        unsigned char t[32];
        // The piece must be read before it is written. For i = 0, the 128 bytes written at p cover
        // the piece's own source bytes 0..31.
        std::memcpy(t, c + i, sizeof t);
        uint32_t w[32];
        for (size_t k = 0; k < 32; ++k) w[k] = t[k];
        std::memcpy(p + i, w, sizeof w);
    }
    while (i-- > 0) p[i] = static_cast<wchar_t>(c[i]);
}

bool ChaineOctets(size_t n, EcritureOctets ecrit, const void* pContexte, CXYString<wchar_t>& s) {
    // s is emptied first, so a failure below leaves no partial result.
    s = CXYString<wchar_t>();
    if (n == 0) return true;
    if (bHoteChaine8()) {
        // One byte per character in a block flagged for the host (see abi/host_api.h).
        CXYString<char> a;
        // The bound keeps int(n) positive with some room above n, and nSetLength returns nonzero
        // when it cannot get the block.
        if (n > static_cast<size_t>(INT32_MAX) - 4 || a.nSetLength(int(n)) != 0) return false;
        ecrit(a.pszGetBuffer(), pContexte);
        a.SetUtilLength(int(n));
        a.SetFlags(a.dwGetFlags() | host::kBlocChaine8);
        // The char block, still flagged, becomes the wide string's block. s is then owned in that
        // form and must only be handed to the host.
        s.Take(reinterpret_cast<wchar_t*>(a.pszDetache()));
        return true;
    }
    // This bound keeps n wide characters, in bytes, within the int range.
    if (n > static_cast<size_t>(INT32_MAX) / sizeof(wchar_t) || s.nSetLength(int(n)) != 0)
        return false;
    wchar_t* p = s.pszGetBuffer();
    // ecrit fills the first n bytes of the wide buffer. The bytes are widened in place afterwards,
    // so the buffer is reused rather than copied.
    ecrit(reinterpret_cast<char*>(p), pContexte);
    ElargitEnPlace(p, n);
    s.SetUtilLength(int(n));
    return true;
}

bool TexteOctets(size_t n, bool bAnsi, EcritureOctets ecrit, const void* pContexte, CAny& a) {
    if (bAnsi) {
        CXYString<char> s;
        // With n == 0, ecrit is not called and the caller still receives an empty 8-bit string.
        if (n > 0) {
            if (n > static_cast<size_t>(INT32_MAX) - 4 || s.nSetLength(int(n)) != 0) return false;
            ecrit(s.pszGetBuffer(), pContexte);
            s.SetUtilLength(int(n));
        }
        a.SetDSTRA(s);
        return true;
    }
    CXYString<wchar_t> w;
    if (!ChaineOctets(n, ecrit, pContexte, w)) return false;
    a.SetDSTRW(w);
    return true;
}

bool bHoteChaine8() noexcept {
    // Asked of the host's entry point once per host module.
    static std::mutex mutex;
    // The cache is keyed on the host module handle. The answer is asked again only when the handle
    // differs from the one last queried.
    static void* hDemande = nullptr;
    static bool bReponse = false;
    void* const h = CInformationDLL::ms_hModuleHote;
    // Without a host module the answer is false, and the mutex is not taken.
    if (!h) return false;
    std::lock_guard lock(mutex);
    if (h != hDemande) {
        const auto pfn = reinterpret_cast<host::PFNExecutionHote>(dlsym(h, "Execution"));
        // A missing entry point, or any reply other than the one expected, counts as no support
        // for one-byte text.
        bReponse = pfn && pfn(host::kHoteQuery, host::kQueryChaine8) == host::kReponseChaine8;
        hDemande = h;
    }
    return bReponse;
}

const host::STInfoLangue* InfoLangueAppel(const CJXLibrary& compo) noexcept {
    const host::STJXAppel* p = compo.pstGetAppel();
    return p ? host::vm::pstInfoLangue(p) : nullptr;
}

Langue LangueAppel(const CJXLibrary& compo) noexcept {
    constexpr int kLangueFrancais = 1;
    constexpr intptr_t kInterneAnglais = 9;  // the host's internal language number for English
    // Only language 1 in the call's record gives French; every other value gives English.
    if (const host::STInfoLangue* l = InfoLangueAppel(compo))
        return l->nLangue == kLangueFrancais ? Langue::Francais : Langue::Anglais;
    // Outside a call, or without a record, only internal language 9 gives English; anything else
    // gives French.
    return CInformationDLL::ms_nLangueInterne == kInterneAnglais ? Langue::Anglais
                                                                 : Langue::Francais;
}

int NbArgSupp(const CJXLibrary& compo) noexcept {
    const host::STJXAppel* p = compo.pstGetAppel();
    return p ? host::vm::nNbArgSupp(p) : 0;
}

bool ArgSupp(const CJXLibrary& compo, int i, int32_t& n) noexcept {
    const host::STJXAppel* p = compo.pstGetAppel();
    // The host reports success by returning 0. With no call in progress, false is returned without
    // asking the host.
    return p && host::vm::nArgSupp(p, i, &n, host::kTypeInt) == 0;
}

bool ArgSupp(const CJXLibrary& compo, int i, double& d) noexcept {
    const host::STJXAppel* p = compo.pstGetAppel();
    return p && host::vm::nArgSupp(p, i, &d, host::kTypeReal) == 0;
}

bool ArgSupp(const CJXLibrary& compo, int i, CXYString<wchar_t>& s) {
    const host::STJXAppel* p = compo.pstGetAppel();
    wchar_t* pszDyn = nullptr;
    if (!p || host::vm::nArgSupp(p, i, &pszDyn, host::kTypeString) != 0) return false;
    s.Take(pszDyn);  // the host hands over its block
    return true;
}

void LeveCode(CJXLibrary& compo, uint32_t nCode, uint32_t nMessage, ...) {
    // The error is written into the component's own error object, so the handler's caller sees the
    // call fail. With nMessage 0, the code's own text is used.
    CXError* e = compo.pclGetError();
    va_list args;
    va_start(args, nMessage);
    if (nMessage == 0)
        e->SetUserErrorList(&gstMyModuleInfo8, nCode, args);
    else
        e->SetUserErrorOtherMessageList(&gstMyModuleInfo8, nCode, nMessage, args);
    va_end(args);
}

void AvertitCode(CJXLibrary& compo, uint32_t nCode, uint32_t nMessage, ...) {
    const host::STJXAppel* p = compo.pstGetAppel();
    if (!p) return;
    // A local error object is built and reported, so the component's error object and the call's
    // outcome are left unchanged.
    CXError e(&gstMyModuleInfo8);
    va_list args;
    va_start(args, nMessage);
    if (nMessage == 0)
        e.SetUserErrorList(&gstMyModuleInfo8, nCode, args);
    else
        e.SetUserErrorOtherMessageList(&gstMyModuleInfo8, nCode, nMessage, args);
    va_end(args);
    host::vm::Avertissement(p, &e);
}

bool bDiagnosticsAcces(const CJXLibrary& compo) noexcept {
    const host::STJXAppel* p = compo.pstGetAppel();
    return p && host::vm::bDiagAcces(p);
}

void LeveSysteme(CJXLibrary& compo, const Message<>& m, int nErrno) {
    // The user error is raised first; the system error number and its text are then attached to
    // the same error object.
    Leve(compo, m);
    // The C library's own description, in English and ASCII whatever the process's locale.
    const char* psz = strerrordesc_np(nErrno);
    // strerrordesc_np returns null for a number it does not know, and the fixed English text is
    // used instead.
    const std::string_view t = psz ? psz : "Unknown error";
    const std::wstring w(t.begin(), t.end());
    compo.pclGetError()->SetSystemError(static_cast<uint32_t>(nErrno), w.c_str());
}

void LeveInterne(CJXLibrary& compo, uint32_t nStatut) {
    compo.RaiseErrorInterne();
    // The raw status value goes into the debug message, so a status missing from a table can still
    // be identified.
    compo.pclGetError()->AddDebugMessagePrintf(L"unmapped status %u", nStatut);
}

}  // namespace yv::kit
