// Every failed file or directory operation raises a code of its own (never 0), at level 2, with
// a message that names the file.
#include <sys/stat.h>

#include <functional>

#include <gtest/gtest.h>

#include "scratch.h"
#include "../support/host_test.h"

using yvhost::Value;
using yvtest::ScratchDir;
using yvtest::WriteBytes;

namespace {

// Widens byte by byte, which is enough for the ASCII paths of the scratch directory.
Value S(const std::string& s) {
    return Value::FromString(std::wstring(s.begin(), s.end()));
}
Value I(int64_t n) {
    return Value::FromInt(n);
}

class FailureCodes : public yvtest::HostTest {
  protected:
    // Opens a file with the given mode, expects success and returns the handle. It is called
    // inside the case lambdas, so it opens only when that case runs.
    int64_t Open(const std::string& path, int64_t mode) {
        auto r = Call(L"fOuvre", {S(path), I(mode)});
        EXPECT_TRUE(r.Ok() && r.level == 1) << r.usage << r.code;
        return r.value.integer;
    }
    ScratchDir dir;
};

TEST_F(FailureCodes, EachFailureHasItsCode) {
    const std::string existing = dir.file("existing.txt"), missing = dir.file("missing.txt"),
                      noDir = dir.file("no/such/dir/f.txt");
    WriteBytes(existing, "0123456789");
    WriteBytes(dir.file("other.txt"), "x");
    struct Case {
        const char* what;
        std::function<yvhost::CallResult()> call;
        uint32_t code;
        std::string named;  // a name the message must hold
    };
    // Each call is deferred in a lambda so it runs under its own SCOPED_TRACE, and handles are
    // opened only then.
    const std::vector<Case> cases = {
        {"fOuvre of a missing file",
         [&] {
             return Call(L"fOuvre", {S(missing), I(1)});
         },
         28139, missing},
        {"fOuvre read/write of a missing file", [&] { return Call(L"fOuvre", {S(missing)}); },
         28139, missing},
        {"fOuvre 0x100 in a missing folder",
         [&] {
             return Call(L"fOuvre", {S(noDir), I(0x103)});
         },
         28002, noDir},
        {"fCree in a missing folder", [&] { return Call(L"fCree", {S(noDir)}); }, 28140, noDir},
        {"fChargeTexte of a missing file", [&] { return Call(L"fChargeTexte", {S(missing)}); },
         28139, missing},
        {"fChargeBuffer of a missing file", [&] { return Call(L"fChargeBuffer", {S(missing)}); },
         28139, missing},
        {"fSauveTexte in a missing folder",
         [&] {
             // This message is only required to hold the file's name, f.txt, not its full path.
             return Call(L"fSauveTexte", {S(noDir), S("abc")});
         },
         28140, "f.txt"},
        {"fAjouteBuffer in a missing folder",
         [&] {
             return Call(L"fAjouteBuffer", {S(noDir), Value::FromBuffer("abc")});
         },
         28002, noDir},
        {"fEcrit on a read-only handle",
         [&] {
             return Call(L"fEcrit", {I(Open(existing, 1)), S("abc")});
         },
         28008, existing},
        {"fLit on a write-only handle",
         [&] {
             return Call(L"fLit", {I(Open(existing, 0x4)), I(4)});
         },
         28003, existing},
        {"fPositionne before the start",
         [&] {
             return Call(L"fPositionne", {I(Open(existing, 1)), I(-5), I(0)});
         },
         28005, existing},
        {"fChangeTaille of a read-only handle",
         [&] {
             return Call(L"fChangeTaille", {I(Open(existing, 1)), I(2)});
         },
         28004, existing},
        {"fRenomme onto an existing file",
         [&] {
             return Call(L"fRenomme", {S(existing), S(dir.file("other.txt"))});
         },
         28124, existing},
        {"fSupprime of a missing file", [&] { return Call(L"fSupprime", {S(missing)}); }, 81910,
         missing},
        {"fRepCree under a file", [&] { return Call(L"fRepCree", {S(existing + "/sub")}); }, 81911,
         existing},
    };
    // Each case must fail at level 2 with exactly its code, and its message must contain the given
    // name.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto r = c.call();
        ASSERT_TRUE(r.Ok()) << r.usage;
        EXPECT_EQ(r.level, 2);
        EXPECT_EQ(r.code, c.code) << std::string(r.message.begin(), r.message.end());
        EXPECT_NE(r.message.find(std::wstring(c.named.begin(), c.named.end())), std::wstring::npos)
            << std::string(r.message.begin(), r.message.end());
    }
    // Nothing was created by the failures.
    struct stat st;
    // Neither missing.txt nor the folder "no" may have been made by any of the failed calls.
    EXPECT_NE(stat(missing.c_str(), &st), 0);
    EXPECT_NE(stat(dir.file("no").c_str(), &st), 0);
}

}  // namespace
