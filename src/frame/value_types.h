// The library-side value types that travel across the host boundary by value (currency,
// date-time, duration, variant), complete for the handlers that copy them.
#pragma once

#if __has_include("numbers/money.h")
#include "numbers/money.h"
#endif
#if __has_include("datetime/datetime.h")
#include "datetime/datetime.h"
#endif
#if __has_include("runtime/any.h")
#include "runtime/any.h"
#endif
