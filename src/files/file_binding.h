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

// Wide text -> 8-bit text of the current code page, and back (code page 1252 directly).
std::string VersAnsi(std::wstring_view w, int nCodePage);
std::wstring DepuisAnsi(std::string_view s, int nCodePage);

}  // namespace yv::files
