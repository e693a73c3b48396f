// Runs a program with an argument vector and collects its standard output.  The exit status is
// not used: while the library is loaded in the test process its SIGCHLD handler reaps children,
// so results travel through the output only (read to end of file).
#pragma once

#include <spawn.h>
#include <errno.h>
#include <unistd.h>

#include <string>
#include <vector>

extern char** environ;

namespace yvtest {

inline std::string RunProgram(const std::vector<std::string>& args) {
    int tube[2];
    if (pipe(tube) != 0) return "<pipe failed>";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, tube[1], 1);
    posix_spawn_file_actions_addclose(&actions, tube[0]);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid;
    int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(tube[1]);
    std::string out;
    if (rc != 0) {
        close(tube[0]);
        return "<spawn failed>";
    }
    char buf[4096];
    for (;;) {
        ssize_t n = read(tube[0], buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;  // the library's SIGCHLD handler interrupts reads
        if (n <= 0) break;
        out.append(buf, static_cast<size_t>(n));
    }
    close(tube[0]);
    return out;
}

// A scratch directory removed with its content at the end of the scope.
struct ScratchDir {
    std::string path;
    ScratchDir() {
        char modele[] = "/tmp/yv_datautil_XXXXXX";
        if (mkdtemp(modele)) path = modele;
    }
    ~ScratchDir() {
        if (!path.empty()) RunProgram({"rm", "-rf", "--", path});
    }
    std::string operator/(const std::string& nom) const { return path + "/" + nom; }
};

}  // namespace yvtest
