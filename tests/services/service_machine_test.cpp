// Real System V services on this machine, through the library as a host loads it: a small
// daemon (a shell script) installed under a unique name, started, queried, stopped and removed.
// Every script, rc link, pid file and process of the tests goes in the teardown, even on failure.
// Needs root and /etc/init.d with update-rc.d; skipped otherwise.
// 64-bit inode numbers and offsets on 32-bit builds too (stat, readdir).
#ifndef _FILE_OFFSET_BITS
#define _FILE_OFFSET_BITS 64
#endif
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "../support/host_test.h"

extern char** environ;

namespace {

using yvhost::Value;

std::string Lit(const std::string& chemin) {
    std::ifstream f(chemin, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

std::string Utf8(const std::wstring& s) {
    std::string r;
    for (wchar_t c : s) {
        const auto u = static_cast<uint32_t>(c);
        if (u < 0x80) {
            r += static_cast<char>(u);
        } else if (u < 0x800) {
            r += static_cast<char>(0xC0 | (u >> 6));
            r += static_cast<char>(0x80 | (u & 0x3F));
        } else {
            r += static_cast<char>(0xE0 | (u >> 12));
            r += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
            r += static_cast<char>(0x80 | (u & 0x3F));
        }
    }
    return r;
}

std::wstring Large(const std::string& s) {
    return std::wstring(s.begin(), s.end());
}

// Runs a program to its end (only while the library is not loaded: it reaps its own children).
int nLance(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int r = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int statut = 0;
    if (r != 0 || waitpid(pid, &statut, 0) != pid) return -1;
    return WIFEXITED(statut) ? WEXITSTATUS(statut) : -1;
}

// Entries of /etc/init.d and /etc/rc?.d whose name holds `marque`.
std::vector<std::string> Traces(const std::string& marque) {
    std::vector<std::string> r;
    for (const char* pszDossier :
         {"/etc/init.d", "/etc/rc0.d", "/etc/rc1.d", "/etc/rc2.d", "/etc/rc3.d", "/etc/rc4.d",
          "/etc/rc5.d", "/etc/rc6.d", "/etc/rcS.d", "/var/run"}) {
        DIR* d = opendir(pszDossier);
        if (!d) continue;
        while (const dirent* e = readdir(d))
            if (std::string(e->d_name).find(marque) != std::string::npos)
                r.push_back(std::string(pszDossier) + "/" + e->d_name);
        closedir(d);
    }
    return r;
}

// A live process (a zombie counts as gone).
bool bVivant(int pid) {
    if (pid <= 0 || kill(pid, 0) != 0) return false;
    const std::string stat = Lit("/proc/" + std::to_string(pid) + "/stat");
    const size_t p = stat.rfind(')');
    return p != std::string::npos && p + 2 < stat.size() && stat[p + 2] != 'Z';
}

int nPidFichier(const std::string& script) {
    try {
        return std::stoi(Lit("/var/run/" + script + ".pid"));
    } catch (...) {
        return 0;
    }
}

class ServiceMachine : public yvtest::HostTest {
  protected:
    void SetUp() override {
        if (getuid() != 0 || access("/etc/init.d", W_OK) != 0 ||
            access("/usr/sbin/update-rc.d", X_OK) != 0 ||
            (access("/sbin/start-stop-daemon", X_OK) != 0 &&
             access("/usr/sbin/start-stop-daemon", X_OK) != 0))
            GTEST_SKIP() << "needs root, /etc/init.d, update-rc.d and start-stop-daemon";
        static int n = 0;
        m_marque = "yvtest-" + std::to_string(getpid()) + "-" + std::to_string(++n);
        char modele[] = "/tmp/yv-svcmachine-XXXXXX";
        ASSERT_NE(mkdtemp(modele), nullptr);
        m_dossier = modele;
        // The daemon: records its arguments, leaves a sleeping child and its pid file.
        m_programme = m_dossier + "/mon démon.sh";
        std::ofstream(m_programme)
            << "#!/bin/sh\nfor last; do :; done\nprintf '%s\\n' \"$@\" > '" << m_dossier
            << "/args'\nsleep 600 </dev/null >/dev/null 2>&1 &\n"
               "echo $! > /var/run/$last.pid\nexit 0\n";
        chmod(m_programme.c_str(), 0755);
        HostTest::SetUp();
    }
    void TearDown() override {
        if (m_marque.empty()) return;
        HostTest::TearDown();
        // Whatever the test left: processes, rc links, scripts, pid files, under the test's
        // own mark and under the script name the automatic service is installed as.
        for (const std::string& marque : {m_marque, "yvtest_svc-" + m_marque.substr(7)}) {
            for (const std::string& chemin : Traces(marque)) {
                const std::string nom = chemin.substr(chemin.rfind('/') + 1);
                if (chemin.rfind("/var/run/", 0) == 0) {
                    if (const int pid = nPidFichier(nom.substr(0, nom.size() - 4)); pid > 0)
                        kill(pid, SIGKILL);
                    unlink(chemin.c_str());
                } else if (chemin.rfind("/etc/init.d/", 0) == 0) {
                    unlink(chemin.c_str());
                    nLance({"update-rc.d", "-f", nom, "remove"});
                }
            }
            for (const std::string& chemin : Traces(marque)) unlink(chemin.c_str());
            EXPECT_TRUE(Traces(marque).empty());
        }
        nLance({"/bin/rm", "-rf", m_dossier});
    }

    void Decrit(const std::string& description, int32_t nType, const std::string& ligne) {
        std::string usage;
        ASSERT_TRUE(m_host.WriteVariable(L"ServiceDescription",
                                         Value::FromString(ToWide(description)), &usage))
            << usage;
        ASSERT_TRUE(m_host.WriteVariable(L"ServiceTypeDemarrage", Value::FromInt(nType), &usage));
        ASSERT_TRUE(m_host.WriteVariable(L"ServiceLigneDeCommande",
                                         Value::FromString(ToWide(ligne)), &usage));
    }
    // UTF-8 to wide text (the tests' texts are UTF-8).
    static std::wstring ToWide(const std::string& s) {
        std::wstring r;
        for (size_t i = 0; i < s.size();) {
            const auto c = static_cast<unsigned char>(s[i]);
            if (c < 0x80) {
                r += c, ++i;
            } else if (c < 0xE0) {
                r += static_cast<wchar_t>(((c & 0x1F) << 6) | (s[i + 1] & 0x3F)), i += 2;
            } else {
                r += static_cast<wchar_t>(((c & 0x0F) << 12) | ((s[i + 1] & 0x3F) << 6) |
                                          (s[i + 2] & 0x3F)),
                    i += 3;
            }
        }
        return r;
    }
    int64_t Appel(const wchar_t* fonction, std::vector<Value> args, uint32_t nCode = 0) {
        const auto r = Call(fonction, std::move(args));
        EXPECT_TRUE(r.Ok()) << r.usage;
        EXPECT_EQ(r.code, nCode) << Utf8(r.message);
        return r.value.integer;
    }
    Value Nom(const std::string& nom) const { return Value::FromString(Large(nom)); }

    std::string m_marque, m_dossier, m_programme;
};

TEST_F(ServiceMachine, ManualServiceLifecycle) {
    const std::string nom = m_marque;
    Decrit("Démon de test", 3, "\"" + m_programme + "\" --port 8 \"deux mots\"");
    ASSERT_EQ(Appel(L"ServiceInstalle", {Nom(nom)}), 1);
    EXPECT_EQ(Traces(nom), std::vector<std::string>{"/etc/init.d/" + nom});  // no rc link
    EXPECT_EQ(Appel(L"ServiceExiste", {Value::FromString(Large(nom))}), 1);
    EXPECT_EQ(Appel(L"ServiceEtat", {Nom(nom)}), 1);
    // No time left: the stopped state is reported whatever was wanted.
    EXPECT_EQ(Appel(L"ServiceAttendEtat", {Nom(nom), Value::FromInt(4), Value::FromInt(0)}), 1);

    EXPECT_EQ(Appel(L"ServiceDemarre", {Nom(nom)}), 1);
    EXPECT_EQ(Appel(L"ServiceEtat", {Nom(nom)}), 4);
    EXPECT_EQ(Appel(L"ServiceAttendEtat", {Nom(nom), Value::FromInt(4), Value::FromInt(2)}), 4);
    const int pid = nPidFichier(nom);
    EXPECT_TRUE(bVivant(pid));
    EXPECT_EQ(Lit(m_dossier + "/args"), "--port\n8\ndeux mots\n--SERVICE\n" + nom + "\n");

    const auto liste = Call(L"ServiceListe", {});
    EXPECT_NE(liste.value.text.find(Large(nom) + L"\tD\u00e9mon de test"), std::wstring::npos);
    EXPECT_EQ(liste.value.text.find(L"\r\n\r\n"), std::wstring::npos);
    EXPECT_EQ(Appel(L"ServiceInfo", {Nom(nom)}), 0);
    EXPECT_EQ(Appel(L"ServiceModifie", {Nom(nom)}), 0);
    EXPECT_EQ(Appel(L"ServicePause", {Nom(nom)}, 81602), 0);
    EXPECT_EQ(Appel(L"ServiceRelance", {Nom(nom)}, 81602), 0);

    EXPECT_EQ(Appel(L"ServiceArrete", {Nom(nom)}), 1);
    EXPECT_FALSE(bVivant(pid));
    EXPECT_EQ(Appel(L"ServiceAttendEtat", {Nom(nom), Value::FromInt(1), Value::FromInt(0)}), 1);
    EXPECT_EQ(Appel(L"ServiceEtat", {Nom(nom)}), 1);

    EXPECT_EQ(Appel(L"ServiceDesinstalle", {Nom(nom)}), 1);
    EXPECT_EQ(Appel(L"ServiceExiste", {Nom(nom)}), 0);
    EXPECT_TRUE(Traces(nom).empty());
    EXPECT_EQ(Appel(L"ServiceDesinstalle", {Nom(nom)}, 81601), 0);
    EXPECT_EQ(Appel(L"ServiceEtat", {Nom(nom)}, 81601), -1);
}

// Start type 2: registered with update-rc.d and started at once; restarted; removed running.
TEST_F(ServiceMachine, AutomaticServiceRegisteredAndRemoved) {
    const std::string nom = "yvtest svc." + m_marque.substr(7);
    const std::string script = "yvtest_svc-" + m_marque.substr(7);
    Decrit("Auto", 2, "\"" + m_programme + "\"");
    ASSERT_EQ(Appel(L"ServiceInstalle", {Nom(nom)}), 1);
    const auto traces = Traces(script);
    EXPECT_NE(std::find(traces.begin(), traces.end(), "/etc/rc3.d/S01" + script), traces.end());
    EXPECT_NE(std::find(traces.begin(), traces.end(), "/etc/rc0.d/K01" + script), traces.end());
    EXPECT_EQ(Appel(L"ServiceEtat", {Nom(nom)}), 4);
    EXPECT_EQ(Appel(L"ServiceExiste", {Nom(nom)}), 1);
    EXPECT_EQ(Appel(L"ServiceExiste", {Nom(script)}), 1);
    const int pid = nPidFichier(script);
    EXPECT_TRUE(bVivant(pid));

    EXPECT_EQ(Appel(L"ServiceRedemarre", {Nom(nom)}), 1);
    const int pid2 = nPidFichier(script);
    EXPECT_FALSE(bVivant(pid));
    EXPECT_TRUE(bVivant(pid2));

    EXPECT_EQ(Appel(L"ServiceDesinstalle", {Nom(nom)}), 1);
    EXPECT_FALSE(bVivant(pid2));
    EXPECT_TRUE(Traces(script).empty());
}

// A display name made to escape the script, installed twice; names that would leave
// /etc/init.d or pass as an option are refused and write nothing.
TEST_F(ServiceMachine, HostileTextsAndNames) {
    const std::string nom = m_marque;
    const std::string temoin = m_dossier + "/X";
    const std::string description =
        "ligne\n\"; touch " + temoin + "; \" $(touch " + temoin + ") `touch " + temoin + "` \\";
    Decrit(description, 3, "\"" + m_programme + "\"");
    ASSERT_EQ(Appel(L"ServiceInstalle", {Nom(nom)}), 1);
    ASSERT_EQ(Appel(L"ServiceInstalle", {Nom(nom)}), 1);
    EXPECT_EQ(Appel(L"ExeLance", {Value::FromString(Large("/bin/sh -n /etc/init.d/" + nom)),
                                  Value::FromInt(1), Value::FromInt(2)}),
              0);
    EXPECT_EQ(Appel(L"ServiceDemarre", {Nom(nom)}), 1);
    EXPECT_EQ(Appel(L"ServiceArrete", {Nom(nom)}), 1);
    std::string attendu = description;
    attendu[5] = ' ';
    const auto liste = Call(L"ServiceListe", {});
    EXPECT_NE(liste.value.text.find(Large(nom) + L"\t" + ToWide(attendu)), std::wstring::npos);
    EXPECT_NE(access(temoin.c_str(), F_OK), 0) << "an injected command ran";
    EXPECT_EQ(Appel(L"ServiceDesinstalle", {Nom(nom)}), 1);

    for (const std::string& refuse :
         {"../" + nom, nom + "/x", "-" + nom, nom + "\tx", std::string()}) {
        EXPECT_EQ(Appel(L"ServiceInstalle", {Nom(refuse)}, 81607), 0) << refuse;
        EXPECT_EQ(Appel(L"ServiceDemarre", {Nom(refuse)}, 81601), 0) << refuse;
    }
    EXPECT_TRUE(Traces(nom).empty());
}

// A name holding a marker, and a display name that would run a command if that marker were
// filled in turn: the script keeps both as text, and querying, starting and stopping the
// service run nothing of them.
TEST_F(ServiceMachine, MarkerInTheNameStaysText) {
    const std::string nom = m_marque + "%%%DISPLAY_NAME%%%";
    const std::string temoin = m_dossier + "/F";
    Decrit("x;touch " + temoin + ";x", 3, "\"" + m_programme + "\" %%%DISPLAY_NAME%%%");
    ASSERT_EQ(Appel(L"ServiceInstalle", {Nom(nom)}), 1);
    EXPECT_EQ(Appel(L"ExeLance", {Value::FromString(Large("/bin/sh -n /etc/init.d/" + nom)),
                                  Value::FromInt(1), Value::FromInt(2)}),
              0);
    EXPECT_EQ(Appel(L"ServiceEtat", {Nom(nom)}), 1);
    EXPECT_EQ(Appel(L"ServiceDemarre", {Nom(nom)}), 1);
    EXPECT_EQ(Lit(m_dossier + "/args"), "%%%DISPLAY_NAME%%%\n--SERVICE\n" + nom + "\n");
    EXPECT_EQ(Appel(L"ServiceEtat", {Nom(nom)}), 4);
    EXPECT_EQ(Appel(L"ServiceArrete", {Nom(nom)}), 1);
    EXPECT_EQ(Appel(L"ServiceDesinstalle", {Nom(nom)}), 1);
    EXPECT_NE(access(temoin.c_str(), F_OK), 0) << "the display name ran as a command";
    EXPECT_TRUE(Traces(m_marque).empty());
}

// A program that does not exist: the start fails, the service stays stopped.
TEST_F(ServiceMachine, MissingProgram) {
    const std::string nom = m_marque;
    Decrit("Absent", 3, m_dossier + "/absent");
    ASSERT_EQ(Appel(L"ServiceInstalle", {Nom(nom)}), 1);
    EXPECT_EQ(Appel(L"ServiceDemarre", {Nom(nom)}, 81603), 0);
    EXPECT_EQ(Appel(L"ServiceEtat", {Nom(nom)}), 1);
    EXPECT_EQ(Appel(L"ServiceDesinstalle", {Nom(nom)}), 1);
    EXPECT_TRUE(Traces(nom).empty());
}

// Without root rights ServiceInstalle refuses with 80014 and writes nothing (a child process
// gives up root before loading the library).
TEST(ServiceRights, InstallNeedsRoot) {
    if (getuid() != 0) GTEST_SKIP() << "needs root to drop it";
    const std::string nom = "yvtest-" + std::to_string(getpid()) + "-nonroot";
    int tube[2];
    ASSERT_EQ(pipe(tube), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        close(tube[0]);
        int64_t reponse[2] = {-1, -1};
        if (setgid(65534) == 0 && setuid(65534) == 0) {
            yvhost::Host host;
            std::string erreur;
            if (host.Load(&erreur)) {
                std::string usage;
                host.WriteVariable(L"ServiceLigneDeCommande", Value::FromString(L"/bin/true"),
                                   &usage);
                const std::vector<Value> args{Value::FromString(Large(nom))};
                const auto r = host.Call(L"ServiceInstalle", args);
                reponse[0] = r.value.integer;
                reponse[1] = r.code;
                host.Unload();
            }
        }
        (void)!write(tube[1], reponse, sizeof reponse);
        _exit(0);
    }
    close(tube[1]);
    int64_t reponse[2] = {-2, -2};
    const ssize_t n = read(tube[0], reponse, sizeof reponse);
    close(tube[0]);
    waitpid(pid, nullptr, 0);
    ASSERT_EQ(n, static_cast<ssize_t>(sizeof reponse));
    if (reponse[1] == -1) GTEST_SKIP() << "could not give up root here";
    EXPECT_EQ(reponse[0], 0);
    EXPECT_EQ(reponse[1], 80014);
    EXPECT_TRUE(Traces(nom).empty());
}

}  // namespace
