// User errors of the process and shared-memory functions (binding side only).
#pragma once

#include "frame/kit.h"

namespace yv::sys::erreurs {

// The program cannot be run: its name (cut to 260 characters when longer), then the system's
// text and number ("text (n)").
inline constexpr kit::Message<const wchar_t*, const wchar_t*> kLancement{80400};
// ExeInfo: the file exists but is not a regular file (a FIFO, a device, a directory).
inline constexpr kit::Message<const wchar_t*> kPasUnFichier{80067};
// ExeDonnePID: unknown kind.
inline constexpr kit::Message<int32_t> kGenreIdentifiant{80110};
// fMemAttend: not a valid file handle.
inline constexpr kit::Message<int32_t> kHandleInvalide{80022, 30022};
inline constexpr kit::Message<> kMemoire{80041};
// fMemOuvre: the zone cannot be opened, created, attached or registered (system error attached).
inline constexpr kit::Message<const wchar_t*, const wchar_t*> kZoneOuverture{81508};
// fMemAttend: the handle is not a shared memory zone.
inline constexpr kit::Message<int32_t> kPasUneZone{81509};
// fMemOuvre: the notification procedure cannot be installed.
inline constexpr kit::Message<const wchar_t*, const wchar_t*> kProcedureNotification{81510};

}  // namespace yv::sys::erreurs
