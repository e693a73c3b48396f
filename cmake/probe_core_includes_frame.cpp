// Compiled with the cores' include root only: must not compile, a core cannot see the frame.
#include "frame/composante.h"
