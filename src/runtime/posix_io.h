// POSIX file I/O that every part of the library shares: whole transfers on a descriptor, opening
// a file to read it without ever blocking, and replacing a file safely ("write beside and
// rename").  Plain C library calls only; nothing here knows the host or the error object:
// failures come back as errno values.
//
// Transfers.  WriteAll / ReadAll (and their positioned forms) loop until the whole count is
// moved, resuming after a signal (EINTR) and after a short transfer.  A read stops early only at
// the end of the file.
//
// Opening to read.  OpenRegularForReading opens with O_NONBLOCK, so that a FIFO without a writer
// or a device cannot hold the caller, checks with fstat that the descriptor is a regular file,
// refuses anything else with the distinct answer kNotRegular, then clears O_NONBLOCK.  With
// kNoFollow a symbolic link at the name itself is refused (ELOOP) instead of followed.
//
// Replacing a file (FileReplacement).  The new content never reaches the target's name before it
// is complete, and no name is ever opened twice:
//   1. The target is resolved: a symbolic link at the target is followed only when it belongs
//      to the process's effective user or to root (the rule the kernel's protected_symlinks
//      applies in sticky folders, applied here in every folder); a link of another user fails
//      with EACCES.  A folder others may write to can then never send the process's writes
//      elsewhere, not even through a link that a lost race left at the target's name.
//   2. The temporary file is created beside the target by mkostemp (mode 0600, a name nobody
//      else could have chosen) and written only through the descriptor mkostemp returned.
//   3. Commit sets on that descriptor the owner of the file replaced (fchown; EPERM, for a
//      process that may not give files away, is ignored) and its permission bits (or 0666
//      filtered by the umask for a new file), flushes it (fsync), checks that the temporary name
//      still names that very file (device and inode) and renames it over the target.
//   4. A failure removes the temporary file, only while its name still names the file created.
// With inPlaceWhenNeeded the target is instead truncated and written in place where a rename
// would change what other names see (a file with several hard links, a target that is not a
// regular file) or cannot be done (a folder the process may not write to); that open never
// follows a symbolic link.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>
#include <time.h>

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace yv::io {

// ------------------------------------------------------------------------------ transfers

// Writes all `size` bytes; false with errno on failure (a write that makes no progress counts as
// ENOSPC).
bool WriteAll(int fd, const void* data, size_t size) noexcept;
bool WriteAllAt(int fd, const void* data, size_t size, uint64_t offset) noexcept;
// Reads until `size` bytes or the end of the file; the count read, or -1 with errno.
ptrdiff_t ReadAll(int fd, void* data, size_t size) noexcept;
ptrdiff_t ReadAllAt(int fd, void* data, size_t size, uint64_t offset) noexcept;

// A descriptor closed when it goes out of scope (nothing to close when negative).
class UniqueFd {
  public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) noexcept : m_fd(fd) {}
    ~UniqueFd() { reset(); }
    UniqueFd(UniqueFd&& o) noexcept : m_fd(o.release()) {}
    UniqueFd& operator=(UniqueFd&& o) noexcept {
        if (this != &o) reset(o.release());
        return *this;
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;

    int get() const noexcept { return m_fd; }
    explicit operator bool() const noexcept { return m_fd >= 0; }
    int release() noexcept {
        const int fd = m_fd;
        m_fd = -1;
        return fd;
    }
    void reset(int fd = -1) noexcept;

  private:
    int m_fd = -1;
};

// ------------------------------------------------------------------------------ opening to read

inline constexpr unsigned kNoFollow = 0x1;  // refuse a symbolic link at the name (ELOOP)
// Answer of OpenRegularForReading for a name that exists but is not a regular file (errno is
// then EISDIR for a directory, EINVAL for anything else).
inline constexpr int kNotRegular = -2;

// Opens an existing file read only (close-on-exec, no controlling terminal) without blocking on
// it; a descriptor >= 0, -1 with errno, or kNotRegular.  `st`, when given, receives the file's
// status.
int OpenRegularForReading(const char* path, unsigned flags = 0,
                          struct stat64* st = nullptr) noexcept;

// ------------------------------------------------------------------------------ replacing a file

// The process's file-creation mask, read without changing it (from /proc; through umask(2) only
// when /proc cannot tell, which briefly changes it).
mode_t CurrentUmask() noexcept;

// Follows symbolic links at `path` itself (links in its folders are left to the kernel) while
// each belongs to the effective user or to root; `resolved` receives the name reached.  False
// with errno: EACCES at a link of another user, ELOOP after 40 links, or the error of lstat or
// readlink (a name that does not exist is not an error: it is reached).
bool ResolveTrustedLinks(const std::string& path, std::string& resolved) noexcept;

struct ReplaceOptions {
    // Name of the temporary file: its folder is the target's, then this prefix and six chosen
    // characters; empty: "." + the target's name + ".".
    std::string tempPrefix;
    // fsync the new content before the rename.
    bool sync = true;
    // Write in place where a rename would not do (see above) instead of renaming.
    bool inPlaceWhenNeeded = false;
};

class FileReplacement {
  public:
    FileReplacement() = default;
    ~FileReplacement() { Abandon(); }
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;

    // Prepares the replacement of `target`: false with error() when the target cannot be
    // resolved or the file to write cannot be created.
    bool Begin(const std::string& target, const ReplaceOptions& options = {});
    // The descriptor to write the new content through (valid after a successful Begin).
    int fd() const noexcept { return m_fd.get(); }
    // errno of the last failure, and the step that failed.
    int error() const noexcept { return m_error; }
    enum class Step { None, Resolve, Create, Attributes, Flush, Rename };
    Step failedStep() const noexcept { return m_step; }
    // The content goes straight into the target (inPlaceWhenNeeded).
    bool inPlace() const noexcept { return m_inPlace; }
    // The name that receives the content (the target after its links).
    const std::string& resolvedTarget() const noexcept { return m_target; }
    // Whether the target existed when Begin looked.
    bool replacesExisting() const noexcept { return m_existed; }

    // What Commit gives the new file instead of the replaced file's owner and mode.
    void SetMode(mode_t mode) noexcept;
    void SetOwner(uid_t uid, gid_t gid) noexcept;
    // Access and modification times (futimens order); by default the file keeps the times of
    // its writing.
    void SetTimes(const struct timespec& access, const struct timespec& modification) noexcept;

    // Sets owner, mode and times on the descriptor, flushes and renames; false with error().
    // The object is finished either way.
    bool Commit();
    // Removes the temporary file (only while its name still names it) and closes.
    void Abandon() noexcept;

  private:
    bool Fail(Step step, int error) noexcept;

    UniqueFd m_fd;
    std::string m_target, m_temp;
    uint64_t m_dev = 0, m_ino = 0;  // identity of the file created (widths alike on every ABI)
    bool m_inPlace = false, m_existed = false, m_sync = true;
    bool m_hasMode = false, m_hasOwner = false, m_hasTimes = false;
    mode_t m_mode = 0;
    uid_t m_uid = 0;
    gid_t m_gid = 0;
    struct timespec m_times[2] = {};
    int m_error = 0;
    Step m_step = Step::None;
};

// Replaces `target` with the concatenation of `parts` through a FileReplacement; false with
// *error (when given) on failure.
bool ReplaceFile(const std::string& target, std::initializer_list<std::string_view> parts,
                 const ReplaceOptions& options = {}, int* error = nullptr);

}  // namespace yv::io
