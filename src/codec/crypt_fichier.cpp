/*
 * Turns a source file into a destination file by plain copy, text encoding, encryption, or
 * encryption chained with encoding, and the reverse. The public entry points check their
 * arguments, then hand VersDestination a worker that takes a source descriptor and a destination
 * descriptor and returns a FichierStatus; the worker writes into a temporary file beside the
 * destination. Chaine links two workers through a second temporary file, which it rewinds and
 * reads back through the same descriptor. Chiffre leaves four bytes at the start and fills them
 * last with the plaintext checksum; Dechiffre reads them first and subtracts every plaintext byte
 * from them. RC5 ciphers also get an interleaved path that encrypts eight whole chunks together.
 */
#include "codec/crypt_fichier.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <new>
#include <vector>

#include "codec/ciphers.h"
#include "codec/text_encodings.h"
#include "codec/fichier_io.h"
#include "runtime/posix_io.h"

namespace yv::codec::cryptfichier {
namespace {

namespace fi = yv::codec::fichier;

// UUEncode texts are built in memory: files beyond this size are refused.
constexpr uint64_t kTailleMaxUU = uint64_t(256) << 20;

using fi::Fd;

// A source is a regular file: a FIFO or a device is refused at once, never waited on.
int OuvreLecture(const std::string& chemin) {
    // A path that is not a regular file gives -1, so callers report it as SourceOpen, the same as
    // a failed open.
    const int fd = yv::io::OpenRegularForReading(chemin.c_str());
    return fd == yv::io::kNotRegular ? -1 : fd;
}

// Both Base64 variants are streamed chunk by chunk; every other encoder reads the whole file into
// memory.
bool bBase64(int n) {
    return n == kEncodeBase64NRX || n == kEncodeBase64;
}

// Source fd -> temporary file beside the destination, through `travail`; renamed on success.
template <class F>
FichierStatus VersDestination(int fdSource, const std::string& destination, F travail) {
    // If the temporary file is never validated, the destination is left alone. That covers a
    // failed open, a worker error (returned as is) and a failed Valide, which is reported as
    // DestCreate.
    fi::FichierTemporaire tmp(destination);
    if (!tmp.Ouvert()) return FichierStatus::DestCreate;
    const FichierStatus s = travail(fdSource, tmp.fd());
    if (s != FichierStatus::Ok) return s;
    return tmp.Valide() ? FichierStatus::Ok : FichierStatus::DestCreate;
}

template <class F>
FichierStatus VersDestination(const std::string& source, const std::string& destination,
                              F travail) {
    // Fd owns the source descriptor only while the worker runs, so the source is closed on every
    // return path.
    Fd src(OuvreLecture(source));
    if (src.get() < 0) return FichierStatus::SourceOpen;
    return VersDestination(src.get(), destination, travail);
}

// fi::Copie's code 0 means success and 1 a read error; any other value is a write error.
FichierStatus Copie(int in, int out) {
    switch (fi::Copie(in, out)) {
        case 0:
            return FichierStatus::Ok;
        case 1:
            return FichierStatus::ReadFailed;
        default:
            return FichierStatus::WriteFailed;
    }
}

// The buffer is sized from fstat64 and then cut to the bytes actually read, so a file that shrank
// is handled. Single bytes are then read until end of file, because the file may have grown. Both
// limits use kTailleMaxUU: a 300 MiB file is refused before any read, and growth past 256 MiB is
// refused as it happens.
FichierStatus LitFichierEntier(int fd, std::vector<uint8_t>& v) {
    struct stat64 st;
    if (::fstat64(fd, &st) != 0) return FichierStatus::ReadFailed;
    if (uint64_t(st.st_size) > kTailleMaxUU) return FichierStatus::NoMemory;
    try {
        v.resize(size_t(st.st_size));
        const ptrdiff_t n = fi::LitTout(fd, v.data(), v.size());
        if (n < 0) return FichierStatus::ReadFailed;
        v.resize(size_t(n));
        uint8_t b;  // the file may have grown since
        while (fi::LitTout(fd, &b, 1) == 1) {
            if (v.size() >= kTailleMaxUU) return FichierStatus::NoMemory;
            v.push_back(b);
        }
    } catch (const std::bad_alloc&) {
        return FichierStatus::NoMemory;
    }
    return FichierStatus::Ok;
}

FichierStatus Encode(int in, int out, int nEncodeur, int nGroupes) {
    const auto enc = pclGetEncodeur(nEncodeur);
    if (!enc) return FichierStatus::BadEncoding;
    try {
        if (bBase64(nEncodeur)) {
            // The chunk is 3,000 source bytes per group, so its size is a multiple of 3 and only
            // the last chunk can end in padding. A count of 0 or less sizes the chunk for 20
            // groups but still passes the caller's count to Encode.
            std::vector<uint8_t> morceau(size_t(nGroupes > 0 ? nGroupes : 20) * 3000);
            for (;;) {
                const ptrdiff_t n = fi::LitTout(in, morceau.data(), morceau.size());
                if (n < 0) return FichierStatus::ReadFailed;
                if (n == 0) break;
                const std::string t = enc->Encode(
                    ByteView(reinterpret_cast<const std::byte*>(morceau.data()), size_t(n)),
                    nGroupes);
                if (!fi::EcritTout(out, t.data(), t.size())) return FichierStatus::WriteFailed;
                // A short read means end of file, which saves one read. When the file is an exact
                // number of chunks, the next read returns 0 and the loop stops at the check above.
                if (size_t(n) < morceau.size()) break;
            }
            return FichierStatus::Ok;
        }
        std::vector<uint8_t> tout;
        if (const FichierStatus s = LitFichierEntier(in, tout); s != FichierStatus::Ok) return s;
        const std::string t = enc->Encode(
            ByteView(reinterpret_cast<const std::byte*>(tout.data()), tout.size()), nGroupes);
        return fi::EcritTout(out, t.data(), t.size()) ? FichierStatus::Ok
                                                      : FichierStatus::WriteFailed;
    } catch (const std::bad_alloc&) {
        return FichierStatus::NoMemory;
    }
}

FichierStatus Decode(int in, int out, int nEncodeur, int nGroupes) {
    const auto enc = pclGetEncodeur(nEncodeur);
    if (!enc) return FichierStatus::BadEncoding;
    try {
        if (bBase64(nEncodeur)) {
            // One stream of 4-character groups: CR and LF skipped, a group may span two reads.
            const bool bRemplissage = nEncodeur == kEncodeBase64;
            // The text buffer is about 4/3 of the encoder's chunk plus 2,000 characters, which
            // leaves room for line ends.
            std::vector<char> morceau(size_t(nGroupes > 0 ? nGroupes : 20) * 4000 + 2000);
            std::string groupes;
            Octets sortie;
            for (;;) {
                const ptrdiff_t n = fi::LitTout(in, morceau.data(), morceau.size());
                if (n < 0) return FichierStatus::ReadFailed;
                for (ptrdiff_t i = 0; i < n; ++i)
                    if (morceau[size_t(i)] != '\r' && morceau[size_t(i)] != '\n')
                        groupes.push_back(morceau[size_t(i)]);
                const bool bFin = size_t(n) < morceau.size();
                // Only whole groups are decoded until the last read, and the rest is carried
                // forward. For example, 4,003 characters left after CR and LF are removed give
                // 4,000 decoded and 3 kept for the next read. On the final short read everything
                // left is decoded, including a partial group.
                const size_t nPret = bFin ? groupes.size() : groupes.size() / 4 * 4;
                sortie.clear();
                DecodeBase64(std::string_view(groupes.data(), nPret), bRemplissage, sortie);
                if (!fi::EcritTout(out, sortie.data(), sortie.size()))
                    return FichierStatus::WriteFailed;
                // Dropping the decoded prefix keeps the carried remainder at the front for the
                // next read.
                groupes.erase(0, nPret);
                if (bFin) break;
            }
            return FichierStatus::Ok;
        }
        std::vector<uint8_t> tout;
        if (const FichierStatus s = LitFichierEntier(in, tout); s != FichierStatus::Ok) return s;
        Octets sortie;
        enc->Decode(std::string_view(reinterpret_cast<const char*>(tout.data()), tout.size()),
                    sortie);
        return fi::EcritTout(out, sortie.data(), sortie.size()) ? FichierStatus::Ok
                                                                : FichierStatus::WriteFailed;
    } catch (const std::bad_alloc&) {
        return FichierStatus::NoMemory;
    }
}

// RC5 in CBC mode is sequential inside a chunk, but chunks are independent: whole chunks are
// encrypted kVoies at a time with their block chains interleaved, which keeps the processor's
// units busy.  The result is the one CCryptRC5::Crypt gives chunk by chunk (64,000 is a multiple
// of 8, so whole chunks have no trailing bytes).
constexpr int kVoies = 8;

// Masking both counts with 31 keeps them in range: n = 0 gives x | x = x instead of an undefined
// shift by 32.
inline uint32_t Rotl(uint32_t x, uint32_t n) {
    return (x << (n & 31)) | (x >> ((32 - n) & 31));  // compiles to one rotate instruction
}

// Keeps a pointer to the CCryptRC5's key table, so that object must outlive this one.
class RC5Entrelace {
  public:
    explicit RC5Entrelace(const CCryptRC5& rc5) : m_S(rc5.Table().data()), m_nTours(rc5.nTours()) {}
    // Encrypts kVoies whole chunks of kTailleMorceau bytes starting at p: the eight lanes fit one
    // vector register where the processor has variable shifts or rotates (chosen at run time).
    void CryptMorceaux(uint8_t* p) const {
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
        // The CPU is probed once, on the first call in the process. The result is 2 with AVX-512F
        // and AVX-512VL, 1 with AVX2 only, and 0 otherwise.
        static const int nVoie =
            __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl") ? 2
            : __builtin_cpu_supports("avx2")                                        ? 1
                                                                                    : 0;
        if (nVoie == 2) return CryptMorceauxAvx512(m_S, m_nTours, p);
        if (nVoie == 1) return CryptMorceauxAvx2(m_S, m_nTours, p);
#endif
        CryptMorceauxCorps(m_S, m_nTours, p);
    }

  private:
    // Forced inline so each target-specific wrapper below compiles its own copy for its
    // instruction set. Lane v works on the chunk at p + v * kTailleMorceau. Its chain words start
    // at zero for each chunk, and each ciphertext block becomes the value XORed into that lane's
    // next block. The first little-endian word of a block goes in B with S[1], the second in A
    // with S[0], and they are stored back in that order.
    __attribute__((always_inline)) static inline void CryptMorceauxCorps(const uint32_t* S,
                                                                         int nTours, uint8_t* p) {
        uint32_t cx[kVoies] = {}, cy[kVoies] = {};
        for (size_t b = 0; b < kTailleMorceau; b += 8) {
            uint32_t A[kVoies], B[kVoies];
            for (int v = 0; v < kVoies; ++v) {
                uint8_t* q = p + size_t(v) * kTailleMorceau + b;
                B[v] = (loadLE32(q) ^ cx[v]) + S[1];
                A[v] = (loadLE32(q + 4) ^ cy[v]) + S[0];
            }
            // Each round uses two key words, so the last round reads S[2 * nTours + 1], the last
            // word of the table.
            for (int i = 1; i <= nTours; ++i) {
                for (int v = 0; v < kVoies; ++v) A[v] = Rotl(A[v] ^ B[v], B[v]) + S[2 * i];
                for (int v = 0; v < kVoies; ++v) B[v] = Rotl(B[v] ^ A[v], A[v]) + S[2 * i + 1];
            }
            for (int v = 0; v < kVoies; ++v) {
                uint8_t* q = p + size_t(v) * kTailleMorceau + b;
                storeLE32(q, B[v]);
                storeLE32(q + 4, A[v]);
                cx[v] = B[v];
                cy[v] = A[v];
            }
        }
    }
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
    __attribute__((target("avx2"))) static void CryptMorceauxAvx2(const uint32_t* S, int nTours,
                                                                  uint8_t* p) {
        CryptMorceauxCorps(S, nTours, p);
    }
    __attribute__((target("avx512f,avx512vl"))) static void CryptMorceauxAvx512(const uint32_t* S,
                                                                                int nTours,
                                                                                uint8_t* p) {
        CryptMorceauxCorps(S, nTours, p);
    }
#endif

    const uint32_t* m_S;  // the cipher's expanded key, 2 * rounds + 2 words
    int m_nTours;
};

// The interleaved path runs only when a read fills the whole 8-chunk buffer. A shorter last read
// goes through c.Crypt one chunk at a time: with RC5, 100,000 bytes give calls of 64,000 and
// 36,000 bytes. The checksum is built from the plaintext before encryption, which is done in
// place.
FichierStatus Chiffre(int in, int out, const CCrypt& c) {
    static_assert(kTailleMorceau % 8 == 0);
    const auto* rc5 = dynamic_cast<const CCryptRC5*>(&c);
    std::unique_ptr<RC5Entrelace> entrelace;
    if (rc5) entrelace = std::make_unique<RC5Entrelace>(*rc5);
    std::vector<uint8_t> morceau(kTailleMorceau * (entrelace ? kVoies : 1));
    uint32_t somme = 0;
    // Skips the checksum field, which is written at offset 0 only after all the data.
    if (::lseek64(out, 4, SEEK_SET) != 4) return FichierStatus::WriteFailed;
    for (;;) {
        const ptrdiff_t n = fi::LitTout(in, morceau.data(), morceau.size());
        if (n < 0) return FichierStatus::ReadFailed;
        if (n == 0) break;
        for (ptrdiff_t i = 0; i < n; ++i) somme += morceau[size_t(i)];
        if (entrelace && size_t(n) == morceau.size()) {
            entrelace->CryptMorceaux(morceau.data());
        } else {
            for (size_t k = 0; k < size_t(n); k += kTailleMorceau)
                c.Crypt(morceau.data() + k, std::min(kTailleMorceau, size_t(n) - k));
        }
        if (!fi::EcritTout(out, morceau.data(), size_t(n))) return FichierStatus::WriteFailed;
        if (size_t(n) < morceau.size()) break;
    }
    uint8_t s[4];
    storeLE32(s, somme);
    return fi::EcritToutA(out, s, 4, 0) ? FichierStatus::Ok : FichierStatus::WriteFailed;
}

// Reads in single chunks, so each Uncrypt call covers exactly what one Crypt call encrypted.
FichierStatus Dechiffre(int in, int out, const CCrypt& c) {
    uint8_t s[4];
    const ptrdiff_t k = fi::LitTout(in, s, 4);
    if (k < 0) return FichierStatus::ReadFailed;
    // A file shorter than the checksum field cannot have been written by Chiffre.
    if (k < 4) return FichierStatus::WrongPassword;
    uint32_t somme = loadLE32(s);
    std::vector<uint8_t> morceau(kTailleMorceau);
    for (;;) {
        const ptrdiff_t n = fi::LitTout(in, morceau.data(), morceau.size());
        if (n < 0) return FichierStatus::ReadFailed;
        if (n == 0) break;
        c.Uncrypt(morceau.data(), size_t(n));
        for (ptrdiff_t i = 0; i < n; ++i) somme -= morceau[size_t(i)];
        if (!fi::EcritTout(out, morceau.data(), size_t(n))) return FichierStatus::WriteFailed;
        if (size_t(n) < morceau.size()) break;
    }
    return somme == 0 ? FichierStatus::Ok : FichierStatus::WrongPassword;
}

// A password is required even for method 0, because Chaine checks it before it tests for that
// method.
FichierStatus Verifie(ByteView motDePasse, int nMethode, int nEncodage) {
    if (motDePasse.empty()) return FichierStatus::EmptyPassword;
    if (nMethode < 0 || nMethode > 3) return FichierStatus::BadMethod;
    if (nEncodage < 0 || nEncodage > 4) return FichierStatus::BadEncoding;
    return FichierStatus::Ok;
}

}  // namespace

// The encoder is checked before anything is opened, so an unknown number creates no temporary
// file.
FichierStatus EncodeFichier(const std::string& source, const std::string& destination,
                            int nEncodeur, int nGroupesParLigne) {
    if (!pclGetEncodeur(nEncodeur)) return FichierStatus::BadEncoding;
    return VersDestination(source, destination, [&](int in, int out) {
        return Encode(in, out, nEncodeur, nGroupesParLigne);
    });
}

FichierStatus DecodeFichier(const std::string& source, const std::string& destination,
                            int nEncodeur, int nGroupesParLigne) {
    if (!pclGetEncodeur(nEncodeur)) return FichierStatus::BadEncoding;
    return VersDestination(source, destination, [&](int in, int out) {
        return Decode(in, out, nEncodeur, nGroupesParLigne);
    });
}

namespace {

// Both directions of the chain cipher + text encoding: encryption enciphers then encodes,
// decryption decodes then deciphers.  With both, the first step writes a temporary file beside
// the destination, which the second reads.
FichierStatus Chaine(const std::string& source, const std::string& destination, ByteView motDePasse,
                     int nMethode, int nEncodage, bool bCrypte) {
    if (const FichierStatus s = Verifie(motDePasse, nMethode, nEncodage); s != FichierStatus::Ok)
        return s;
    // Method 0 skips the cipher entirely: with encoding 0 the file is copied as is.
    if (nMethode == 0) {
        if (nEncodage == 0) return VersDestination(source, destination, Copie);
        return bCrypte ? EncodeFichier(source, destination, nEncodage)
                       : DecodeFichier(source, destination, nEncodage);
    }
    // A failed allocation while creating the cipher is caught and reported as KeyFailed, the same
    // as a null cipher.
    std::unique_ptr<CCrypt> c;
    try {
        c = pclCreeCrypt(nMethode, motDePasse);
    } catch (const std::bad_alloc&) {
    }
    if (!c) return FichierStatus::KeyFailed;
    const auto chiffrement = [&](int in, int out) {
        return bCrypte ? Chiffre(in, out, *c) : Dechiffre(in, out, *c);
    };
    if (nEncodage == 0) return VersDestination(source, destination, chiffrement);
    // Combined with a cipher, the encoding always uses 20 groups per line.
    const auto codage = [&](int in, int out) {
        return bCrypte ? Encode(in, out, nEncodage, 20) : Decode(in, out, nEncodage, 20);
    };
    // Encryption ciphers into this intermediate file and then encodes it; decryption decodes into
    // it and then deciphers.
    fi::FichierTemporaire etape(destination, bCrypte ? "_YVc" : "_YVd");
    if (!etape.Ouvert()) return FichierStatus::DestCreate;
    {
        // Scoped so the source descriptor is closed before the second step writes the destination.
        Fd src(OuvreLecture(source));
        if (src.get() < 0) return FichierStatus::SourceOpen;
        const FichierStatus s =
            bCrypte ? chiffrement(src.get(), etape.fd()) : codage(src.get(), etape.fd());
        if (s != FichierStatus::Ok) return s;
    }
    // The second step reads the first one's file through its own descriptor: its name, in the
    // destination's folder, may name something else by now.
    if (::lseek64(etape.fd(), 0, SEEK_SET) != 0) return FichierStatus::ReadFailed;
    return bCrypte ? VersDestination(etape.fd(), destination, codage)
                   : VersDestination(etape.fd(), destination, chiffrement);
}

}  // namespace

// Encryption direction of Chaine.
FichierStatus CrypteFichier(const std::string& source, const std::string& destination,
                            ByteView motDePasse, int nMethode, int nEncodage) {
    return Chaine(source, destination, motDePasse, nMethode, nEncodage, true);
}

// Decryption direction of Chaine.
FichierStatus DecrypteFichier(const std::string& source, const std::string& destination,
                              ByteView motDePasse, int nMethode, int nEncodage) {
    return Chaine(source, destination, motDePasse, nMethode, nEncodage, false);
}

}  // namespace yv::codec::cryptfichier
