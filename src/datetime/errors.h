// The errors of the date and time functions: the message raised for each failure status of the
// calendar checks (calendar.h) and of the operations (operations.h), with the types of the
// message's parameters (texts in messages.txt).
//
// 81902 is this library's own code, outside the range the runtime documents: the system refused
// to set the clock (DateSys, HeureSys, DateHeureSys); the system error number and its text are
// attached to it.
#pragma once

#include <cstdint>

#include "frame/kit.h"

namespace yv::dt::erreurs {

using kit::Message;

inline constexpr Message<> kDateLongueur{80121};
inline constexpr Message<> kDateChiffre{80122};
inline constexpr Message<> kDateAnneeZero{80123};
inline constexpr Message<> kDateTrou1582{80124};
inline constexpr Message<> kDateMois{80125};
inline constexpr Message<int32_t> kDateJour{80126};      // greatest day of the month
inline constexpr Message<int32_t> kDate29Fevrier{80127};  // year
inline constexpr Message<> kHeureChiffre{80128};
inline constexpr Message<int32_t> kHeureSecondes{80129};
inline constexpr Message<int32_t> kHeureMinutes{80130};
inline constexpr Message<int32_t> kHeureHeures{80131};
inline constexpr Message<> kHeureNegative{80120};
inline constexpr Message<int32_t> kNumeroJour{80132};
inline constexpr Message<const wchar_t*> kDateArgument{80134};
inline constexpr Message<> kHeureArgument{80135};
inline constexpr Message<> kConversionUTC{80051};
// Code 80700 is shared with the number functions, whose text takes a size: the week option
// has its own text.
inline constexpr Message<> kOptionSemaine{80700, 25889};
inline constexpr Message<const wchar_t*> kValeurTropLongue{81842};
inline constexpr Message<> kFuseauVide{81865};
inline constexpr Message<> kHorlogeRefusee{81902};

// Not an error: a user message added to the error object (the value).
inline constexpr uint32_t kMessageDateHeureInvalide = 7319;

}  // namespace yv::dt::erreurs
