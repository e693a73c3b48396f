// Compiled with the runtime's include root only: must not compile, the runtime sees no core.
#include "datetime/calendar.h"
