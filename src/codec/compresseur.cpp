// Block compressor dispatcher, pack methods and the Compresse container (layout in
// compresseur.h).
#include "codec/compresseur.h"

#include <cstring>

#include "codec/grand_bloc.h"

namespace yv::codec {

// Both size queries read only the block header; a header LisEnteteBloc cannot read gives -1.
int64_t CCompresseurBase::vdwTailleEntree(ByteView bloc) const {
    auto e = LisEnteteBloc(bloc);
    return e ? int64_t(e->TailleTotale()) : -1;
}

int64_t CCompresseurBase::dwTailleDecompression(ByteView bloc) const {
    auto e = LisEnteteBloc(bloc);
    return e ? int64_t(e->dwTailleDecodee) : -1;
}

void CCompresseurBase::Compression(ByteView in, Octets& out) {
    // The object's own mutex makes calls on the same coder run one at a time.
    std::lock_guard<std::mutex> verrou(m_mutex);
    _Compresse(in, out);
}

BlocStatus CCompresseurBase::Decompression(ByteView in, Octets& out) {
    std::lock_guard<std::mutex> verrou(m_mutex);
    return _Decompresse(in, out);
}

BlocStatus CZLWCompresseur::_Decompresse(ByteView in, Octets& out) {
    return DecompresseZLW(in, out);
}

BlocStatus CVieuxBlocCompresseur::_Decompresse(ByteView in, Octets& out) {
    return DecompresseVieuxLZW(in, out);
}

BlocStatus CCompresseurYVC40::_Decompresse(ByteView in, Octets& out) {
    const size_t base = out.size();
    if (c40::Decompresse(in, out) == C40Status::Ok) return BlocStatus::Ok;
    // On failure the output is cut back to its length before the call, so bytes already in `out`
    // are kept and no partial result remains.
    out.resize(base);
    return BlocStatus::Corrupt;
}

void CCompresseur::ChangeMethodeCompression(int nType) {
    switch (nType) {
        case 0:
            // Type 0 builds an LZW coder only when there is none yet. Otherwise the current coder
            // and method stay, e.g. a C40 coder set by type 5 is kept.
            if (m_pclCodeur) return;
            m_pclCodeur = std::make_unique<CZLWCompresseur>();
            m_nMethode = 0;
            return;
        case 2:
            if (m_nMethode == 2 && m_pclCodeur) return;
            m_pclCodeur = std::make_unique<CVieuxBlocCompresseur>();
            m_nMethode = 2;
            return;
        case 5:
            if (m_nMethode == 5 && m_pclCodeur) return;
            m_pclCodeur = std::make_unique<CCompresseurYVC40>();
            m_nMethode = 5;
            return;
        default:
            // Any other type (1, 3, 4, above 5, negative) means LZW as method 4. An LZW coder
            // already built for method 0 or 4 is reused instead of rebuilt.
            if ((m_nMethode == 4 || m_nMethode == 0) && m_pclCodeur) {
                m_nMethode = 4;
                return;
            }
            m_pclCodeur = std::make_unique<CZLWCompresseur>();
            m_nMethode = 4;
            return;
    }
}

void CCompresseur::Compression(ByteView in, Octets& out) {
    // The constructor always installs a coder, so m_pclCodeur is not null here.
    m_pclCodeur->Compression(in, out);
}

BlocStatus CCompresseur::Decompression(ByteView in, Octets& out, int nTypeAttendu) {
    if (nTypeAttendu == 5) {
        // An expected type of 5 switches the dispatcher to C40, and it stays there after this
        // call.
        ChangeMethodeCompression(5);
        return m_pclCodeur->Decompression(in, out);
    }
    if (in.empty()) return BlocStatus::Truncated;
    const uint8_t nBloc = u8(in)[0];
    if (nBloc == kBlocStocke) return DecodeBlocStocke(in, out);
    if (nBloc == kBlocVieuxLZW) {
        // Use a separate coder for the old method so that the current one is kept.
        if (m_nMethode == 2) return m_pclCodeur->Decompression(in, out);
        return DecompresseVieuxLZW(in, out);
    }
    // LZW blocks go through the free function, so the current coder is left untouched.
    if (nBloc == kBlocLZW) return DecompresseZLW(in, out);
    return BlocStatus::UnknownMethod;
}

// Each method 1 call uses a fresh LZW coder. An unknown method answers false and leaves `out`
// unchanged.
bool bEmballe(int nMethode, ByteView in, Octets& out) {
    switch (nMethode) {
        case 0:
            out.insert(out.end(), in.begin(), in.end());
            return true;
        case 1: {
            CZLWCodeur codeur;
            codeur.Compresse(in, out);
            return true;
        }
        case 2:
            c40::Compresse(in, out);
            return true;
        default:
            return false;
    }
}

BlocStatus Deballe(int nMethode, ByteView in, Octets& out) {
    switch (nMethode) {
        case 0:
            out.insert(out.end(), in.begin(), in.end());
            return BlocStatus::Ok;
        case 1: {
            if (in.empty()) return BlocStatus::Truncated;
            const uint8_t nBloc = u8(in)[0];
            // Pack method 1 also accepts old LZW blocks, told apart by the block's first byte.
            if (nBloc == kBlocVieuxLZW) return DecompresseVieuxLZW(in, out);
            return DecompresseZLW(in, out);
        }
        case 2: {
            const size_t base = out.size();
            if (c40::Decompresse(in, out) == C40Status::Ok) return BlocStatus::Ok;
            out.resize(base);
            return BlocStatus::Corrupt;
        }
        default:
            return BlocStatus::UnknownMethod;
    }
}

namespace {

// The LZW block of the payload of pack method 1 (its 32-bit length, then the data) at dst.
size_t CompresseLZWBloc(ByteView donnees, uint8_t* dst) {
    // The 32-bit length and the data are compressed together as one block, so the length is inside
    // the compressed stream.
    uint8_t longueur[4];
    storeLE32(longueur, uint32_t(donnees.size()));
    CZLWCodeur codeur;
    return codeur.CompresseVers(ByteView(reinterpret_cast<const std::byte*>(longueur), 4), donnees,
                                dst);
}

}  // namespace

size_t CompresseLZWVers(ByteView donnees, uint8_t nGenre, uint8_t* dst) {
    // Container header: kind byte, then pack method 1. For 10 data bytes the block encodes 14
    // payload bytes and the result is 5 plus the block length.
    dst[0] = nGenre;
    storeLE32(dst + 1, 1);
    return 5 + CompresseLZWBloc(donnees, dst + 5);
}

CompresseStatus Compresse(ByteView donnees, uint8_t nGenre, uint32_t nMode, Octets& out) {
    // Mode -2 appends nothing.
    if (nMode == kModeExterne) return CompresseStatus::External;
    // The method sits in the top 16 bits: 0x10000 gives 1, 0x20000 gives 2 (C40, no header),
    // 0x30000 gives BadMethod.
    const int nMethode = GetCompressMethod(nMode);
    if (nMethode >= 3) return CompresseStatus::BadMethod;
    if (nMethode == 2) {
        c40::Compresse(donnees, out);
        return CompresseStatus::Ok;
    }
    out.push_back(std::byte{nGenre});
    appendLE32(out, uint32_t(nMethode));
    // Method 0 writes 9 + n bytes: kind, method, length, then the data.
    if (nMethode == 0) {
        appendLE32(out, uint32_t(donnees.size()));
        out.insert(out.end(), donnees.begin(), donnees.end());
        return CompresseStatus::Ok;
    }
    const size_t base = out.size();
    ReserveGrand(out, CZLWCodeur::TailleMaxBloc(donnees.size() + 4));
    // The output is grown to the worst-case block size, coded in place, then cut to the length
    // actually written.
    out.resize(base + CZLWCodeur::TailleMaxBloc(donnees.size() + 4));
    out.resize(base + CompresseLZWBloc(donnees, u8(out) + base));
    return CompresseStatus::Ok;
}

CompresseStatus Decompresse(ByteView buffer, Octets& out, uint8_t* pnGenre) {
    // The method is checked before *pnGenre is written, so BadMethod leaves the kind unset.
    if (buffer.size() < 5) return CompresseStatus::Ok;
    const uint8_t* p = u8(buffer);
    const uint32_t nMethode = loadLE32(p + 1);
    if (nMethode >= 3) return CompresseStatus::BadMethod;
    if (pnGenre) *pnGenre = p[0];
    const ByteView code = buffer.subspan(5);
    if (nMethode == 0) {
        if (code.size() < 4) return CompresseStatus::Corrupt;
        const uint32_t n = loadLE32(u8(code));
        // The length must fit in what follows it; a longer claim is Corrupt.
        if (n > code.size() - 4) return CompresseStatus::Corrupt;
        out.insert(out.end(), code.begin() + 4, code.begin() + 4 + n);
        return CompresseStatus::Ok;
    }
    // Decoded in place behind what `out` holds, then the length field is taken out.
    const size_t base = out.size();
    // Method 1 unpacks as LZW; method 2 reads the bytes after the header as a C40 stream.
    if (Deballe(nMethode == 1 ? 1 : 2, code, out) != BlocStatus::Ok) {
        out.resize(base);
        return CompresseStatus::Corrupt;
    }
    const size_t nDecode = out.size() - base;
    const uint32_t n = nDecode < 4 ? 0 : loadLE32(u8(out) + base);
    // Example: 14 decoded bytes holding the length 10 keep 10 bytes. The memmove slides them over
    // the length field, and any bytes past the stated length are dropped.
    if (nDecode < 4 || n > nDecode - 4) {
        out.resize(base);
        return CompresseStatus::Corrupt;
    }
    std::memmove(u8(out) + base, u8(out) + base + 4, n);
    out.resize(base + n);
    return CompresseStatus::Ok;
}

CompresseStatus DecompresseVers(ByteView buffer, ZoneSortie& zone, size_t& nTaille,
                                uint8_t* pnGenre) {
    // Zeroed first so that every failure leaves a length of 0.
    nTaille = 0;
    const uint8_t* p = u8(buffer);
    // Pack method 1 with an LZW or stored block decodes in place: the length field goes aside.
    if (buffer.size() >= 6 && loadLE32(p + 1) == 1 && (p[5] == kBlocLZW || p[5] == kBlocStocke)) {
        if (pnGenre) *pnGenre = p[0];
        uint8_t longueur[4];
        size_t n = 0;
        const BlocStatus s = DecompresseZLWVers(buffer.subspan(5), 4, longueur, zone, n);
        if (s == BlocStatus::Memoire) return CompresseStatus::Memoire;
        if (s != BlocStatus::Ok || loadLE32(longueur) > n) return CompresseStatus::Corrupt;
        nTaille = loadLE32(longueur);
        return CompresseStatus::Ok;
    }
    Octets out;
    const CompresseStatus s = Decompresse(buffer, out, pnGenre);
    // An empty result returns without touching the zone.
    if (s != CompresseStatus::Ok || out.empty()) return s;
    uint8_t* a = zone.Agrandit(out.size());
    if (!a) return CompresseStatus::Memoire;
    std::memcpy(a, out.data(), out.size());
    nTaille = out.size();
    return CompresseStatus::Ok;
}

Octets UnicodeEnOctets(std::wstring_view s) {
    Octets o(s.size() * 4);
    // Each code unit takes 4 little-endian bytes, e.g. L"A" becomes 41 00 00 00.
    for (size_t i = 0; i < s.size(); ++i) storeLE32(u8(o) + 4 * i, uint32_t(s[i]));
    return o;
}

std::wstring OctetsEnUnicode(ByteView b) {
    // Bytes past the last multiple of 4 are ignored.
    std::wstring s(b.size() / 4, L'\0');
    for (size_t i = 0; i < s.size(); ++i) s[i] = wchar_t(loadLE32(u8(b) + 4 * i));
    return s;
}

}  // namespace yv::codec
