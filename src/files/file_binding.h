// What the file members share: checking a handle, reporting a stream's failure, and the caller's
// texts in the handle's encoding.  Included by the *_functions.cpp files of this folder only.
#pragma once

#include <string>
#include <string_view>

#include "files/handle_table.h"
#include "files/xstream.h"
#include "frame/composante.h"

namespace yv::files {

// Raises a stream's failure at level 2: the code and message that describe it (with the file
// name, see errors.h), then the system's reason; the system error number (or kLockConflict) is
// kept as the error's system code.
void LeveFlux(CComposanteStandard& compo, const CStreamError& e);

// The entry of a valid handle; raises 80022 with the handle (at level 2 when bNiveau2) and
// answers null otherwise.
_stINFOFIC* pHandle(CComposanteStandard& compo, int32_t nHandle, bool bNiveau2 = false);
// Same, for operations only a disk file has: 80406 for another kind.
_stINFOFIC* pHandleFichier(CComposanteStandard& compo, int32_t nHandle, bool bNiveau2 = false);

// The characters of the bytes 80-9F in code page 1252, where it differs from Latin-1 (the five
// undefined bytes stay as they are).
inline constexpr wchar_t kCp1252_80_9F[32] = {
    0x20AC, 0x81,   0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x8D,   0x017D, 0x8F,   0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D,   0x017E, 0x0178};

// Wide text -> 8-bit text of the current code page, and back (code page 1252 directly).
std::string VersAnsi(std::wstring_view w, int nCodePage);
std::wstring DepuisAnsi(std::string_view s, int nCodePage);

}  // namespace yv::files
