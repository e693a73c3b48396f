// Fuzz target: compacted-file container and the older format's header.  The input is written to
// a scratch file and restored into another; the sizes are read.  Never crashes; a success never
// writes more than the recorded size; a failure leaves no destination.
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "codec/compactage.h"

namespace cp = yv::codec::compactage;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The scratch folder goes when the process ends normally.
    static char modele[] = "/tmp/yv-fuzz-compactage-XXXXXX";
    static const std::string dossier = [] {
        std::string d(mkdtemp(modele));
        std::atexit([] {
            ::unlink((std::string(modele) + "/a").c_str());
            ::unlink((std::string(modele) + "/d").c_str());
            ::rmdir(modele);
        });
        return d;
    }();
    const std::string archive = dossier + "/a", dest = dossier + "/d";
    FILE* f = std::fopen(archive.c_str(), "wb");
    if (!f) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    uint32_t t, p;
    cp::LitAncienFormat(data, size, t, p);
    const int64_t nTaille = cp::TailleDecompacte(archive);
    cp::TailleCompacte(archive);
    const cp::CodeCompactage c = cp::Decompacte(archive, dest, 0, nullptr);
    struct stat st;
    const bool bExiste = ::stat(dest.c_str(), &st) == 0;
    if (c != cp::kOk && bExiste) std::abort();
    if (c == cp::kOk && nTaille >= 0 && st.st_size != nTaille) std::abort();
    ::unlink(dest.c_str());
    return 0;
}
