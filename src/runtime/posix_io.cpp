// POSIX file I/O shared by the library (see posix_io.h).
#include "runtime/posix_io.h"

#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace yv::io {

// ------------------------------------------------------------------------------ transfers

bool WriteAll(int fd, const void* data, size_t size) noexcept {
    // Each pass writes only what remains, starting at p. After a short write, p moves forward and
    // size shrinks, so a 10-byte request answered with 6 and then 4 takes two passes. EINTR
    // retries the same call without moving p.
    const auto* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd, p, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        // A write of zero bytes with bytes still left would make this loop spin forever, so it
        // ends here and is reported as ENOSPC.
        if (n == 0) {
            errno = ENOSPC;
            return false;
        }
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool WriteAllAt(int fd, const void* data, size_t size, uint64_t offset) noexcept {
    const auto* p = static_cast<const char*>(data);
    while (size > 0) {
        // The offset advances together with p, so a retry after a short write lands right after
        // the bytes already written. pwrite64 neither uses nor moves the descriptor's own file
        // position.
        const ssize_t n = ::pwrite64(fd, p, size, static_cast<off64_t>(offset));
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) {
            errno = ENOSPC;
            return false;
        }
        p += n;
        size -= static_cast<size_t>(n);
        offset += static_cast<uint64_t>(n);
    }
    return true;
}

ptrdiff_t ReadAll(int fd, void* data, size_t size) noexcept {
    auto* p = static_cast<char*>(data);
    size_t done = 0;
    while (done < size) {
        // done counts the bytes read so far. Each read asks only for size - done, into p + done.
        const ssize_t n = ::read(fd, p + done, size - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        // Zero bytes means the end of the file, so the caller gets a count below size: 100 bytes
        // asked of a 60-byte file answers 60. A failed read other than EINTR answers -1 even when
        // some bytes had already arrived.
        if (n == 0) break;
        done += static_cast<size_t>(n);
    }
    return static_cast<ptrdiff_t>(done);
}

ptrdiff_t ReadAllAt(int fd, void* data, size_t size, uint64_t offset) noexcept {
    auto* p = static_cast<char*>(data);
    size_t done = 0;
    while (done < size) {
        // The position is recomputed from the starting offset plus done on each pass, so no second
        // counter is kept.
        const ssize_t n = ::pread64(fd, p + done, size - done, static_cast<off64_t>(offset + done));
        if (n < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        if (n == 0) break;
        done += static_cast<size_t>(n);
    }
    return static_cast<ptrdiff_t>(done);
}

void UniqueFd::reset(int fd) noexcept {
    // Nothing is closed when the new descriptor equals the one held, so reset(get()) keeps it
    // open. errno is saved around close so it survives the close. For example, the early returns
    // of OpenRegularForReading close the descriptor after fstat or fcntl has already set errno.
    if (m_fd >= 0 && m_fd != fd) {
        const int saved = errno;
        ::close(m_fd);
        errno = saved;
    }
    m_fd = fd;
}

// ------------------------------------------------------------------------------ opening to read

int OpenRegularForReading(const char* path, unsigned flags, struct stat64* st) noexcept {
    // O_NONBLOCK keeps the open itself from waiting, for instance on a FIFO with no writer.
    // O_LARGEFILE with open64 allows files whose size does not fit a plain off_t.
    int oflags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | O_LARGEFILE;
    if (flags & kNoFollow) oflags |= O_NOFOLLOW;
    // UniqueFd closes the descriptor on every early return below. Only the final release() hands
    // it to the caller.
    UniqueFd fd(::open64(path, oflags));
    if (!fd) return -1;
    struct stat64 local;
    // Without st, the status goes to a local, so the regular-file check runs either way.
    struct stat64& s = st ? *st : local;
    if (::fstat64(fd.get(), &s) != 0) return -1;
    if (!S_ISREG(s.st_mode)) {
        // kNotRegular differs from -1, so callers can tell a file of the wrong kind from a failed
        // open. errno still marks a directory apart.
        errno = S_ISDIR(s.st_mode) ? EISDIR : EINVAL;
        return kNotRegular;
    }
    // Reads of a regular file never wait anyway; the flag only mattered for the open.
    const int fl = ::fcntl(fd.get(), F_GETFL);
    // Clearing O_NONBLOCK returns later reads to ordinary blocking mode. If either fcntl call
    // fails, the descriptor is closed and -1 comes back with fcntl's errno.
    if (fl < 0 || ::fcntl(fd.get(), F_SETFL, fl & ~O_NONBLOCK) != 0) return -1;
    return fd.release();
}

// ------------------------------------------------------------------------------ replacing a file

mode_t CurrentUmask() noexcept {
    // "Umask:\t0022" in /proc/self/status (Linux 4.7 and later).
    if (FILE* f = std::fopen("/proc/self/status", "re")) {
        // Lines are scanned until one parses as "Umask:" followed by an octal number; the space in
        // the format also matches the tab after the colon. Only the permission bits of the value
        // are kept.
        char line[256];
        unsigned mask = 0;
        bool found = false;
        while (!found && std::fgets(line, sizeof line, f))
            found = std::sscanf(line, "Umask: %o", &mask) == 1;
        std::fclose(f);
        if (found) return static_cast<mode_t>(mask & 0777);
    }
    // Fallback: umask sets a new mask and answers the old one, so the second call puts the old
    // mask back. Between the two calls, a file created by another thread would see 022.
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return mask;
}

namespace {

// The folder part of a name: "a/b" gives "a", "b" gives "." and "/b" gives "/". It anchors a
// relative link target at the link's own folder.
std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

bool Trusted(const struct stat64& st) {
    // Only root or the effective user passes. Callers refuse a link owned by anyone else with
    // EACCES.
    return st.st_uid == 0 || st.st_uid == ::geteuid();
}

}  // namespace

bool ResolveTrustedLinks(const std::string& path, std::string& resolved) noexcept {
    try {
        std::string name = path;
        // Each pass lstats the current name. A name that is not a link, or that does not exist,
        // ends the walk and is the answer.
        for (int links = 0;; ++links) {
            struct stat64 st;
            if (::lstat64(name.c_str(), &st) != 0) {
                // A missing name ends the walk without error, so a dangling link of an accepted
                // owner resolves to the name it points at, which Begin then creates.
                if (errno != ENOENT) return false;
                break;
            }
            if (!S_ISLNK(st.st_mode)) break;
            // Deliberate behaviour: files-save-link-owner (docs/deliberate-behaviour.md)
            if (!Trusted(st)) {
                errno = EACCES;
                return false;
            }
            // The ownership check runs first, so a link of another user fails with EACCES even
            // past the limit. With 40 links already followed, the next link fails with ELOOP.
            if (links >= 40) {
                errno = ELOOP;
                return false;
            }
            // readlink adds no terminator and cuts a long result silently. A result that fills the
            // whole PATH_MAX buffer may have been cut, so it is refused with ENAMETOOLONG.
            std::string dest(PATH_MAX, '\0');
            const ssize_t n = ::readlink(name.c_str(), dest.data(), dest.size());
            if (n < 0) return false;
            if (static_cast<size_t>(n) >= dest.size()) {
                errno = ENAMETOOLONG;
                return false;
            }
            dest.resize(static_cast<size_t>(n));
            if (dest.empty()) {
                errno = ENOENT;
                return false;
            }
            // An absolute link target replaces the name. A relative one is joined to the link's
            // folder: link "d/x" pointing to "y" gives "d/y".
            name = dest[0] == '/' ? dest : FolderOf(name) + "/" + dest;
        }
        resolved = std::move(name);
        return true;
    } catch (...) {
        errno = ENOMEM;
        return false;
    }
}

void FileReplacement::SetMode(mode_t mode) noexcept {
    // Only permission, set-id and sticky bits are kept, so file-type bits in a st_mode passed in
    // are dropped.
    m_mode = mode & 07777;
    m_hasMode = true;
}

void FileReplacement::SetOwner(uid_t uid, gid_t gid) noexcept {
    m_uid = uid;
    m_gid = gid;
    m_hasOwner = true;
}

void FileReplacement::SetTimes(const struct timespec& access,
                               const struct timespec& modification) noexcept {
    m_times[0] = access;
    m_times[1] = modification;
    m_hasTimes = true;
}

// Step and error are recorded before Abandon, which restores errno but leaves m_error alone. An
// error of zero becomes EIO, so error() is never 0 after a failure.
bool FileReplacement::Fail(Step step, int error) noexcept {
    m_step = step;
    m_error = error ? error : EIO;
    Abandon();
    return false;
}

bool FileReplacement::Begin(const std::string& target, const ReplaceOptions& options) {
    // Begin may be called again on the same object. Any earlier temporary file is removed first
    // and all flags reset, including the owner and mode set before.
    Abandon();
    m_error = 0;
    m_step = Step::None;
    m_inPlace = m_existed = false;
    m_hasMode = m_hasOwner = m_hasTimes = false;
    m_sync = options.sync;
    // An embedded NUL would make the C calls below see a shorter name than target, so it is
    // refused with EINVAL. An empty name is refused with ENOENT.
    if (target.empty() || target.find('\0') != std::string::npos)
        return Fail(Step::Resolve, target.empty() ? ENOENT : EINVAL);
    if (!ResolveTrustedLinks(target, m_target)) return Fail(Step::Resolve, errno);
    const size_t slash = m_target.rfind('/');
    std::string base = slash == std::string::npos ? m_target : m_target.substr(slash + 1);
    // A name that ends in '/', '.' or '..' has no file name to rename over, so it is answered as
    // EISDIR.
    if (base.empty() || base == "." || base == "..") return Fail(Step::Resolve, EISDIR);

    struct stat64 st;
    bool inPlace = false;
    // lstat, not stat: the name was already resolved, so anything that is still a link here
    // appeared afterwards.
    if (::lstat64(m_target.c_str(), &st) == 0) {
        m_existed = true;
        if (S_ISDIR(st.st_mode)) return Fail(Step::Resolve, EISDIR);
        // A link put there since the resolution is not followed either.
        if (S_ISLNK(st.st_mode) && !Trusted(st)) return Fail(Step::Resolve, EACCES);
        // Owner and mode are copied only from a regular file. SetMode or SetOwner, called after
        // Begin, override them.
        if (S_ISREG(st.st_mode)) {
            m_mode = st.st_mode & 07777;
            m_hasMode = true;
            m_uid = st.st_uid;
            m_gid = st.st_gid;
            m_hasOwner = true;
        }
        // Writing in place is chosen for a file with several hard links, which a rename would
        // split from the others, or for a target that is not a regular file, such as a FIFO or a
        // device. It happens only when the option allows it.
        inPlace = options.inPlaceWhenNeeded && (!S_ISREG(st.st_mode) || st.st_nlink > 1);
    } else if (errno != ENOENT) {
        return Fail(Step::Resolve, errno);
    }

    if (!inPlace) {
        // At most NAME_MAX bytes in the temporary name.
        std::string prefix = options.tempPrefix;
        if (prefix.empty()) {
            // kRoom leaves 8 bytes of NAME_MAX for the two dots and the six X's. With NAME_MAX
            // 255, a 255-byte name gives 1 + 247 + 1 + 6 = 255 bytes.
            constexpr size_t kRoom = NAME_MAX - 8;
            prefix = "." + base.substr(0, kRoom) + ".";
        }
        m_temp = (slash == std::string::npos ? std::string() : m_target.substr(0, slash + 1)) +
                 prefix + "XXXXXX";
        // mkostemp creates the file exclusively and writes the chosen characters over the XXXXXX
        // in m_temp's own buffer, so m_temp then names the new file.
        const int fd = ::mkostemp(m_temp.data(), O_CLOEXEC);
        if (fd < 0) {
            const int e = errno;
            m_temp.clear();
            // Without the option, any failure stops here. With it, only permission and name-length
            // errors fall back to writing in place.
            if (!options.inPlaceWhenNeeded || (e != EACCES && e != EPERM && e != ENAMETOOLONG))
                return Fail(Step::Create, e);
            inPlace = true;
        } else {
            m_fd.reset(fd);
            struct stat64 own;
            // Device and inode are kept so that Commit and Abandon can later tell whether the
            // temporary name still names this file.
            if (::fstat64(fd, &own) != 0) return Fail(Step::Create, errno);
            m_dev = static_cast<uint64_t>(own.st_dev);
            m_ino = static_cast<uint64_t>(own.st_ino);
        }
    }
    if (inPlace) {
        // Never through a link, and never waiting on a FIFO without a reader.
        const int fd = ::open64(
            m_target.c_str(),
            O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
        // O_TRUNC empties the target at once, so from here a failure leaves it empty or partly
        // written. The mode 0666, reduced by the umask, applies only when the open creates the
        // file.
        if (fd < 0) return Fail(Step::Create, errno);
        m_fd.reset(fd);
        m_inPlace = true;
    }
    return true;
}

bool FileReplacement::Commit() {
    // A Commit without a successful Begin, or a second Commit, finds no descriptor. It reports the
    // earlier error if there is one, else EBADF.
    if (!m_fd) return Fail(Step::None, m_error ? m_error : EBADF);
    const int fd = m_fd.get();
    if (m_inPlace) {
        struct stat64 st;
        // The fsync runs only for a regular file. Owner, mode and times are not applied on this
        // path.
        const bool regular = ::fstat64(fd, &st) == 0 && S_ISREG(st.st_mode);
        if (m_sync && regular && ::fsync(fd) != 0) return Fail(Step::Flush, errno);
        const int fdClose = m_fd.release();
        // EINTR from close is not taken as a failure. The descriptor was released beforehand, so
        // it is never closed twice.
        if (::close(fdClose) != 0 && errno != EINTR) return Fail(Step::Flush, errno);
        return true;
    }
    // Owner first: changing it clears the set-user-ID and set-group-ID bits the mode restores.
    if (m_hasOwner && ::fchown(fd, m_uid, m_gid) != 0 && errno != EPERM)
        return Fail(Step::Attributes, errno);
    // EPERM from fchown or fchmod is passed over, so a process that may not give files away still
    // completes the replacement with its own ownership. A new file gets 0666 less the umask (0644
    // with umask 022) in place of mkostemp's 0600.
    const mode_t mode = m_hasMode ? m_mode : (0666 & ~CurrentUmask());
    if (::fchmod(fd, mode) != 0 && errno != EPERM) return Fail(Step::Attributes, errno);
    if (m_hasTimes && ::futimens(fd, m_times) != 0) return Fail(Step::Attributes, errno);
    if (m_sync && ::fsync(fd) != 0) return Fail(Step::Flush, errno);
    // The temporary name must still be the file written: in a folder others may write to, it
    // can have been replaced (by a link, say), and renaming that would put it at the target.
    struct stat64 st;
    // lstat, so a link put at the temporary name shows a different inode instead of being
    // followed.
    if (::lstat64(m_temp.c_str(), &st) != 0) return Fail(Step::Rename, errno);
    // A mismatch answers EAGAIN. Fail's Abandon then finds the same mismatch and leaves that name
    // in place.
    if (static_cast<uint64_t>(st.st_dev) != m_dev || static_cast<uint64_t>(st.st_ino) != m_ino)
        return Fail(Step::Rename, EAGAIN);
    if (::rename(m_temp.c_str(), m_target.c_str()) != 0) return Fail(Step::Rename, errno);
    // Clearing m_temp after the rename keeps Abandon from unlinking a name that is now gone or
    // reused.
    m_temp.clear();
    const int fdClose = m_fd.release();
    if (::close(fdClose) != 0 && errno != EINTR) {
        // The content is in place; a late report from the file system is still a failure.
        m_step = Step::Flush;
        m_error = errno;
        return false;
    }
    return true;
}

void FileReplacement::Abandon() noexcept {
    if (!m_temp.empty()) {
        struct stat64 st;
        // The name is unlinked only while it still names the created file; a file someone else put
        // there is left alone. errno is restored because callers read it after Abandon.
        if (::lstat64(m_temp.c_str(), &st) == 0 && static_cast<uint64_t>(st.st_dev) == m_dev &&
            static_cast<uint64_t>(st.st_ino) == m_ino) {
            const int saved = errno;
            ::unlink(m_temp.c_str());
            errno = saved;
        }
        m_temp.clear();
    }
    // This closes the descriptor. When writing in place, that descriptor is the target itself,
    // which stays as far as it was written.
    m_fd.reset();
}

bool ReplaceFile(const std::string& target, std::initializer_list<std::string_view> parts,
                 const ReplaceOptions& options, int* error) {
    FileReplacement r;
    bool ok = r.Begin(target, options);
    // When Begin fails, the loop ends at once, Commit is skipped because ok is false, and *error
    // receives Begin's error.
    for (std::string_view part : parts) {
        if (!ok) break;
        // A failed write abandons at once and reports the write's errno, captured before Abandon.
        if (!WriteAll(r.fd(), part.data(), part.size())) {
            const int e = errno;
            r.Abandon();
            if (error) *error = e;
            return false;
        }
    }
    // Commit runs only when Begin succeeded and every part was written.
    ok = ok && r.Commit();
    if (!ok && error) *error = r.error();
    return ok;
}

}  // namespace yv::io
