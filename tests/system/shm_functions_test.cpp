// fMemOuvre, fMemExiste and fMemAttend through the yv program, beside this process holding the
// same zone through the library's core.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "../support/yv_process.h"
#include "system/shared_memory.h"

namespace {

using yv::shm::CFileSharedMemory;
using yv::shm::CYVSharedMemory;
using yvtest::LanceYv;

struct Fichiers {
    std::string dossier;
    Fichiers() {
        char modele[] = "/tmp/yv-shmfn-XXXXXX";
        dossier = mkdtemp(modele);
        for (const char* f : {"/z", "/z_ADM", "/n", "/n_ADM"}) std::ofstream(dossier + f);
    }
    ~Fichiers() {
        for (const char* f : {"/z", "/z_ADM", "/n", "/n_ADM"}) std::remove((dossier + f).c_str());
        rmdir(dossier.c_str());
    }
    std::string Nom(const char* f) const { return "Q" + dossier + f; }
    static std::wstring Large(const std::string& s) { return std::wstring(s.begin(), s.end()); }
};

std::vector<std::string> Lignes(const std::string& s) {
    std::vector<std::string> r;
    for (size_t p = 0, q; (q = s.find('\n', p)) != std::string::npos; p = q + 1)
        r.push_back(s.substr(p, q - p));
    return r;
}

TEST(fMem, OpenExistAndWaitThroughTheHost) {
    Fichiers f;
    const std::string z = f.Nom("/z"), n = f.Nom("/n");
    {
        CFileSharedMemory m;
        ASSERT_TRUE(m.bOpenCreateMemory(Fichiers::Large(z), true, 32, 0));
        const std::string lot = "[\"fMemExiste\", \"" + z +
                                "\"]\n"
                                "[\"fMemExiste\", \"" +
                                z +
                                "x\"]\n"
                                "[\"fMemOuvre\", \"" +
                                z +
                                "\", 0, 0, 2]\n"
                                "[\"fMemAttend\", 2]\n"
                                "[\"fMemAttend\", 2, 100]\n"
                                "[\"fMemAttend\", 99]\n"
                                "[\"fMemOuvre\", \"" +
                                z +
                                "-absent\", 10, 0, 2]\n"
                                "[\"fMemOuvre\", \"" +
                                n +
                                "\", -1, 0, 2]\n"
                                "[\"fMemOuvre\", \"" +
                                n + "\", 16, 0, 2]\n";
        const auto s = LanceYv({"--json", "--batch", "-"}, lot);
        const auto l = Lignes(s.out);
        ASSERT_EQ(l.size(), 9u) << s.out << s.err;
        EXPECT_EQ(l[0], "{\"result\":true,\"type\":1,\"error\":null}");
        EXPECT_EQ(l[1], "{\"result\":false,\"type\":1,\"error\":null}");
        EXPECT_EQ(l[2], "{\"result\":2,\"type\":8,\"error\":null}");
        EXPECT_EQ(l[3], "{\"result\":true,\"type\":1,\"error\":null}");
        EXPECT_EQ(l[4], "{\"result\":true,\"type\":1,\"error\":null}");
        EXPECT_NE(l[5].find("\"code\":80022"), std::string::npos) << l[5];
        EXPECT_NE(l[6].find("\"code\":81508"), std::string::npos) << l[6];
        EXPECT_NE(l[6].find("(2)"), std::string::npos) << l[6];  // ENOENT attached
        EXPECT_NE(l[7].find("\"code\":81508"), std::string::npos) << l[7];
        EXPECT_EQ(l[8], "{\"result\":3,\"type\":8,\"error\":null}");
        // yv ended without closing: its zones were closed for it, the one it alone used removed
        EXPECT_TRUE(CYVSharedMemory::s_bExiste(Fichiers::Large(z)));
        EXPECT_FALSE(CYVSharedMemory::s_bExiste(Fichiers::Large(n)));
        char t[1];
        size_t nLus = 0;
        EXPECT_TRUE(m.bRead(t, 1, &nLus));
    }
    EXPECT_FALSE(CYVSharedMemory::s_bExiste(Fichiers::Large(z)));
}

}  // namespace
