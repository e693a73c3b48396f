// The binding kit: what a member of CComposanteStandard needs between the host's values and a
// core that works on plain standard types.
//
//   - byte and text views of argument values (Octets, Texte8, TexteLarge, Option);
//   - result builders (Chaine, ChaineAscii, ChaineA, Buffer);
//   - the language of the call (LangueAppel, InfoLangueAppel);
//   - optional arguments read from the host (NbArgSupp, ArgSupp);
//   - raising errors (and reporting warnings), type-checked: a Message<Args...> names an error code
//   (and, rarely, a
//     message number other than code - 50000) together with the types of the parameters its
//     text takes; Leve(compo, message, args...) only compiles with arguments of those types.
//     A subsystem maps its cores' status enums to messages in one Statuts<> table kept in
//     `<subsystem>/errors.h`, next to its messages.txt.
//
// Default values of optional parameters are not written here: they are declared in the
// catalogue (`+CODE=VALUE` after the member's name, see catalogue/README.md) and filled in by the
// generated handler.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

#include "abi/host_api.h"
#include "runtime/jxbin.h"
#include "runtime/xystring.h"

class CAny;
class CJXLibrary;

namespace yv::kit {

// ------------------------------------------------------------------------------------ views
using ByteView = std::span<const std::byte>;

// The bytes of a value as stored (a Unicode string: its wchar_t code units).
ByteView Octets(const STManipAUB& v) noexcept;
ByteView Octets(const CJXBIN& b) noexcept;
ByteView Octets(const CXYString<char>& s) noexcept;

// The value as 8-bit text: a Unicode string converted to the code page (characters it lacks
// become '?'), an 8-bit string or a buffer taken as its bytes.
std::string Texte8(const STManipAUB& v, uint32_t nCodePage = 1252);
// The value as wide text: an 8-bit string or a buffer converted from the code page.
std::wstring TexteLarge(const STManipAUB& v, uint32_t nCodePage = 1252);

// An optional text parameter: the empty string means "not given".
inline std::optional<std::wstring_view> Option(const wchar_t* psz) noexcept {
    if (psz == nullptr || *psz == 0) return std::nullopt;
    return std::wstring_view(psz);
}

// ------------------------------------------------------------------------------------ results
// Embedded zeros are kept.
CXYString<wchar_t> Chaine(std::wstring_view s);
// 7-bit text widened character by character (encoders' output, numbers).
CXYString<wchar_t> ChaineAscii(std::string_view s);
CXYString<char> ChaineA(std::string_view s);
CJXBIN Buffer(ByteView b);
inline CJXBIN Buffer(std::string_view s) {
    return Buffer(ByteView(reinterpret_cast<const std::byte*>(s.data()), s.size()));
}

// Text results written in place: n characters, each below U+0100, written one byte per
// character by `ecrit(char* p)` straight into the result's block.  The text is never copied or
// converted afterwards, except for a wide string, whose characters are widened in place.
//   ChaineOctets: a Unicode string, held one byte per character in a flagged block when the
//   host takes such text (see abi/host_api.h), else widened in place.  Such a string is only
//   good as a result handed to the host: return it as it is, never read or edit it here.
//   TexteOctets: a variant; for an 8-bit caller (bAnsi) an 8-bit string, for others the
//   Unicode string of ChaineOctets.
// False, and no result, when the block cannot be had (the caller reports a lack of memory);
// n == 0 gives the empty text without calling `ecrit`.
using EcritureOctets = void (*)(char* p, const void* pContexte);
bool ChaineOctets(size_t n, EcritureOctets ecrit, const void* pContexte, CXYString<wchar_t>& s);
bool TexteOctets(size_t n, bool bAnsi, EcritureOctets ecrit, const void* pContexte, CAny& a);
template <class F>
bool ChaineOctets(size_t n, const F& f, CXYString<wchar_t>& s) {
    return ChaineOctets(
        n, [](char* p, const void* c) { (*static_cast<const F*>(c))(p); }, &f, s);
}
template <class F>
bool TexteOctets(size_t n, bool bAnsi, const F& f, CAny& a) {
    return TexteOctets(
        n, bAnsi, [](char* p, const void* c) { (*static_cast<const F*>(c))(p); }, &f, a);
}
// True when the host takes Unicode text held one byte per character (asked once per host).
bool bHoteChaine8() noexcept;
// Bytes (each a character below U+0100) widened in place to the wide characters of the same
// buffer: `p` holds n bytes at its start and has room for n wide characters.
void ElargitEnPlace(wchar_t* p, size_t n) noexcept;

// ------------------------------------------------------------------------------------ language
enum class Langue : uint8_t { Francais, Anglais };

// The calling program's language record, null when the host gives none or outside a call.
const host::STInfoLangue* InfoLangueAppel(const CJXLibrary& compo) noexcept;
// French or English: the calling program's language, else the host's internal language.
Langue LangueAppel(const CJXLibrary& compo) noexcept;

// ------------------------------------------------------------------------------------ repeated
// Arguments given after the last declared one (a parameter declared with `...`).
int NbArgSupp(const CJXLibrary& compo) noexcept;
// Reads extra argument i converted to the type code; false when the host refuses.
bool ArgSupp(const CJXLibrary& compo, int i, int32_t& n) noexcept;
bool ArgSupp(const CJXLibrary& compo, int i, double& d) noexcept;
bool ArgSupp(const CJXLibrary& compo, int i, CXYString<wchar_t>& s);

// ------------------------------------------------------------------------------------ errors
// Types a message text may take: %d/%u integers, %s wide text.
template <class T>
concept ParamMessage =
    std::is_same_v<T, int32_t> || std::is_same_v<T, uint32_t> || std::is_same_v<T, const wchar_t*>;

// A user error of this component: its code and the types of its message's parameters.
// nMessage 0 takes the error table's message for the code (code - 50000 as a rule); another
// number gives a code shared by two meanings its own text.
template <ParamMessage... Args>
struct Message {
    uint32_t nCode;
    uint32_t nMessage = 0;
};

// Not a template: the one place that formats a user error (defined in kit.cpp).
void LeveCode(CJXLibrary& compo, uint32_t nCode, uint32_t nMessage, ...);

template <ParamMessage... Args>
void Leve(CJXLibrary& compo, const Message<Args...>& m, std::type_identity_t<Args>... args) {
    LeveCode(compo, m.nCode, m.nMessage, args...);
}

// A warning reported through the host (VM slot 193): the call goes on and does not fail for it.
// Outside a call nothing is reported.
void AvertitCode(CJXLibrary& compo, uint32_t nCode, uint32_t nMessage, ...);

template <ParamMessage... Args>
void Avertit(CJXLibrary& compo, const Message<Args...>& m, std::type_identity_t<Args>... args) {
    AvertitCode(compo, m.nCode, m.nMessage, args...);
}

// True when the calling program asks for access-time diagnostics (VM slot 218).
bool bDiagnosticsAcces(const CJXLibrary& compo) noexcept;

// A refused system call: the error code with the system error number and its text attached.
void LeveSysteme(CJXLibrary& compo, const Message<>& m, int nErrno);

// One row of a subsystem's status table.
template <class Statut>
struct Correspondance {
    Statut eStatut;
    Message<> message;
};

// A status enum's table: every failure status a core returns has its message.  The status
// meaning success (value 0 of the enum by convention) is not listed.
template <class Statut, std::size_t N>
struct Statuts {
    Correspondance<Statut> lignes[N];

    constexpr const Message<>* Cherche(Statut e) const {
        for (const auto& l : lignes)
            if (l.eStatut == e) return &l.message;
        return nullptr;
    }
    constexpr std::size_t size() const { return N; }
    constexpr const Correspondance<Statut>* begin() const { return lignes; }
    constexpr const Correspondance<Statut>* end() const { return lignes + N; }
};
// constexpr auto kTable = TableStatuts<StatutX>({{StatutX::A, kMsgA}, {StatutX::B, kMsgB}});
template <class Statut, std::size_t N>
constexpr Statuts<Statut, N> TableStatuts(const Correspondance<Statut> (&l)[N]) {
    Statuts<Statut, N> t{};
    for (std::size_t i = 0; i < N; ++i) t.lignes[i] = l[i];
    return t;
}

// Raises the status's message; false for success (value 0) and an internal error for a status
// the table lacks.  Returns true when an error was raised.
void LeveInterne(CJXLibrary& compo, uint32_t nStatut);
template <class Statut, std::size_t N>
bool bLeve(CJXLibrary& compo, const Statuts<Statut, N>& table, Statut e) {
    if (e == Statut{}) return false;
    if (const Message<>* m = table.Cherche(e))
        Leve(compo, *m);
    else
        LeveInterne(compo, static_cast<uint32_t>(e));
    return true;
}

}  // namespace yv::kit
