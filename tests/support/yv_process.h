// Running the `yv` program from a test: no shell, standard input from a string, standard output
// and error captured, optional environment changes.  A cross build whose programs this kernel
// cannot run directly names its emulator in YV_EMULATOR ("qemu-i386 -L /"); yv then runs under it.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace yvtest {

struct YvSortie {
    int nStatut = -1;  // exit status, -1 when yv could not be run or did not exit
    std::string out, err;
};

// Runs yv with `args`; `entree` is its standard input; `env` holds "NAME=value" entries that
// replace or add to the test's environment.
inline YvSortie LanceYv(std::vector<std::string> args, const std::string& entree = "",
                        const std::vector<std::string>& env = {}) {
    YvSortie s;
    char dossier[] = "/tmp/yv-test-XXXXXX";
    if (!mkdtemp(dossier)) return s;
    const std::string in = std::string(dossier) + "/in", out = std::string(dossier) + "/out",
                      err = std::string(dossier) + "/err";
    std::ofstream(in, std::ios::binary) << entree;

    args.insert(args.begin(), YV_YV_PATH);
    if (const char* pszEmulateur = std::getenv("YV_EMULATOR"); pszEmulateur && *pszEmulateur) {
        std::istringstream mots(pszEmulateur);
        std::vector<std::string> emulateur{std::istream_iterator<std::string>(mots), {}};
        args.insert(args.begin(), emulateur.begin(), emulateur.end());
    }
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    std::vector<std::string> environnement;
    for (char** e = environ; *e; ++e) {
        bool bRemplace = false;
        for (const auto& v : env) {
            const size_t n = v.find('=') + 1;
            bRemplace = bRemplace || std::strncmp(*e, v.c_str(), n) == 0;
        }
        if (!bRemplace) environnement.emplace_back(*e);
    }
    environnement.insert(environnement.end(), env.begin(), env.end());
    std::vector<char*> envp;
    for (auto& e : environnement) envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 0, in.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&fa, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid;
    const int rc = posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&fa);
    int ws = 0;
    if (rc == 0 && waitpid(pid, &ws, 0) == pid && WIFEXITED(ws)) s.nStatut = WEXITSTATUS(ws);
    auto lit = [](const std::string& nom) {
        std::ifstream f(nom, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(f), {});
    };
    s.out = lit(out);
    s.err = lit(err);
    for (const std::string& f : {in, out, err}) std::remove(f.c_str());
    rmdir(dossier);
    return s;
}

// A live `yv --json --batch -` process driven line by line through pipes: Ask writes one line
// and waits (up to `delaiMs`) for one line of answer, so that a test can interleave the steps
// of several processes.  The process ends when the object goes (its input is closed first).
class YvEnDirect {
  public:
    explicit YvEnDirect(std::vector<std::string> options = {}) {
        std::vector<std::string> args = {YV_YV_PATH};
        if (const char* pszEmulateur = std::getenv("YV_EMULATOR"); pszEmulateur && *pszEmulateur) {
            std::istringstream mots(pszEmulateur);
            std::vector<std::string> emulateur{std::istream_iterator<std::string>(mots), {}};
            args.insert(args.begin(), emulateur.begin(), emulateur.end());
        }
        args.insert(args.end(), options.begin(), options.end());
        args.insert(args.end(), {"--json", "--batch", "-"});
        int versYv[2], depuisYv[2];
        signal(SIGPIPE, SIG_IGN);  // a yv that died answers nothing instead of killing the test
        // Close-on-exec everywhere: the child gets its ends as 0 and 1 only, so another live
        // process started later holds no copy of this one's input.
        if (pipe2(versYv, O_CLOEXEC) != 0) return;
        if (pipe2(depuisYv, O_CLOEXEC) != 0) {
            close(versYv[0]);
            close(versYv[1]);
            return;
        }
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_adddup2(&fa, versYv[0], 0);
        posix_spawn_file_actions_adddup2(&fa, depuisYv[1], 1);
        if (posix_spawnp(&m_pid, argv[0], &fa, nullptr, argv.data(), environ) != 0) m_pid = -1;
        posix_spawn_file_actions_destroy(&fa);
        close(versYv[0]);
        close(depuisYv[1]);
        m_entree = versYv[1];
        m_sortie = depuisYv[0];
    }
    ~YvEnDirect() { Termine(); }
    YvEnDirect(const YvEnDirect&) = delete;
    YvEnDirect& operator=(const YvEnDirect&) = delete;

    bool Lance() const { return m_pid > 0; }

    // Sends `ligne` (a line feed is added) and answers the next line of output, without its line
    // feed; empty when nothing came within `delaiMs`.
    std::string Ask(const std::string& ligne, int delaiMs = 20000) {
        const std::string l = ligne + "\n";
        if (write(m_entree, l.data(), l.size()) != static_cast<ssize_t>(l.size())) return "";
        return LigneSuivante(delaiMs);
    }
    // The next line of output (empty after `delaiMs` without one).
    std::string LigneSuivante(int delaiMs = 20000) {
        for (;;) {
            if (const size_t n = m_tampon.find('\n'); n != std::string::npos) {
                std::string l = m_tampon.substr(0, n);
                m_tampon.erase(0, n + 1);
                return l;
            }
            pollfd p{m_sortie, POLLIN, 0};
            if (poll(&p, 1, delaiMs) <= 0) return "";
            char buf[4096];
            const ssize_t n = read(m_sortie, buf, sizeof buf);
            if (n <= 0) return "";
            m_tampon.append(buf, static_cast<size_t>(n));
        }
    }
    // Closes the input and waits for the exit status.
    int Termine() {
        if (m_entree >= 0) close(m_entree), m_entree = -1;
        int ws = 0, statut = -1;
        if (m_pid > 0 && waitpid(m_pid, &ws, 0) == m_pid && WIFEXITED(ws)) statut = WEXITSTATUS(ws);
        m_pid = -1;
        if (m_sortie >= 0) close(m_sortie), m_sortie = -1;
        return statut;
    }

  private:
    pid_t m_pid = -1;
    int m_entree = -1, m_sortie = -1;
    std::string m_tampon;
};

}  // namespace yvtest
