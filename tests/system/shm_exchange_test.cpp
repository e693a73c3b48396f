// Two live yv programs exchanging bytes through one named zone, each told of the other's writes
// by its notification procedure; the file functions that only a disk file has are refused on a
// zone handle.  Whatever happens, the zone's System V objects are gone at the end of each test.
#include <gtest/gtest.h>
#include <sys/ipc.h>
#include <sys/sem.h>
#include <sys/shm.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "../support/yv_process.h"
#include "system/shared_memory.h"

namespace {

using yv::shm::CYVSemProccess;
using yvtest::YvEnDirect;

// The zone "Q<scratch>/z" on its two files.  On the way out it lists what of the zone is still
// in the system (segments, lock, notification semaphores of the given processes), removes it,
// then removes the files: a failed test leaves nothing behind either.
class ZoneEchange {
  public:
    ZoneEchange() {
        char modele[] = "/tmp/yv-shmx-XXXXXX";
        m_dossier = mkdtemp(modele);
        std::ofstream(m_dossier + "/z");
        std::ofstream(m_dossier + "/z_ADM");
        m_nom = "Q" + m_dossier + "/z";
    }
    ~ZoneEchange() {
        Restes(true);
        std::remove((m_dossier + "/z").c_str());
        std::remove((m_dossier + "/z_ADM").c_str());
        rmdir(m_dossier.c_str());
    }
    const std::string& nom() const { return m_nom; }
    void Suit(int pid) { m_pids.push_back(pid); }

    // Names of the zone's objects that still exist; removed when bRetire.
    std::vector<std::string> Restes(bool bRetire = false) const {
        std::vector<std::string> r;
        const std::wstring large(m_nom.begin(), m_nom.end());
        key_t k = -1, ka = -1;
        if (!yv::shm::bClesZone(large, &k, &ka)) return {"keys"};
        const auto segment = [&](key_t cle, const char* psz) {
            const int id = shmget(cle, 0, 0);
            if (id < 0) return;
            r.emplace_back(psz);
            if (bRetire) shmctl(id, IPC_RMID, nullptr);
        };
        const auto semaphore = [&](key_t cle, const std::string& s) {
            const int id = semget(cle, 0, 0);
            if (id < 0) return;
            r.push_back(s);
            if (bRetire) semctl(id, 0, IPC_RMID);
        };
        segment(k, "data segment");
        segment(ka, "administration block");
        semaphore(k, "zone lock");
        for (int pid : m_pids)
            for (const char* psz : {"_SEMN", "_SEMF"}) {
                const std::wstring s = large + std::wstring(psz, psz + 5) + std::to_wstring(pid);
                semaphore(CYVSemProccess::sCle(s), std::string(psz) + std::to_string(pid));
            }
        return r;
    }

  private:
    std::string m_dossier, m_nom;
    std::vector<int> m_pids;
};

std::string Resultat(const std::string& json) {
    return "{\"result\":" + json;
}

int Pid(YvEnDirect& yv) {
    const std::string l = yv.Ask("[\"ExeDonnePID\", 3]");
    const size_t n = l.find("\"result\":");
    return n == std::string::npos ? -1 : std::atoi(l.c_str() + n + 9);
}

TEST(fMemEchange, TwoYvProgramsExchangeBytesThroughAZone) {
    ZoneEchange zone;
    YvEnDirect a, b;
    ASSERT_TRUE(a.Lance() && b.Lance());
    zone.Suit(Pid(a));
    zone.Suit(Pid(b));
    const std::string z = zone.nom();
    const std::string ouvre = "[\"fMemOuvre\", \"" + z + "\", 64, 0, 2, \"record\"]";
    const std::string appel =
        "{\"calls\":[{\"procedure\":\"record\",\"args\":[\"" + z + "\",1],\"answer\":true}]}";
    ASSERT_EQ(a.Ask(ouvre), Resultat("2,\"type\":8,\"error\":null}"));
    ASSERT_EQ(b.Ask(ouvre), Resultat("2,\"type\":8,\"error\":null}"));

    // a writes 8 bytes (0x00 and 0xFF included) and waits until b's procedure has run
    EXPECT_EQ(a.Ask("[\"fEcrit\", 2, {\"hex\": \"00ff10e9414243fe\"}]"),
              Resultat("8,\"type\":8,\"error\":null}"));
    EXPECT_EQ(a.Ask("[\"fMemAttend\", 2, 20000]"), Resultat("true,\"type\":1,\"error\":null}"));
    EXPECT_EQ(b.Ask("{\"calls\": 5000}"), appel);
    EXPECT_EQ(b.Ask("[\"fLit\", 2, 8]"),
              Resultat("{\"hex\":\"00ff10e9414243fe\"},\"type\":28,\"error\":null}"));

    // b answers further on; a is told and reads it
    EXPECT_EQ(b.Ask("[\"fPositionne\", 2, 32, 0]"), Resultat("32,\"type\":9,\"error\":null}"));
    EXPECT_EQ(b.Ask("[\"fEcrit\", 2, {\"hex\": \"7265c3a7750a\"}]"),
              Resultat("6,\"type\":8,\"error\":null}"));
    EXPECT_EQ(b.Ask("[\"fMemAttend\", 2, 20000]"), Resultat("true,\"type\":1,\"error\":null}"));
    EXPECT_EQ(a.Ask("{\"calls\": 5000}"), appel);
    EXPECT_EQ(a.Ask("[\"fPositionne\", 2, 32, 0]"), Resultat("32,\"type\":9,\"error\":null}"));
    EXPECT_EQ(a.Ask("[\"fLit\", 2, 6]"),
              Resultat("{\"hex\":\"7265c3a7750a\"},\"type\":28,\"error\":null}"));
    // a's own write did not notify a
    EXPECT_EQ(a.Ask("{\"calls\": 200}"), "{\"calls\":[]}");

    EXPECT_EQ(b.Ask("[\"fFerme\", 2]"), Resultat("0,\"type\":8,\"error\":null}"));
    EXPECT_EQ(b.Termine(), 0);
    EXPECT_FALSE(zone.Restes().empty());  // a still holds the zone
    EXPECT_EQ(a.Ask("[\"fFerme\", 2]"), Resultat("0,\"type\":8,\"error\":null}"));
    EXPECT_EQ(a.Termine(), 0);
    EXPECT_EQ(zone.Restes(), std::vector<std::string>{});
}

// A program that ends with its zone open and its notification thread running: the end of the
// module stops the thread and closes the zone; the program ends normally (and, under the leak
// checker, without leaks) and the zone is gone.
TEST(fMemEchange, ModuleEndStopsTheThreadAndClosesTheZone) {
    ZoneEchange zone;
    YvEnDirect a;
    ASSERT_TRUE(a.Lance());
    zone.Suit(Pid(a));
    ASSERT_EQ(a.Ask("[\"fMemOuvre\", \"" + zone.nom() + "\", 16, 0, 2, \"record\"]"),
              Resultat("2,\"type\":8,\"error\":null}"));
    EXPECT_FALSE(zone.Restes().empty());
    EXPECT_EQ(a.Termine(), 0);
    EXPECT_EQ(zone.Restes(), std::vector<std::string>{});
}

TEST(fMemEchange, DiskFileOperationsAreRefusedOnAZone) {
    ZoneEchange zone;
    YvEnDirect a;
    ASSERT_TRUE(a.Lance());
    ASSERT_EQ(a.Ask("[\"fMemOuvre\", \"" + zone.nom() + "\", 16, 0, 2]"),
              Resultat("2,\"type\":8,\"error\":null}"));
    for (const char* psz : {"[\"fBloque\", 2]", "[\"fBloque\", 2, 0, 4]", "[\"fDebloque\", 2]",
                            "[\"fChangeTaille\", 2, 8]", "[\"fNomFichier\", 2]"}) {
        const std::string l = a.Ask(psz);
        EXPECT_NE(l.find("\"code\":80406"), std::string::npos) << psz << " -> " << l;
    }
    // the zone is still usable and its size unchanged
    EXPECT_EQ(a.Ask("[\"fTaille\", 2]"), Resultat("16,\"type\":9,\"error\":null}"));
    EXPECT_EQ(a.Ask("[\"fEcrit\", 2, {\"hex\": \"0102\"}]"),
              Resultat("2,\"type\":8,\"error\":null}"));
    EXPECT_EQ(a.Termine(), 0);
    EXPECT_EQ(zone.Restes(), std::vector<std::string>{});
}

}  // namespace
