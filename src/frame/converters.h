// Converters between the host's argument and result representations and the types of the
// members of CComposanteStandard, one per host type code.
//
// `Conv<code>::P` is the type a member receives for a parameter of that code, `Get` reads it
// from the argument array's pointer; `Conv<code>::R` is the type a member returns, `Put` hands
// it to the host through the result slot.  Codes with no library-side form reach the member as
// the raw argument pointer.  The catalogue generator declares every member with these types, so
// a member's signature always agrees with its catalogue signature.
#pragma once

#include <cstdint>

#include "abi/host_api.h"
#include "runtime/jxbin.h"
#include "runtime/xystring.h"

class CAny;
class CLectures;
namespace yv {
struct CMoney;
namespace dt {
struct CDateTime;
struct CDuree;
}  // namespace dt
}  // namespace yv

namespace yv::cat {

using host::STJXAppel;

// Raw: the argument pointer itself (procedures of the calling program, host-only types).
template <int Code>
struct Conv {
    using P = void*;
    static void* Get(void* p) { return p; }
};

template <>
struct Conv<0> {
    using R = void;
};

// A scalar passed and returned by value; the host sees `Wire` (booleans travel as 32 bits).
template <typename T, typename Wire = T>
struct ConvScalaire {
    using P = T;
    using R = T;
    static T Get(void* p) { return static_cast<T>(*static_cast<const Wire*>(p)); }
    static void Put(const STJXAppel* a, T v, int nCode) {
        Wire w = static_cast<Wire>(v);
        host::vm::Resultat(a, &w, nCode);
    }
};

template <>
struct Conv<host::kTypeBool> : ConvScalaire<bool, int32_t> {};
template <>
struct Conv<host::kTypeInt> : ConvScalaire<int32_t> {};
template <>
struct Conv<host::kTypeInt64> : ConvScalaire<int64_t> {};
template <>
struct Conv<host::kTypeReal> : ConvScalaire<double> {};

// A value type held in place: the argument points to it, the result slot receives its address.
template <typename T>
struct ConvObjet {
    using P = const T&;
    using R = T;
    static const T& Get(void* p) { return *static_cast<const T*>(p); }
    static void Put(const STJXAppel* a, const T& v, int nCode) { host::vm::Resultat(a, &v, nCode); }
};

template <>
struct Conv<host::kTypeMoney> : ConvObjet<yv::CMoney> {};
template <>
struct Conv<host::kTypeDateTime> : ConvObjet<yv::dt::CDateTime> {};
template <>
struct Conv<host::kTypeDuration> : ConvObjet<yv::dt::CDuree> {};
// Variants cross the boundary as CAny pointers (layout in abi/host_api.h): the member sees a
// CAny of its own holding the host's value (sharing its string or buffer block), and a variant
// result is the member's CAny itself, which the host copies before slot 149 returns.
template <>
struct Conv<host::kTypeVariant> {
    using P = const CAny&;
    using R = CAny;
    static CAny Get(void* p);
    static void Put(const STJXAppel* a, const CAny& v, int nCode);
};
// Dynamic strings and buffers are one pointer to the characters of a shared block: the host
// takes its own reference from the address handed over, the handler then releases its copy.
template <>
struct Conv<host::kTypeStringA> : ConvObjet<CXYString<char>> {};
template <>
struct Conv<host::kTypeBuffer> : ConvObjet<CJXBIN> {};

template <>
struct Conv<host::kTypeString> : ConvObjet<CXYString<wchar_t>> {};
template <>
struct Conv<host::kTypeString126> : Conv<host::kTypeString> {};
template <>
struct Conv<host::kTypeString130> : Conv<host::kTypeString> {};

// Wide string parameters: the argument holds a pointer to a null-terminated wide string.
template <>
struct Conv<host::kTypeStringParam> {
    using P = const wchar_t*;
    static const wchar_t* Get(void* p) {
        const wchar_t* psz = *static_cast<const wchar_t* const*>(p);
        return psz ? psz : L"";
    }
};
template <>
struct Conv<host::kTypeStringParam127> : Conv<host::kTypeStringParam> {};
template <>
struct Conv<host::kTypeStringParam131> : Conv<host::kTypeStringParam> {};

// A result computed as a plain wide string.
template <>
struct Conv<host::kTypePlainWide> {
    using R = const wchar_t*;
    static void Put(const STJXAppel* a, const wchar_t* psz, int nCode) {
        host::vm::Resultat(a, &psz, nCode);
    }
};

// String or buffer: the argument is the descriptor itself.
template <>
struct Conv<host::kTypeStringOrBuffer> {
    using P = const STManipAUB&;
    static const STManipAUB& Get(void* p) { return *static_cast<const STManipAUB*>(p); }
};

// A multiple-reading result (frame/lectures.h).
template <>
struct Conv<host::kTypeNow> {
    using R = CLectures;
    static void Put(const STJXAppel* a, const CLectures& v, int nCode);
};

template <int C>
using ParamT = typename Conv<C>::P;
template <int C>
using ResultT = typename Conv<C>::R;

}  // namespace yv::cat
