// Text encodings, URL encoding and checksums.
#include <gtest/gtest.h>
#include <dlfcn.h>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "codec/crc.h"
#include "codec/text_encodings.h"
#include "codec_test_util.h"
#include "../datautil/run_program.h"

namespace yv::codec {
namespace {

using test::Genere;
using test::Texte;

std::string Decode(int n, std::string_view t) {
    Octets o;
    pclGetEncodeur(n)->Decode(t, o);
    return test::Chaine(o);
}

TEST(Base64, Rfc4648VectorsWithAndWithoutFill) {
    // Vectors from RFC 4648 section 10.
    struct {
        const char *in, *avec;
    } cas[] = {{"", ""},
               {"f", "Zg=="},
               {"fo", "Zm8="},
               {"foo", "Zm9v"},
               {"foob", "Zm9vYg=="},
               {"fooba", "Zm9vYmE="},
               {"foobar", "Zm9vYmFy"}};
    for (auto& c : cas) {
        EXPECT_EQ(EncodeBase64(Texte(c.in), true), c.avec);
        std::string sans = c.avec;
        sans.erase(sans.find_last_not_of('=') + 1);
        EXPECT_EQ(EncodeBase64(Texte(c.in), false), sans);
        EXPECT_EQ(Decode(kEncodeBase64, c.avec), c.in);
        EXPECT_EQ(Decode(kEncodeBase64NRX, sans), c.in);
    }
}

TEST(Base64, LineBreakAfterTwentyGroups) {
    const Octets in = Genere(0, 61, 1);
    const std::string s = EncodeBase64(in, true);
    ASSERT_EQ(s.size(), 80u + 2 + 4);
    EXPECT_EQ(s.substr(80, 2), "\r\n");
    EXPECT_EQ(s.substr(84), "==");
    EXPECT_EQ(Decode(kEncodeBase64, s), test::Chaine(in));
    EXPECT_EQ(EncodeBase64(Genere(0, 60, 1), true).substr(80), "\r\n");
}

// Inputs of 16 MiB and more are coded by two threads, each writing half of the text: the whole
// must equal the texts of pieces coded one after the other (pieces of whole lines, each below
// that size), whatever the line length and the final partial group.
TEST(Base64, LargeInputCodedInTwoHalvesEqualsItsPieces) {
    struct Cas {
        size_t n;
        int groupes;
        bool remplissage;
    } cas[] = {{(16u << 20) + 1, kGroupesParLigne, true},  // a final group of 2 bytes
               {(16u << 20) + 3, 19, false},               // of 1 byte, an odd line
               {(16u << 20) + 2, 0, true}};                // one line
    const Octets in = Genere(0, (16u << 20) + 3, 7);
    for (const Cas& c : cas) {
        const ByteView tout = ByteView(in).first(c.n);
        const size_t piece = 3 * size_t(c.groupes > 0 ? c.groupes : 1) * 100000;
        std::string attendu;
        for (size_t at = 0; at < c.n; at += piece)
            attendu +=
                EncodeBase64(tout.subspan(at, std::min(piece, c.n - at)), c.remplissage, c.groupes);
        EXPECT_TRUE(EncodeBase64(tout, c.remplissage, c.groupes) == attendu)
            << c.n << " bytes, " << c.groupes << " groups per line";
    }
}

TEST(Base64, DecoderReadsUnknownCharactersAs63AndStopsAtFill) {
    EXPECT_EQ(Decode(kEncodeBase64NRX, "//8"), Decode(kEncodeBase64NRX, "**8"));
    EXPECT_EQ(Decode(kEncodeBase64, "Zg==Zm9v"), "f");
    EXPECT_EQ(Decode(kEncodeBase64, "Zm\r\n9v"), "foo");
    EXPECT_EQ(Decode(kEncodeBase64, "Z"), "");  // a lone character gives no byte
}

TEST(Base64, RoundTripsAllForms) {
    for (size_t n : {0, 1, 2, 3, 59, 60, 61, 1000, 100001}) {
        const Octets in = Genere(0, n, uint32_t(n));
        for (int e = 1; e <= 4; ++e) {
            const auto enc = pclGetEncodeur(e);
            Octets back;
            enc->Decode(enc->Encode(in), back);
            ASSERT_EQ(back, in) << e << " " << n;
        }
    }
    EXPECT_EQ(pclGetEncodeur(0), nullptr);
    EXPECT_EQ(pclGetEncodeur(5), nullptr);
}

// The encoders write into a buffer sized beforehand: every length, across the line and step
// boundaries of each form, must fill it exactly, and Base64's vector steps must give the
// characters of the plain group-by-group encoding.
TEST(EncodersInPlace, FillTheSizedBufferExactly) {
    auto reference64 = [](const Octets& in, int g) {
        static const char* a = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        std::string s;
        size_t i = 0, groupes = 0;
        for (; i + 3 <= in.size(); i += 3) {
            const uint32_t v =
                uint32_t(in[i]) << 16 | uint32_t(in[i + 1]) << 8 | uint32_t(in[i + 2]);
            for (int k = 18; k >= 0; k -= 6) s.push_back(a[(v >> k) & 63]);
            if (g && ++groupes % size_t(g) == 0) s += "\r\n";
        }
        if (const size_t r = in.size() - i) {
            const uint32_t v = uint32_t(in[i]) << 16 | (r > 1 ? uint32_t(in[i + 1]) << 8 : 0);
            for (size_t k = 0; k <= r; ++k) s.push_back(a[(v >> (18 - 6 * k)) & 63]);
            s.append(3 - r, '=');
        }
        return s;
    };
    std::vector<size_t> tailles;
    for (size_t n = 0; n <= 400; ++n) tailles.push_back(n);
    for (size_t n : {4095u, 4096u, 6000u, 6001u, 65537u}) tailles.push_back(n);
    for (size_t n : tailles) {
        const Octets in = Genere(0, n, uint32_t(n));
        EXPECT_EQ(EncodeBase64(in, true), reference64(in, kGroupesParLigne)) << n;
        EXPECT_EQ(EncodeBase64(in, true, 0), reference64(in, 0)) << n;
        for (int e = kEncodeBase64NRX; e <= kEncodeUUStandard; ++e) {
            const size_t taille = TailleEncodee(e, n);
            std::string tampon(taille + 8, '\x7f');
            EcritEncodee(e, in, tampon.data());
            EXPECT_EQ(tampon.substr(taille), std::string(8, '\x7f')) << e << ' ' << n;
            const std::string texte = tampon.substr(0, taille);
            EXPECT_EQ(texte, pclGetEncodeur(e)->Encode(in)) << e << ' ' << n;
            if (e >= kEncodeUU) {
                EXPECT_TRUE(texte.ends_with("end\r\n")) << e << ' ' << n;
            }
            EXPECT_EQ(Decode(e, texte), test::Chaine(in)) << e << ' ' << n;
        }
    }
}

TEST(UUEncode, StandardForm) {
    EXPECT_EQ(EncodeUUStandard({}), "begin 0666 uu\r\n`\r\nend\r\n");
    // "#0V%T" is Python's binascii.b2a_uu(b"Cat").
    EXPECT_EQ(EncodeUUStandard(Texte("Cat")), "begin 0666 uu\r\n#0V%T\r\n`\r\nend\r\n");
    const std::string s = EncodeUUStandard(Octets(46, std::byte{0}));
    EXPECT_EQ(s.substr(15, 1), "M");
    EXPECT_EQ(s.substr(15 + 61, 2), "\r\n");
    EXPECT_EQ(Decode(kEncodeUUStandard, s), std::string(46, '\0'));
    // Short line with trailing spaces stripped by a mailer: missing characters read as 0.
    EXPECT_EQ(Decode(kEncodeUUStandard, "begin 0666 uu\r\n#0V%\r\n`\r\nend\r\n"), "Ca@");
}

TEST(UUEncode, StandardDecodeReadsAnyBeginLine) {
    // The last three bodies are what the common uuencode tool writes for "Cat\0\0\0 and dog\n"
    // ("`" for zero values, LF line ends, "`" as the empty last line).
    const std::string kCorps = "/0V%T````(&%N9\"!D;V<*\n`\nend\n";
    const std::string kAttendu("Cat\0\0\0 and dog\n", 15);
    struct {
        std::string texte, attendu;
    } cas[] = {
        {"begin 0666 uu\r\n#0V%T\r\n\r\n`\r\nend\r\n", "Cat"},  // written by earlier versions
        {"begin 644 my file.txt\n" + kCorps, kAttendu},
        {"begin 100755 x\r\n" + kCorps, kAttendu},
        {"Subject: files\n\nbegin 644 a.bin\n" + kCorps, kAttendu},  // lines before the header
        {"begin 644 a.bin\n#0V%T\n \nend\n", "Cat"},  // a space as the empty last line
        {"begin 644 a.bin\n#0V%T\nend\n", "Cat"},     // "end" without an empty line
        {"begin 644 a.bin", ""},                      // header only, no line end
        {"", ""},
        {"short", ""},
    };
    for (const auto& c : cas) EXPECT_EQ(Decode(kEncodeUUStandard, c.texte), c.attendu) << c.texte;
}

TEST(UUEncode, HostileLinesStayBounded) {
    // Every "M" line claims 45 bytes whatever it holds: far more bytes than the text's length.
    std::string t = "begin 644 x\n";
    for (int i = 0; i < 2000; ++i) t += "M\n";
    EXPECT_EQ(Decode(kEncodeUUStandard, t), std::string(2000 * 45, '\0'));
    // The largest length character, with too few characters and no line end.
    EXPECT_EQ(Decode(kEncodeUUStandard, "begin 644 x\n_\xFF\xFE").size(), 63u);
}

void Ecrit(const std::string& chemin, std::string_view contenu) {
    const int fd = open(chemin.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0) << chemin;
    ASSERT_EQ(write(fd, contenu.data(), contenu.size()), ssize_t(contenu.size()));
    close(fd);
}

// Both directions with the common uuencode/uudecode (Debian's sharutils) when installed.
TEST(UUEncode, StandardFormMatchesCommonTools) {
    if (access("/usr/bin/uuencode", X_OK) != 0 || access("/usr/bin/uudecode", X_OK) != 0)
        GTEST_SKIP() << "sharutils not installed";
    yvtest::ScratchDir dir;
    ASSERT_FALSE(dir.path.empty());
    const std::string brut = dir / "in.bin", texte = dir / "in.uu";
    const std::pair<int, size_t> formes[] = {{0, 0},  {0, 1},  {0, 44},    {0, 45},
                                             {0, 46}, {4, 92}, {0, 10007}, {3, 70000}};
    for (auto [forme, taille] : formes) {
        const std::string in = test::Chaine(Genere(forme, taille, uint32_t(taille)));
        Ecrit(brut, in);
        const std::string leur = yvtest::RunProgram({"/usr/bin/uuencode", brut, "nom du fichier"});
        EXPECT_TRUE(leur.starts_with("begin 6")) << leur.substr(0, 40);
        EXPECT_EQ(Decode(kEncodeUUStandard, leur), in) << "uuencode, " << taille << " bytes";
        Ecrit(texte, EncodeUUStandard(Texte(in)));
        EXPECT_EQ(yvtest::RunProgram({"/usr/bin/uudecode", "-o", "/dev/stdout", texte}), in)
            << "uudecode, " << taille << " bytes";
    }
}

TEST(UUEncode, ProductForm) {
    EXPECT_EQ(EncodeUUProduit({}), "begin 0666 uu\r\n\r\nend\r\n");
    EXPECT_EQ(EncodeUUProduit(Texte("Cat")), "begin 0666 uu\r\n0V%T\r\nend\r\n");
    const std::string s = EncodeUUProduit(Genere(0, 136, 2));
    EXPECT_EQ(s[15], '_');
    EXPECT_EQ(s.substr(16 + 180, 2), "\r\n");
    // A last line (at most 45 bytes, no "_") whose first data character is "_": bytes >= 0xFC.
    Octets in = Genere(3, 135, 3);
    in.push_back(std::byte{0xFF});
    const std::string t = EncodeUUProduit(in);
    EXPECT_EQ(t.substr(t.size() - 11, 4), "\r\n_P");
    EXPECT_EQ(Decode(kEncodeUU, t), test::Chaine(in));
}

TEST(URL, EncodeTablesAndDecode) {
    EXPECT_EQ(URLEncode("a b+c%"), "a%20b%2Bc%25");
    EXPECT_EQ(URLEncode("!#$&'()*,-./09:;=?@AZ_az~\x80"), "!#$&'()*,-./09:;=?@AZ_az%7E%80");
    EXPECT_EQ(URLEncode("a-b.c", 1), "a%2Db%2Ec");
    EXPECT_EQ(URLEncode(""), "");
    EXPECT_EQ(URLDecode("a+b%41%4a%4A"), "a bAJJ");
    EXPECT_EQ(URLDecode("x%26%238364%3By"), "x\x80y");
    EXPECT_EQ(URLDecode("ab%4"), "ab");
    EXPECT_EQ(URLDecode("%zz"), std::string(1, char(35 * 16 + 35)));
    for (int t = 0; t < 2; ++t) {
        const Octets in = Genere(0, 1000, uint32_t(t));
        EXPECT_EQ(URLDecode(URLEncode(test::Chaine(in), t)), test::Chaine(in));
    }
}

// zlib's crc32 loaded at run time (the test needs no link option for it).
using Crc32Fn = unsigned long (*)(unsigned long, const unsigned char*, unsigned);
Crc32Fn ZlibCrc32() {
    static void* h = dlopen("libz.so.1", RTLD_NOW);
    return h ? reinterpret_cast<Crc32Fn>(dlsym(h, "crc32")) : nullptr;
}

TEST(Crc32, CheckValueAndChaining) {
    EXPECT_EQ(Crc32(Texte("123456789")), 0xCBF43926u);  // published check value
    EXPECT_EQ(Crc32({}, 0x1234), 0x1234u);
    const Octets d = Genere(0, 10000, 4);
    const ByteView v(d);
    for (size_t cut : {0, 1, 63, 64, 65, 5000, 9999})
        EXPECT_EQ(Crc32(v.subspan(cut), Crc32(v.first(cut))), Crc32(v));
}

TEST(Crc32, MatchesZlibOnEveryLengthAndAlignment) {
    Crc32Fn z = ZlibCrc32();
    if (!z) GTEST_SKIP() << "libz.so.1 not found";
    const Octets d = Genere(0, 70000, 5);
    const auto* p = reinterpret_cast<const unsigned char*>(d.data());
    // Every path this CPU has; the lengths cross each path's step (16, 64 and 256 bytes).
    const Crc32Voie voies[] = {Crc32Voie::Tables, Crc32Voie::Clmul, Crc32Voie::Vpclmul};
    for (size_t off = 0; off < 16; ++off)
        for (size_t n : {0,   1,   7,   15,  16,  63,  64,  65,   127,  128,  200,  255,
                         256, 257, 271, 319, 320, 511, 512, 1023, 1088, 4096, 65537}) {
            const uint32_t attendu = uint32_t(z(0, p + off, unsigned(n)));
            const ByteView v = ByteView(d).subspan(off, n);
            ASSERT_EQ(Crc32(v), attendu) << off << " " << n;
            ASSERT_EQ(Crc32Tables(v), attendu) << off << " " << n;
            for (Crc32Voie voie : voies)
                ASSERT_EQ(Crc32Par(voie, v, 0x5A5A5A5A),
                          uint32_t(z(0x5A5A5A5A, p + off, unsigned(n))))
                    << int(voie) << " " << off << " " << n;
        }
    EXPECT_EQ(Crc32(d, 0xDEADBEEF), uint32_t(z(0xDEADBEEF, p, unsigned(d.size()))));
    for (Crc32Voie voie : voies)
        if (!bCrc32Voie(voie))
            std::printf("[ note     ] CRC-32 path %d absent on this CPU\n", int(voie));
}

TEST(Crc16, XmodemValuesThroughTheShiftRegisterForm) {
    // The register form without augmentation gives, for M followed by two zero bytes, the
    // CRC-16/XMODEM of M; 0x31C3 is XMODEM's published check value for "123456789".
    Octets m = Texte("123456789");
    m.push_back(std::byte{0});
    m.push_back(std::byte{0});
    EXPECT_EQ(Crc16(m), 0x31C3);
    EXPECT_EQ(Crc16(Octets(1, std::byte{0})), 0);  // empty ANSI string: one zero byte
    EXPECT_EQ(Crc16({}), 0);
    EXPECT_EQ(Crc16(Texte("A")), 0x41);  // one byte only shifts in
}

TEST(Adler32Zero, DiffersFromZlibOnlyByTheStart) {
    // zlib's adler32("Wikipedia") = 0x11E60398; started from a = 0 instead of 1, a loses 1 and
    // b loses the length (9).
    EXPECT_EQ(Adler32Zero(Texte("Wikipedia")), 0x11E60398u - 0x00090001u);
    EXPECT_EQ(Adler32Zero({}), 0u);
}

}  // namespace
}  // namespace yv::codec
