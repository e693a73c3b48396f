// The user errors of the file-handle, text-file and regular-expression functions, with the
// types of their messages' parameters (texts in messages.txt).
//
// A failure of a file itself (open, read, write, lock...) raises the code of the message that
// describes it (CStreamError::nMessage, below), with the file name, the system's reason and the
// system error number (see LeveFlux in file_binding.h).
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

// Failures of a file stream, by the message describing them (CStreamError::nMessage), with the
// file name: the code is the message's own number; 81916 when the stream named no message.
inline constexpr Message<const wchar_t*> kEchecFlush{28001};
inline constexpr Message<const wchar_t*> kEchecOuvertureCreation{28002};
inline constexpr Message<const wchar_t*> kEchecLecture{28003};
inline constexpr Message<const wchar_t*> kEchecTaille{28004};
inline constexpr Message<const wchar_t*> kEchecPosition{28005};
inline constexpr Message<const wchar_t*> kEchecEcriture{28008};
inline constexpr Message<const wchar_t*> kEchecOuverture{28139};
inline constexpr Message<const wchar_t*> kEchecCreation{28140};
inline constexpr Message<const wchar_t*, const wchar_t*, const wchar_t*> kEchecBlocage{28145};
inline constexpr Message<const wchar_t*> kEchecFlux{81916, 28308};

}  // namespace yv::files::erreurs
