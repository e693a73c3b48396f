// The library's lifecycle and catalogue as the substitute host sees them: load and unload,
// the host services it asks for, and the self-consistency of the tables read through
// InfoComposante (counts, name numbers, syntax records and signatures, the name block).
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "frame/catalogue.h"
#include "abi/host_api.h"
#include "yvhost/blocks.h"
#include "yvhost/host.h"
#include "yvhost/text.h"
#include "../support/host_test.h"

namespace {

namespace cat = yv::cat;

class HostCatalogue : public yvtest::HostTest {};

TEST_F(HostCatalogue, LifecycleReachesTheHostServices) {
    EXPECT_NE(m_host.Component(), nullptr);
    EXPECT_TRUE(m_host.ComponentStarted());
    EXPECT_EQ(m_host.InfoComposante(0, 0), 13);
    EXPECT_EQ(m_host.InfoComposante(1, 0), 8);
    EXPECT_EQ(m_host.InfoComposante(2, 0), 558);
    EXPECT_GT(yvhost::Host::GetCounters().queries, 0);
    // Unknown commands answer 0; a second host cannot load in the same process.
    EXPECT_EQ(m_host.LibraryExecution(1234, nullptr), 0);
    yvhost::Host second;
    std::string error;
    EXPECT_FALSE(second.Load(&error));
    // Unloading and loading again works, and the library never had to announce an unload
    // without its termination command.
    m_host.Unload();
    ASSERT_TRUE(m_host.Load(&error)) << error;
    EXPECT_EQ(yvhost::Host::GetCounters().unloadNotices, 0);
}

TEST_F(HostCatalogue, TablesHoldTogether) {
    const auto& c = m_host.catalogue();
    const auto nbFonctions = m_host.InfoComposante(34, 0);
    const auto nbConstantes = m_host.InfoComposante(24, 0);
    const auto nbVariables = m_host.InfoComposante(26, 0);
    ASSERT_EQ(c.functions.size(), static_cast<size_t>(nbFonctions));
    ASSERT_EQ(c.constants.size(), static_cast<size_t>(nbConstantes));
    ASSERT_EQ(c.variables.size(), static_cast<size_t>(nbVariables));
    ASSERT_EQ(c.typeRefs.size(), static_cast<size_t>(m_host.InfoComposante(32, 0)));

    // Name numbers run 1, 2, ... over functions, constants, variables, the class, its properties;
    // the name block holds exactly that many names, each a non-empty, well-formed name.
    uint32_t next = 1;
    for (const auto& f : c.functions) EXPECT_EQ(f.nameNumber, next++) << "function";
    for (const auto& k : c.constants) EXPECT_EQ(k.nameNumber, next++) << "constant";
    for (const auto& v : c.variables) EXPECT_EQ(v.nameNumber, next++) << "variable";
    for (const auto& cl : c.classes) {
        EXPECT_EQ(cl.nameNumber, next++) << "class";
        for (const auto& p : cl.properties) EXPECT_EQ(p.nameNumber, next++) << "property";
    }
    EXPECT_EQ(c.names.size(), next - 1);
    for (const auto& n : c.names) {
        EXPECT_FALSE(n.empty());
        EXPECT_EQ(n.find(wchar_t(0xFFFD)), std::wstring::npos);
    }

    // Function records: index and component number in the info word; each syntax's signature
    // has count + 1 entries followed by a zero byte.
    const auto* table = reinterpret_cast<const cat::STFonction*>(m_host.InfoComposante(33, 0));
    for (size_t i = 0; i < c.functions.size(); ++i) {
        const auto& f = table[i];
        EXPECT_EQ(cat::nIndex(f.dwInfo), i);
        EXPECT_EQ(cat::nComposante(f.dwInfo), 8u);
        EXPECT_GT(cat::nNbSyntaxe(f), 0u) << "function " << i;
        for (unsigned s = 0; s < cat::nNbSyntaxe(f); ++s) {
            const auto& sx = f.pstSyntaxe[s];
            const unsigned n = cat::nNbParam(sx);
            EXPECT_EQ(sx.pbySignature[4 * (n + 1)], 0) << "function " << i << " syntax " << s;
            if (cat::bRepete(sx)) {
                EXPECT_GT(n, 0u);
            }
        }
    }
    std::set<uint32_t> ids;
    for (const auto& k : c.constants)
        EXPECT_TRUE(ids.insert(k.id).second) << "constant id " << k.id;
    for (const auto& v : c.variables) EXPECT_TRUE(v.number >= 1 && v.number <= 54);
}

// Several entries may share a name: looked up by name they come in table order, and their
// syntaxes are numbered from 0 across them, in that order (yv --syntax-number relies on it).
TEST_F(HostCatalogue, EntriesSharingANameComeInTableOrder) {
    const auto& c = m_host.catalogue();
    std::map<std::wstring_view, std::vector<size_t>> positions;
    for (size_t i = 0; i < c.functions.size(); ++i) positions[c.functions[i].name].push_back(i);
    size_t shared = 0;
    for (const auto& [name, at] : positions) {
        const auto found = c.Find(name);
        ASSERT_EQ(found.size(), at.size()) << yvhost::WideToUtf8(name);
        unsigned next = 0;
        for (size_t k = 0; k < at.size(); ++k) {
            EXPECT_EQ(found[k], &c.functions[at[k]]) << yvhost::WideToUtf8(name);
            for (const auto& sx : found[k]->syntaxes)
                EXPECT_EQ(sx.number, next++) << yvhost::WideToUtf8(name);
        }
        shared += at.size() > 1;
    }
    EXPECT_GT(shared, 0u);  // the catalogue has such names: the case is exercised
    EXPECT_TRUE(c.Find(L"NoSuchFunction").empty());
    // Names end with a zero in the catalogue's text: they are handed out as C strings.
    for (const auto& f : c.functions) EXPECT_EQ(f.name.data()[f.name.size()], L'\0');
}

TEST_F(HostCatalogue, ComponentInformationNamesEntries) {
    // The library asks the host for entry names by the address of the entry.
    void* info = reinterpret_cast<void*>(yvhost::Host::HostEntry(3053, 15));
    ASSERT_NE(info, nullptr);
    const auto& c = m_host.catalogue();
    ASSERT_FALSE(c.functions.empty());
    for (const auto* f : {&c.functions.front(), &c.functions.back()})
        EXPECT_EQ(std::wstring(yv::host::compinfo::pszNom(info, f->entry)), f->name);
    if (!c.constants.empty()) {
        EXPECT_EQ(std::wstring(yv::host::compinfo::pszNom(info, c.constants[0].entry)),
                  c.constants[0].name);
    }
    int unrelated = 0;
    EXPECT_STREQ(yv::host::compinfo::pszNom(info, &unrelated), L"");
}

}  // namespace
