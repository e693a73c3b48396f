// Helpers of the archive tests: scratch folders, whole files, running peer programs (lhasa,
// jlha, zip, unzip, python3) with an argument vector, and test inputs.
#pragma once

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

extern char** environ;

namespace archtest {

namespace fs = std::filesystem;

// A scratch folder removed with everything in it at the end of the test.
class Dossier {
  public:
    Dossier() {
        char modele[] = "/tmp/yv-archives-XXXXXX";
        if (mkdtemp(modele)) m_chemin = modele;
    }
    ~Dossier() {
        std::error_code ec;
        if (!m_chemin.empty()) fs::remove_all(m_chemin, ec);
    }
    std::string operator/(const std::string& nom) const { return m_chemin + "/" + nom; }
    const std::string& Chemin() const { return m_chemin; }

  private:
    std::string m_chemin;
};

// Makes `dossier` the current folder until the end of the scope.
class DansDossier {
  public:
    explicit DansDossier(const std::string& dossier) {
        char d[4096];
        if (::getcwd(d, sizeof d)) m_avant = d;
        m_bOk = !m_avant.empty() && ::chdir(dossier.c_str()) == 0;
    }
    ~DansDossier() {
        if (m_bOk && ::chdir(m_avant.c_str()) != 0) std::abort();
    }
    DansDossier(const DansDossier&) = delete;
    DansDossier& operator=(const DansDossier&) = delete;
    bool Ok() const { return m_bOk; }

  private:
    std::string m_avant;
    bool m_bOk = false;
};

inline std::vector<uint8_t> Lit(const std::string& chemin) {
    std::ifstream f(chemin, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
}
inline void Ecrit(const std::string& chemin, const std::vector<uint8_t>& v) {
    std::ofstream f(chemin, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(v.data()), std::streamsize(v.size()));
}
inline bool Existe(const std::string& chemin) {
    struct stat st;
    return ::stat(chemin.c_str(), &st) == 0;
}
inline std::string Texte(const std::string& chemin) {
    const auto v = Lit(chemin);
    return std::string(v.begin(), v.end());
}
inline void EcritTexte(const std::string& chemin, const std::string& s) {
    Ecrit(chemin, std::vector<uint8_t>(s.begin(), s.end()));
}
// Names in a folder, sorted ("a", "b/", "b/c"), links shown as "name@".
inline std::vector<std::string> Contenu(const std::string& dossier) {
    std::vector<std::string> v;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(dossier, ec);
         it != fs::recursive_directory_iterator(); it.increment(ec)) {
        std::string n = it->path().lexically_relative(dossier).string();
        if (it->is_symlink())
            n += "@";
        else if (it->is_directory())
            n += "/";
        v.push_back(n);
    }
    std::sort(v.begin(), v.end());
    return v;
}

// Runs a program found on the PATH; returns its exit status (-1 when it could not run).
// Standard output goes to `sortie` when given, otherwise to /dev/null; stdin is /dev/null.
// SIGCHLD is held in this thread until the child is collected: with the library loaded in this
// process, its handler reaps any child whose end it is told of, and a child that ended before
// this thread reached waitpid (a loaded machine) would leave nothing to collect.  The child
// itself starts with the thread's previous mask.
inline int Lance(std::vector<std::string> args, const std::string& sortie = "",
                 const std::string& dossier = "") {
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    sigset_t chld, ancien;
    sigemptyset(&chld);
    sigaddset(&chld, SIGCHLD);
    pthread_sigmask(SIG_BLOCK, &chld, &ancien);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    posix_spawnattr_setsigmask(&attr, &ancien);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 1, sortie.empty() ? "/dev/null" : sortie.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    if (!dossier.empty()) posix_spawn_file_actions_addchdir_np(&fa, dossier.c_str());
    pid_t pid;
    const int rc = posix_spawnp(&pid, argv[0], &fa, &attr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    posix_spawnattr_destroy(&attr);
    int ws = 0;
    pid_t r = -1;
    if (rc == 0)
        while ((r = waitpid(pid, &ws, 0)) < 0 && errno == EINTR) {
        }
    pthread_sigmask(SIG_SETMASK, &ancien, nullptr);
    if (rc != 0 || r != pid || !WIFEXITED(ws)) return -1;
    return WEXITSTATUS(ws);
}

inline bool Programme(const char* nom) {
    const char* path = std::getenv("PATH");
    std::string p = path ? path : "/usr/bin:/bin";
    size_t debut = 0;
    while (debut <= p.size()) {
        const size_t fin = p.find(':', debut);
        const std::string d =
            p.substr(debut, fin == std::string::npos ? std::string::npos : fin - debut);
        if (!d.empty() && ::access((d + "/" + nom).c_str(), X_OK) == 0) return true;
        if (fin == std::string::npos) break;
        debut = fin + 1;
    }
    return false;
}

// Test inputs of several shapes.
inline std::vector<uint8_t> Donnees(int forme, size_t n, uint32_t graine = 1) {
    std::mt19937 rng(graine);
    std::vector<uint8_t> v(n);
    static const char* mots[] = {"le ",  "chat ", "dort ", "sur ",  "la ",     "table, ",
                                 "and ", "the ",  "dog ",  "runs ", "away.\n", "0123 "};
    switch (forme) {
        case 0:
            for (auto& b : v) b = uint8_t(rng());
            break;
        case 1:
            for (auto& b : v) b = uint8_t("ACGT"[rng() % 4]);
            break;
        case 2:
            for (auto& b : v) b = 'z';
            break;
        default: {
            size_t i = 0;
            while (i < n) {
                const char* m = mots[rng() % 12];
                for (; *m && i < n; ++m) v[i++] = uint8_t(*m);
            }
            break;
        }
    }
    return v;
}

}  // namespace archtest
