// A scratch directory of its own for each test, removed at the end whatever happened.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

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
