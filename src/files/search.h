// Finding the first occurrence of a byte string in a file, and comparing two files.
//
// The search reads the file in blocks of 80,000 bytes from the start offset.  In each block it
// first continues the partial matches left at the end of the previous block, then looks for a
// whole match inside the block, then remembers every match cut by the block's end.  A partial
// match may run over several blocks (a searched value longer than a block).  The result is the
// absolute position of the first occurrence, or -1.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

namespace yv::files {

inline constexpr size_t kBlocRecherche = 80000;

// Reads up to n bytes at an absolute position: bytes read (0 at the end), -1 on failure, -2 to
// stop the search (Interrompu).
using Lecteur = std::function<int64_t(int64_t nPosition, std::byte* p, size_t n)>;
inline constexpr int64_t kLectureArretee = -2;

enum class EtatRecherche2 { Trouve, Absent, Lecture, Interrompu };
struct ResultatRecherche {
    EtatRecherche2 eEtat = EtatRecherche2::Absent;
    int64_t nPosition = -1;
};

ResultatRecherche ChercheDansFichier(const Lecteur& lire, int64_t nDebut,
                                     std::span<const std::byte> motif,
                                     size_t nBloc = kBlocRecherche);

// Comparison of two files: 0 same bytes, 1 different, -1 / -2 the first / second cannot be
// opened, -3 any other failure (a read, memory).  nOctets > 0: compare only the first nOctets
// bytes; 0: the whole files.  Files are read in chunks of 8,096 bytes.
inline constexpr size_t kTamponCompare = 8096;
// Only regular files are compared: a FIFO or a device is refused (-1 / -2 with bPasUnFichier)
// without ever being opened in a way that could wait.
struct ResultatCompare {
    int nResultat = 0;
    int nErreur = 0;  // errno of a failure
    bool bPasUnFichier = false;
};
ResultatCompare CompareFichiers(const std::string& premier, const std::string& second,
                                int64_t nOctets);

}  // namespace yv::files
