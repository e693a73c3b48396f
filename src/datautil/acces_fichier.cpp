// Network shares and file sizes for the access-time diagnostics (acces_fichier.h).
#include "datautil/acces_fichier.h"

#include <sys/stat.h>
#include <sys/statfs.h>

namespace yv::acces {

bool bTypeReseau(uint64_t nType) noexcept {
    // Magic numbers of linux/magic.h and of the file systems that define their own.
    constexpr uint64_t kReseaux[] = {
        0x6969,      // NFS
        0x517B,      // SMB
        0xFF534D42,  // CIFS
        0xFE534D42,  // SMB2
        0x5346414F,  // AFS (OpenAFS)
        0x6B414653,  // kAFS
        0x73757245,  // Coda
        0x564C,      // NCP
        0x01021997,  // 9P
        0x00C36400,  // Ceph
    };
    for (uint64_t t : kReseaux)
        if (t == nType) return true;
    return false;
}

bool bSurReseau(const std::string& fichier) noexcept {
    struct statfs64 s {};
    if (statfs64(fichier.c_str(), &s) != 0) {
        const size_t barre = fichier.rfind('/');
        const std::string dossier = barre == std::string::npos ? std::string(".")
                                    : barre == 0               ? std::string("/")
                                                               : fichier.substr(0, barre);
        if (statfs64(dossier.c_str(), &s) != 0) return false;
    }
    return bTypeReseau(static_cast<uint64_t>(static_cast<uint32_t>(s.f_type)));
}

int64_t nTaille(const std::string& fichier) noexcept {
    struct stat64 st {};
    if (stat64(fichier.c_str(), &st) != 0) return -1;
    return static_cast<int64_t>(st.st_size);
}

}  // namespace yv::acces
