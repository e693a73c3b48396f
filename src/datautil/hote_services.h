// Services of the host that no interface slot carries: the clipboard, the project's names and
// the list of countries.  The host module exports them as C functions found by name (as it
// exports the value-conversion service); a host without them leaves the functions that need
// them failing quietly (false, empty text).
//
//   int  yvhost_PressePapierEcrit(int format, const void* data, uint32_t size, int append)
//        format 1 8-bit text, 13 wide text (wchar_t units), 3 bytes; answers 1 when stored
//   int64_t yvhost_PressePapierLit(int format, void* dest, uint32_t capacity)
//        size of the content of that format (copied when it fits), -1 when absent
//   int  yvhost_PressePapierImage(int32_t* height, int32_t* width)   1 when an image is held
//   int  yvhost_ProjetElement(int item, wchar_t* dest, uint32_t capacity)
//        item 0 the project's name, 12 and 13 its two directory names; characters copied
//        (terminated), -1 when unknown
//   int  yvhost_ListePays(const char* language, wchar_t* dest, uint32_t capacity)
//        "CODE\tName" lines separated by CR LF in that language; characters needed
#pragma once

#include <cstdint>
#include <string>

namespace yv::hote {

void* pFonction(const char* pszNom);

template <typename F>
F* Fonction(const char* pszNom) {
    return reinterpret_cast<F*>(pFonction(pszNom));
}

using PFNPressePapierEcrit = int(int, const void*, uint32_t, int);
using PFNPressePapierLit = int64_t(int, void*, uint32_t);
using PFNPressePapierImage = int(int32_t*, int32_t*);
using PFNProjetElement = int(int, wchar_t*, uint32_t);
using PFNListePays = int(const char*, wchar_t*, uint32_t);

// The host's language: "en" or "fr" (query item 2).
std::string LangueHote();

// The project element, empty when the host does not know it.
std::wstring ProjetElement(int nElement);

}  // namespace yv::hote
