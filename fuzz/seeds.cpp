// Writes the seed corpus of every fuzz target: fuzz/seeds <folder> makes <folder>/<target>/ for
// each target, with a few inputs in the target's own layout.  The encoded forms (containers,
// blocks, -lh5- streams, deltas, encrypted and encoded texts, compacted files) are made by the
// library's own encoders from the sample texts the unit tests use, so that each target starts
// from inputs that decode.  Run through fuzz/make_seeds.sh.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "codec/bloc.h"
#include "codec/c40.h"
#include "codec/compactage.h"
#include "codec/compresseur.h"
#include "codec/crypt_pipeline.h"
#include "codec/diff.h"
#include "codec/lh5.h"
#include "codec/text_encodings.h"
#include "session_script.h"

namespace {

namespace yc = yv::codec;

// The output folder from the command line. Seed writes under it, so main sets it before the first
// seed.
std::string g_root;

// Copies the raw bytes of an encoder's output into the std::string form that Seed joins and
// writes.
std::string S(const yc::Octets& o) {
    return std::string(reinterpret_cast<const char*>(o.data()), o.size());
}

// Writes one seed; `parts` are joined with NUL bytes (the targets' separator).
void Seed(const std::string& target, int n, const std::vector<std::string>& parts) {
    // The target's folder is made on every call. The mkdir result is not checked, so a folder that
    // already exists is simply reused.
    const std::string dir = g_root + "/" + target;
    mkdir(dir.c_str(), 0755);
    std::string data;
    for (size_t i = 0; i < parts.size(); ++i) {
        // For example, parts {"a", "b"} give the three bytes a, NUL, b. A single part is written
        // unchanged, and an empty list gives an empty file.
        if (i) data.push_back('\0');
        data += parts[i];
    }
    // Files are named seed-<n> inside the target's folder. Callers therefore keep n distinct per
    // target, with offsets such as n * 3 + m, n * 4 + mode % 4 and 100 + n.
    std::ofstream(dir + "/seed-" + std::to_string(n), std::ios::binary) << data;
}

// Sample data: texts, repeated text, binary bytes.
std::vector<std::string> Samples() {
    std::string binary;
    // 600 bytes of i * 7 + i / 13, cut to char, give a binary sample with no run of one byte.
    for (int i = 0; i < 600; ++i) binary.push_back(char(i * 7 + i / 13));
    std::string repeated;
    for (int i = 0; i < 40; ++i) repeated += "La cigale ayant chanté tout l'été, ";
    // The order matters: main compacts entries 3 and 4, the UTF-8 text and the repeated text.
    return {"", "A", "Hello, world!", "Bonjour le monde, été 2024 \xE2\x82\xAC", repeated, binary};
}

// The bytes of a literal, NUL bytes included.
template <size_t N>
std::string Bytes(const char (&a)[N]) {
    // N counts the literal's closing NUL, so N - 1 keeps every byte, embedded NULs included.
    // Bytes("a\0b") is 3 bytes long, while a std::string built from the pointer would stop at 1.
    return std::string(a, N - 1);
}

std::string FromFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // Reads the whole file as bytes. A file that cannot be opened gives an empty string.
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The bytes of the block inside a container made with `mode`, found by its header.
std::string Block(const std::string& data, uint32_t mode, uint8_t method) {
    yc::Octets c;
    // A container that fails to build gives no block, and the caller then writes no seed.
    if (yc::Compresse(yc::asBytes(data), 1, mode, c) != yc::CompresseStatus::Ok) return {};
    // Every offset with at least 12 bytes left is tried. An offset is taken only if it has a
    // header LisEnteteBloc accepts, a first byte equal to `method` and a complete block. The first
    // such offset wins, and everything from it to the end of the container is returned.
    for (size_t off = 0; off + 12 <= c.size(); ++off) {
        const yc::ByteView b(c.data() + off, c.size() - off);
        const auto e = yc::LisEnteteBloc(b);
        if (e && c[off] == std::byte(method) && yc::bBlocComplet(*e, b))
            return S(yc::Octets(b.begin(), b.end()));
    }
    // No matching header means an empty string, which callers test before seeding.
    return {};
}

// Scripts of the session fuzzer (session_script.h), one or more for each family.
void SessionSeeds() {
    namespace ss = yv::fuzz::session;
    namespace how = yv::fuzz::session::how;
    using ss::A;
    // Numbers the session seeds in the order keep is called.
    int n = 0;
    // Finds the table row for a function name, its argument count and, when `first` is not -1, its
    // first argument kind, then starts an operation for `given` arguments. An unknown row ends the
    // program with status 1, so no script is written against a row that does not exist.
    auto op = [](ss::Writer& w, const wchar_t* fn, int count, int given,
                 int first = -1) -> ss::Writer& {
        const int row = ss::RowOf(fn, count, first);
        if (row < 0) {
            std::fprintf(stderr, "seeds: no row %ls/%d\n", fn, count);
            std::exit(1);
        }
        return w.Op(row, given);
    };
    // Each call writes the script built so far as the next numbered session_fuzz seed.
    auto keep = [&](const ss::Writer& w) { Seed("session_fuzz", n++, {w.bytes()}); };
    // Passed as op's `first` to choose between rows that share a name and argument count, as for
    // fTaille, MemAjoute and MemTri.
    const int kHandle = int(A::Handle), kTable = int(A::Table);

    // Handles: create, write, read back, lock, cut, close, then use the closed handle.
    {
        ss::Writer w;
        op(w, L"fCree", 2, 2).Name("a").Int(0x2203);
        op(w, L"fEcrit", 3, 2).Last().Data("key=value\r\nline two\r\n", how::kFormAnsi);
        op(w, L"fPositionne", 3, 3).Last().Int(0).Int(0);
        op(w, L"fLitLigneExpressionReguliere", 5, 4)
            .Last()
            .Data("([a-z]+)=(.*)")
            .Arg(0, 0)
            .Arg(0, 1);
        op(w, L"fLitLigne", 2, 1).Last();
        op(w, L"fBloque", 3, 1).Last();
        op(w, L"fChangeTaille", 2, 2).Last().Int(3);
        op(w, L"fTaille", 1, 1, kHandle).Last();
        op(w, L"fNomFichier", 1, 1).Last();
        op(w, L"fFerme", 1, 1).Last();
        op(w, L"fLit", 2, 2).Last().Int(10);
        op(w, L"fOuvre", 2, 2).Name("a").Int(0x1003);
        op(w, L"fCherche", 3, 2).Last().Data("y", how::kFormAnsi);
        op(w, L"fLit", 2, 2).Last().Arg(how::kIntSize, 0, 128);
        keep(w);
    }
    // The same in an 8-bit caller, with many handles open at once.
    {
        ss::Writer w(true);
        w.Loop(40);
        op(w, L"fOuvreFichierTemp", 3, 1).Int(3);
        op(w, L"fEcritLigne", 3, 2).Arg(how::kHandlePool, 3).Data("text", how::kFormAnsi);
        op(w, L"fLit", 2, 2).Arg(how::kHandlePool, 3).Int(100);
        keep(w);
    }
    // Whole files: texts with and without marks, buffers, appends, reads from an offset.
    {
        ss::Writer w;
        op(w, L"fSauveTexte", 2, 2).Name("b.txt").Data("line1\r\nline2");
        op(w, L"fAjouteTexte", 2, 2).Name("b.txt").Data("\xC3\xA9t\xC3\xA9", how::kFormAnsi);
        op(w, L"fChargeTexte", 2, 2).Name("b.txt").Int(0x1000);
        op(w, L"fSauveBuffer", 2, 2)
            .Name("c.bin")
            .Data(std::string("\xFF\xFE"
                              "A\0B\0",
                              6),
                  how::kFormBuffer);
        op(w, L"fAjouteBuffer", 2, 2).Name("c.bin").Arg(how::kDataResult | how::kFormBuffer);
        op(w, L"fChargeBuffer", 3, 3).Name("c.bin").Int(2).Int(4);
        op(w, L"fChargeTexte", 2, 1).Name("c.bin");
        keep(w);
    }
    // A memory table past the point where its records go to a file (64 KiB records), sorted
    // both ways, walked, searched, read by position.
    {
        ss::Writer w;
        op(w, L"MemCree", 1, 1).Table("T");
        w.Loop(80);
        op(w, L"MemAjoute", 3, 3, kTable)
            .Table("T")
            .Arg(how::kDataHash, 7, 0, "k")
            .Repeat("v", 60000, how::kFormBuffer);
        op(w, L"MemOccurrence", 1, 1).Table("T");
        op(w, L"MemTri", 3, 2, kTable).Table("T").Int(1);
        op(w, L"MemPremier", 1, 1).Table("T");
        w.Loop(5);
        op(w, L"MemSuivant", 1, 1).Table("T");
        op(w, L"MemValCle", 1, 1).Table("T");
        op(w, L"MemRecherche", 3, 2, kTable).Table("T").Arg(how::kDataHash, 7, 0, "k");
        op(w, L"MemTri", 3, 2, kTable).Table("T").Int(0);
        op(w, L"MemDernier", 1, 1).Table("T");
        op(w, L"MemRecupere", 2, 2, kTable).Table("T").Int(70);
        op(w, L"MemSupprime", 2, 2).Table("T").Int(3);
        op(w, L"MemModifie", 4, 4, kTable)
            .Table("T")
            .Data("k")
            .Repeat("w", 65521, how::kFormBuffer)
            .Int(2);
        keep(w);
    }
    // The default table past 16,000 entries (the index's second block), sorted by number.
    {
        ss::Writer w;
        w.Loop(16384);
        op(w, L"MemAjoute", 2, 2, int(A::Key))
            .Arg(how::kDataHash | how::kFormInt, 3)
            .Arg(how::kDataCounter, 0, 0, "v");
        op(w, L"MemTri", 2, 2, int(A::Bool)).Int(1).Int(1);
        // 16001 and 16000 sit on either side of the 16,000 mark named above, so the read and the
        // positioning each land near the index's second block.
        op(w, L"MemRecupere", 1, 1).Int(16001);
        op(w, L"MemPositionne", 1, 1).Int(16000);
        op(w, L"MemSuivant", 1, 0);
        op(w, L"MemEnCours", 1, 0);
        keep(w);
    }
    // Folders: a tree filled, listed (text and procedure), copied, measured, removed.
    {
        ss::Writer w;
        op(w, L"fRepCree", 1, 1).Name("d/e/f");
        w.Loop(20);
        op(w, L"fSauveTexte", 2, 2).Arg(how::kNameCounter, 0, 0, "f").Data("x");
        w.Loop(10);
        op(w, L"fCopieFichier", 3, 2).Arg(how::kNameCounter, 0, 0, "f").Name("d/e/");
        op(w, L"fListeFichier", 2, 2).Name("d/*").Int(0);
        op(w, L"fListeFichier", 4, 4).Name("*").Arg(how::kFixed, 0).Data("u").Int(0);
        op(w, L"fRep", 2, 1).Name("d/e/*");
        w.Loop(5);
        op(w, L"fRep", 0, 0);
        op(w, L"fRepTaille", 1, 1).Name("d");
        op(w, L"fRepCopie", 3, 3).Name("d").Name("d2").Int(1);
        op(w, L"fListeRepertoire", 2, 2).Name("*").Int(0);
        op(w, L"fRepDeplace", 3, 3).Name("d2").Name("d3").Int(1);
        op(w, L"fCreeLien", 3, 2).Name("d3").Name("l");
        op(w, L"fListeFichier", 2, 2).Name("l/*").Int(0x10);
        op(w, L"fRepSupprime", 2, 2).Name("d3").Int(1);
        keep(w);
    }
    // A tree 100 folders deep, each made under the last one.
    {
        ss::Writer w;
        w.Loop(100);
        op(w, L"fRepCree", 1, 1).Arg(how::kNameUnder, 0, 0, "d");
        op(w, L"fSauveTexte", 2, 2).Arg(how::kNameUnder, 0, 0, "f.txt").Data("deep");
        op(w, L"fListeFichier", 2, 2).Name("d").Int(0);
        op(w, L"fRepTaille", 1, 1).Name("d");
        op(w, L"fRepCopie", 3, 3).Name("d").Name("e").Int(1);
        op(w, L"fRepSupprime", 2, 2).Name("d").Int(1);
        keep(w);
    }
    // Split and join.
    {
        ss::Writer w;
        op(w, L"fSauveBuffer", 2, 2).Name("s").Repeat("0123456789", 250, how::kFormBuffer);
        op(w, L"fDecoupe", 4, 2).Name("s").Int(100);
        op(w, L"fRegroupe", 3, 2).Name("s").Name("j");
        op(w, L"fCompare", 3, 2).Name("s").Name("j");
        op(w, L"fDecoupe", 4, 4).Name("j").Int(7).Name("k").Int(1);
        op(w, L"fRegroupe", 3, 3).Name("k").Name("s").Int(3);
        op(w, L"fCompare", 3, 2).Name("s").Name("j");
        keep(w);
    }
    // Compaction.
    {
        ss::Writer w;
        op(w, L"fSauveTexte", 2, 2)
            .Name("b.txt")
            .Arg(how::kDataRepeatKiB, 0, 20,
                 "La cigale ayant chant\xC3\xA9 tout l'\xC3\xA9t\xC3\xA9, ");
        op(w, L"fCompacte", 2, 2).Name("b.txt").Name("p.lzh");
        op(w, L"fTailleCompacte", 1, 1).Name("p.lzh");
        op(w, L"fTailleDecompacte", 1, 1).Name("p.lzh");
        op(w, L"fDecompacte", 3, 2).Name("p.lzh").Name("c.out");
        op(w, L"fCompare", 3, 2).Name("b.txt").Name("c.out");
        op(w, L"fDecompacte", 3, 2).Name("p.lzh").Name("d/");
        keep(w);
    }
    // Encryption of files, and a buffer encrypted in memory then decrypted from a file.
    {
        ss::Writer w;
        op(w, L"fSauveBuffer", 2, 2).Name("a").Repeat("secret data ", 5000, how::kFormBuffer);
        op(w, L"fCrypte", 5, 3).Name("a").Name("q.enc").Data("pw");
        op(w, L"fDecrypte", 5, 3).Name("q.enc").Name("a2").Data("pw");
        op(w, L"fCompare", 3, 2).Name("a").Name("a2");
        op(w, L"fCrypte", 5, 5).Name("a").Name("q2.enc").Data("pw").Int(2).Int(1);
        op(w, L"Crypte", 4, 4).Data("plain text", how::kFormBuffer).Data("pw").Int(1).Int(0);
        op(w, L"fSauveBuffer", 2, 2).Name("r.enc").Arg(how::kDataResult | how::kFormBuffer);
        op(w, L"fDecrypte", 5, 3).Name("r.enc").Name("r").Data("pw");
        op(w, L"fChargeTexte", 2, 1).Name("r");
        keep(w);
    }
    // Zip archives: files and a folder added, listed, extracted, renamed, removed.
    {
        ss::Writer w;
        op(w, L"fSauveTexte", 2, 2).Name("b.txt").Data("member text");
        op(w, L"fRepCree", 1, 1).Name("d/e");
        op(w, L"fSauveTexte", 2, 2).Name("d/e/f.txt").Data("below");
        op(w, L"_zipCree_old", 2, 1).Name("g.zip");
        op(w, L"_zipAjouteFichier_old", 3, 2).Name("g.zip").Name("b.txt");
        op(w, L"_zipAjouteRepertoire_old", 3, 2).Name("g.zip").Name("d");
        op(w, L"_zipListeFichier_old", 1, 1).Name("g.zip");
        op(w, L"_zipNbFichier_old", 1, 1).Name("g.zip");
        op(w, L"_zipMotDePasse_old", 2, 2).Name("g.zip").Data("pw");
        op(w, L"_zipAjouteFichier_old", 3, 3).Name("g.zip").Name("d/e/f.txt").Int(1);
        op(w, L"_zipExtraitTout_old", 3, 2).Name("g.zip").Name("x");
        op(w, L"_zipTailleFichier_old", 2, 2).Name("g.zip").Arg(how::kMemberPool);
        op(w, L"_zipRenommeFichier_old", 3, 3)
            .Name("g.zip")
            .Arg(how::kMemberPool)
            .Arg(how::kMemberFixed, 3);
        op(w, L"_zipExtraitFichier_old", 4, 3).Name("g.zip").Arg(how::kMemberFixed, 3).Name("y");
        op(w, L"_zipCommentaire_old", 2, 2).Name("g.zip").Data("comment");
        op(w, L"_zipSupprimeFichier_old", 2, 2).Name("g.zip").Arg(how::kMemberPool, 1);
        op(w, L"_zipListeFichier_old", 3, 2).Name("g.zip").Arg(how::kFixed, 0);
        op(w, L"_zipFerme_old", 1, 1).Name("g.zip");
        keep(w);
    }
    // INI files and saved parameters.
    {
        ss::Writer w;
        op(w, L"INIEcrit", 4, 4).Data("s").Data("k").Data("v").Name("h.ini");
        op(w, L"INIEcrit", 4, 4).Data("s").Data("k2").Data("v 2").Name("h.ini");
        op(w, L"INILit", 4, 4).Data("s").Data("k").Data("").Name("h.ini");
        op(w, L"INILit", 4, 4).Data("s").Data("").Data("").Name("h.ini");
        op(w, L"INIEcrit", 4, 3).Data("t").Data("x").Repeat("long value ", 40000);
        op(w, L"INILit", 4, 2).Data("t").Data("x");
        op(w, L"INIEcrit", 4, 4).Data("s").Data("").Data("").Name("h.ini");
        op(w, L"SauveParametre", 2, 2).Data("s\\a").Data("v a\tl\nue");
        op(w, L"ChargeParametre", 2, 1).Data("s\\a");
        op(w, L"SupprimeParametre", 1, 1).Data("s");
        op(w, L"InitParametre", 2, 2).Int(3).Name("p2.ini");
        w.Loop(30);
        op(w, L"SauveParametre", 2, 2).Arg(how::kDataCounter, 0, 0, "g\\k").Arg(how::kDataCounter);
        op(w, L"SupprimeParametre", 1, 0);
        keep(w);
    }
}

}  // namespace

// Takes exactly one argument, the output folder. Any other count prints the usage and returns 2.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    g_root = argv[1];
    // The folder may already exist; the mkdir result is not checked.
    mkdir(g_root.c_str(), 0755);
    const auto samples = Samples();
    // The index of the current sample, 0 to 5. It gives each codec target its seed numbers.
    int n = 0;

    // Codecs: every sample through the library's encoders.
    for (const auto& s : samples) {
        const auto in = yc::asBytes(s);
        // The parity of n switches the second argument of the Base64 encoder and chooses between
        // the two UU encoders, so both forms appear among the seeds.
        Seed("base64_fuzz", n, {yc::EncodeBase64(in, n % 2 == 0)});
        Seed("uu_fuzz", n, {n % 2 ? yc::EncodeUUStandard(in) : yc::EncodeUUProduit(in)});
        yc::Octets o;
        yc::c40::Compresse(in, o);
        Seed("c40_fuzz", n, {S(o)});
        // Three container modes, 0, 1 << 16 and 2 << 16, each paired with 1 + m. Numbering n * 3 +
        // m keeps the six samples' 18 containers apart; sample 2 with m = 1 is seed-7.
        for (uint32_t m = 0; m < 3; ++m) {
            o.clear();
            if (yc::Compresse(in, uint8_t(1 + m), m << 16, o) == yc::CompresseStatus::Ok)
                Seed("container_fuzz", n * 3 + int(m), {S(o)});
        }
        // The LZW block is taken from a container made with mode 1 << 16, and the old LZW block
        // from one made with 2 << 16. A sample that yields no block writes no seed.
        if (const auto b = Block(s, 1u << 16, yc::kBlocLZW); !b.empty()) Seed("lzw_fuzz", n, {b});
        if (const auto b = Block(s, 2u << 16, yc::kBlocVieuxLZW); !b.empty())
            Seed("lzw_ancien_fuzz", n, {b});
        // Stored blocks (method 0), which both block decoders read too.
        o.clear();
        // Numbered from 100, so these stay clear of the encoded blocks numbered 0 to 5 in the same
        // folders.
        yc::EcritBlocStocke(in, o);
        Seed("lzw_ancien_fuzz", 100 + n, {S(o)});
        Seed("lzw_fuzz", 100 + n, {S(o)});
        // The first byte varies with the sample: n * 37, so sample 2 starts with byte 74, followed
        // by the sample's text.
        Seed("lzw_codeur_fuzz", n, {std::string(1, char(n * 37)) + s});
        std::vector<uint8_t> l;
        if (yc::lh5::EncodeMemoire(reinterpret_cast<const uint8_t*>(s.data()), s.size(), l) ==
            yc::lh5::Lh5Status::Ok) {
            // The sample's length as three little-endian bytes before the stream. For example, 600
            // = 0x000258 gives 0x58, 0x02, 0x00. Bits above 24 are dropped.
            std::string seed{char(s.size() & 0xFF), char(s.size() >> 8 & 0xFF),
                             char(s.size() >> 16 & 0xFF)};
            Seed("lh5_fuzz", n, {seed + std::string(l.begin(), l.end())});
        }
        for (uint8_t mode : {0x00, 0x11, 0x06, 0x23}) {
            // The target's first byte: method (bits 0-1), compression (bits 2-3 % 3), encoding
            // (bits 4-6 % 5).
            const uint32_t nMode = uint32_t(mode & 3) | uint32_t((mode >> 2) % 3) << 16;
            o.clear();
            yc::CrypteValeur v{in};
            // The mode byte is placed before the encrypted bytes as the target's first byte. mode
            // % 4 is 0, 1, 2, 3 for the four modes, so each sample gets four distinct seed
            // numbers.
            if (yc::Crypte(v, yc::asBytes("fixed key"), nMode, (mode >> 4) % 5, o) ==
                yc::CrypteStatus::Ok)
                Seed("decrypte_fuzz", n * 4 + mode % 4, {std::string(1, char(mode)) + S(o)});
        }
        ++n;
    }
    // Deltas against the target's fixed source.
    {
        // The same i * 7 + i / 13 pattern as the binary sample, over 4096 bytes.
        yc::Octets source(4096);
        for (size_t i = 0; i < source.size(); ++i) source[i] = std::byte(i * 7 + i / 13);
        yc::Octets cible = source, delta;
        // The target differs by one byte at offset 100 and by 300 'x' bytes inserted at offset
        // 2000, so the delta mixes copies and inserted data.
        cible[100] = std::byte(0);
        cible.insert(cible.begin() + 2000, 300, std::byte('x'));
        yc::DiffCree(source, cible, delta);
        Seed("diff_fuzz", 0, {S(delta)});
        // Seed 1 is a delta to the first 1000 bytes only, and seed 2 is a delta from an empty
        // source to the whole 4096 bytes.
        yc::DiffCree(source, yc::Octets(source.begin(), source.begin() + 1000), delta);
        Seed("diff_fuzz", 1, {S(delta)});
        yc::DiffCree(yc::Octets(), source, delta);
        Seed("diff_fuzz", 2, {S(delta)});
    }
    // Compacted files: two samples compacted into a scratch folder.
    {
        // mkdtemp fills in the X's in place. If it fails, no compactage seeds are written.
        char model[] = "/tmp/yv-seeds-XXXXXX";
        if (mkdtemp(model)) {
            const std::string dir = model;
            for (int i = 0; i < 2; ++i) {
                // Samples 3 and 4, the UTF-8 text and the repeated text, are written to `s` and
                // compacted into `a` under the stored name "exemple.txt". Both files are unlinked
                // each round so that rmdir finds the folder empty.
                std::ofstream(dir + "/s", std::ios::binary) << samples[size_t(3 + i)];
                if (yv::codec::compactage::Compacte(dir + "/s", dir + "/a", "exemple.txt") ==
                    yv::codec::compactage::kOk)
                    Seed("compactage_fuzz", i, {FromFile(dir + "/a")});
                unlink((dir + "/a").c_str());
                unlink((dir + "/s").c_str());
            }
            rmdir(dir.c_str());
        }
    }

    // Text parsers: samples from the unit tests, in each target's layout.
    auto texts = [](const char* target, std::vector<std::vector<std::string>> seeds) {
        int i = 0;
        for (const auto& s : seeds) Seed(target, i++, s);
    };
    texts("url_fuzz", {{"a%20b+c"}, {"%E2%82%AC%zz%"}, {"http://h/p?q=1&r=%41"}});
    texts("date_email_fuzz", {{"Tue, 15 Nov 1994 08:12:31 GMT"},
                              {"Sun, 31 Mar 2024 02:30:00 +0100"},
                              {"1 Jan 2000 00:00 -0930 (comment)"}});
    texts("date_verif_fuzz", {{"20240229", "20230101"},
                              {"123045678", "000000"},
                              {"20241231235959999", "19000101000000000"},
                              {"2024-02-30", "99999999"}});
    texts("masque_date_fuzz",
          {{"\x01JJ/MM/AAAA", "20240229", "29/02/2024"},
           {"\x02JJJJ JJ MMMM AAAA HH:mm:SS", "20241231235959", "mardi 31 décembre 2024"},
           {"\x03"
            "AAAAMMJJHHmmSSCCC",
            "20240101000000000", "2024"},
           {"\x00"
            "dd/MM/yyyy hh:mm tt",
            "20240615", "6/15/2024"}});
    // The first 8 bytes are the duration in memory order, followed directly by the mask with no
    // NUL, which matches the target's reading. std::string(..., 8) keeps the embedded zeros. Eight
    // 0xFF bytes read as -1, and eight zeros read as 0.
    texts("masque_duree_fuzz",
          {{std::string("\x40\x77\x1B\x00\x00\x00\x00\x00", 8) + "HH:mm:SS", "01:02:03"},
           {std::string(8, '\xFF') + "JJ HHh MMm", "-1 02h 03m"},
           {std::string(8, '\0') + "SS.CC", "59.99"}});
    // Split literals such as "\x0A" "9 ..." end the hex escape where intended. Written as "\x0A9",
    // the 9 would become part of the escape.
    texts("format_numerique_fuzz", {{"\x00"
                                     "#,##0.00",
                                     "1234.5"},
                                    {"\x01%10.3f", "-0.001"},
                                    {"\x0A"
                                     "9 999,99 €",
                                     "1e300"},
                                    {"\x22"
                                     "0000",
                                     "nan"}});
    texts("hexa_couleur_fuzz", {{"\x01"
                                 "FF00AA",
                                 "12", "34"},
                                {"\x14#336699", "255", "0"},
                                {"\x83"
                                 "0A 0B 0C 0D",
                                 "45°30'15\"", "-1"}});
    // The second seed's values carry the digits of INT64_MAX with four decimals, and the third
    // seed's first value carries those of INT64_MIN, the ends of that range.
    texts("monetaire_fuzz", {{"\x01"
                              "123.45",
                              "-0.01"},
                             {"\x02"
                              "922337203685477.5807",
                              "0x7FFF"},
                             {"\x03-922337203685477.5808", "1"}});
    texts("nombre_lettres_fuzz", {{"1234.56", "euros", "centimes"},
                                  {"1000000000000", "dollars", "cents"},
                                  {"-0.01", "", ""},
                                  {"71.80", "francs", "centimes"}});
    texts("ini_fuzz",
          {{"[s]\nk=v\n", "s", "k", "new"},
           {"\xEF\xBB\xBF[Section]\r\nCle = valeur ; note\r\n[Autre]\r\nx=1", "Autre", "x", "2"},
           {"k=sans section\n[s]\n[s]\nk=doublon", "s", "k", ""}});
    // Flag 4 builds the pattern from piece numbers (regexp_fuzz.cpp): "(|)(\1\1)*", then 256
    // nested groups.
    texts("regexp_fuzz", {{"\x00(a|b)+c", "aabbc", "x"},
                          {"\x12^([0-9]+)-([a-z]*)$", "123-abc", "\\2\\1"},
                          {"\x03[[:alpha:]]{2,4}\\.txt", "file.txt", ""},
                          {"\x02(|)(\\1\\1)*", "", "%1"},
                          {"\x02(a*)*\\1", "aaaaaaaaaaaaaaaa", "<%1>"},
                          {"\x22((a)|b)+\\2([\"'])[^\"']*\\3", "xaba'q'", "%2%3"},
                          {"\x04\x17\x25\x11\x01\x07", "", ""},
                          {"\x04\xFF\x12\x01\x0D", "aa", ""}});
    texts("files_mask_fuzz",
          {{"*.txt", "a.txt"}, {"a?c*", "abcdef"}, {"*é*", "résumé"}, {"**?", "."}});
    texts("files_path_fuzz",
          {{"/a/b/../c.txt"}, {"dir\\file.ext"}, {"./x/.y/"}, {"rel/é\xFF.tar.gz"}});
    // std::string(..., 8) keeps the UTF-16 bytes with their NULs. A literal alone would stop at
    // the first zero.
    texts("line_reader_fuzz", {{"\x00", "line one\nline two\r\nlast"},
                               {"\x09;", "a;b;;c"},
                               {"\x13", std::string("\xFF\xFEl\0i\0\n\0", 8)},
                               {"\x22\r\n", "x\r\ny\rz\n"}});
    // Memory tables: add (op 0, key type in the top bits), sort (op 3), search, read, remove.
    texts("memtable_fuzz", {{Bytes("\x00\x03"
                                   "abc"
                                   "\x20\x02"
                                   "\x01\x02"
                                   "\x0B\x00"
                                   "\x04\x03"
                                   "abc")},
                            {Bytes("\x80\x08"
                                   "\x00\x00\x00\x00\x00\x00\xF0\x3F"
                                   "\x81\x08"
                                   "\x00\x00\x00\x00\x00\x00\xF0\xBF"
                                   "\x1B\x00")},
                            {Bytes("\xE0\x01"
                                   "z"
                                   "\xE0\x01"
                                   "a"
                                   "\x03\x00"
                                   "\x05\x01\x01"
                                   "\x06\x01\x01")}});
    // The catalogue fuzzer reads its input as choices: a few lengths of plain patterns.
    for (int i = 0; i < 4; ++i) {
        std::string s;
        // Lengths 16 << (i * 2): 16, 64, 256 and 1024 bytes. Byte k is k * (31 + i) + i, so each
        // seed follows a different step.
        for (int k = 0; k < 16 << (i * 2); ++k) s.push_back(char(k * (31 + i) + i));
        Seed("catalogue_fuzz", i, {s});
    }
    // The session scripts come last and are numbered from 0 in their own folder.
    SessionSeeds();
    return 0;
}
