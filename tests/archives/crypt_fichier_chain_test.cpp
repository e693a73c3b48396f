// Encryption with a text encoding is the cipher first, then the encoding: the encoded file is
// exactly the encoding of the encrypted one, and decryption reads it back.  A chain taken in the
// wrong order would still round-trip, so the files are compared with the two steps made apart.
#include <gtest/gtest.h>

#include "archives_test_util.h"
#include "codec/crypt_fichier.h"
#include "codec/octets.h"

namespace {

using namespace archtest;
namespace cf = yv::codec::cryptfichier;
using cf::FichierStatus;

TEST(CryptFichier, EncodingIsAppliedAfterTheCipher) {
    Dossier d;
    const auto mdp = yv::codec::asBytes("chaîne");
    std::vector<uint8_t> donnees(70001);
    for (size_t i = 0; i < donnees.size(); ++i) donnees[i] = uint8_t(i * 131 + (i >> 9));
    Ecrit(d / "src", donnees);
    for (int m = 1; m <= 3; ++m) {
        ASSERT_EQ(cf::CrypteFichier(d / "src", d / "crypte", mdp, m, 0), FichierStatus::Ok);
        for (int e = 1; e <= 4; ++e) {
            SCOPED_TRACE(testing::Message() << "method " << m << ", encoding " << e);
            ASSERT_EQ(cf::CrypteFichier(d / "src", d / "chaine", mdp, m, e), FichierStatus::Ok);
            ASSERT_EQ(cf::EncodeFichier(d / "crypte", d / "apart", e), FichierStatus::Ok);
            EXPECT_TRUE(Lit(d / "chaine") == Lit(d / "apart"));
            ASSERT_EQ(cf::DecrypteFichier(d / "apart", d / "clair", mdp, m, e), FichierStatus::Ok);
            EXPECT_TRUE(Lit(d / "clair") == donnees);
            // Decoding alone gives back the encrypted file.
            ASSERT_EQ(cf::DecodeFichier(d / "chaine", d / "decode", e), FichierStatus::Ok);
            EXPECT_TRUE(Lit(d / "decode") == Lit(d / "crypte"));
        }
    }
}

// A failing first step leaves neither the destination nor the step's temporary file.
TEST(CryptFichier, FailedChainLeavesNothing) {
    Dossier d;
    const auto mdp = yv::codec::asBytes("secret");
    EXPECT_EQ(cf::CrypteFichier(d / "absent", d / "dest", mdp, 1, 2), FichierStatus::SourceOpen);
    EXPECT_EQ(cf::DecrypteFichier(d / "absent", d / "dest", mdp, 1, 2), FichierStatus::SourceOpen);
    Ecrit(d / "court", {1, 2});
    EXPECT_EQ(cf::DecrypteFichier(d / "court", d / "dest", mdp, 2, 0),
              FichierStatus::WrongPassword);
    size_t n = 0;
    for (const auto& e : fs::directory_iterator(d.Chemin())) n += e.path().filename() != "court";
    EXPECT_EQ(n, 0u);
}

}  // namespace
