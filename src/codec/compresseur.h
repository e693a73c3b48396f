// Block compressors behind one dispatcher, the pack methods of serialised buffers, and the
// container written by the Korvane functions Compresse / Decompresse.
//
// Container (pack methods 0 and 1), little-endian:
//
//   offset 0  1 byte   kind of the source value: 0 buffer from a caller in Unicode string mode,
//                      1 ANSI string (or buffer from an ANSI-mode caller), 2 Unicode string
//   offset 1  4 bytes  pack method (0 or 1)
//   offset 5  ...      the payload -- a 32-bit length then the data -- as is (method 0) or as
//                      one compressed block (method 1: LZW, see lzw.cpp and bloc.h)
//
// A Unicode string travels as 32-bit little-endian code units, 4 bytes per character.  Pack
// method 2 writes no container at all: the result is the C40 stream of the data alone (c40.cpp),
// which Decompresse, reading it as a container, rejects.  The mode argument carries the pack
// method in its upper 16 bits (default 0x10000); mode -2 designates an external compression
// component that this core does not provide.
#pragma once

#include <memory>
#include <mutex>
#include <string_view>

#include "codec/bloc.h"
#include "codec/c40.h"
#include "codec/lzw.h"
#include "codec/lzw_ancien.h"

namespace yv::codec {

// Abstract block compressor.  Each object serialises its calls with its own mutex; separate
// objects work in parallel.
class CCompresseurBase {
  public:
    virtual ~CCompresseurBase() = default;
    // Total size of the block at the start of `bloc` from its header (-1: unknown method).
    virtual int64_t vdwTailleEntree(ByteView bloc) const;
    // Plain size announced by the header (-1: unknown method).
    virtual int64_t dwTailleDecompression(ByteView bloc) const;
    // Output capacity a caller with a fixed buffer needs to compress n bytes.
    virtual size_t dwTailleBufferCompression(size_t n) const { return n + 7; }

    void Compression(ByteView in, Octets& out);
    BlocStatus Decompression(ByteView in, Octets& out);

  protected:
    virtual void _Compresse(ByteView in, Octets& out) = 0;
    virtual BlocStatus _Decompresse(ByteView in, Octets& out) = 0;

  private:
    std::mutex m_mutex;
};

class CZLWCompresseur final : public CCompresseurBase {
  protected:
    void _Compresse(ByteView in, Octets& out) override { m_clCodeur.Compresse(in, out); }
    BlocStatus _Decompresse(ByteView in, Octets& out) override;
    CZLWCodeur m_clCodeur;
};

class CVieuxBlocCompresseur final : public CCompresseurBase {
  protected:
    void _Compresse(ByteView in, Octets& out) override { m_clCodeur.Compresse(in, out); }
    BlocStatus _Decompresse(ByteView in, Octets& out) override;
    CVieuxBlocCodeur m_clCodeur;
};

// C40 text coder as a block compressor: no header, the stream is the block.
class CCompresseurYVC40 final : public CCompresseurBase {
  public:
    int64_t vdwTailleEntree(ByteView bloc) const override { return int64_t(bloc.size()); }
    int64_t dwTailleDecompression(ByteView bloc) const override {
        return int64_t(c40::TailleDecodage(bloc.size()));
    }
    size_t dwTailleBufferCompression(size_t n) const override { return 2 * n + 1; }

  protected:
    void _Compresse(ByteView in, Octets& out) override { c40::Compresse(in, out); }
    BlocStatus _Decompresse(ByteView in, Octets& out) override;
};

// Dispatcher.  Types: 2 old LZW, 5 C40, 4 (and 1, 3, above 5) LZW, 0 keep the current coder.
class CCompresseur {
  public:
    explicit CCompresseur(int nType = 0) { ChangeMethodeCompression(nType); }
    void ChangeMethodeCompression(int nType);
    int nMethode() const { return m_nMethode; }

    void Compression(ByteView in, Octets& out);
    // Decodes one block.  Unless the expected type is 5, the block's method byte picks the
    // coder (0 stored, 2 old LZW, 4 LZW); the current coder is restored afterwards.
    BlocStatus Decompression(ByteView in, Octets& out, int nTypeAttendu);

  private:
    std::unique_ptr<CCompresseurBase> m_pclCodeur;
    int m_nMethode = -1;
};

// Pack methods of serialised buffers: 0 none, 1 LZW block, 2 C40 stream.
bool bEmballe(int nMethode, ByteView in, Octets& out);
BlocStatus Deballe(int nMethode, ByteView in, Octets& out);

// ---------------------------------------------------------------- Compresse / Decompresse

enum : uint8_t { kGenreBufferUnicode = 0, kGenreAnsi = 1, kGenreUnicode = 2 };
inline constexpr uint32_t kModeCompresseDefaut = 0x10000;
inline constexpr uint32_t kModeExterne = 0xFFFFFFFEu;  // -2

enum class CompresseStatus : uint8_t {
    Ok,
    BadMethod,  // pack method 3 or more (error 80550)
    External,   // mode -2: the external compression component is required
    Corrupt,    // Decompresse: the block or the payload cannot be read
    Memoire,    // the memory of the result cannot be had
};

inline int GetCompressMethod(uint32_t nMode) {
    return int(nMode >> 16);
}

// Appends the result of Compresse for `donnees` (the value's bytes; see UnicodeEnOctets).
CompresseStatus Compresse(ByteView donnees, uint8_t nGenre, uint32_t nMode, Octets& out);
// Appends the data of a container; *pnGenre receives the kind byte.  Fewer than 5 bytes give an
// empty result and Ok.
CompresseStatus Decompresse(ByteView buffer, Octets& out, uint8_t* pnGenre = nullptr);

// The same two straight into caller memory.  Compresse with pack method 1 (the default) writes
// at `dst`, whose room is TailleMaxConteneurLZW(donnees.size()), and returns the length.
inline constexpr size_t TailleMaxConteneurLZW(size_t n) {
    return 5 + CZLWCodeur::TailleMaxBloc(n + 4);
}
size_t CompresseLZWVers(ByteView donnees, uint8_t nGenre, uint8_t* dst);
// Decompresse writing the data at the start of `zone`; nTaille receives their length (0 on
// failure).
CompresseStatus DecompresseVers(ByteView buffer, ZoneSortie& zone, size_t& nTaille,
                                uint8_t* pnGenre = nullptr);

// A wide string as 32-bit little-endian code units.
Octets UnicodeEnOctets(std::wstring_view s);
// The reverse (the length must be a multiple of 4).
std::wstring OctetsEnUnicode(ByteView b);

}  // namespace yv::codec
