// The copy members' common path, shared by the forms with and without a procedure.
#pragma once

#include <cstdint>

#include "files/copy.h"
#include "runtime/xystring.h"

class CComposanteStandard;

namespace yv::files {

// fCopieFichier: source (a file, a directory or a pattern), destination, options, and the
// caller's procedure when one was given.
bool bCopie(CComposanteStandard& c, const STManipAUB& source, const STManipAUB& cible,
            int32_t nOptions, const RappelCopie* pProcedure);
// fRepCopie: the content of a directory (or a pattern) through bCopie.
bool bRepCopie(CComposanteStandard& c, const STManipAUB& rep, const STManipAUB& cible,
               int32_t nOptions, const RappelCopie* pProcedure);

}  // namespace yv::files
