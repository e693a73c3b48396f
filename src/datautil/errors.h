// The errors of the data and utility functions (system information, tables, parameters, INI
// files, patterns, export), with the types of their messages' parameters.  The texts of the
// system information messages are in frame/messages.txt (message = code - 50000).
#pragma once

#include "frame/kit.h"

namespace yv::datautil::erreurs {

using kit::Message;

inline constexpr Message<int32_t> kGenreVersion{80144};   // kind asked of SysVersionWindows
inline constexpr Message<int32_t> kGenreMemoire{80145};   // kind asked of SysEspace
inline constexpr Message<const wchar_t*> kEnvironnement{80151};  // variable name

}  // namespace yv::datautil::erreurs
