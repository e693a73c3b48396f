#include "files/search.h"

#include <fcntl.h>
#include <string.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <vector>

#include "runtime/posix_io.h"

namespace yv::files {

namespace {

struct Partielle {
    int64_t nDebut;  // absolute position of the match
    size_t nFait;    // bytes of the value already matched
};

}  // namespace

ResultatRecherche ChercheDansFichier(const Lecteur& lire, int64_t nDebut,
                                     std::span<const std::byte> motif, size_t nBloc) {
    ResultatRecherche r;
    if (motif.empty()) {
        r.eEtat = EtatRecherche2::Trouve;
        r.nPosition = 0;
        return r;
    }
    if (nDebut < 0) nDebut = 0;
    const size_t m = motif.size();
    std::unique_ptr<std::byte[]> bloc(new (std::nothrow) std::byte[nBloc]);
    if (!bloc) {
        r.eEtat = EtatRecherche2::Lecture;
        return r;
    }
    std::vector<Partielle> partielles, suivantes;
    int64_t nPos = nDebut;
    while (true) {
        // Fill the block (a reader may answer short before the end).
        size_t n = 0;
        while (n < nBloc) {
            const int64_t lu = lire(nPos + static_cast<int64_t>(n), bloc.get() + n, nBloc - n);
            if (lu < 0) {
                r.eEtat =
                    lu == kLectureArretee ? EtatRecherche2::Interrompu : EtatRecherche2::Lecture;
                return r;
            }
            if (lu == 0) break;
            n += static_cast<size_t>(lu);
        }
        if (n == 0) break;
        const std::byte* p = bloc.get();

        // 1. The matches begun in earlier blocks, oldest (hence first) first.
        suivantes.clear();
        for (const Partielle& pm : partielles) {
            const size_t nReste = m - pm.nFait;
            const size_t nComp = nReste < n ? nReste : n;
            if (memcmp(p, motif.data() + pm.nFait, nComp) != 0) continue;
            if (nComp == nReste) {
                r.eEtat = EtatRecherche2::Trouve;
                r.nPosition = pm.nDebut;
                return r;
            }
            suivantes.push_back({pm.nDebut, pm.nFait + nComp});
        }
        // 2. A whole match inside the block.
        if (m <= n) {
            if (const void* t = memmem(p, n, motif.data(), m)) {
                r.eEtat = EtatRecherche2::Trouve;
                r.nPosition = nPos + (static_cast<const std::byte*>(t) - p);
                return r;
            }
        }
        // 3. Matches cut by the end of the block.
        const size_t nPremier = n >= m ? n - m + 1 : 0;
        for (size_t i = nPremier; i < n; ++i) {
            const void* t = memchr(p + i, static_cast<int>(motif[0]), n - i);
            if (t == nullptr) break;
            i = static_cast<size_t>(static_cast<const std::byte*>(t) - p);
            if (memcmp(p + i, motif.data(), n - i) == 0)
                suivantes.push_back({nPos + static_cast<int64_t>(i), n - i});
        }
        partielles.swap(suivantes);
        nPos += static_cast<int64_t>(n);
        if (n < nBloc) break;
    }
    return r;
}

namespace {

struct Fd {
    int n;
    ~Fd() {
        if (n >= 0) close(n);
    }
};

// Reads up to n bytes (fewer only at the end of the file).
ssize_t nLitTout(int fd, char* p, size_t n) {
    return yv::io::ReadAll(fd, p, n);
}

}  // namespace

ResultatCompare CompareFichiers(const std::string& premier, const std::string& second,
                                int64_t nOctets) {
    ResultatCompare r;
    if (premier == second) return r;
    // Deliberate behaviour: files-copy-special-source (docs/deliberate-behaviour.md)
    Fd a{yv::io::OpenRegularForReading(premier.c_str())};
    if (a.n < 0) return {-1, errno, a.n == yv::io::kNotRegular};
    Fd b{yv::io::OpenRegularForReading(second.c_str())};
    if (b.n < 0) return {-2, errno, b.n == yv::io::kNotRegular};
    // A count of bytes is compared in chunks too: the result is the same as with one read of
    // that size, without a buffer as large as the count.
    std::unique_ptr<char[]> ta(new (std::nothrow) char[kTamponCompare]);
    std::unique_ptr<char[]> tb(new (std::nothrow) char[kTamponCompare]);
    if (!ta || !tb) return {-3, ENOMEM};
    int64_t nReste = nOctets > 0 ? nOctets : INT64_MAX;
    while (nReste > 0) {
        const size_t nTaille = nReste < static_cast<int64_t>(kTamponCompare)
                                   ? static_cast<size_t>(nReste)
                                   : kTamponCompare;
        const ssize_t na = nLitTout(a.n, ta.get(), nTaille);
        if (na < 0) return {-3, errno};
        const ssize_t nb = nLitTout(b.n, tb.get(), nTaille);
        if (nb < 0) return {-3, errno};
        if (na != nb || memcmp(ta.get(), tb.get(), static_cast<size_t>(na)) != 0) return {1, 0};
        if (static_cast<size_t>(na) < nTaille) break;
        nReste -= na;
    }
    return r;
}

}  // namespace yv::files
