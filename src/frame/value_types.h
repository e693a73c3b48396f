// The library-side value types that travel across the host boundary by value (currency,
// date-time, duration, variant), complete for the handlers that copy them.
#pragma once

#include "datetime/calendar.h"
#include "numbers/money.h"
#include "runtime/any.h"
