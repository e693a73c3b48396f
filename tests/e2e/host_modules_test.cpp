// The host's ICU and libzip modules are loaded on first use only: a call that needs neither
// never maps them (nor ICU, libzip and their own dependencies), and each loads when a call needs
// it.  Checked on the real yv, through the dynamic loader's own trace of the files it opens.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "../support/yv_process.h"
#include "yvhost/text.h"

namespace {

struct Case {
    std::vector<std::string> args;
    bool icu, zip;
};

TEST(HostModules, LoadedOnlyByTheCallsThatNeedThem) {
    char dir[] = "/tmp/yv-modules-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string absent = std::string(dir) + "/absent.zip";
    const Case cases[] = {
        {{"EstPair", "4"}, false, false},
        {{"--ansi", "Crypte", "abc\xC3\xA9", "", "0", "2"}, false, false},  // 8-bit text
        {{"Max", "abc", "abd"}, true, false},                 // compares text under the locale
        {{"DateVersJourEnLettre", "20260101"}, true, false},  // the language's day names
        {{"_zipNbFichier_old", absent}, false, true},
    };
    for (const Case& c : cases) {
        const auto r = yvtest::LanceYv(c.args, "", {"LD_DEBUG=files"});
        EXPECT_EQ(r.nStatut, 0) << c.args[0] << ": " << r.err.substr(r.err.size() - 300);
        auto loaded = [&](const char* file) {
            return r.err.find(std::string("file=") + file) != std::string::npos ||
                   r.err.find(std::string("/") + file) != std::string::npos;
        };
        EXPECT_EQ(loaded("libyvhost_icu.so"), c.icu) << c.args[0];
        EXPECT_EQ(loaded("libicuuc.so"), c.icu) << c.args[0];
        EXPECT_EQ(loaded("libyvhost_zip.so"), c.zip) << c.args[0];
        EXPECT_EQ(loaded("libzip.so"), c.zip) << c.args[0];
    }
    rmdir(dir);
}

// Windows-1252 is converted by the host's own table: one to one both ways over 256 characters,
// the five bytes the code page leaves unassigned standing for the C1 controls of the same number.
TEST(HostModules, Cp1252TableIsABijection) {
    std::string all(256, '\0');
    for (int b = 0; b < 256; ++b) all[static_cast<size_t>(b)] = static_cast<char>(b);
    const std::wstring wide = yvhost::Cp1252ToWide(all);
    ASSERT_EQ(wide.size(), 256u);
    EXPECT_EQ(yvhost::WideToCp1252Strict(wide), all);
    for (int b : {0x81, 0x8D, 0x8F, 0x90, 0x9D}) EXPECT_EQ(wide[static_cast<size_t>(b)], b);
    EXPECT_EQ(wide[0x80], L'\u20AC');
    EXPECT_EQ(wide[0x9F], L'\u0178');
    int encodable = 0;
    for (uint32_t c = 0; c < 0x30000; ++c)
        encodable += yvhost::WideToCp1252Strict(std::wstring(1, static_cast<wchar_t>(c))) ? 1 : 0;
    EXPECT_EQ(encodable, 256);
    EXPECT_EQ(yvhost::WideToCp1252(L"\u0080\u00FF\u2122\U0001F600"), std::string("?\xFF\x99?"));
}

}  // namespace
