// The -lh5- coding of the LHA archiver: LZ77 over an 8 KiB sliding dictionary followed by static
// Huffman coding, one set of code tables per block.  See lh5.cpp for the bit stream.
//
// Both directions stream: the encoder pulls the source through a `Lh5Source` and pushes coded
// bytes into a `Lh5Sink`; the decoder pulls coded bytes and hands out the decoded data piece by
// piece, so a caller can stop between two pieces.  Nothing here knows about files or the host.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace yv::codec::lh5 {

inline constexpr int kDicBit = 13;
inline constexpr int kDicSiz = 1 << kDicBit;  // 8,192-byte dictionary
inline constexpr int kMaxMatch = 256;
inline constexpr int kThreshold = 3;                          // shortest match
inline constexpr int kNC = 255 + kMaxMatch + 2 - kThreshold;  // 510 literal/length codes
inline constexpr int kNP = kDicBit + 1;                       // 14 position classes
inline constexpr int kNT = 16 + 3;                            // 19 code-length codes
inline constexpr int kCBit = 9, kPBit = 4, kTBit = 5;
inline constexpr size_t kTailleTamponSortie = 16384;  // symbols buffered before a block is coded

enum class Lh5Status : uint8_t {
    Ok,
    Incompressible,  // encoder: the coded data would not be smaller than the source
    ReadError,       // the source could not be read
    WriteError,      // the sink refused bytes
    NoMemory,
    Stopped,    // the stop flag was seen
    Corrupt,    // decoder: impossible tables or codes
    Truncated,  // decoder: the coded data ends before the decoded size is reached
};

// Byte source: fills up to n bytes, returns the count (0 at the end), or -1 on a read error.
class Lh5Source {
  public:
    virtual ~Lh5Source() = default;
    virtual ptrdiff_t Lire(uint8_t* p, size_t n) = 0;
};

// Byte sink: takes all n bytes or returns false.
class Lh5Sink {
  public:
    virtual ~Lh5Sink() = default;
    virtual bool Ecrire(const uint8_t* p, size_t n) = 0;
};

// Encodes nTailleSource bytes of `in` into `out` and sets nTailleCodee.  Returns Incompressible
// as soon as the coded size would reach the source size (an empty source included); the bytes
// written until then are to be discarded by the caller.  `pStop`, when given, is read after each
// match: a true value ends the coding with Stopped.
Lh5Status Encode(Lh5Source& in, uint64_t nTailleSource, Lh5Sink& out, uint64_t& nTailleCodee,
                 const std::atomic<bool>* pStop = nullptr);

// Decoder of one -lh5- stream of nTailleCodee coded bytes.  Never reads more than nTailleCodee
// bytes from the source.
class Lh5Decodeur {
  public:
    Lh5Decodeur(Lh5Source& in, uint64_t nTailleCodee);
    ~Lh5Decodeur();
    Lh5Decodeur(const Lh5Decodeur&) = delete;
    Lh5Decodeur& operator=(const Lh5Decodeur&) = delete;
    // Decodes exactly n more bytes into p.  After an error every later call fails the same way.
    Lh5Status Lire(uint8_t* p, size_t n);

  private:
    struct Etat;
    std::unique_ptr<Etat> m_p;
};

// In-memory helpers (tests, fuzzing).
Lh5Status EncodeMemoire(const uint8_t* p, size_t n, std::vector<uint8_t>& out);
Lh5Status DecodeMemoire(const uint8_t* p, size_t n, size_t nTailleDecodee,
                        std::vector<uint8_t>& out);

}  // namespace yv::codec::lh5
