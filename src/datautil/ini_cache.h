// INI files kept parsed between calls, for INILit, INIEcrit and the saved parameters
// (LitValeur, Ecrit and Edite of ini_core.h go through it).
//
// A file is parsed once and kept, with an index of its sections and key lines, for as long as
// its identity (device, inode, size, modification and change times to the nanosecond) stays
// the same.  Times that are too recent do not tell a later change apart: a file changed in
// place twice within one tick of the file system's clock keeps its times.  So an entry read
// while the file's times were less than two seconds old is checked against the file's bytes on
// each use, until a check finds the times old enough; only then is the identity trusted alone.
//
// A write edits the kept document (only the line that changes), writes the whole file beside
// the old one and renames it, and keeps the new bytes and the new identity: the next call finds
// its own write without parsing.  A failed write forgets the entry.
//
// The cache holds at most kMaxFichiers files and about kMaxOctets bytes (file bytes, decoded
// lines and index); the least recently used entry goes first, and a file too large for the
// whole budget is parsed on each call and never kept.  One lock guards it: calls from several
// threads are safe, and two threads writing one file do not lose each other's change.
#pragma once

#include <cstddef>
#include <cstdint>

namespace yv::ini::cache {

inline constexpr size_t kMaxFichiers = 8;
inline constexpr size_t kMaxOctets = size_t{64} << 20;
// Times within this distance of the moment a file was read are not trusted alone.
inline constexpr int64_t kMargeNs = int64_t{2} * 1000 * 1000 * 1000;

struct Statistiques {
    uint64_t nAnalyses = 0;       // files parsed
    uint64_t nVerifications = 0;  // kept entries checked against the file's bytes
    size_t nFichiers = 0;         // entries kept now
    size_t nOctets = 0;           // their estimated size
};

Statistiques Etat();
// Forgets every entry (tests; a program never needs it).
void Vide();

}  // namespace yv::ini::cache
