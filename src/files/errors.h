// The user errors of the file-handle, text-file and regular-expression functions, with the
// types of their messages' parameters (texts in messages.txt).
//
// A failure of a file itself (open, read, write, lock...) is not a user error: the member copies
// the stream's error (CStreamError: system error and the message describing it, with the file
// name) into the component's error object at level 2 (see file_binding.h).
#pragma once

#include "frame/kit.h"

namespace yv::files::erreurs {

using kit::Message;

inline constexpr Message<> kTablePleine{80021};
inline constexpr Message<int32_t> kHandleInvalide{80022, 30022};  // the handle
inline constexpr Message<int32_t> kOrigineInvalide{80023};        // the origin
inline constexpr Message<> kMemoire{80041};
inline constexpr Message<const wchar_t*> kFichierInexistant{80067};  // the name
inline constexpr Message<> kZoneMemoire{80406};
inline constexpr Message<const wchar_t*> kMotifInvalide{80500};  // the engine's reason
inline constexpr Message<> kTropDeGroupes{80501};
inline constexpr Message<> kVariableSansGroupe{80502};
inline constexpr Message<int32_t> kModeTexteInvalide{80700, 28150};  // the mode
inline constexpr Message<int32_t, int32_t> kAdresseNulle{81812};     // address, size
inline constexpr Message<const wchar_t*, int32_t> kElementBibliotheque{81917,
                                                                       28309};  // name, library

// The code raised when a file or directory operation fails, from the message describing it: the
// messages 28001 to 28145 are their own codes; the library's own messages 28301 to 28306 (and
// 28308 for a failure without a message) take the codes 81910 to 81916.
inline constexpr uint32_t nCodeEchec(uint32_t nMessage) {
    if (nMessage >= 28301 && nMessage <= 28306) return 81910 + (nMessage - 28301);
    if (nMessage >= 28001 && nMessage <= 28145) return nMessage;
    return 81916;
}
inline constexpr uint32_t kMessageEchecSansTexte = 28308;  // the file name

}  // namespace yv::files::erreurs
