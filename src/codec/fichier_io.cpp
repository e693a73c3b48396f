#include "codec/fichier_io.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cstring>

namespace yv::codec::fichier {

ptrdiff_t LitTout(int fd, void* p, size_t n) {
    size_t k = 0;
    while (k < n) {
        const ssize_t r = ::read(fd, static_cast<char*>(p) + k, n - k);
        if (r < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        if (r == 0) break;
        k += size_t(r);
    }
    return ptrdiff_t(k);
}

ptrdiff_t LitToutA(int fd, void* p, size_t n, uint64_t offset) {
    size_t k = 0;
    while (k < n) {
        const ssize_t r = ::pread64(fd, static_cast<char*>(p) + k, n - k, off64_t(offset + k));
        if (r < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        if (r == 0) break;
        k += size_t(r);
    }
    return ptrdiff_t(k);
}

bool EcritTout(int fd, const void* p, size_t n) {
    size_t k = 0;
    while (k < n) {
        const ssize_t r = ::write(fd, static_cast<const char*>(p) + k, n - k);
        if (r < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        k += size_t(r);
    }
    return true;
}

bool EcritToutA(int fd, const void* p, size_t n, uint64_t offset) {
    size_t k = 0;
    while (k < n) {
        const ssize_t r =
            ::pwrite64(fd, static_cast<const char*>(p) + k, n - k, off64_t(offset + k));
        if (r < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        k += size_t(r);
    }
    return true;
}

std::string Dossier(const std::string& chemin) {
    const size_t i = chemin.find_last_of('/');
    if (i == std::string::npos) return ".";
    if (i == 0) return "/";
    return chemin.substr(0, i);
}

bool DisquePlein(const std::string& chemin, uint64_t nOctets) {
    struct statvfs64 st;
    if (::statvfs64(chemin.c_str(), &st) != 0 && ::statvfs64(Dossier(chemin).c_str(), &st) != 0)
        return false;
    return uint64_t(st.f_bavail) * st.f_bsize < nOctets;
}

FichierTemporaire::FichierTemporaire(const std::string& destination, const char* prefixe)
    : m_destination(destination) {
    std::string modele = Dossier(destination) + "/" + prefixe + "XXXXXX";
    std::vector<char> nom(modele.begin(), modele.end());
    nom.push_back('\0');
    m_fd = ::mkostemp(nom.data(), O_CLOEXEC);
    if (m_fd >= 0) m_nom = nom.data();
}

FichierTemporaire::~FichierTemporaire() {
    Abandonne();
}

void FichierTemporaire::Abandonne() {
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_nom.empty()) {
        ::unlink(m_nom.c_str());
        m_nom.clear();
    }
}

bool FichierTemporaire::Valide(int fdTemps) {
    if (m_fd < 0) return false;
    struct stat64 st;
    mode_t mode;
    if (::stat64(m_destination.c_str(), &st) == 0) {
        mode = st.st_mode & 07777;
    } else {
        const mode_t masque = ::umask(0);
        ::umask(masque);
        mode = 0666 & ~masque;
    }
    ::fchmod(m_fd, mode);
    if (fdTemps >= 0 && ::fstat64(fdTemps, &st) == 0) {
        const struct timespec t[2] = {st.st_atim, st.st_mtim};
        ::futimens(m_fd, t);
    }
    const bool bFerme = ::close(m_fd) == 0;
    m_fd = -1;
    if (!bFerme || ::rename(m_nom.c_str(), m_destination.c_str()) != 0) {
        Abandonne();
        return false;
    }
    m_nom.clear();
    return true;
}

bool Ecrivain::Ecrit(const void* p, size_t n) {
    if (m_bEchec) return false;
    if (m_tampon.size() + n > m_tampon.capacity()) {
        if (!Vide()) return false;
        if (n >= m_tampon.capacity()) {
            m_bEchec = !EcritTout(m_fd, p, n);
            return !m_bEchec;
        }
    }
    const auto* b = static_cast<const uint8_t*>(p);
    m_tampon.insert(m_tampon.end(), b, b + n);
    return true;
}

bool Ecrivain::Vide() {
    if (m_bEchec) return false;
    if (!m_tampon.empty()) {
        m_bEchec = !EcritTout(m_fd, m_tampon.data(), m_tampon.size());
        m_tampon.clear();
    }
    return !m_bEchec;
}

int Copie(int fdSource, int fdDest, size_t nBloc) {
    std::vector<uint8_t> tampon(nBloc);
    for (;;) {
        const ptrdiff_t n = LitTout(fdSource, tampon.data(), tampon.size());
        if (n < 0) return 1;
        if (n == 0) return 0;
        if (!EcritTout(fdDest, tampon.data(), size_t(n))) return 2;
    }
}

}  // namespace yv::codec::fichier
