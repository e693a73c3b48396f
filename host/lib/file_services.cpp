// Two services of the running program that the file functions ask for:
//
// - The elements of the project's libraries ("YVL:[N:]name" file names).  Library N is the N-th
//   folder (from 0) of the environment variable YV_PROJECT_LIBRARY, a ':'-separated list; an
//   element is a regular file of that folder or of its subfolders.  Names are relative to the
//   folder: an absolute name or one holding a ".." part is refused, and each part of the name
//   is opened from the folder without following symbolic links, so an element never reaches
//   outside its library; a FIFO or a device is refused without being waited on.
//     int64_t yvhost_LitElementBibliotheque(int32_t library, const wchar_t* name, void* dest,
//                                           uint64_t capacity)
//   answers the element's size (its bytes copied when they fit), -1 when there is no such
//   element (or it cannot be read).
//
// - The user's interruption request (VM slot 75).  A console program is never interrupted, so
//   the answer is 0 unless a countdown is armed: after N polls every later poll answers 10
//   ("interrupted").  Tests arm it with yvhost_InterruptionApres(N) (N < 0 disarms it); `yv`
//   reads YV_INTERRUPT_AFTER=N at the first poll.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "yvhost/text.h"

namespace yvhost {

namespace {

// The folder of library n, empty when there is none.
std::string DossierBibliotheque(int32_t n) {
    const char* v = getenv("YV_PROJECT_LIBRARY");
    if (!v || n < 0) return {};
    std::string_view s(v);
    for (int32_t i = 0;; ++i) {
        const size_t p = s.find(':');
        if (i == n) return std::string(s.substr(0, p));
        if (p == std::string_view::npos) return {};
        s.remove_prefix(p + 1);
    }
}

bool bNomRelatifSur(std::string_view s) {
    if (s.empty() || s.front() == '/' || s.find('\0') != std::string_view::npos) return false;
    while (!s.empty()) {
        const size_t p = s.find('/');
        const std::string_view part = s.substr(0, p);
        if (part == "..") return false;
        if (p == std::string_view::npos) break;
        s.remove_prefix(p + 1);
    }
    return true;
}

// Deliberate behaviour: host-library-elements (docs/deliberate-behaviour.md)
// Opens the element `nom` (already checked by bNomRelatifSur) below `dossier`, part by part
// from the folder, following no symbolic link; only a regular file is answered (else -1).
int OuvreElement(const std::string& dossier, std::string_view nom) {
    int rep = ::open(dossier.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (;;) {
        if (rep < 0) return -1;
        const size_t p = nom.find('/');
        const std::string part(nom.substr(0, p));
        if (p == std::string_view::npos) {
            const int fd = ::openat(rep, part.c_str(),
                                    O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
            ::close(rep);
            struct stat st;
            if (fd >= 0 && (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
                ::close(fd);
                return -1;
            }
            return fd;
        }
        nom.remove_prefix(p + 1);
        if (part.empty()) continue;  // "a//b" is "a/b"
        const int sous =
            ::openat(rep, part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        ::close(rep);
        rep = sous;
    }
}

std::atomic<int64_t> g_nPollsAvantInterruption{-1};
std::once_flag g_lectureEnvironnement;

}  // namespace

// VM slot 75 (vm.cpp): 10 once the armed countdown has run out, else 0.
int SlotInterruption(void*) {
    std::call_once(g_lectureEnvironnement, [] {
        if (const char* v = getenv("YV_INTERRUPT_AFTER"); v && *v) {
            char* fin = nullptr;
            const long long n = strtoll(v, &fin, 10);
            if (fin && *fin == 0 && n >= 0) g_nPollsAvantInterruption = n;
        }
    });
    int64_t n = g_nPollsAvantInterruption.load();
    while (n > 0 && !g_nPollsAvantInterruption.compare_exchange_weak(n, n - 1)) {
    }
    return n == 0 ? 10 : 0;
}

}  // namespace yvhost

extern "C" __attribute__((visibility("default"))) void yvhost_InterruptionApres(int64_t n) {
    yvhost::g_nPollsAvantInterruption = n < 0 ? -1 : n;
}

extern "C" __attribute__((visibility("default"))) int64_t yvhost_LitElementBibliotheque(
    int32_t library, const wchar_t* name, void* dest, uint64_t capacity) {
    if (!name) return -1;
    const std::string dossier = yvhost::DossierBibliotheque(library);
    const std::string nom = yvhost::WideToUtf8(name);
    if (dossier.empty() || !yvhost::bNomRelatifSur(nom)) return -1;
    const int fd = yvhost::OuvreElement(dossier, nom);
    if (fd < 0) return -1;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0) {
        close(fd);
        return -1;
    }
    const auto nTaille = static_cast<uint64_t>(st.st_size);
    if (dest && nTaille <= capacity) {
        uint64_t fait = 0;
        while (fait < nTaille) {
            const ssize_t k = read(fd, static_cast<char*>(dest) + fait, nTaille - fait);
            if (k < 0 && errno == EINTR) continue;
            if (k <= 0) {
                close(fd);
                return -1;
            }
            fait += static_cast<uint64_t>(k);
        }
    }
    close(fd);
    return static_cast<int64_t>(nTaille);
}
