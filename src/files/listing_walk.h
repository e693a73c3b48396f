// The walk shared by the text and procedure forms of the listing functions.
#pragma once

#include <cstdint>
#include <functional>

#include "files/listing.h"
#include "runtime/xystring.h"

class CComposanteStandard;

namespace yv::files {

inline constexpr int32_t kListeSansSousRep = 0x2;
inline constexpr int32_t kListeInterruption = 0x4;
inline constexpr int32_t kListeDetail = 0x10;
inline constexpr int32_t kListeSansCaches = 0x100;
inline constexpr int32_t kListeSansDescenteCachee = 0x200;
inline constexpr int32_t kListeUnicode = 0x1000;

// Change indicator handed with each entry: 0 same directory as the previous entry, 1 a new
// directory, 2 the first entry when it lies in the starting directory.
using RappelListe = std::function<bool(const Entree& e, int nChangement)>;

// Which form of the listing functions walks: the options words differ.
enum class FormeListe { Procedure, Texte };

// Walks the files (or directories) of a listing mask and hands each to `rappel` (false stops).
// Answers the number of entries handed out, or -1 after raising the error (mask too long, a
// directory that cannot be read).  A starting directory that does not exist lists nothing.
// Options 0x100 and 0x200 belong to the detailed text form of the file listing (0x10) and are
// ignored by every other form.
int64_t nListe(CComposanteStandard& c, const STManipAUB& masque, int32_t nOptions,
               bool bRepertoires, FormeListe eForme, const RappelListe& rappel);

}  // namespace yv::files
