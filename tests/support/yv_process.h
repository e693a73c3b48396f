// Running the `yv` program from a test: no shell, standard input from a string, standard output
// and error captured, optional environment changes.  A cross build whose programs this kernel
// cannot run directly names its emulator in YV_EMULATOR ("qemu-i386 -L /"); yv then runs under it.
#pragma once

#include <fcntl.h>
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

}  // namespace yvtest
