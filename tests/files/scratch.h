// A scratch directory of its own for each test, removed with everything in it at the end.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace yvtest {

// Makes a fresh directory under the system temporary path with mkdtemp and removes it with
// everything inside when destroyed. If creation fails, the path stays empty, and tests check for
// that before using it. Copying is deleted, so two objects can never remove the same tree.
class ScratchDir {
  public:
    ScratchDir() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "yv_files_XXXXXX").string();
        if (mkdtemp(tmpl.data())) m_path = tmpl;
    }
    ~ScratchDir() {
        std::error_code ec;
        // The error_code overload of remove_all cannot throw from the destructor, so a failed
        // removal is ignored.
        if (!m_path.empty()) std::filesystem::remove_all(m_path, ec);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::string& path() const { return m_path; }
    std::string file(const std::string& name) const { return m_path + "/" + name; }
    // Widens each byte to one wchar_t, so only ASCII paths keep their characters.
    std::wstring wfile(const std::string& name) const {
        std::string s = file(name);
        return std::wstring(s.begin(), s.end());
    }

  private:
    std::string m_path;
};

inline void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string ReadBytes(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

}  // namespace yvtest
