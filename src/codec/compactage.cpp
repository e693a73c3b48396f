// Compaction of one file into the container described in compactage.h.
#include "codec/compactage.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <vector>

#include "codec/fichier_io.h"
#include "codec/lh5.h"
#include "codec/zip_noms.h"
#include "runtime/posix_io.h"

namespace yv::codec::compactage {
namespace {

namespace fi = yv::codec::fichier;
namespace zn = yv::codec::zip;

// Stop flag shared by every operation: DemandeArret sets it, Compacte and Decompacte clear it on
// entry, Compacte hands it to lh5::Encode, and Decompacte polls it after each piece it writes.
std::atomic<bool> g_bArret{false};

// Signature LitAncienFormat compares; its 13 bytes plus two 32-bit sizes make up the 21 bytes
// checked below.
constexpr char kSignatureAncienne[] = "MNORDEXALZCS@";
constexpr size_t kTailleAncienneEnTete = 21;
// An 8192-byte piece bounds both the decoding buffer and how much is written after a stop request
// before it is seen.
constexpr size_t kPiece = 8192;  // decoded bytes between two stop checks

using fi::Fd;

// Sources and archives are regular files: a FIFO or a device is refused at once, never waited on.
int Ouvre(const std::string& chemin) {
    // Callers only test for a negative descriptor, so the not-regular result is folded into -1.
    const int fd = yv::io::OpenRegularForReading(chemin.c_str());
    return fd == yv::io::kNotRegular ? -1 : fd;
}

// Decoder input that reads at its own offset, advanced only by bytes actually read, so Decompacte
// can start it just past the header at any archive offset.
struct SourceFd final : lh5::Lh5Source {
    int fd;
    uint64_t offset;
    ptrdiff_t Lire(uint8_t* p, size_t n) override {
        const ptrdiff_t r = fi::LitToutA(fd, p, n, offset);
        if (r > 0) offset += uint64_t(r);
        return r;
    }
};

// Passes the encoder's output to the buffered writer; a false return reports a failed write.
struct SinkEcrivain final : lh5::Lh5Sink {
    fi::Ecrivain& e;
    explicit SinkEcrivain(fi::Ecrivain& w) : e(w) {}
    bool Ecrire(const uint8_t* p, size_t n) override { return e.Ecrit(p, n); }
};

// A failed write becomes kDisquePlein when the destination's disk is nearly full, otherwise
// kErreurEcriture.
CodeCompactage EchecEcriture(const std::string& destination) {
    return fi::DisquePlein(destination) ? kDisquePlein : kErreurEcriture;
}

// Fills the 289-byte header: the memset leaves bytes 6..8 of the method field, the name's
// terminator and the 12 trailing bytes zero. Sizes go little-endian, so nCodee 0x12345678 gives 78
// 56 34 12 at bytes 9..12. The name is cut at 259 bytes so byte 276 always stays zero.
void StockeEnTete(uint8_t* p, const char* methode, uint32_t nCodee, uint32_t nOrigine,
                  std::string_view nom) {
    std::memset(p, 0, kTailleEnTete);
    p[0] = 0x20;
    std::memcpy(p + 1, methode, 5);
    for (int i = 0; i < 4; ++i) {
        p[9 + i] = uint8_t(nCodee >> (8 * i));
        p[13 + i] = uint8_t(nOrigine >> (8 * i));
    }
    std::memcpy(p + 17, nom.data(), std::min(nom.size(), kTailleNom - 1));
}

std::string SansEspacesFinaux(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// The file an operation writes, in place only once complete: a name the caller gave, replaced
// as the library replaces whole files (yv::io::FileReplacement: a link at the name followed only
// when it is the process user's or root's), or a name from an archive below a folder
// (FichierDansDossier: no link followed at all).  Temporary names start with "_YV".
// Deliberate behaviour: codec-destination-beside (docs/deliberate-behaviour.md)
class Sortie {
  public:
    bool OuvreNom(const std::string& destination) {
        yv::io::ReplaceOptions o;
        o.tempPrefix = "_YV";
        return m_nom.emplace().Begin(destination, o);
    }
    bool OuvreDans(int fdDossier, const std::string& nom) {
        return m_dans.emplace(fdDossier, nom).Ouvert();
    }
    // -1 until OuvreNom or OuvreDans has succeeded.
    int fd() const { return m_nom ? m_nom->fd() : m_dans ? m_dans->fd() : -1; }
    // Gives the file the access and modification times of `fdTemps` and puts it in place.
    bool Valide(int fdTemps) {
        if (m_dans) return m_dans->Valide(fdTemps);
        if (!m_nom) return false;
        struct stat64 st;
        // The times are copied only when fstat succeeds; the file is committed either way.
        if (::fstat64(fdTemps, &st) == 0) m_nom->SetTimes(st.st_atim, st.st_mtim);
        return m_nom->Commit();
    }

  private:
    std::optional<yv::io::FileReplacement> m_nom;
    std::optional<zn::FichierDansDossier> m_dans;
};

}  // namespace

// The method is lowercased first, so "-LH5-" is accepted; byte 3 of it is the digit that tells
// stored from coded. strnlen stops the name at 260 bytes even when it has no terminating zero.
bool LitEnTete(const uint8_t* p, size_t n, EnTete& e) {
    if (n < kTailleEnTete) return false;
    char methode[6] = {};
    for (int i = 0; i < 5; ++i) {
        const char c = char(p[1 + i]);
        methode[i] = (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
    }
    if (std::strcmp(methode, "-lh5-") != 0 && std::strcmp(methode, "-lh0-") != 0) return false;
    e.bStocke = methode[3] == '0';
    e.nTailleCodee =
        uint32_t(p[9]) | uint32_t(p[10]) << 8 | uint32_t(p[11]) << 16 | uint32_t(p[12]) << 24;
    e.nTailleOrigine =
        uint32_t(p[13]) | uint32_t(p[14]) << 8 | uint32_t(p[15]) << 16 | uint32_t(p[16]) << 24;
    const char* nom = reinterpret_cast<const char*>(p + 17);
    e.nom.assign(nom, strnlen(nom, kTailleNom));
    return true;
}

// Unlike the current header, both sizes here are big-endian.
bool LitAncienFormat(const uint8_t* p, size_t n, uint32_t& nTaille, uint32_t& nPlace) {
    if (n < kTailleAncienneEnTete || std::memcmp(p, kSignatureAncienne, 13) != 0) return false;
    nTaille = uint32_t(p[13]) << 24 | uint32_t(p[14]) << 16 | uint32_t(p[15]) << 8 | p[16];
    nPlace = uint32_t(p[17]) << 24 | uint32_t(p[18]) << 16 | uint32_t(p[19]) << 8 | p[20];
    return true;
}

void DemandeArret() {
    g_bArret.store(true);
}

CodeCompactage Compacte(const std::string& source, const std::string& archive,
                        std::string_view nomStocke) {
    g_bArret.store(false);
    Fd src(Ouvre(source));
    struct stat64 st;
    // A directory is refused as a source even though it could be opened.
    if (src.get() < 0 || ::fstat64(src.get(), &st) != 0 || S_ISDIR(st.st_mode))
        return kErreurSource;
    const uint64_t nTaille = uint64_t(st.st_size);

    Sortie tmp;
    if (!tmp.OuvreNom(archive)) return kErreurDestination;

    uint8_t entete[kTailleEnTete];
    // Placeholder header with both sizes zero; it is rewritten at offset 0 once encoding has
    // produced the coded size.
    StockeEnTete(entete, "-lh5-", 0, 0, nomStocke);
    lh5::Lh5Status s = lh5::Lh5Status::Incompressible;
    uint64_t nCodee = 0;
    // An empty source, or one too large for the 32-bit size fields, skips encoding and keeps the
    // Incompressible status, which leads to a plain copy.
    if (nTaille > 0 && nTaille <= 0xFFFFFFFFu) {
        fi::Ecrivain w(tmp.fd());
        w.Ecrit(entete, sizeof entete);
        SourceFd in;
        in.fd = src.get();
        in.offset = 0;
        SinkEcrivain out(w);
        s = lh5::Encode(in, nTaille, out, nCodee, &g_bArret);
        if (s == lh5::Lh5Status::Ok) {
            const uint8_t fin[2] = {0, 0};
            // The two zero bytes that end the container.
            w.Ecrit(fin, 2);
            // Buffered bytes must reach the file before the header is rewritten in place by a
            // positional write.
            if (!w.Vide()) return EchecEcriture(archive);
            StockeEnTete(entete, "-lh5-", uint32_t(nCodee), uint32_t(nTaille), nomStocke);
            if (!fi::EcritToutA(tmp.fd(), entete, sizeof entete, 0)) return EchecEcriture(archive);
        }
    }
    switch (s) {
        case lh5::Lh5Status::Ok:
            break;
        case lh5::Lh5Status::Incompressible: {
            // Nothing gained: the archive is a plain copy of the source.
            if (::ftruncate64(tmp.fd(), 0) != 0 || ::lseek64(tmp.fd(), 0, SEEK_SET) != 0 ||
                ::lseek64(src.get(), 0, SEEK_SET) != 0)
                return kErreurEcriture;
            const int r = fi::Copie(src.get(), tmp.fd(), 8192);
            // Copie returns 1 for a read failure and 2 for a write failure.
            if (r == 1) return kErreurSource;
            if (r == 2) return EchecEcriture(archive);
            break;
        }
        case lh5::Lh5Status::Stopped:
            return kInterrompu;
        case lh5::Lh5Status::NoMemory:
            return kErreurMemoire;
        case lh5::Lh5Status::ReadError:
            return kErreurSource;
        default:
            return EchecEcriture(archive);
    }
    // Checked once more so that a stop requested during the plain copy still leaves any existing
    // archive untouched.
    if (g_bArret.load()) return kInterrompu;
    if (!tmp.Valide(src.get())) return kErreurDestination;
    return kOk;
}

CodeCompactage Decompacte(const std::string& archive, std::string destination, uint64_t offset,
                          ConvertisseurNom convertit) {
    g_bArret.store(false);
    Fd arc(Ouvre(archive));
    if (arc.get() < 0) return kErreurSource;
    uint8_t entete[kTailleEnTete];
    const ptrdiff_t nLu = fi::LitToutA(arc.get(), entete, sizeof entete, offset);
    // An archive with nothing readable at `offset` is reported as an unusable header.
    if (nLu <= 0) return kErreurEcriture;  // no header can be read
    EnTete e;
    destination = SansEspacesFinaux(std::move(destination));
    // Deliberate behaviour: compactage-short-copy (docs/deliberate-behaviour.md)
    if (!LitEnTete(entete, size_t(nLu), e)) {
        // Not a compacted file (a plain copy, or the older format we do not decode): handed
        // back as it is.
        if (destination.empty()) return kOk;
        // A file shorter than 289 bytes also lands here, since LitEnTete rejects short input, and
        // is copied from `offset` unchanged.
        Sortie tmp;
        if (!tmp.OuvreNom(destination)) return kErreurDestination;
        if (::lseek64(arc.get(), off64_t(offset), SEEK_SET) < 0) return kErreurLecture;
        const int r = fi::Copie(arc.get(), tmp.fd());
        if (r == 1) return kErreurLecture;
        if (r == 2) return EchecEcriture(destination);
        return tmp.Valide(arc.get()) ? kOk : kErreurDestination;
    }

    // The coded data must lie inside the file.
    struct stat64 st;
    // With offset 0 and a coded size of 1000, the file must be at least 1289 bytes; the two-byte
    // end marker is not required.
    if (::fstat64(arc.get(), &st) != 0 ||
        offset + kTailleEnTete + e.nTailleCodee > uint64_t(st.st_size))
        return kErreurLecture;

    std::string nomStocke = convertit ? convertit(e.nom) : e.nom;
    int fdDossier = -1;
    std::string nomFinal;
    if (destination.empty()) {
        // Deliberate behaviour: compactage-stored-name-below-cwd (docs/deliberate-behaviour.md)
        // The stored name comes from the archive: it is used only as a path below the current
        // folder (relative, or absolute inside it), with no ".." and no link on the way.
        char cwd[4096];
        // When getcwd fails the base is empty, and PartiesSous decides with that base.
        const char* base = ::getcwd(cwd, sizeof cwd) ? cwd : "";
        std::vector<std::string> parties;
        // A name ending in '/' has no file part to create.
        if (nomStocke.empty() || nomStocke.back() == '/' ||
            !zn::PartiesSous(nomStocke, base, parties))
            return kErreurEcriture;
        // The last part is the file; the others are folders opened one below the other, and a link
        // among them gives kErreurEcriture.
        nomFinal = parties.back();
        parties.pop_back();
        switch (zn::OuvreDossierSous(AT_FDCWD, parties, false, fdDossier)) {
            case zn::Ouverture::Ok:
                break;
            case zn::Ouverture::Lien:
                return kErreurEcriture;
            default:
                return kErreurDestination;
        }
        // From here `destination` only names the file for the disk-full test; writing goes through
        // fdDossier and nomFinal.
        destination = nomStocke;  // for the disk-full test
    } else {
        // Example: destination "out:" and stored name "dir\\a.txt" give "out/a.txt".
        if (destination.back() == '/' || destination.back() == ':') {
            // Only the file part of the stored name goes into the folder.
            const size_t i = nomStocke.find_last_of("/\\:");
            const std::string fichierSeul =
                i == std::string::npos ? nomStocke : nomStocke.substr(i + 1);
            if (fichierSeul.empty() || fichierSeul == "." || fichierSeul == "..")
                return kErreurDestination;
            if (destination.back() == ':') destination.back() = '/';
            destination += fichierSeul;
        }
    }

    Sortie tmp;
    if (fdDossier >= 0 ? !tmp.OuvreDans(fdDossier, nomFinal) : !tmp.OuvreNom(destination))
        return kErreurDestination;
    std::vector<uint8_t> piece;
    try {
        piece.resize(kPiece);
    } catch (const std::bad_alloc&) {
        // A failed buffer allocation is reported as kErreurDestination.
        return kErreurDestination;
    }
    SourceFd in;
    in.fd = arc.get();
    in.offset = offset + kTailleEnTete;
    std::unique_ptr<lh5::Lh5Decodeur> dec;
    try {
        // Only "-lh5-" data gets a decoder; stored data is read straight through `in`.
        if (!e.bStocke) dec = std::make_unique<lh5::Lh5Decodeur>(in, e.nTailleCodee);
    } catch (const std::bad_alloc&) {
        return kErreurMemoire;
    }
    uint64_t nReste = e.nTailleOrigine;
    // Stored data is copied byte for byte, so fewer coded bytes than original ones would read past
    // the data.
    if (e.bStocke && e.nTailleCodee < e.nTailleOrigine) return kErreurLecture;
    fi::Ecrivain w(tmp.fd());
    while (nReste > 0) {
        const size_t n = size_t(std::min<uint64_t>(nReste, kPiece));
        if (dec) {
            const lh5::Lh5Status s = dec->Lire(piece.data(), n);
            if (s == lh5::Lh5Status::NoMemory) return kErreurMemoire;
            if (s != lh5::Lh5Status::Ok) return kErreurLecture;
        } else if (in.Lire(piece.data(), n) != ptrdiff_t(n)) {
            return kErreurLecture;
        }
        if (!w.Ecrit(piece.data(), n)) return EchecEcriture(destination);
        nReste -= n;
        // Checked after each piece, so at most 8192 more bytes are written after a stop request.
        if (g_bArret.load(std::memory_order_relaxed)) return kInterrompu;
    }
    // Flushes the remaining buffered bytes; a failure here is reported like any other failed
    // write.
    if (!w.Vide()) return EchecEcriture(destination);
    return tmp.Valide(arc.get()) ? kOk : kErreurDestination;
}

// Always reads the header at offset 0. A short read fails LitEnTete's length check, so it gives -2
// rather than -1; a coded size of 1000 reports 1291.
int64_t TailleCompacte(const std::string& archive) {
    Fd arc(Ouvre(archive));
    if (arc.get() < 0) return -1;
    uint8_t p[kTailleEnTete];
    const ptrdiff_t n = fi::LitToutA(arc.get(), p, sizeof p, 0);
    if (n < 0) return -1;
    EnTete e;
    if (LitEnTete(p, size_t(n), e)) return int64_t(e.nTailleCodee) + int64_t(kSurcout);
    uint32_t nTaille, nPlace;
    if (LitAncienFormat(p, size_t(n), nTaille, nPlace)) return nTaille;
    return -2;
}

// Only the current format has an uncompressed size here; an older-format file gives -2.
int64_t TailleDecompacte(const std::string& archive) {
    Fd arc(Ouvre(archive));
    if (arc.get() < 0) return -1;
    uint8_t p[kTailleEnTete];
    const ptrdiff_t n = fi::LitToutA(arc.get(), p, sizeof p, 0);
    if (n < 0) return -1;
    EnTete e;
    if (LitEnTete(p, size_t(n), e)) return e.nTailleOrigine;
    return -2;
}

}  // namespace yv::codec::compactage
