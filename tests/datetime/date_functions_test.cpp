// End to end: the date functions called through the substitute host (the `yv` program in
// batch mode), checking results, result types and raised messages.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Runs one call per line and returns yv's output lines.
std::vector<std::string> Lance(const std::vector<std::string>& lignes) {
    char nom[] = "/tmp/yv_dates_XXXXXX";
    const int fd = mkstemp(nom);
    EXPECT_GE(fd, 0);
    {
        std::ofstream f(nom);
        for (const auto& l : lignes) f << l << "\n";
    }
    const std::string cmd = std::string(YV_YV_PATH) + " --json --batch " + nom + " 2>&1";
    std::vector<std::string> out;
    if (FILE* p = popen(cmd.c_str(), "r")) {
        char buf[4096];
        while (fgets(buf, sizeof buf, p)) {
            std::string s(buf);
            if (!s.empty() && s.back() == '\n') s.pop_back();
            out.push_back(s);
        }
        pclose(p);
    }
    close(fd);
    unlink(nom);
    return out;
}

}  // namespace

TEST(FonctionsDates, ResultatsParLHote) {
    struct {
        const char* appel;
        const char* attendu;  // start of yv's JSON line
    } cas[] = {
        {R"(["DateVersEntier", "20000101"])", R"({"result":73049,"type":8,"error":null})"},
        {R"(["DateVersEntier", "20001231", true])", R"({"result":366,"type":8)"},
        {R"(["EntierVersDate", 73049, "y"])", R"({"result":"2000","type":121)"},
        {R"(["EntierVersHeure", 8640000])", R"({"result":"24000000","type":121)"},
        {R"(["DateDifference", "20000101", "20000301"])", R"({"result":60,"type":8)"},
        {R"(["Age", "20000229", "20010228"])", R"({"result":"00001130","type":121)"},
        {R"(["DateHeureVersReel", "19000229"])", R"({"result":60.0,"type":12)"},
        {R"(["ReelVersDateHeure", 60])", R"({"result":"19000229000000000","type":121)"},
        {R"(["Paques", 2025])", R"({"result":"20250420","type":121)"},
        {R"(["NumeroDeSemaine", "20210101", "<ISO8601>"])", R"({"result":53,"type":8)"},
        {R"(["HeureVersChaine", "13051000", "HH:MM AP"])", R"({"result":"01:05 PM","type":121)"},
        {R"(["DateVersChaine", "20240315"])", R"({"result":"15/03/2024","type":121)"},
    };
    std::vector<std::string> lignes;
    for (const auto& c : cas)
        if (c.attendu) lignes.push_back(c.appel);
    const auto out = Lance(lignes);
    ASSERT_EQ(out.size(), lignes.size());
    size_t i = 0;
    for (const auto& c : cas) {
        if (!c.attendu) continue;
        EXPECT_EQ(out[i].substr(0, std::string(c.attendu).size()), c.attendu) << c.appel;
        ++i;
    }
}

TEST(FonctionsDates, Messages) {
    // One call per batch: each checks the message its own call raised.
    struct {
        const char* appel;
        const char* attendu;
    } cas[] = {
        {R"(["DateVersChaine", "2024"])",
         R"({"result":"","type":121,"error":{"code":80134,"level":2,"message":"<2024> is not a valid date."}})"},
        {R"(["DateVersEntier", "20230229"])",
         R"({"result":-1,"type":8,"error":{"code":80127,"level":2,"message":"29 February does not exist in 2023, which is not a leap year."}})"},
        {R"(["EntierVersDate", 2994989])",
         R"({"result":"","type":121,"error":{"code":80132,"level":2,"message":"2994989 is not a valid day number (1 is 1 January 1800, 2994988 is 31 December 9999)."}})"},
        {R"(["NumeroDeSemaine", "20210101", "ISO"])",
         R"({"result":-1,"type":8,"error":{"code":80700,"level":2,"message":"The option of the week functions must be absent or \"<ISO8601>\"."}})"},
        {R"(["HeureVersEntier", "2400"])",
         R"({"result":-1,"type":8,"error":{"code":80131,"level":2,"message":"The hours of the time (24) must be between 00 and 23."}})"},
    };
    for (const auto& c : cas) {
        const auto out = Lance({c.appel});
        ASSERT_EQ(out.size(), 1u) << c.appel;
        EXPECT_EQ(out[0], c.attendu);
    }
}
