// Everything the generated catalogue tables need: the record layouts, the handler template and
// the complete value types that handlers pass by value.
#pragma once

#include "frame/catalogue.h"
#include "frame/composante.h"
#include "frame/handler.h"
#include "frame/value_types.h"
