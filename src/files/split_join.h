// Splitting a file into numbered parts and joining them back.
//
// Part names: the base followed by "." and the part number on at least three digits
// ("%s.%03d": f.001, f.002, ... f.999, f.1000, ...).  At most 10,000 parts.
//
// The split works from the end of the source backwards: the last part first, then each part
// before it.  With the remove option the source is cut to its remaining length after each part
// has been written and flushed to disk, so the split never needs twice the file's size and, if
// it stops half way, every byte is either still in the source or in a complete part.  Without
// it, a failed split removes the parts it wrote and leaves the source untouched.
//
// The join appends the parts 1..n, counting parts while they exist.  Without the remove option
// it writes into a temporary file beside the destination, through the descriptor that created
// it, and renames it at the end, so a failure leaves no partial destination and an existing
// destination (replaced only when asked) as it was.  With the remove option each part is
// deleted once appended and flushed, and the destination is written in place and kept on
// failure, since it then holds the removed parts.  Either way a symbolic link at the
// destination's name is followed only when it belongs to the process's user or to root.
//
// Only regular files are read: a source or a part that is a FIFO, a device or a directory is
// refused (PasUnFichier) without ever being opened in a way that could wait.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace yv::files {

inline constexpr int64_t kMaxParties = 10000;
inline constexpr size_t kMaxSource = 259;  // characters of the source path
inline constexpr size_t kMaxBase = 255;    // characters of the destination base

std::string NomPartie(const std::string& base, int64_t n);

enum class EtatDecoupe {
    Ok,
    OuvertureSource,      // the source (split) cannot be opened (errno)
    PasUnFichier,         // the source or a part is not a regular file (nom)
    TailleInvalide,       // part size of 0 or less
    TropDeParties,        // more than 10,000 parts (nParties, nMax)
    PartieExiste,         // a part file already exists (nom)
    EspaceInsuffisant,    // not enough free space (nom = directory)
    EspaceIllisible,      // the free space cannot be read (errno)
    EcriturePartie,       // a part cannot be written (nom, errno)
    LectureCourte,        // the source was read short (errno or 0)
    Troncature,           // the source cannot be cut (errno)
    Suppression,          // the source or a part cannot be removed (nom, errno); data is safe
    AucunePartie,         // join: no part .001
    TaillePartie,         // join: a part's size cannot be read (nom, errno)
    DestinationExiste,    // join: the destination exists and may not be replaced
    CreationDestination,  // join: the destination cannot be created (errno)
    OuverturePartie,      // join: a part cannot be opened (nom, errno)
    CopiePartie,          // join: a part cannot be copied (nom, errno)
    Interrompu,           // the gauge asked to stop; left on disk as after a failure
};

struct BilanDecoupe {
    EtatDecoupe eEtat = EtatDecoupe::Ok;
    int nErreur = 0;
    std::string nom;
    int64_t nParties = 0;
    int64_t nMax = kMaxParties;
};

// Called after each piece copied (8 MiB at most): bytes done, total.  Answers false to stop.
using Jauge = std::function<bool(int64_t nFait, int64_t nTotal)>;

// Both names absolute.  nTaille: bytes per part.
BilanDecoupe Decoupe(const std::string& source, int64_t nTaille, const std::string& base,
                     bool bSupprime, const Jauge* pJauge = nullptr);

BilanDecoupe Regroupe(const std::string& base, const std::string& destination, bool bSupprime,
                      bool bRemplace, const Jauge* pJauge = nullptr);

}  // namespace yv::files
