// The compression, encryption, encoding, checksum and diff functions as Korvane programs call
// them.
//
// CodecThroughHost calls them by name through the substitute host and the real library;
// CodecCli runs the `yv` program on them.  Crypte and Decrypte answer variants, which the host
// does not decode: their results are checked in CodecMembers, which calls the members of a
// component in this process (their errors are also checked through the host).
//
// Expected values: the CRC-32 check value 0xCBF43926 of "123456789" is the published one of
// CRC-32/ISO-HDLC (zlib's crc32); "#86)C" is the uuencoded line of "abc" written by
// coreutils' uuencode and Python's binascii.b2a_uu; the container bytes of a 10-character ANSI
// string follow the container and stored-block layouts field by field.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "../runtime/test_allocator.h"
#include "codec/text_encodings.h"
#include "codec_test_util.h"
#include "frame/composante.h"
#include "runtime/any.h"
#include "yvhost/blocks.h"
#include "yvhost/host.h"
#include "../support/host_test.h"
#include "../support/yv_process.h"

namespace {

using yvhost::CallResult;
using yvhost::Value;

std::string Bytes(std::string_view hex) {
    return yv::codec::test::Chaine(yv::codec::test::Hex(hex));
}

// Varied test data: text with a few changes per copy, so that a diff finds long matches.
std::string Donnees(size_t n, uint32_t graine) {
    return yv::codec::test::Chaine(yv::codec::test::Genere(3, n, graine));
}

// ------------------------------------------------------------------------ through the host
class CodecThroughHost : public yvtest::HostTest {
  protected:
    CallResult Call(const wchar_t* name, std::vector<Value> args) {
        CallResult r = m_host.Call(name, args);
        EXPECT_TRUE(r.Ok()) << r.usage;
        return r;
    }
    // A successful call's buffer result.
    std::string Buffer(const wchar_t* name, std::vector<Value> args) {
        const CallResult r = Call(name, std::move(args));
        EXPECT_FALSE(r.Failed()) << r.code;
        EXPECT_EQ(r.value.kind, Value::Kind::Buffer);
        return r.value.bytes;
    }
    // A failed call: its code, and the empty buffer it gives.
    uint32_t Echec(const wchar_t* name, std::vector<Value> args) {
        const CallResult r = Call(name, std::move(args));
        EXPECT_TRUE(r.Failed());
        EXPECT_TRUE(r.value.bytes.empty() && r.value.text.empty());
        return r.code;
    }
    static Value B(std::string b) { return Value::FromBuffer(std::move(b)); }
    static Value I(int64_t n) { return Value::FromInt(n); }
};

TEST_F(CodecThroughHost, Checksums) {
    const std::string chiffres = "123456789";
    EXPECT_EQ(Call(L"sCalculeCrc32", {B(chiffres)}).value.integer, int32_t(0xCBF43926));
    // Continuing from the first half's CRC gives the CRC of the whole.
    const int64_t moitie = Call(L"sCalculeCrc32", {B("1234")}).value.integer;
    EXPECT_EQ(Call(L"sCalculeCrc32", {B("56789"), I(moitie)}).value.integer, int32_t(0xCBF43926));
    EXPECT_EQ(Call(L"sCalculeCrc32", {B(""), I(1234)}).value.integer, 1234);

    // CRC-16: a string is its 8-bit characters and a terminating zero, whatever its width.
    const int64_t crcBuffer =
        Call(L"sCalculeCrc16", {B(std::string("abc\xE9", 4) + '\0')}).value.integer;
    EXPECT_NE(crcBuffer, 0);
    EXPECT_EQ(Call(L"sCalculeCrc16", {Value::FromAnsi("abc\xE9")}).value.integer, crcBuffer);
    EXPECT_EQ(Call(L"sCalculeCrc16", {Value::FromString(L"abc\u00E9")}).value.integer, crcBuffer);
    EXPECT_EQ(Call(L"sCalculeCrc16", {Value::FromAnsi("")}).value.integer, 0);
}

TEST_F(CodecThroughHost, CompresseLayoutsAndRoundTrips) {
    // Default mode: kind 1 (ANSI string), method 1, then the payload as a stored block.
    EXPECT_EQ(Buffer(L"Compresse", {Value::FromAnsi("0123456789")}),
              Bytes("01 01000000 00 0e000000 0a000000") + "0123456789");
    // Method 0: a Unicode string travels as 32-bit code units, uncompressed.
    EXPECT_EQ(Buffer(L"Compresse", {Value::FromString(L"ab"), I(0)}),
              Bytes("02 00000000 08000000 61000000 62000000"));

    const std::string texte = Donnees(50000, 7);
    for (int64_t mode : {0, 0x10000}) {
        const std::string c = Buffer(L"Compresse", {B(texte), I(mode)});
        if (mode != 0) {
            EXPECT_LT(c.size(), texte.size() / 2);
        }
        EXPECT_EQ(Buffer(L"Decompresse", {B(c)}), texte) << mode;
    }
}

TEST_F(CodecThroughHost, CompresseErrors) {
    EXPECT_EQ(Echec(L"Compresse", {B("abc"), I(0x30000)}), 80550u);
    EXPECT_EQ(Echec(L"Compresse", {B("abc"), I(-1)}), 80550u);
    EXPECT_EQ(Echec(L"Decompresse", {B(Bytes("01 07000000 00"))}), 80550u);
    // Mode -2 goes to the host's archive component, which answers in its own format.
    EXPECT_EQ(Buffer(L"Compresse", {B("abc"), I(-2)}).substr(0, 4), "RDZ1");
    // What is not a readable container gives an empty buffer and the unreadable-data error: a
    // damaged block, a payload length beyond the data.
    for (const char* hex : {"01 01000000 04 ffffffff", "01 00000000 09000000 41"})
        EXPECT_EQ(Echec(L"Decompresse", {B(Bytes(hex))}), 81901u) << hex;
    // Fewer than 5 bytes hold no container: an empty result, no error.
    EXPECT_EQ(Buffer(L"Decompresse", {B(Bytes("0101"))}), "");
}

TEST_F(CodecThroughHost, CrypteErrorsReachTheProgram) {
    const Value texte = Value::FromString(L"secret");
    EXPECT_EQ(Call(L"Crypte", {texte, Value::FromString(L"")}).code, 80282u);
    EXPECT_EQ(Call(L"Crypte", {texte, Value::FromString(L"pw"), I(4)}).code, 80280u);
    EXPECT_EQ(Call(L"Crypte", {texte, Value::FromString(L"pw"), I(0x30001)}).code, 80550u);
    EXPECT_EQ(Call(L"Decrypte", {texte, Value::FromString(L"pw"), I(9)}).code, 80280u);
    // Encodings outside 0-4 and data no decoder can read have their own errors.
    EXPECT_EQ(Call(L"Crypte", {texte, Value::FromString(L"pw"), I(1), I(7)}).code, 81900u);
    EXPECT_EQ(Call(L"Decrypte", {texte, Value::FromString(L"pw"), I(1), I(-1)}).code, 81900u);
    EXPECT_EQ(
        Call(L"Decrypte", {B("\x01\x02garbage"), Value::FromString(L"pw"), I(0x10001), I(0)}).code,
        81901u);
    const CallResult ok = Call(L"Crypte", {texte, Value::FromString(L"pw"), I(2), I(2)});
    EXPECT_FALSE(ok.Failed());
    EXPECT_EQ(ok.type, 31);
}

TEST_F(CodecThroughHost, TextEncodings) {
    const CallResult uu = Call(L"UUEncode", {B("abc")});
    EXPECT_EQ(uu.value.text, L"begin 0666 uu\r\n#86)C\r\n`\r\nend\r\n");
    EXPECT_EQ(Buffer(L"UUDecode", {Value::FromString(uu.value.text)}), "abc");
    const std::string binaire = Donnees(1000, 3);
    const CallResult uu2 = Call(L"UUEncode", {B(binaire)});
    EXPECT_EQ(Buffer(L"UUDecode", {Value::FromString(uu2.value.text)}), binaire);

    EXPECT_EQ(Call(L"URLEncode", {Value::FromString(L"a b+c/\u00E9~%")}).value.text,
              L"a%20b%2Bc/%E9%7E%25");
    EXPECT_EQ(Call(L"URLEncode", {Value::FromString(L"")}).value.text, L"");
    const CallResult d = Call(L"URLDecode", {Value::FromString(L"a+b%41%e9%26%238364%3B%4")});
    EXPECT_EQ(d.value.kind, Value::Kind::Ansi);
    EXPECT_EQ(d.value.bytes, "a bA\xE9\x80");
}

TEST_F(CodecThroughHost, DiffRebuildsTheTarget) {
    const std::string source = Donnees(20000, 11);
    std::string cible = source;
    cible.insert(5000, "inserted bytes");
    cible.erase(12000, 700);
    cible[17000] ^= 0x55;
    cible += "tail";
    const std::string delta = Buffer(L"diffCree", {B(source), B(cible)});
    EXPECT_LT(delta.size(), 2000u);
    EXPECT_EQ(Buffer(L"diffApplique", {B(source), B(delta)}), cible);
    // The same delta within a generous size limit.
    EXPECT_EQ(Buffer(L"diffCree", {B(source), B(cible), I(2), I(50)}), delta);

    std::string autreSource = source;
    autreSource[100] ^= 1;
    std::string faux = delta;
    faux[0] = 'X';
    const std::string sans = Donnees(20000, 99);
    EXPECT_EQ(Echec(L"diffCree", {B(source), B(source)}), 81656u);
    EXPECT_EQ(Echec(L"diffCree", {B(""), B(cible)}), 81655u);
    EXPECT_EQ(Echec(L"diffCree", {B(source), B(sans), I(2), I(1)}), 81654u);
    EXPECT_EQ(Echec(L"diffApplique", {B(autreSource), B(delta)}), 81652u);
    EXPECT_EQ(Echec(L"diffApplique", {B(source), B(faux)}), 81651u);
    EXPECT_EQ(Echec(L"diffApplique", {B(source), B(delta.substr(0, delta.size() - 3))}), 81651u);
}

// ------------------------------------------------------------------------------ members
class CodecMembers : public CTestAllocFixture {
  protected:
    // The variant's kind (16, 19 or 28) and bytes.
    static std::pair<int, std::string> Lit(const CAny& a) {
        STManipAUB m;
        if (a.nGetManipAUB(&m) != 0) return {-1, ""};
        return {m.m_nType, std::string(reinterpret_cast<const char*>(m.pbyGetContenuUtile()),
                                       m.nGetTailleUtile())};
    }
    uint32_t Code() {
        CXError* e = m_compo.pclGetError();
        return e->bEstErreur() ? e->nGetUserErrorCode() : 0;
    }
    CComposanteStandard m_compo;
};

TEST_F(CodecMembers, BuffersRoundTripInEveryMode) {
    const std::string donnees = Donnees(3000, 5);
    CJXBIN b(donnees.data(), int(donnees.size()));
    const STManipAUB valeur{b.pbyGet(), STManipAUB::kBuffer};
    for (int nMethode = 0; nMethode <= 3; ++nMethode)
        for (int nCompression = 0; nCompression <= 2; ++nCompression)
            for (int nEncodage = 0; nEncodage <= 4; ++nEncodage) {
                const int32_t nMode = nMethode | nCompression << 16 | 0x4000000;
                const CAny c = m_compo.Crypte(valeur, L"mot de passe", nMode, nEncodage);
                ASSERT_EQ(Code(), 0u);
                const auto [type, octets] = Lit(c);
                EXPECT_EQ(type, nEncodage ? 16 : 28);
                if (nMethode) {
                    EXPECT_EQ(octets.find(donnees.substr(0, 40)), std::string::npos);
                }
                // The protected value, as the program holds it, goes back to Decrypte.
                STManipAUB retour;
                ASSERT_EQ(c.nGetManipAUB(&retour), 0);
                const CAny d = m_compo.Decrypte(retour, L"mot de passe", nMode, nEncodage);
                EXPECT_EQ(Lit(d), std::make_pair(28, donnees))
                    << nMethode << ' ' << nCompression << ' ' << nEncodage;
            }
}

TEST_F(CodecMembers, Base64OfBytesIsTheEncoderText) {
    // Crypte without cipher or compression writes the text straight into the result string:
    // the same characters as the encoder, one wide character each, line ends included.
    for (size_t n : {size_t(0), size_t(1), size_t(2), size_t(3), size_t(60), size_t(61), size_t(62),
                     size_t(3001)}) {
        const std::string donnees = Donnees(n, uint32_t(n));
        CJXBIN b(donnees.data(), int(donnees.size()));
        const STManipAUB valeur{b.pbyGet(), STManipAUB::kBuffer};
        for (int nEncodage : {1, 2}) {
            const std::string attendu = yv::codec::EncodeBase64(
                yv::codec::asBytes(donnees), nEncodage == 2, yv::codec::kGroupesParLigne);
            for (int32_t nMode : {0, 0x4000000}) {
                const auto [type, octets] = Lit(m_compo.Crypte(valeur, L"", nMode, nEncodage));
                EXPECT_EQ(Code(), 0u);
                if (n) {
                    EXPECT_EQ(type, 16);
                }
                std::string texte;
                for (size_t i = 0; i + 4 <= octets.size(); i += 4) texte.push_back(octets[i]);
                EXPECT_EQ(texte, attendu) << n << ' ' << nEncodage << ' ' << nMode;
            }
        }
    }
}

TEST_F(CodecMembers, UnicodeStrings) {
    const CXYString<wchar_t> s(L"\u00C9t\u00E9 \u2603 100\u20AC");
    const STManipAUB valeur{s.pszGetDyn(), STManipAUB::kChaineW};
    // Kept as Unicode: the text comes back as a Unicode string, characters outside code page
    // 1252 included.
    for (int32_t nMode : {1, 3, 0x10002}) {
        const CAny c = m_compo.Crypte(valeur, L"p\u00E2ss", nMode, 1);
        STManipAUB texte;
        ASSERT_EQ(c.nGetManipAUB(&texte), 0);
        const auto [type, octets] = Lit(m_compo.Decrypte(texte, L"p\u00E2ss", nMode, 1));
        EXPECT_EQ(type, 16);
        EXPECT_EQ(std::wstring(reinterpret_cast<const wchar_t*>(octets.data()), octets.size() / 4),
                  s.pszGet());
    }
    // No cipher, no encoding: the 32-bit code units themselves.
    const CXYString<wchar_t> ab(L"ab");
    EXPECT_EQ(Lit(m_compo.Crypte({ab.pszGetDyn(), STManipAUB::kChaineW}, L"x", 0, 0)),
              std::make_pair(28, Bytes("61000000 62000000")));
    // With the ANSI flag the text is taken in code page 1252 and comes back as bytes.
    const CAny c = m_compo.Crypte(valeur, L"k", 0x4000002, 2);
    STManipAUB texte;
    ASSERT_EQ(c.nGetManipAUB(&texte), 0);
    EXPECT_EQ(Lit(m_compo.Decrypte(texte, L"k", 0x4000002, 2)),
              std::make_pair(28, std::string("\xC9t\xE9 ? 100\x80")));
}

TEST_F(CodecMembers, CrypteErrors) {
    const CXYString<wchar_t> s(L"texte");
    const STManipAUB texte{s.pszGetDyn(), STManipAUB::kChaineW};
    const CJXBIN b("abc", 3);
    const STManipAUB buffer{b.pbyGet(), STManipAUB::kBuffer};
    const struct {
        const STManipAUB& valeur;
        const wchar_t* pszMotDePasse;
        int32_t nMode;
        uint32_t nCode;
    } cas[] = {
        {texte, L"", 1, 80282},           // a Unicode string encrypted as code units
        {texte, L"pw", 4, 80280},         // no method 4
        {buffer, L"pw", 0x30001, 80550},  // no compression method 3
        {texte, L"", 0x10001, 0},         // compressed first: an empty password is allowed
        {buffer, L"", 1, 0},
    };
    for (const auto& c : cas) {
        m_compo.RAZError();  // as the handler does before each call
        const CAny r = m_compo.Crypte(c.valeur, c.pszMotDePasse, c.nMode, 1);
        EXPECT_EQ(Code(), c.nCode) << c.nMode;
        if (c.nCode) {
            EXPECT_EQ(Lit(r), std::make_pair(16, std::string()));
        }
    }
    // Damaged compressed data gives an empty result and no error.
    const CXYString<wchar_t> faux(L"AAAAAAAAAAAAAAAAAAAA");
    m_compo.RAZError();
    const CAny r = m_compo.Decrypte({faux.pszGetDyn(), STManipAUB::kChaineW}, L"pw", 0x10000, 1);
    EXPECT_EQ(Code(), 0u);
    EXPECT_EQ(Lit(r).second, "");
}

// ---------------------------------------------------------------------------------- yv
class CodecCli : public ::testing::Test {
  protected:
    void SetUp() override {
        char tmpl[] = "/tmp/yv-codec-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        m_dir = tmpl;
    }
    void TearDown() override {
        for (const char* f : {"/out", "/data"}) std::remove((m_dir + f).c_str());
        rmdir(m_dir.c_str());
    }
    // Runs yv (no shell) and returns its standard output.
    static std::string Yv(std::vector<std::string> args) {
        const yvtest::YvSortie s = yvtest::LanceYv(std::move(args));
        return s.nStatut < 0 ? "<failed>" : s.out;
    }
    std::string m_dir;
};

TEST_F(CodecCli, CheckValueAndFileRoundTrip) {
    EXPECT_EQ(Yv({"sCalculeCrc32", "hex:313233343536373839", "0"}),
              std::to_string(int32_t(0xCBF43926)) + "\n");

    const std::string donnees = Donnees(40000, 21);
    std::ofstream(m_dir + "/data", std::ios::binary) << donnees;
    std::string compresse = Yv({"Compresse", "@" + m_dir + "/data"});
    ASSERT_GT(compresse.size(), 1u);
    compresse.pop_back();                         // line feed
    EXPECT_LT(compresse.size(), donnees.size());  // hex digits: under half the size in bytes
    std::string hex;
    for (unsigned char c : donnees) {
        static const char* chiffres = "0123456789abcdef";
        hex += chiffres[c >> 4];
        hex += chiffres[c & 15];
    }
    EXPECT_EQ(Yv({"Decompresse", "hex:" + compresse}), hex + "\n");
}

}  // namespace
