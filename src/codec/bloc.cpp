// Compressed block frame (see bloc.h for the layout).
#include "codec/bloc.h"

namespace yv::codec {

// Takes the method byte and the first length from every frame, and reads the plain length only for
// methods 2 and 4.
std::optional<BlocEntete> LisEnteteBloc(ByteView bloc) {
    if (bloc.size() < kEnteteStocke) return std::nullopt;
    const uint8_t* p = u8(bloc);
    BlocEntete e{};
    e.nMethode = p[0];
    e.dwTailleCodee = loadLE32(p + 1);
    // A stored block has no separate plain length, so it equals the stored length.
    if (e.nMethode == kBlocStocke) {
        e.dwTailleDecodee = e.dwTailleCodee;
        e.nTailleEntete = kEnteteStocke;
        return e;
    }
    if (e.nMethode != kBlocVieuxLZW && e.nMethode != kBlocLZW) return std::nullopt;
    // A method-4 buffer of 8 bytes passes the 5-byte check above but fails here.
    if (bloc.size() < kEnteteCode) return std::nullopt;
    e.dwTailleDecodee = loadLE32(p + 5);
    e.nTailleEntete = kEnteteCode;
    return e;
}

void EcritBlocStocke(ByteView in, Octets& out) {
    out.push_back(std::byte{kBlocStocke});
    appendLE32(out, uint32_t(in.size()));
    out.insert(out.end(), in.begin(), in.end());
}

void EcritEnteteCode(uint8_t* p, uint8_t nMethode, uint32_t dwCodee, uint32_t dwDecodee) {
    p[0] = nMethode;
    storeLE32(p + 1, dwCodee);
    storeLE32(p + 5, dwDecodee);
    // Zeroes the two trailing 00 bytes of the frame; `p` must have room for 11 bytes.
    p[9] = 0;
    p[10] = 0;
}

BlocStatus DecodeBlocStocke(ByteView bloc, Octets& out) {
    auto e = LisEnteteBloc(bloc);
    // A header shorter than 5 bytes is Truncated; otherwise the method byte is not 0, 2 or 4.
    if (!e) return bloc.size() < kEnteteStocke ? BlocStatus::Truncated : BlocStatus::UnknownMethod;
    if (e->nMethode != kBlocStocke) return BlocStatus::UnknownMethod;
    // Stored length 10 needs at least 15 bytes in `bloc`.
    if (!bBlocComplet(*e, bloc)) return BlocStatus::Truncated;
    out.insert(out.end(), bloc.begin() + kEnteteStocke,
               bloc.begin() + kEnteteStocke + e->dwTailleCodee);
    return BlocStatus::Ok;
}

}  // namespace yv::codec
