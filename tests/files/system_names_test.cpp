// Wide names to the system's UTF-8 bytes and back: the two encoders of file names (the lenient
// one of the disk file, the escaping one of the paths) and the lenient decoder.
#include <gtest/gtest.h>

#include <string>

#include "files/disk_file.h"
#include "files/paths.h"

using namespace yv::files;

namespace {

struct Cas {
    std::wstring nom;
    std::string systeme;  // sNomSysteme
    std::string utf8;     // EnUtf8
};

TEST(SystemNames, WideToUtf8) {
    const Cas cas[] = {
        {L"", "", ""},
        {L"a\\b.txt", "a\\b.txt", "a\\b.txt"},
        {L"\u00e9t\u00e9", "\xc3\xa9t\xc3\xa9", "\xc3\xa9t\xc3\xa9"},
        {L"\u07ff\u0800\uffff", "\xdf\xbf\xe0\xa0\x80\xef\xbf\xbf",
         "\xdf\xbf\xe0\xa0\x80\xef\xbf\xbf"},
        {std::wstring(1, wchar_t(0x1F600)), "\xf0\x9f\x98\x80", "\xf0\x9f\x98\x80"},
        {std::wstring(1, wchar_t(0x10FFFF)), "\xf4\x8f\xbf\xbf", "\xf4\x8f\xbf\xbf"},
        // Beyond Unicode: '?' for the system name, U+FFFD for the text.
        {std::wstring(1, wchar_t(0x110000)), "?", "\xef\xbf\xbd"},
        {std::wstring(1, wchar_t(-1)), "?", "\xef\xbf\xbd"},
        // A lone surrogate keeps its 3-byte form in a system name; in text it is U+FFFD.
        {std::wstring(1, wchar_t(0xD800)), "\xed\xa0\x80", "\xef\xbf\xbd"},
        // An escaped byte (U+DC00 + byte) is that byte again in text.
        {std::wstring(1, wchar_t(0xDCFF)), "\xed\xb3\xbf", "\xff"},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(testing::Message() << "case " << (&c - cas));
        EXPECT_EQ(sNomSysteme(c.nom), c.systeme);
        EXPECT_EQ(EnUtf8(c.nom), c.utf8);
    }
    EXPECT_EQ(NomSysteme(L"a\\b"), "a/b");
}

TEST(SystemNames, Utf8ToWideIsLenient) {
    const std::pair<std::string, std::wstring> cas[] = {
        {"", L""},
        {"/tmp/\xc3\xa9t\xc3\xa9", L"/tmp/\u00e9t\u00e9"},
        {"\xf0\x9f\x98\x80", std::wstring(1, wchar_t(0x1F600))},
        // A stray continuation byte is taken as its value; a cut sequence gives what it has.
        {"\x80z", std::wstring{wchar_t(0x80), L'z'}},
        {"\xc3z", std::wstring{wchar_t(3), L'z'}},
        {"\xe2\x82", std::wstring(1, wchar_t(0x82))},
    };
    for (const auto& [octets, large] : cas) EXPECT_EQ(sDepuisSysteme(octets), large) << octets;
    // Every name the encoder makes of valid text comes back.
    const std::wstring nom = L"r\u00e9p/\u4e2d\u6587/" + std::wstring(1, wchar_t(0x1F600));
    EXPECT_EQ(sDepuisSysteme(sNomSysteme(nom)), nom);
    EXPECT_EQ(NomAffiche(EnUtf8(nom)), nom);
}

}  // namespace
