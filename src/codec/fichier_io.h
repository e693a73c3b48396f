// Small POSIX file helpers shared by the whole-file codecs (compaction, file encryption, file
// encodings): reads and writes that retry on interruption, a buffered writer, and the
// "temporary file beside the destination, renamed over it on success" pattern that keeps a
// failed operation from leaving a half-written file or replacing an existing one.
#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "runtime/posix_io.h"

namespace yv::codec::fichier {

// A descriptor closed when it goes out of scope (nothing to close when negative).
class Fd {
  public:
    explicit Fd(int fd) : m_fd(fd) {}
    ~Fd() {
        if (m_fd >= 0) ::close(m_fd);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return m_fd; }

  private:
    int m_fd;
};

// Reads up to n bytes (fewer only at the end of the file); -1 on error (runtime/posix_io.h).
ptrdiff_t LitTout(int fd, void* p, size_t n);
ptrdiff_t LitToutA(int fd, void* p, size_t n, uint64_t offset);
bool EcritTout(int fd, const void* p, size_t n);
bool EcritToutA(int fd, const void* p, size_t n, uint64_t offset);

// Less than nOctets free on the disk holding `chemin` (its directory when it does not exist).
bool DisquePlein(const std::string& chemin, uint64_t nOctets = 5);

// Folder part of a path ("." when there is none).
std::string Dossier(const std::string& chemin);

// A new file beside `destination`, named with `prefixe` and a unique suffix, opened for writing
// (mode 0600 until Valide), on the library's write-beside helper (runtime/posix_io.h): the file
// is only ever written and read through fd(), never opened again by name.  Valide gives it the
// owner and mode of the file it replaces (or the default mode of a new file) and renames it over
// `destination`; a symbolic link at `destination` is replaced, not followed.  Removed by the
// destructor unless Valide succeeded (only while its name still names it).
// Deliberate behaviour: codec-destination-beside (docs/deliberate-behaviour.md)
class FichierTemporaire {
  public:
    FichierTemporaire(const std::string& destination, const char* prefixe = "_YV");
    FichierTemporaire(const FichierTemporaire&) = delete;
    FichierTemporaire& operator=(const FichierTemporaire&) = delete;

    bool Ouvert() const { return m_remplacement.fd() >= 0; }
    int fd() const { return m_remplacement.fd(); }
    // Optionally the times of `fdTemps`, then owner, mode and the rename.
    bool Valide(int fdTemps = -1);
    // Closes and removes the file now.
    void Abandonne() { m_remplacement.Abandon(); }

  private:
    yv::io::FileReplacement m_remplacement;
};

// Buffered writer on a file descriptor; remembers the first failure.
class Ecrivain {
  public:
    explicit Ecrivain(int fd, size_t nTaille = 1 << 16) : m_fd(fd) { m_tampon.reserve(nTaille); }
    bool Ecrit(const void* p, size_t n);
    bool Vide();
    bool Echec() const { return m_bEchec; }

  private:
    int m_fd;
    std::vector<uint8_t> m_tampon;
    bool m_bEchec = false;
};

// Copies from fdSource (from its current offset) to fdDest until the end of the source.
// Returns 0, or 1 for a read failure, 2 for a write failure.
int Copie(int fdSource, int fdDest, size_t nBloc = 1 << 16);

}  // namespace yv::codec::fichier
