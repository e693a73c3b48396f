// User errors of the service functions (binding side only).
#pragma once

#include "frame/kit.h"

namespace yv::sys::erreurs {

// ServiceInstalle run without root rights.
inline constexpr kit::Message<> kDroitsRoot{80014};
inline constexpr kit::Message<> kGestionnaireServices{81600};
// The service's name is given with each of the following.
inline constexpr kit::Message<const wchar_t*> kServiceAbsent{81601};
inline constexpr kit::Message<const wchar_t*> kServiceControle{81602};
inline constexpr kit::Message<const wchar_t*> kServiceDemarrage{81603};
inline constexpr kit::Message<const wchar_t*> kServiceArret{81604};
inline constexpr kit::Message<const wchar_t*> kServiceEtat{81605};
inline constexpr kit::Message<const wchar_t*> kServiceSuppression{81606};
inline constexpr kit::Message<> kServiceInstallation{81607};

}  // namespace yv::sys::erreurs
