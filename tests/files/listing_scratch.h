// A scratch directory of its own for each test, removed at the end whatever happened.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>

#include "files/paths.h"

namespace f2test {

class Scratch {
  public:
    // In $TMPDIR (else /tmp), or in `base` when it is given.
    explicit Scratch(const char* base = nullptr) {
        std::string modele = base ? base : (std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp");
        modele += "/yv_files2_XXXXXX";
        if (mkdtemp(modele.data()) != nullptr) m_dir = modele;
    }
    ~Scratch() {
        if (!m_dir.empty()) {
            // Give back write permission a test may have taken away, then remove.
            chmodTree(m_dir);
            yv::files::SupprimeRepertoire(m_dir, true);
        }
    }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;

    const std::string& dir() const { return m_dir; }
    std::string operator/(const std::string& rel) const { return m_dir + "/" + rel; }

    // Writes a file (parent directories created).
    void write(const std::string& rel, const std::string& content) const {
        const std::string path = *this / rel;
        yv::files::CreeRepertoires(std::string(yv::files::PartieRepertoire(path)));
        std::ofstream(path, std::ios::binary) << content;
    }
    void mkdir(const std::string& rel) const { yv::files::CreeRepertoires(*this / rel); }

  private:
    static void chmodTree(const std::string& dir);
    std::string m_dir;
};

// Until it goes, opens and closes both ends of a FIFO once a second after `seconds`: a call
// that waits on the FIFO is then released (and fails its checks) instead of holding the test
// for ever.
class FifoGuard {
  public:
    explicit FifoGuard(std::string path, int seconds = 20) : m_path(std::move(path)) {
        m_thread = std::thread([this, seconds] {
            std::unique_lock lock(m_mutex);
            auto wait = std::chrono::seconds(seconds);
            while (!m_cv.wait_for(lock, wait, [this] { return m_stop; })) {
                const int fd = open(m_path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
                m_cv.wait_for(lock, std::chrono::milliseconds(100), [this] { return m_stop; });
                if (fd >= 0) close(fd);
                wait = std::chrono::seconds(1);
            }
        });
    }
    ~FifoGuard() {
        {
            std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_cv.notify_all();
        m_thread.join();
    }
    FifoGuard(const FifoGuard&) = delete;
    FifoGuard& operator=(const FifoGuard&) = delete;

  private:
    std::string m_path;
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_stop = false;
    std::thread m_thread;
};

inline std::string ReadFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

inline bool Exists(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0;
}

inline mode_t Mode(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

}  // namespace f2test
