// The handlers behind a Korvane class declared in the catalogue (`class ... object=T`).
//
// T is the object's C++ class: `static T* s_pclCreeObjet()`, `AddRef`/`Release`,
// `CopieObjet(const T&)` and `RAZObjet()`.  A property names T's reading member (returning
// `const std::wstring&`, `std::wstring`, `int32_t` or `bool`) and its writing member (taking
// `std::wstring_view`, `int32_t` or `bool`); `set=!` accepts a write that changes nothing.
//
// Calls from the host: the constructor takes no argument and hands the new object over with
// type code 111; the type-description handler performs the object-model operation named by its
// first argument (release, copy, reset); a getter receives the object and hands the value over
// with the code of its type; a setter receives the object and a pointer to the value as text:
// integers are read from it, booleans are true for "1", "true" and "vrai" in any case.  As for
// functions, no exception leaves a handler: it becomes the component's error.
#pragma once

#include <cstdint>
#include <cwchar>
#include <cwctype>
#include <new>
#include <string>
#include <string_view>

#include "frame/composante.h"

namespace yv::cat {

// Object-model operations asked through the type-description handler.
enum : int32_t { kObjetLibere = 1, kObjetCopie = 2, kObjetRAZ = 3 };
inline constexpr int kTypeObjet = 111;

template <class F>
int Protege(CComposanteStandard* pclCompo, F f) {
    if (pclCompo) pclCompo->RAZError();
    try {
        f();
    } catch (const std::bad_alloc&) {
        if (pclCompo) pclCompo->RaiseErrorNoMemory();
    } catch (...) {
        if (pclCompo) pclCompo->RaiseErrorInterne();
    }
    return 0;
}

// A property value as the host receives it.
inline void RendPropriete(host::STJXAppel* a, const std::wstring& s) {
    CXYString<wchar_t> r(s.data(), static_cast<int>(s.size()));
    host::vm::Resultat(a, &r, host::kTypeString);
}
inline void RendPropriete(host::STJXAppel* a, int32_t n) {
    host::vm::Resultat(a, &n, host::kTypeInt);
}
inline void RendPropriete(host::STJXAppel* a, bool b) {
    int32_t n = b ? 1 : 0;
    host::vm::Resultat(a, &n, host::kTypeBool);
}

// A written value, from its text.
template <class T>
T LitPropriete(std::wstring_view texte);
template <>
inline std::wstring_view LitPropriete<std::wstring_view>(std::wstring_view texte) {
    return texte;
}
template <>
inline int32_t LitPropriete<int32_t>(std::wstring_view texte) {
    const std::wstring s(texte);
    return static_cast<int32_t>(std::wcstol(s.c_str(), nullptr, 10));
}
template <>
inline bool LitPropriete<bool>(std::wstring_view texte) {
    std::wstring s(texte);
    for (auto& c : s) c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
    return s == L"1" || s == L"true" || s == L"vrai";
}

template <class M>
struct ArgumentDe;
template <class O, class A>
struct ArgumentDe<void (O::*)(A)> {
    using T = std::remove_cvref_t<A>;
};

template <class T>
struct ClasseHandlers {
    static T* Objet(void** v) { return static_cast<T*>(v[0]); }
    static std::wstring_view Texte(void** v) {
        const wchar_t* psz = *static_cast<const wchar_t* const*>(v[1]);
        return psz ? psz : L"";
    }

    static int Constructeur(host::STJXAppel* a, CComposanteStandard* c, void**) {
        return Protege(c, [&] {
            T* p = T::s_pclCreeObjet();
            host::vm::Resultat(a, &p, kTypeObjet);
        });
    }

    static int Type(host::STJXAppel*, CComposanteStandard* c, void** v) {
        return Protege(c, [&] {
            const int32_t nOperation = *static_cast<const int32_t*>(v[0]);
            T* p = static_cast<T*>(v[1]);
            if (!p) return;
            switch (nOperation) {
                case kObjetLibere:
                    p->Release();
                    break;
                case kObjetCopie:
                    if (v[2]) p->CopieObjet(*static_cast<const T*>(v[2]));
                    break;
                case kObjetRAZ:
                    p->RAZObjet();
                    break;
                default:
                    break;
            }
        });
    }

    template <auto Lecture>
    static int Lit(host::STJXAppel* a, CComposanteStandard* c, void** v) {
        return Protege(c, [&] { RendPropriete(a, (Objet(v)->*Lecture)()); });
    }

    template <auto Ecriture>
    static int Ecrit(host::STJXAppel*, CComposanteStandard* c, void** v) {
        using A = typename ArgumentDe<decltype(Ecriture)>::T;
        return Protege(c, [&] { (Objet(v)->*Ecriture)(LitPropriete<A>(Texte(v))); });
    }

    // A write the object accepts without effect.
    static int Ignore(host::STJXAppel*, CComposanteStandard*, void**) { return 0; }
};

}  // namespace yv::cat
