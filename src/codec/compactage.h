// Compacted files: one file coded with -lh5- (lh5.h) inside a small container of our own.
//
//   offset  size  field (integers little-endian)
//   0       1     0x20 (not checked when reading)
//   1       8     method "-lh5-" (coded) or "-lh0-" (stored), zero-padded
//   9       4     packed size: bytes of coded data
//   13      4     uncompressed size
//   17      260   full path of the source in code page 1252, zero-terminated
//   277     12    zero
//   289     ...   coded data
//   end     2     00 00
// A file whose coded form would not be smaller than itself (an empty file, or one of 4 GiB or
// more whose sizes the fields cannot hold) is stored as a plain byte copy, with no header.
//
// An older format starts with the 13 bytes "MNORDEXALZCS@" followed by two 32-bit big-endian
// sizes (reported size, space needed); its data is not decoded here, so such a file is handed
// back unchanged like any other file that is not a compacted file.
//
// Result codes: see CodeCompactage.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace yv::codec::compactage {

enum CodeCompactage : int32_t {
    kOk = 0,
    kErreurSource = 1,       // the source (or archive) cannot be opened
    kErreurDestination = 2,  // the destination or a temporary file cannot be created
    kErreurLecture = 3,      // the coded data is damaged or truncated, or cannot be read
    kErreurEcriture = 4,     // a write failed, or the archive header cannot be read
    kErreurMemoire = 5,
    kInterrompu = 6,   // stopped by DemandeArret
    kDisquePlein = 7,  // a write failed with less than 5 bytes left on the disk
};

inline constexpr size_t kTailleEnTete = 289;  // 0x20 and the 288-byte header record
inline constexpr size_t kTailleNom = 260;
inline constexpr uint64_t kSurcout = kTailleEnTete + 2;  // archive size = packed size + 291

struct EnTete {
    bool bStocke = false;  // "-lh0-"
    uint32_t nTailleCodee = 0;
    uint32_t nTailleOrigine = 0;
    std::string nom;  // code page 1252 bytes, up to the first zero
};

// Reads a container header from its first bytes (at least kTailleEnTete).  False when the method
// is neither "-lh5-" nor "-lh0-" (compared without regard to case).
bool LitEnTete(const uint8_t* p, size_t n, EnTete& e);
// The two sizes of the older format, when p starts with its signature (at least 21 bytes).
bool LitAncienFormat(const uint8_t* p, size_t n, uint32_t& nTaille, uint32_t& nPlace);

// Asks the running compaction or decompaction to stop (code kInterrompu).  The request is
// forgotten when the next operation starts.
void DemandeArret();

// Compacts `source` into `archive` (UTF-8 paths); `nomStocke` is the name recorded in the
// header (code page 1252 bytes, cut at 259).  The archive appears only when the operation
// succeeds; an existing archive is left untouched otherwise.  The archive may be the source.
CodeCompactage Compacte(const std::string& source, const std::string& archive,
                        std::string_view nomStocke);

// Converts a stored name (code page 1252) into a UTF-8 path.
using ConvertisseurNom = std::string (*)(std::string_view nom1252);

// Restores the file compacted at `offset` of `archive`.  Destination: ending in "/" or ":" =
// that folder and the file part of the stored name; otherwise the file itself (trailing spaces
// removed).  Empty = the stored name, which comes from the archive and is therefore used only as
// a path below the current folder: a relative name, or an absolute one inside the current
// folder, without ".." parts, whose folders exist and are not links (each is opened from the
// one above it without following links).  Any other stored name gives kErreurEcriture (the
// header cannot be used) and nothing is written.  A file that is not a compacted file is copied
// unchanged (from offset), or left alone when no destination is given.  The destination appears
// only on success, written beside its final name and renamed into place through its folder's
// descriptor (a link at the final name is replaced, not followed); the archive may be the
// destination.
CodeCompactage Decompacte(const std::string& archive, std::string destination, uint64_t offset,
                          ConvertisseurNom convertit);

// Archive size (packed size + 291, or the first size of the older format); -1 when the file
// cannot be opened, -2 when it is not a compacted file.
int64_t TailleCompacte(const std::string& archive);
// Uncompressed size from the header; -1 / -2 as above (the older format counts as -2).
int64_t TailleDecompacte(const std::string& archive);

}  // namespace yv::codec::compactage
