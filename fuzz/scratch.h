// The scratch folder of the fuzz targets that call the library through the host.
//
// Layout: <root> = /tmp/yv-fuzz-<name>-XXXXXX (also HOME, TMPDIR and the XDG folders), and
// <root>/w, the working area: the current folder, where the names of the calls land.  A target
// may put things beside the area (links from the area lead there) and always inside the root.
// Files are limited to 16 MiB (RLIMIT_FSIZE, SIGXFSZ ignored so that a longer write fails with
// EFBIG).
//
// Emptying and measuring work through descriptors, one folder at a time, without following
// links: a tree of thousands of levels, FIFOs and links to anywhere are removed like the rest.
#pragma once

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace yv::fuzz {

struct Scratch {
    std::string root;  // HOME, TMPDIR, XDG_*
    std::string area;  // <root>/w, the current folder
};

inline Scratch& TheScratch() {
    static Scratch s;
    return s;
}

namespace detail {

// The names in a folder (without "." and ".."), split into folders and the rest.
inline void Entries(int fd, std::vector<std::string>& dirs, std::vector<std::string>& others) {
    const int d2 = dup(fd);
    if (d2 < 0) return;
    DIR* d = fdopendir(d2);
    if (!d) {
        close(d2);
        return;
    }
    rewinddir(d);
    while (const dirent* e = readdir(d)) {
        const std::string n = e->d_name;
        if (n == "." || n == "..") continue;
        struct stat st;
        if (fstatat(fd, n.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        (S_ISDIR(st.st_mode) ? dirs : others).push_back(n);
    }
    closedir(d);
}

// Walks the tree under `fd` depth first, one descriptor per level held at a time (the way back
// goes through ".."); `file(fd, name, st)` sees every entry that is not a folder, `leave(parent
// fd, name)` every folder once its content was seen.  Stops early when a callback answers false.
template <class File, class Leave>
inline bool Walk(int top, File file, Leave leave) {
    struct Level {
        std::string name;               // of this folder in its parent
        std::vector<std::string> dirs;  // still to visit
    };
    int cur = dup(top);
    if (cur < 0) return false;
    std::vector<Level> stack(1);
    {
        std::vector<std::string> others;
        Entries(cur, stack.back().dirs, others);
        for (const auto& n : others) {
            struct stat st;
            if (fstatat(cur, n.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && !file(cur, n, st)) {
                close(cur);
                return false;
            }
        }
    }
    while (!stack.empty()) {
        Level& l = stack.back();
        if (l.dirs.empty()) {
            if (stack.size() == 1) break;
            const int up = openat(cur, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            close(cur);
            if (up < 0) return false;
            cur = up;
            const std::string name = l.name;
            stack.pop_back();
            if (!leave(cur, name)) {
                close(cur);
                return false;
            }
            continue;
        }
        const std::string n = l.dirs.back();
        l.dirs.pop_back();
        fchmodat(cur, n.c_str(), 0700, 0);
        const int child = openat(cur, n.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (child < 0) {
            if (!leave(cur, n)) {
                close(cur);
                return false;
            }
            continue;
        }
        close(cur);
        cur = child;
        stack.push_back({n, {}});
        std::vector<std::string> others;
        Entries(cur, stack.back().dirs, others);
        for (const auto& o : others) {
            struct stat st;
            if (fstatat(cur, o.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && !file(cur, o, st)) {
                close(cur);
                return false;
            }
        }
    }
    close(cur);
    return true;
}

}  // namespace detail

// Removes everything inside `dir` (not `dir` itself), links not followed.
inline void Empty(const std::string& dir) {
    chmod(dir.c_str(), 0700);
    const int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return;
    detail::Walk(
        fd,
        [](int at, const std::string& n, const struct stat&) {
            unlinkat(at, n.c_str(), 0);
            return true;
        },
        [](int at, const std::string& n) {
            unlinkat(at, n.c_str(), AT_REMOVEDIR);
            return true;
        });
    close(fd);
}

// Bytes taken by the files under `dir` and the number of entries; stops counting past
// `maxEntries` entries (the answer then holds more than that).
struct Usage {
    uint64_t bytes = 0;
    uint64_t entries = 0;
};
inline Usage Measure(const std::string& dir, uint64_t maxEntries) {
    Usage u;
    const int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return u;
    detail::Walk(
        fd,
        [&](int, const std::string&, const struct stat& st) {
            u.bytes += uint64_t(st.st_blocks) * 512;
            return ++u.entries <= maxEntries;
        },
        [&](int, const std::string&) { return ++u.entries <= maxEntries; });
    close(fd);
    return u;
}

// The process leaves its folder: the inputs, corpus folders and files named on the command line
// relative to it (arguments that are not options) become absolute first.
inline void AbsoluteArguments(int* argc, char*** argv) {
    if (!argc || !argv) return;
    for (int i = 1; i < *argc; ++i) {
        const char* a = (*argv)[i];
        if (a[0] == '-' || a[0] == '/') continue;
        if (char* full = realpath(a, nullptr)) (*argv)[i] = full;  // kept for the process
    }
}

// A process ended by a crash or a time limit leaves its scratch folder behind: the folders
// /tmp/yv-fuzz-<target>-<pid>-* (and their "-spare" siblings) of processes that no longer
// exist are removed when the next one starts.
inline void RemoveStale(const char* target) {
    const std::string prefix = std::string("yv-fuzz-") + target + "-";
    DIR* d = opendir("/tmp");
    if (!d) return;
    std::vector<std::string> stale;
    while (const dirent* e = readdir(d)) {
        const std::string n = e->d_name;
        if (n.compare(0, prefix.size(), prefix) != 0) continue;
        char* end = nullptr;
        const long pid = std::strtol(n.c_str() + prefix.size(), &end, 10);
        if (pid <= 0 || *end != '-') continue;
        if (kill(pid_t(pid), 0) != 0 && errno == ESRCH) stale.push_back("/tmp/" + n);
    }
    closedir(d);
    for (const auto& path : stale) {
        struct stat st;
        if (lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid())
            continue;
        Empty(path);
        rmdir(path.c_str());
    }
}

// Makes the root (named after the target), the working area inside it, points HOME, TMPDIR and
// the XDG folders at the root, moves into the area and limits the size of files.  The root goes
// when the process ends normally.  Call it from LLVMFuzzerInitialize with its arguments.
inline const Scratch& SetUpScratch(const char* target, int* argc, char*** argv) {
    AbsoluteArguments(argc, argv);
    Scratch& s = TheScratch();
    RemoveStale(target);
    std::string model =
        std::string("/tmp/yv-fuzz-") + target + "-" + std::to_string(getpid()) + "-XXXXXX";
    if (!mkdtemp(model.data())) std::abort();
    s.root = model;
    s.area = s.root + "/w";
    for (const char* v : {"HOME", "TMPDIR", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"})
        setenv(v, s.root.c_str(), 1);
    setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
    if (mkdir(s.area.c_str(), 0700) != 0 || chdir(s.area.c_str()) != 0) std::abort();
    const rlimit size{16 << 20, 16 << 20};
    setrlimit(RLIMIT_FSIZE, &size);
    signal(SIGXFSZ, SIG_IGN);
    std::atexit([] {
        Empty(TheScratch().root);
        rmdir(TheScratch().root.c_str());
    });
    return s;
}

// Time limits.  The library installs a SIGALRM handler of its own when it loads; libFuzzer
// keeps a handler it finds installed, and its time limit (-timeout) runs on SIGALRM: with the
// library's handler in place no input ever timed out, and its alarms only interrupted a
// blocked call every 16 s.  ReleaseAlarm, after the library is loaded (LLVMFuzzerInitialize),
// gives the signal back so that libFuzzer installs its own; RestartAfterAlarm, at the first
// input, makes calls resume after libFuzzer's alarm instead of failing with EINTR, so that a
// call blocked for good (a FIFO with no writer) reaches the time limit and is reported.  The
// library arms no alarm of its own.
inline void ReleaseAlarm() {
    signal(SIGALRM, SIG_DFL);
}
inline void RestartAfterAlarm() {
    static bool done = false;
    if (done) return;
    done = true;
    struct sigaction a {};
    if (sigaction(SIGALRM, nullptr, &a) == 0 && (a.sa_flags & SA_SIGINFO)) {
        a.sa_flags |= SA_RESTART;
        sigaction(SIGALRM, &a, nullptr);
    }
}

// Empties the root and makes the area again, the current folder.
inline void ResetScratch() {
    const Scratch& s = TheScratch();
    if (chdir("/") != 0) std::abort();
    mkdir(s.root.c_str(), 0700);
    Empty(s.root);
    mkdir(s.area.c_str(), 0700);
    if (chdir(s.area.c_str()) != 0) std::abort();
}

}  // namespace yv::fuzz
