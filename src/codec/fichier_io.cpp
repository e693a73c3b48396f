/*
 * Implements the file helpers: read and write wrappers over yv::io, path and free-space checks, a
 * temporary file committed over its destination through yv::io::FileReplacement, a buffered
 * writer, and a block copy between descriptors. Ecrivain buffers in a vector whose reserved
 * capacity is the buffer size, keeps its first write failure, and writes buffered bytes only
 * through Vide.
 */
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
    return yv::io::ReadAll(fd, p, n);
}

ptrdiff_t LitToutA(int fd, void* p, size_t n, uint64_t offset) {
    return yv::io::ReadAllAt(fd, p, n, offset);
}

bool EcritTout(int fd, const void* p, size_t n) {
    return yv::io::WriteAll(fd, p, n);
}

bool EcritToutA(int fd, const void* p, size_t n, uint64_t offset) {
    return yv::io::WriteAllAt(fd, p, n, offset);
}

std::string Dossier(const std::string& chemin) {
    const size_t i = chemin.find_last_of('/');
    // With no slash the path is relative to the current directory; "/x" returns "/" through the
    // next test.
    if (i == std::string::npos) return ".";
    if (i == 0) return "/";
    return chemin.substr(0, i);
}

bool DisquePlein(const std::string& chemin, uint64_t nOctets) {
    struct statvfs64 st;
    // A path that does not exist yet falls back to its folder; when neither can be queried the
    // disk is reported not full.
    if (::statvfs64(chemin.c_str(), &st) != 0 && ::statvfs64(Dossier(chemin).c_str(), &st) != 0)
        return false;
    // Space free to unprivileged users: for example 10 available blocks of 4096 bytes give 40960
    // bytes.
    return uint64_t(st.f_bavail) * st.f_bsize < nOctets;
}

FichierTemporaire::FichierTemporaire(const std::string& destination, const char* prefixe) {
    yv::io::ReplaceOptions options;
    options.tempPrefix = prefixe;
    options.followLinks = false;
    options.sync = false;
    m_remplacement.Begin(destination, options);
}

bool FichierTemporaire::Valide(int fdTemps) {
    if (!Ouvert()) return false;
    struct stat64 st;
    if (fdTemps >= 0 && ::fstat64(fdTemps, &st) == 0)
        m_remplacement.SetTimes(st.st_atim, st.st_mtim);
    return m_remplacement.Commit();
}

bool Ecrivain::Ecrit(const void* p, size_t n) {
    if (m_bEchec) return false;
    if (m_tampon.size() + n > m_tampon.capacity()) {
        if (!Vide()) return false;
        // A write of at least the whole capacity, such as 70000 bytes into 65536, skips the empty
        // buffer and goes straight to the descriptor.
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
        // The buffer is cleared even after a failure; m_bEchec then makes every later Ecrit and
        // Vide return false.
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
