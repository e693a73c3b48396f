// The catalogue's self-consistency: counts, name numbers, syntax records and signatures, the
// name block and the answers of InfoComposante.
#include <gtest/gtest.h>

#include <cwchar>
#include <map>
#include <set>
#include <string>

#include "frame/catalogue.h"
#include "abi/exports.h"

namespace {

using namespace yv::cat;

// Decodes the name block: name number -> name.
std::map<uint32_t, std::string> Noms() {
    std::map<uint32_t, std::string> noms;
    size_t pos = 0;
    uint32_t numero = 1;
    while (pos < gnTailleBlocNom) {
        // Each record is a length byte followed by that many name bytes, and every byte is XORed
        // with byCleBlocNom at its own absolute position in the block, so the key never restarts
        // per record.
        size_t n = gbyBlocNom[pos] ^ byCleBlocNom(pos);
        ++pos;
        std::string nom;
        // Stopping at the block end keeps whatever bytes remain of a final record that claims more
        // than the block holds.
        for (size_t i = 0; i < n && pos < gnTailleBlocNom; ++i, ++pos) {
            nom += static_cast<char>(gbyBlocNom[pos] ^ byCleBlocNom(pos));
        }
        // Names are numbered from 1 in block order, which is the numbering nNom uses in the
        // tables.
        noms[numero++] = nom;
    }
    return noms;
}

TEST(Catalogue, Counts) {
    EXPECT_EQ(InfoComposante(34, 0), 508);
    EXPECT_EQ(InfoComposante(24, 0), 650);
    EXPECT_EQ(InfoComposante(26, 0), 53);
    EXPECT_EQ(InfoComposante(32, 0), 4);
    // Key 41 must report exactly the size of the name block that Noms walks.
    EXPECT_EQ(InfoComposante(41, 0), static_cast<intptr_t>(gnTailleBlocNom));
    size_t nSyntaxes = 0;
    // Every function needs at least one syntax, so the total over all functions can never be below
    // the function count.
    for (uint32_t i = 0; i < gnNbFonction; ++i) nSyntaxes += nNbSyntaxe(__gstTabFonction8[i]);
    EXPECT_GE(nSyntaxes, gnNbFonction);
}

TEST(Catalogue, InfoComposanteFixedAnswers) {
    EXPECT_EQ(InfoComposante(0, 0), 13);
    EXPECT_EQ(InfoComposante(1, 0), 8);
    EXPECT_EQ(InfoComposante(2, 0), 558);
    for (uint32_t k : {3u, 30u, 44u}) EXPECT_EQ(InfoComposante(k, 0), 1);
    EXPECT_STREQ(reinterpret_cast<const wchar_t*>(InfoComposante(4, 0)), L"");
    EXPECT_STREQ(reinterpret_cast<const wchar_t*>(InfoComposante(39, 2)), L"");
    EXPECT_EQ(InfoComposante(5, 0), 0);
    EXPECT_EQ(InfoComposante(4, 3), 0);
}

TEST(Catalogue, FunctionEntries) {
    auto noms = Noms();
    for (uint32_t i = 0; i < gnNbFonction; ++i) {
        const STFonction& f = __gstTabFonction8[i];
        // Labels each failure with the decoded name; operator[] inserts an empty name for a number
        // the block lacks.
        SCOPED_TRACE(noms[f.nNom]);
        // Functions take the first names, so function i has name i + 1. Constants follow from
        // gnNbFonction + 1, and variables come after the constants.
        EXPECT_EQ(f.nNom, i + 1);
        EXPECT_EQ(f.dw81, 0x81u);
        EXPECT_EQ(nComposante(f.dwInfo), 8u);
        EXPECT_EQ(nIndex(f.dwInfo), i);
        ASSERT_GE(nNbSyntaxe(f), 1u);
        for (unsigned s = 0; s < nNbSyntaxe(f); ++s) {
            const STSyntaxe& sx = f.pstSyntaxe[s];
            ASSERT_NE(sx.pbySignature, nullptr);
            // count + 1 entries of 4 bytes, then one zero byte
            EXPECT_EQ(sx.pbySignature[4 * (nNbParam(sx) + 1)], 0);
            // A syntax flagged by bRepete must have at least one parameter.
            if (bRepete(sx)) {
                EXPECT_GE(nNbParam(sx), 1u);
            }
        }
    }
}

TEST(Catalogue, NamesAreNumberedAndDecoded) {
    auto noms = Noms();
    const uint32_t nAttendu = gnNbFonction + gnNbConstante + gnNbVariable;
    // The check is at least rather than equal, because the block may hold more names than the
    // three tables use.
    ASSERT_GE(noms.size(), nAttendu);
    EXPECT_EQ(noms[1], "DateSys");
    for (uint32_t i = 0; i < gnNbConstante; ++i) {
        EXPECT_EQ(__gstTabConstante8[i].nNom, gnNbFonction + i + 1);
        EXPECT_FALSE(noms[__gstTabConstante8[i].nNom].empty());
    }
    for (uint32_t i = 0; i < gnNbVariable; ++i) {
        EXPECT_EQ(__gstTabVariable8[i].nNom, gnNbFonction + gnNbConstante + i + 1);
    }
    // two entries may share a name
    int nRepertoireExiste = 0;
    for (uint32_t i = 0; i < gnNbFonction; ++i) {
        // The bool comparison adds 1 for each function whose name matches.
        nRepertoireExiste += noms[__gstTabFonction8[i].nNom] == "fRepertoireExiste";
    }
    EXPECT_EQ(nRepertoireExiste, 2);
}

TEST(Catalogue, ConstantsAndVariables) {
    std::set<uint32_t> ids;
    for (uint32_t i = 0; i < gnNbConstante; ++i) {
        const STConstante& c = __gstTabConstante8[i];
        // insert's second member is false on a duplicate identifier, and the failing identifier is
        // printed.
        EXPECT_TRUE(ids.insert(c.nIdentifiant).second) << c.nIdentifiant;
        EXPECT_TRUE(c.dwType == kConstEntier || c.dwType == kConstChaine ||
                    c.dwType == kConstSansType);
        if (c.dwType == kConstChaine) {
            EXPECT_NE(c.nValeur, 0);
        }
        if (c.dwType == kConstSansType) {
            EXPECT_EQ(c.nValeur, 0);
        }
    }
    std::set<unsigned> numeros;
    for (uint32_t i = 0; i < gnNbVariable; ++i) {
        const STVariable& v = __gstTabVariable8[i];
        // The variable number is the low 16 bits of dwInfo. Numbers must be unique, lie in 1 to
        // 54, and never be 46.
        unsigned n = v.dwInfo & 0xFFFF;
        EXPECT_TRUE(numeros.insert(n).second);
        EXPECT_NE(n, 46u);
        EXPECT_GE(n, 1u);
        EXPECT_LE(n, 54u);
        // The expected flags depend only on position: indices 0 to 4, then 5 to 37, then 38
        // onward. For example, i = 37 expects 0x13200218 and i = 38 expects 0x13200210.
        EXPECT_EQ(v.dwFlags, i < 5 ? 0x13200010u : i < 38 ? 0x13200218u : 0x13200210u);
    }
}

TEST(Catalogue, TypeReferences) {
    // The integer answer for key 31 is reinterpreted as an array of C strings.
    const char* const* refs = reinterpret_cast<const char* const*>(InfoComposante(31, 0));
    EXPECT_STREQ(refs[0], "+:061:2:PNT:Ic\xC3\x83\xC2\xB4ne");
    EXPECT_STREQ(refs[1], "+:008:0:STD:Processus");
    EXPECT_STREQ(refs[2], "+:008:1:STD:InfoVersion");
    EXPECT_STREQ(refs[3], "+:008:2:STD:Certificat");
}

}  // namespace
