// Whole-file encryption and encodings: round trips over the chunk boundaries, the file layout,
// wrong passwords that leave nothing behind, and Base64 files written by another tool.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "archives_test_util.h"
#include "codec/ciphers.h"
#include "codec/compactage.h"
#include "codec/crypt_fichier.h"
#include "codec/text_encodings.h"

namespace {

using namespace archtest;
namespace cf = yv::codec::cryptfichier;
using cf::FichierStatus;

yv::codec::ByteView Mdp(const char* s) {
    return yv::codec::asBytes(s);
}

// Builds the password view straight from a C string, so the password bytes are the characters
// before its terminating NUL.
TEST(CryptFichier, RoundTripsOverChunkBoundaries) {
    Dossier d;
    // The sizes straddle the 64,000-byte chunk boundary: 64,000 is exactly one chunk, 64,001
    // leaves a chunk of one byte, and 130,003 spans three chunks.
    for (size_t n :
         {size_t(0), size_t(1), size_t(7), size_t(64000), size_t(64001), size_t(130003)}) {
        // Odd sizes take the first data form and even sizes the other; the size doubles as the
        // seed.
        const auto donnees = Donnees(n % 2 ? 0 : 3, n, uint32_t(n));
        Ecrit(d / "src", donnees);
        for (int m = 0; m <= 3; ++m) {
            for (int e : {0, 1, 2, 3, 4}) {
                if (n > 70000 && e > 2) continue;  // UUEncode is whole-file: one size is enough
                SCOPED_TRACE(testing::Message()
                             << n << " bytes, method " << m << ", encoding " << e);
                ASSERT_EQ(cf::CrypteFichier(d / "src", d / "enc", Mdp("secret"), m, e),
                          FichierStatus::Ok);
                ASSERT_EQ(cf::DecrypteFichier(d / "enc", d / "dec", Mdp("secret"), m, e),
                          FichierStatus::Ok);
                EXPECT_TRUE(Lit(d / "dec") == donnees);
                // The size is checked only when the method is nonzero and there is no encoding;
                // then the file is the 4-byte checksum plus exactly one output byte per input
                // byte.
                if (m && !e) {
                    EXPECT_EQ(Lit(d / "enc").size(), n + 4);
                }
            }
        }
    }
}

TEST(CryptFichier, LayoutChecksumAndChunks) {
    Dossier d;
    Ecrit(d / "vide", {});
    for (int m = 1; m <= 3; ++m) {
        // An empty source still gets its checksum: the sum of no bytes is 0, so the file is four
        // zero bytes and no chunk follows.
        ASSERT_EQ(cf::CrypteFichier(d / "vide", d / "v.enc", Mdp("pw"), m, 0), FichierStatus::Ok);
        EXPECT_TRUE(Lit(d / "v.enc") == std::vector<uint8_t>(4, 0));
        ASSERT_EQ(cf::DecrypteFichier(d / "v.enc", d / "v.dec", Mdp("pw"), m, 0),
                  FichierStatus::Ok);
        EXPECT_TRUE(Lit(d / "v.dec").empty());
    }
    // 64,001 bytes: the checksum, one chunk of 64,000 and one of 1, each encrypted on its own.
    const auto donnees = Donnees(3, 64001, 8);
    Ecrit(d / "src", donnees);
    ASSERT_EQ(cf::CrypteFichier(d / "src", d / "enc", Mdp("pw"), 3, 0), FichierStatus::Ok);
    const auto enc = Lit(d / "enc");
    ASSERT_EQ(enc.size(), 64005u);
    uint32_t somme = 0;
    for (uint8_t b : donnees) somme += b;
    // The checksum is the byte sum taken modulo 2^32, stored little-endian; for example, a sum of
    // 0x0001F3A2 is stored as A2 F3 01 00.
    EXPECT_EQ(uint32_t(enc[0] | enc[1] << 8 | enc[2] << 16 | uint32_t(enc[3]) << 24), somme);
    // The expected bytes come from one cipher object called once per chunk, in file order, so the
    // file must match exactly that sequence of Crypt calls.
    auto c = yv::codec::pclCreeCrypt(3, Mdp("pw"));
    std::vector<uint8_t> premier(donnees.begin(), donnees.begin() + 64000);
    c->Crypt(premier.data(), premier.size());
    uint8_t dernier = donnees.back();
    c->Crypt(&dernier, 1);
    EXPECT_TRUE(std::equal(premier.begin(), premier.end(), enc.begin() + 4));
    EXPECT_EQ(enc.back(), dernier);
}

TEST(CryptFichier, WrongPasswordLeavesNothingBehind) {
    Dossier d;
    Ecrit(d / "src", Donnees(3, 5000, 1));
    const std::vector<uint8_t> avant{'o', 'l', 'd'};
    for (int e : {0, 1}) {
        ASSERT_EQ(cf::CrypteFichier(d / "src", d / "enc", Mdp("right"), 1, e), FichierStatus::Ok);
        EXPECT_EQ(cf::DecrypteFichier(d / "enc", d / "new", Mdp("wrong"), 1, e),
                  FichierStatus::WrongPassword);
        // A failed decryption must neither create a missing destination nor touch an existing one,
        // checked for both the raw and the encoded file.
        EXPECT_FALSE(Existe(d / "new"));
        Ecrit(d / "old", avant);
        EXPECT_EQ(cf::DecrypteFichier(d / "enc", d / "old", Mdp("wrong"), 1, e),
                  FichierStatus::WrongPassword);
        EXPECT_TRUE(Lit(d / "old") == avant);
    }
    Ecrit(d / "court", {1, 2});  // shorter than its checksum
    EXPECT_EQ(cf::DecrypteFichier(d / "court", d / "new", Mdp("x"), 2, 0),
              FichierStatus::WrongPassword);
    // Files whose names start with "_YV" are counted, and none may be left after the failures
    // above.
    size_t n = 0;
    for (auto& x : std::filesystem::directory_iterator(d.Chemin()))
        n += x.path().filename().string().rfind("_YV", 0) == 0;
    EXPECT_EQ(n, 0u);
    // Argument checks come first.
    EXPECT_EQ(cf::CrypteFichier(d / "src", d / "x", Mdp(""), 1, 0), FichierStatus::EmptyPassword);
    EXPECT_EQ(cf::CrypteFichier(d / "src", d / "x", Mdp("p"), 4, 0), FichierStatus::BadMethod);
    EXPECT_EQ(cf::CrypteFichier(d / "src", d / "x", Mdp("p"), 1, 5), FichierStatus::BadEncoding);
    EXPECT_EQ(cf::CrypteFichier(d / "missing", d / "x", Mdp("p"), 1, 0), FichierStatus::SourceOpen);
    EXPECT_EQ(cf::CrypteFichier(d / "src", d / "nofolder/x", Mdp("p"), 1, 0),
              FichierStatus::DestCreate);
    EXPECT_FALSE(Existe(d / "x"));
}

TEST(CryptFichier, SameFileInPlace) {
    Dossier d;
    const auto donnees = Donnees(3, 70000, 3);
    Ecrit(d / "f", donnees);
    // Source and destination are the same path, so the result must replace the file it was read
    // from, both when encrypting and when decrypting.
    ASSERT_EQ(cf::CrypteFichier(d / "f", d / "f", Mdp("pw"), 2, 1), FichierStatus::Ok);
    EXPECT_FALSE(Lit(d / "f") == donnees);
    ASSERT_EQ(cf::DecrypteFichier(d / "f", d / "f", Mdp("pw"), 2, 1), FichierStatus::Ok);
    EXPECT_TRUE(Lit(d / "f") == donnees);
}

TEST(EncodeFichier, Base64ChunksAndOtherLineLengths) {
    Dossier d;
    // 150,000 bytes: chunks of 60,000 bytes are whole lines, so the file is one Base64 text.
    const auto donnees = Donnees(0, 150000, 5);
    Ecrit(d / "src", donnees);
    // The text is compared as a whole with a single Base64 encoding of all the data, so any line
    // break or padding at a chunk join would show; the last chunk holds 30,000 bytes.
    ASSERT_EQ(cf::EncodeFichier(d / "src", d / "b64", yv::codec::kEncodeBase64), FichierStatus::Ok);
    const auto texte = Lit(d / "b64");
    const std::string attendu = yv::codec::EncodeBase64(
        yv::codec::ByteView(reinterpret_cast<const std::byte*>(donnees.data()), donnees.size()),
        true, 20);
    EXPECT_EQ(std::string(texte.begin(), texte.end()), attendu);
    // A file written by coreutils' base64 (76 characters and LF per line) decodes.
    if (Programme("base64")) {
        ASSERT_EQ(Lance({"base64", d / "src"}, d / "core.b64"), 0);
        ASSERT_EQ(cf::DecodeFichier(d / "core.b64", d / "back", yv::codec::kEncodeBase64),
                  FichierStatus::Ok);
        EXPECT_TRUE(Lit(d / "back") == donnees);
    }
    // Encoding numbers above 4 are rejected before any file is touched.
    EXPECT_EQ(cf::EncodeFichier(d / "src", d / "x", 9), FichierStatus::BadEncoding);
}

}  // namespace

namespace {
// Several whole chunks at once (the RC5 path that encrypts chunks side by side) give what the
// cipher gives chunk by chunk.
TEST(CryptFichier, ManyChunksMatchTheCipher) {
    Dossier d;
    // 576,123 bytes: nine whole chunks and a last one of 123.
    const auto donnees = Donnees(3, 64000 * 9 + 123, 4);
    Ecrit(d / "src", donnees);
    for (int m : {1, 2, 3}) {
        ASSERT_EQ(cf::CrypteFichier(d / "src", d / "enc", Mdp("k"), m, 0), FichierStatus::Ok);
        const auto enc = Lit(d / "enc");
        ASSERT_EQ(enc.size(), donnees.size() + 4);
        auto c = yv::codec::pclCreeCrypt(m, Mdp("k"));
        auto attendu = donnees;
        // The last call gets min(64000, 123) = 123 bytes, matching the short final chunk of the
        // file.
        for (size_t k = 0; k < attendu.size(); k += 64000)
            c->Crypt(attendu.data() + k, std::min<size_t>(64000, attendu.size() - k));
        EXPECT_TRUE(std::equal(attendu.begin(), attendu.end(), enc.begin() + 4)) << m;
    }
}

// A FIFO named as the source is refused at once (no writer ever comes), and nothing is written.
TEST(FichiersSources, SpecialFilesAreRefusedWithoutWaiting) {
    Dossier d;
    // Opening a FIFO for reading blocks until a writer appears, so the test would hang if the
    // source were opened before being refused.
    ASSERT_EQ(::mkfifo((d / "fifo").c_str(), 0600), 0);
    EXPECT_EQ(cf::CrypteFichier(d / "fifo", d / "enc", Mdp("secret"), 1, 0),
              FichierStatus::SourceOpen);
    EXPECT_EQ(cf::EncodeFichier(d / "fifo", d / "b64", 1), FichierStatus::SourceOpen);
    EXPECT_EQ(yv::codec::compactage::Compacte(d / "fifo", d / "a.yvc", "fifo"),
              yv::codec::compactage::kErreurSource);
    // access with F_OK fails when the path does not exist, which is what each output name must do.
    for (const char* nom : {"enc", "b64", "a.yvc"})
        EXPECT_NE(::access((d / nom).c_str(), F_OK), 0) << nom;
}

}  // namespace
