// The errors of the data and utility functions (system information, tables, parameters, INI
// files, patterns, export), with the types of their messages' parameters.  The texts of the
// system information messages are in frame/messages.txt (message = code - 50000).
#pragma once

#include "frame/kit.h"

namespace yv::datautil::erreurs {

using kit::Message;

inline constexpr Message<int32_t> kGenreVersion{80144};          // kind asked of SysVersionWindows
inline constexpr Message<int32_t> kGenreMemoire{80145};          // kind asked of SysEspace
inline constexpr Message<const wchar_t*> kEnvironnement{80151};  // variable name

// Memory tables.
inline constexpr Message<> kTableAbsente{80261};
inline constexpr Message<int32_t, int32_t> kChampTropLong{80263};  // length, limit
// INI files and saved parameters.
inline constexpr Message<const wchar_t*> kEcritureIni{80294};  // file name
inline constexpr Message<int32_t> kModeParametre{80700,
                                                 31950};  // mode (80700's text is the numbers')
inline constexpr Message<> kParametreVide{80800};
// This library's own codes: names and values the INI format cannot hold (they would be read
// back as other lines), and project names that would place the parameters file elsewhere.
inline constexpr Message<const wchar_t*> kSectionRefusee{81930};  // the section
inline constexpr Message<const wchar_t*> kCleRefusee{81931};      // the key
inline constexpr Message<const wchar_t*> kValeurRefusee{81932};   // the key
inline constexpr Message<const wchar_t*> kProjetRefuse{81933};    // the name
// Warnings of the access-time diagnostics (reported, the call does not fail).
inline constexpr Message<const wchar_t*, int32_t> kAccesReseauLent{81700};  // file, milliseconds
inline constexpr Message<const wchar_t*, int32_t> kParametresVolumineux{81702};  // file, 32 (KB)
// Table export.
inline constexpr Message<const wchar_t*> kPasUneTable{80232};  // the table's name
inline constexpr Message<int32_t> kOptionsExport{80233};
// Random numbers and passwords.
inline constexpr Message<int32_t, int32_t> kBornesHasard{80210};  // a, b
inline constexpr Message<int32_t> kBorneHasard{80260};
inline constexpr Message<int32_t> kLongueurMotDePasse{81844};

}  // namespace yv::datautil::erreurs
