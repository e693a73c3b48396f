// Compiled with the cores' include root only: the ABI headers, the runtime and the other
// subsystems' cores are visible to a core.
#include "codec/crc.h"
#include "abi/host_api.h"
#include "runtime/xystring.h"
