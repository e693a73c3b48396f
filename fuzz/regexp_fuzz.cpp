// Fuzz target: regular expressions (compile, anchored match, groups, replacement) and the URL
// splitter.  Input: flags byte, then pattern NUL subject NUL replacement.
#include <cstddef>
#include <cstdint>

#include "datautil/pattern.cpp"
#include "entree_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const uint8_t flags = data[0];
    auto parts = yv::fuzz::Parts(data + 1, size - 1, 3);
    yv::du::CRegExp re;
    if (re.nCompile(parts[0], (flags & 1) == 0) == 0) {
        int n = re.nMatch(parts[1], flags >> 4, 0);
        if (n >= 0) {
            for (int i = 0; i < re.nGroupes(); ++i) (void)re.Groupe(i);
        }
        (void)re.bMatch(parts[1]);
        if (flags & 2) (void)re.Remplace(parts[1].substr(0, 256), parts[2]);
    }
    (void)yv::du::URLExtraitChemin(parts[1], 1023u & (flags * 37u));
    return 0;
}
