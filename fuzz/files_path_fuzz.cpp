// Fuzz target: path names.  Raw names survive the trip through wide text; a path's parts put
// back together give the path; absolute forms hold no "//", "/./" or "/../".
#include <cstddef>
#include <cstdint>
#include <string>

// The path core carries no host dependency; it is compiled into the target here.
#include "../src/files/paths.cpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string raw(reinterpret_cast<const char*>(data), size);
    std::string sansBarre = raw;
    for (auto& c : sansBarre) {
        if (c == '\\') c = '/';
    }
    const std::wstring w = yv::files::NomAffiche(raw);
    if (yv::files::NomSysteme(w) != sansBarre) __builtin_trap();

    const yv::files::PartiesChemin p = yv::files::DecoupeChemin(w);
    if (std::wstring(p.repertoire) + std::wstring(p.nom) + std::wstring(p.extension) != w)
        __builtin_trap();

    std::string absolu;
    if (yv::files::bCheminAbsolu("/" + sansBarre, absolu)) {
        if (absolu.empty() || absolu[0] != '/') __builtin_trap();
        for (const char* bad : {"//", "/./", "/../"}) {
            if (absolu.find(bad) != std::string::npos) __builtin_trap();
        }
    }
    return 0;
}
