// Fuzz target: LZW block coder.  The first byte chooses how many times the rest is repeated
// (long strings, resets) and the probes of the hash look-ups; every way of finding the codes
// must give the same block, and the block must decode to the input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "codec/lzw.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    namespace yc = yv::codec;
    if (size == 0) return 0;
    const unsigned fois = 1 + (data[0] >> 3), essais = 1 + (data[0] & 7);
    yc::Octets in;
    for (unsigned k = 0; k < fois; ++k)
        for (size_t i = 1; i < size; ++i) in.push_back(std::byte(data[i] + k * (data[0] & 1)));
    using R = yc::CZLWCodeur::Recherche;
    yc::Octets attendu;
    yc::CZLWCodeur().Compresse(in, attendu);
    for (auto [r, n] : {std::pair{R::Slots, 32}, std::pair{R::Hachage, int(essais)}}) {
        yc::CZLWCodeur c;
        c.ChoisitRecherche(r, n);
        yc::Octets out;
        c.Compresse(in, out);
        if (out != attendu) std::abort();
    }
    yc::Octets retour;
    if (yc::DecompresseZLW(attendu, retour) != yc::BlocStatus::Ok || retour != in) std::abort();
    return 0;
}
