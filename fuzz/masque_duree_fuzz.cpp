// Fuzz target: duration masks (masque_duree.h), writing a duration from the input and reading
// text back. Input: 8 bytes of duration, then mask NUL text.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "datetime/masque_duree.h"
#include "entree_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    int64_t n = 0;
    const size_t k = size < sizeof n ? size : sizeof n;
    std::memcpy(&n, data, k);
    auto parts = yv::fuzz::Parts(data + k, size - k, 2);
    const std::wstring masque = yv::fuzz::Large(parts[0]);
    const std::wstring texte = yv::fuzz::Large(parts[1]);
    yv::dt::DureeVersTexte(n, masque);
    if (const auto d = yv::dt::TexteVersDuree(texte, masque)) yv::dt::DureeVersTexte(*d, masque);
    return 0;
}
