// Processes and shared memory, measured in one run:
//  1. launch rate: ExeLance("/bin/true", 1, 1) (start, wait for the end) 1,000 times through
//     the substitute host and the real library, beside Python's subprocess.run(["/bin/true"])
//     1,000 times in the same run; median of 3 rounds each, and the ratio (above 1: faster);
//     beside them the floor: posix_spawn + waitpid of /bin/true from this program, with
//     nothing around it (no launcher can beat it by much: the time goes into the kernel
//     creating, loading and ending the process); and the launcher's own processor time per
//     launch (getrusage of the launching process, children excluded);
//  2. notification round trip: a writer writes 8 bytes to a zone and waits (fMemAttend's
//     bAttendFinNotif) until the reader process's notification procedure has run; latency of
//     each of 10,000 round trips, median and 99th percentile.
// Usage: procshm_bench [LAUNCHES] [ROUND_TRIPS]
// The machine is shared: read medians and ratios, not single figures.
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "system/shared_memory.h"
#include "yvhost/host.h"

extern char** environ;

namespace {

using Horloge = std::chrono::steady_clock;

double Mediane(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Launches per second of Python's subprocess.run, or 0 when python3 cannot be run; the
// launching process's own processor time per launch in *pCpuUs (the children's not counted).
double TauxPython(int n, double* pCpuUs) {
    const std::string script =
        "import resource,subprocess,time\n"
        "def cpu():\n"
        "    r = resource.getrusage(resource.RUSAGE_SELF)\n"
        "    return r.ru_utime + r.ru_stime\n"
        "c=cpu()\nt=time.perf_counter()\nfor _ in range(" +
        std::to_string(n) +
        "): subprocess.run(['/bin/true'])\nprint(time.perf_counter()-t, cpu()-c)\n";
    int tube[2];
    if (pipe(tube) != 0) return 0;
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(tube[1], 1);
        close(tube[0]);
        execl("/usr/bin/python3", "python3", "-c", script.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(tube[1]);
    char texte[64] = {};
    const ssize_t nLus = read(tube[0], texte, sizeof texte - 1);
    close(tube[0]);
    int nStatut = 0;
    waitpid(pid, &nStatut, 0);
    double s = 0, cpu = 0;
    if (nLus <= 0 || std::sscanf(texte, "%lf %lf", &s, &cpu) != 2 || s <= 0) return 0;
    if (pCpuUs) *pCpuUs = cpu * 1e6 / n;
    return n / s;
}

// This process's own processor time, in seconds.
double TempsProcesseur() {
    struct rusage r;
    getrusage(RUSAGE_SELF, &r);
    return static_cast<double>(r.ru_utime.tv_sec + r.ru_stime.tv_sec) +
           static_cast<double>(r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e6;
}

// Launches per second of a bare posix_spawn + waitpid.
double TauxBrut(int n) {
    char programme[] = "/bin/true";
    char* argv[] = {programme, nullptr};
    const auto t0 = Horloge::now();
    for (int i = 0; i < n; ++i) {
        pid_t pid;
        if (posix_spawn(&pid, programme, nullptr, nullptr, argv, environ) != 0) return 0;
        int nStatut;
        waitpid(pid, &nStatut, 0);
    }
    return n / std::chrono::duration<double>(Horloge::now() - t0).count();
}

// The reader: opens the zone, asks for notifications, says so on `pret`, ends when `fin` closes.
pid_t Lecteur(const std::wstring& nom, int pret, int fin, int finEcriture) {
    const pid_t pid = fork();
    if (pid != 0) return pid;
    close(finEcriture);  // so that the writer closing its end is seen as end of file
    {
        yv::shm::CFileSharedMemory m;
        if (!m.bOpenCreateMemory(nom, true, 4096, 0) ||
            !m.bSetCallbackNotif([](const std::wstring&, int) {}))
            _exit(1);
        if (write(pret, "p", 1) != 1) _exit(1);
        char c;
        while (read(fin, &c, 1) > 0) {
        }
        m.Close();
    }
    yv::shm::CYVSharedMemory::s_TermYVSharedMemory();
    _exit(0);
}

void AllerRetour(int nAllersRetours) {
    char modele[] = "/tmp/yv-bench-XXXXXX";
    const std::string dossier = mkdtemp(modele);
    std::ofstream(dossier + "/z");
    std::ofstream(dossier + "/z_ADM");
    const std::wstring nom = L"B" + std::wstring(dossier.begin(), dossier.end()) + L"/z";
    int pret[2], fin[2];
    if (pipe(pret) != 0 || pipe(fin) != 0) return;
    const pid_t lecteur = Lecteur(nom, pret[1], fin[0], fin[1]);
    close(fin[0]);
    char c;
    struct pollfd p {
        pret[0], POLLIN, 0
    };
    if (poll(&p, 1, 20000) != 1 || read(pret[0], &c, 1) != 1) {
        std::printf("round trip: the reader did not start\n");
    } else {
        yv::shm::CFileSharedMemory m;
        std::vector<double> us;
        if (m.bOpenCreateMemory(nom, true, 0, 0)) {
            for (int i = 0; i < nAllersRetours; ++i) {
                const auto t0 = Horloge::now();
                m.bSeek(0, yv::shm::CFileSharedMemory::kDebut);
                m.bWrite(&i, sizeof i, nullptr);
                m.bAttendFinNotif(0);
                us.push_back(
                    std::chrono::duration<double, std::micro>(Horloge::now() - t0).count());
            }
        }
        std::sort(us.begin(), us.end());
        if (!us.empty())
            std::printf(
                "round trip writer -> notified reader -> writer, %zu times: median %.1f us, "
                "99th percentile %.1f us\n",
                us.size(), us[us.size() / 2], us[us.size() * 99 / 100]);
    }
    close(fin[1]);
    waitpid(lecteur, nullptr, 0);
    std::remove((dossier + "/z").c_str());
    std::remove((dossier + "/z_ADM").c_str());
    rmdir(dossier.c_str());
}

}  // namespace

int main(int argc, char** argv) {
    setvbuf(stdout, nullptr, _IOLBF, 0);
    const int nLancements = argc > 1 ? std::atoi(argv[1]) : 1000;
    const int nAllersRetours = argc > 2 ? std::atoi(argv[2]) : 10000;

    // Everything that waits for its own children runs before the library is loaded: once
    // loaded, its SIGCHLD handler collects the host's children too.
    AllerRetour(nAllersRetours);
    std::vector<double> python, brut;
    double cpuPython = 0;
    for (int r = 0; r < 3; ++r) {
        python.push_back(TauxPython(nLancements, &cpuPython));
        brut.push_back(TauxBrut(nLancements));
    }

    yvhost::Host host;
    std::string erreur;
    if (!host.Load(&erreur)) {
        std::printf("cannot load the library: %s\n", erreur.c_str());
        return 1;
    }
    const std::vector<yvhost::Value> args{yvhost::Value::FromText(L"/bin/true"),
                                          yvhost::Value::FromInt(1), yvhost::Value::FromInt(1)};
    std::vector<double> nous;
    double cpuNous = 0;
    for (int r = 0; r < 3; ++r) {
        const double c0 = TempsProcesseur();
        const auto t0 = Horloge::now();
        for (int i = 0; i < nLancements; ++i) {
            if (host.Call(L"ExeLance", args).value.integer != 1) {
                std::printf("ExeLance failed\n");
                return 1;
            }
        }
        nous.push_back(nLancements / std::chrono::duration<double>(Horloge::now() - t0).count());
        cpuNous = (TempsProcesseur() - c0) * 1e6 / nLancements;
    }
    host.Unload();
    const double a = Mediane(nous), b = Mediane(python), c = Mediane(brut);
    std::printf(
        "launch and wait for /bin/true, %d times, median of 3: ExeLance %.0f/s, "
        "Python subprocess.run %.0f/s, ratio %.2f; bare posix_spawn+waitpid %.0f/s "
        "(ExeLance %.2f of it, Python %.2f)\n",
        nLancements, a, b, b > 0 ? a / b : 0.0, c, c > 0 ? a / c : 0.0, c > 0 ? b / c : 0.0);
    // The launcher's own cost, which the load of a shared machine hardly changes: processor
    // time of the launching process per launch (last round each).
    std::printf(
        "launcher's own processor time per launch: ExeLance %.0f us, Python subprocess.run "
        "%.0f us, ratio %.2f\n",
        cpuNous, cpuPython, cpuNous > 0 ? cpuPython / cpuNous : 0.0);
    return 0;
}
