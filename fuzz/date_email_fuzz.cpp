// Fuzz target: the e-mail date reader (operations.h LitDateEmail), to UTC and to local time;
// what is read is written back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <string_view>

#include "datetime/operations.h"

// A zone with summer time, so that the local conversions meet the gaps and overlaps.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
    tzset();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view texte(reinterpret_cast<const char*>(data), size);
    yv::dt::CDateTimeBase dt;
    if (yv::dt::LitDateEmail(texte, dt, false)) yv::dt::EcritDateEmail(dt);
    if (yv::dt::LitDateEmail(texte, dt, true)) yv::dt::EcritDateEmail(dt);
    return 0;
}
