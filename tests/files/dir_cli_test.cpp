// The directory, copy, split and join functions from the command line: what a user of ./yv sees.
#include <gtest/gtest.h>

#include <random>
#include <set>

#include "../support/yv_process.h"
#include "listing_scratch.h"

using f2test::Exists;
using f2test::ReadFile;
using f2test::Scratch;
using yvtest::LanceYv;

namespace {

std::set<std::string> Lines(const std::string& out) {
    std::set<std::string> v;
    size_t start = 0;
    while (start < out.size()) {
        size_t end = out.find('\n', start);
        if (end == std::string::npos) end = out.size();
        std::string line = out.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty()) v.insert(line);
        start = end + 1;
    }
    return v;
}

}  // namespace

TEST(DirCli, ListSplitJoinAndCopy) {
    Scratch s;
    s.write("t/a.txt", "a");
    s.write("t/sub/b.txt", "b");
    auto r = LanceYv({"fListeFichier", s / "t/*.txt"});
    ASSERT_EQ(r.nStatut, 0) << r.err;
    EXPECT_EQ(Lines(r.out), (std::set<std::string>{s / "t/a.txt", s / "t/sub/b.txt"}));

    // 10 MB cut into parts and joined back: the same bytes.
    std::string data(10 * 1000 * 1000, '\0');
    std::mt19937 g(9);
    for (auto& c : data) c = static_cast<char>(g());
    s.write("ten", data);
    r = LanceYv({"fDecoupe", s / "ten", "3000000"});
    ASSERT_EQ(r.nStatut, 0) << r.err;
    EXPECT_EQ(r.out, "4\n");
    EXPECT_TRUE(Exists(s / "ten.004"));
    r = LanceYv({"fRegroupe", s / "ten", s / "ten.joined"});
    ASSERT_EQ(r.nStatut, 0) << r.err;
    EXPECT_TRUE(ReadFile(s / "ten.joined") == data);
    r = LanceYv({"fRegroupe", s / "ten"});  // onto the existing source: refused
    EXPECT_EQ(r.nStatut, 1);
    EXPECT_NE(r.err.find("error 81855"), std::string::npos) << r.err;

    // A tree whose names hold shell characters, copied exactly; nothing else happens.
    const std::string names[] = {"$(touch X)", "`touch Y`", "; touch Z", "a b", "-n", "'\""};
    for (const auto& n : names) s.write("shell/" + n + "/" + n, n);
    r = LanceYv({"fCopieFichier", s / "shell", s / "copy", "1"});
    ASSERT_EQ(r.nStatut, 0) << r.err;
    EXPECT_EQ(r.out, "true\n");
    for (const auto& n : names) EXPECT_EQ(ReadFile(s / ("copy/" + n + "/" + n)), n) << n;
    for (const char* x : {"X", "Y", "Z"}) {
        EXPECT_FALSE(Exists(s / x));
        EXPECT_FALSE(Exists(s / ("shell/" + std::string(x))));
        EXPECT_FALSE(Exists(x));
    }
}
