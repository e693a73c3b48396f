// Binary diff: a delta that turns a source buffer into a target buffer -- see diff.cpp.
#pragma once

#include <cstdint>

#include "codec/octets.h"

namespace yv::codec {

// Outcome of diffCree / diffApplique (the numbers are the delta reader's error kinds; the
// Korvane errors are 81649 + kind).
enum class DiffStatus : uint8_t {
    Ok = 0,
    MissingBuffer = 1,  // 81650
    Unreadable = 2,     // 81651: bad magic/version/structure, no section, bad instruction
    SourceCrc = 3,      // 81652: the source is not the one the delta was made from
    TargetCrc = 4,      // 81653: the rebuilt target is not the recorded one
    TooLarge = 5,       // 81654: the delta exceeds the allowed percentage of the source
    EmptySource = 6,    // 81655
    Identical = 7,      // 81656
};
inline int nErreurDiff(DiffStatus s) {
    return s == DiffStatus::Ok ? 0 : 81649 + int(s);
}

enum : uint32_t { kDiffOptionPourcentage = 2, kDiffOptionElements = 4 };
inline constexpr uint32_t kDiffTailleBloc = 128;

// Builds the delta from `source` to `cible` into `delta` (replaced).  With option 2 and
// nPourcentageMax > 0, a delta larger than that percentage of the source is refused.  Option 4
// (project element files) is accepted and treated as absent: one section covers both buffers.
DiffStatus DiffCree(ByteView source, ByteView cible, Octets& delta, uint32_t nOptions = 0,
                    int nPourcentageMax = 50);

// Rebuilds the target into `cible` (replaced; left empty on failure).
DiffStatus DiffApplique(ByteView source, ByteView delta, Octets& cible);

}  // namespace yv::codec
