// What the access-time diagnostics of the INI and parameter functions look at: whether a file
// lies on a network share, and how large it is.
#pragma once

#include <cstdint>
#include <string>

namespace yv::acces {

// True for the file system types (statfs f_type) of network shares: NFS, SMB/CIFS, AFS, Coda,
// NCP, 9P, Ceph.  FUSE file systems are not counted: their type says nothing of where the
// data lives.
bool bTypeReseau(uint64_t nType) noexcept;

// True when the file, or its directory when the file does not exist yet, lies on a network
// share; false when neither can be examined.
bool bSurReseau(const std::string& fichier) noexcept;

// The file's size in bytes, -1 when it cannot be examined.
int64_t nTaille(const std::string& fichier) noexcept;

}  // namespace yv::acces
