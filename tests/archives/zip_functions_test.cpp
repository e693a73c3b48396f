// The zip archive functions through the substitute host and its archive component: archives we
// make are read by Python's zipfile and by unzip; archives made by zip (one of them protected by
// a password) are read by our functions; Compresse mode -2 goes through the component too.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "../../host/lib/host_internal.h"
#include "../support/host_test.h"
#include "abi/host_api.h"
#include "archives_test_util.h"

namespace {

using namespace archtest;
using yvhost::Value;

Value S(const std::string& s) {
    return Value::FromString(std::wstring(s.begin(), s.end()));
}
Value I(int64_t n) {
    return Value::FromInt(n);
}

class ZipFunctions : public yvtest::HostTest {
  protected:
    int64_t Int(const wchar_t* fn, std::vector<Value> args) {
        const auto r = Call(fn, std::move(args));
        EXPECT_TRUE(r.Ok()) << r.usage;
        return r.value.integer;
    }
    std::wstring Text(const wchar_t* fn, std::vector<Value> args) {
        const auto r = Call(fn, std::move(args));
        EXPECT_TRUE(r.Ok()) << r.usage;
        return r.value.text;
    }
};

TEST_F(ZipFunctions, ArchivesWeMakeReadEverywhere) {
    Dossier d;
    const auto texte = Donnees(3, 120000, 1);
    const auto bin = Donnees(0, 5000, 2);
    Ecrit(d / "t.txt", texte);
    std::filesystem::create_directories(d / "dir/sub");
    Ecrit(d / "dir/a.bin", bin);
    Ecrit(d / "dir/sub/b.txt", texte);
    const std::string a = d / "a.zip";
    EXPECT_EQ(Int(L"_zipCree_old", {S(a)}), 0);
    EXPECT_TRUE(Call(L"_zipEstUneArchive_old", {S(a)}).value.integer);
    EXPECT_EQ(Int(L"_zipNbFichier_old", {S(a)}), 0);
    EXPECT_EQ(Int(L"_zipAjouteFichier_old", {S(a), S(d / "t.txt")}), 0);
    EXPECT_EQ(Int(L"_zipAjouteRepertoire_old", {S(a), S(d / "dir")}), 0);
    EXPECT_EQ(Int(L"_zipNbFichier_old", {S(a)}), 5);  // t.txt, dir/, dir/sub/, and two files
    EXPECT_EQ(Int(L"_zipTailleFichier_old", {S(a), S("dir/a.bin")}), 5000);
    EXPECT_LT(Int(L"_zipTailleFichierCompresse_old", {S(a), S("t.txt")}), 120000 / 2);
    EXPECT_EQ(Int(L"_zipTailleTotale_old", {S(a)}), 245000);
    EXPECT_TRUE(
        Call(L"_zipCommentaire_old", {S(a), Value::FromString(L"archive \u00e9")}).value.integer);
    EXPECT_EQ(Text(L"_zipCommentaire_old", {S(a)}), L"archive \u00e9");
    EXPECT_EQ(Int(L"_zipRenommeFichier_old", {S(a), S("t.txt"), S("u.txt")}), 0);
    EXPECT_EQ(Int(L"_zipRenommeFichier_old", {S(a), S("missing"), S("v")}), 4);
    EXPECT_EQ(Text(L"_zipExtraitChemin_old", {S(a), I(1)}), L"u.txt");
    EXPECT_EQ(Text(L"_zipListeFichier_old", {S(a)}),
              L"u.txt\r\ndir/\r\ndir/sub/\r\ndir/a.bin\r\ndir/sub/b.txt");

    if (Programme("unzip")) {
        EXPECT_EQ(Lance({"unzip", "-tq", a}), 0);
        std::filesystem::create_directory(d / "un");
        ASSERT_EQ(Lance({"unzip", "-q", a, "-d", d / "un"}), 0);
        EXPECT_TRUE(Lit(d / "un/u.txt") == texte);
        EXPECT_TRUE(Lit(d / "un/dir/sub/b.txt") == texte);
    }
    if (Programme("python3")) {
        const std::string script =
            "import sys, zipfile\n"
            "z = zipfile.ZipFile(sys.argv[1])\n"
            "assert z.testzip() is None\n"
            "assert z.comment.decode('utf-8') == 'archive \\u00e9', z.comment\n"
            "assert z.read('dir/a.bin') == open(sys.argv[2], 'rb').read()\n"
            "print(len(z.namelist()))\n";
        Ecrit(d / "check.py", std::vector<uint8_t>(script.begin(), script.end()));
        ASSERT_EQ(Lance({"python3", d / "check.py", a, d / "dir/a.bin"}, d / "py.out"), 0);
        const auto out = Lit(d / "py.out");
        EXPECT_EQ(std::string(out.begin(), out.end()), "5\n");
    }
    EXPECT_EQ(Int(L"_zipSupprimeListeFichier_old", {S(a), S("dir/a.bin;dir/sub/b.txt")}), 0);
    EXPECT_EQ(Int(L"_zipNbFichier_old", {S(a)}), 3);
}

TEST_F(ZipFunctions, ArchivesMadeByZipIncludingAPassword) {
    if (!Programme("zip")) GTEST_SKIP() << "zip is not installed";
    Dossier d;
    const auto texte = Donnees(3, 40000, 7);
    Ecrit(d / "p.txt", texte);
    ASSERT_EQ(Lance({"zip", "-q", "plain.zip", "p.txt"}, "", d.Chemin()), 0);
    ASSERT_EQ(Lance({"zip", "-q", "-P", "s3cret", "secret.zip", "p.txt"}, "", d.Chemin()), 0);
    std::filesystem::create_directory(d / "out");
    EXPECT_EQ(Int(L"_zipExtraitFichier_old", {S(d / "plain.zip"), S("p.txt"), S(d / "out")}), 0);
    EXPECT_TRUE(Lit(d / "out/p.txt") == texte);
    std::remove((d / "out/p.txt").c_str());
    // Without the password, then with a wrong one: code 7 and nothing written.
    EXPECT_EQ(Int(L"_zipExtraitFichier_old", {S(d / "secret.zip"), S("p.txt"), S(d / "out")}), 7);
    Call(L"_zipMotDePasse_old", {S(d / "secret.zip"), S("wrong")});
    EXPECT_EQ(Int(L"_zipExtraitFichier_old", {S(d / "secret.zip"), S("p.txt"), S(d / "out")}), 7);
    EXPECT_FALSE(Existe(d / "out/p.txt"));
    Call(L"_zipMotDePasse_old", {S(d / "secret.zip"), S("s3cret")});
    EXPECT_EQ(Int(L"_zipExtraitTout_old", {S(d / "secret.zip"), S(d / "out")}), 0);
    EXPECT_TRUE(Lit(d / "out/p.txt") == texte);
    // Our own protected archive, read back by unzip with the password.
    Call(L"_zipMotDePasse_old", {S(d / "ours.zip"), S("pw")});
    EXPECT_EQ(Int(L"_zipAjouteFichier_old", {S(d / "ours.zip"), S(d / "p.txt")}), 0);
    if (Programme("unzip")) {
        EXPECT_EQ(Lance({"unzip", "-tq", "-P", "pw", d / "ours.zip"}), 0);
        EXPECT_NE(Lance({"unzip", "-tq", "-P", "bad", d / "ours.zip"}), 0);
    }
    Call(L"_zipFerme_old", {S(d / "ours.zip")});
    EXPECT_EQ(Int(L"_zipExtraitFichier_old", {S(d / "ours.zip"), S("p.txt"), S(d / "out")}), 7);
}

TEST_F(ZipFunctions, ListingThroughAProcedure) {
    Dossier d;
    Ecrit(d / "a.txt", Donnees(3, 100, 1));
    std::filesystem::create_directories(d / "dir");
    Ecrit(d / "dir/b \u00e9.bin", Donnees(0, 200, 2));
    const std::string a = d / "l.zip";
    ASSERT_EQ(Int(L"_zipAjouteFichier_old", {S(a), S(d / "a.txt")}), 0);
    ASSERT_EQ(Int(L"_zipAjouteRepertoire_old", {S(a), S(d / "dir")}), 0);
    struct Vu {
        std::wstring nom;
        int64_t rang, valeur;
    };
    std::vector<Vu> vus;
    m_host.DefineProcedure(L"collect", [&](std::span<const Value> v) {
        EXPECT_EQ(v.size(), 3u);
        if (v.size() < 3) return Value::FromBool(false);
        vus.push_back({v[0].text, v[1].integer, v[2].integer});
        return Value::FromBool(true);
    });
    // Every member in the archive's order, with its rank and the caller's value (0 by default).
    EXPECT_EQ(Int(L"_zipListeFichier_old", {S(a), S("collect"), I(42)}), 3);
    ASSERT_EQ(vus.size(), 3u);
    const std::vector<std::wstring> noms{L"a.txt", L"dir/", L"dir/b \u00e9.bin"};
    for (size_t i = 0; i < vus.size(); ++i) {
        EXPECT_EQ(vus[i].nom, noms[i]);
        EXPECT_EQ(vus[i].rang, static_cast<int64_t>(i + 1));
        EXPECT_EQ(vus[i].valeur, 42);
    }
    vus.clear();
    EXPECT_EQ(Int(L"_zipListeFichier_old", {S(a), S("collect")}), 3);
    ASSERT_EQ(vus.size(), 3u);
    EXPECT_EQ(vus[2].valeur, 0);
    // Stopped by the procedure's answer: true to its first call, then false (the member that got
    // the false answer counts).
    const auto r = Call(L"_zipListeFichier_old", {S(a), S("after:1")});
    EXPECT_EQ(r.value.integer, 2);
    ASSERT_EQ(r.calls.size(), 2u);
    EXPECT_EQ(r.calls[1].args[0].text, L"dir/");
    // An empty archive: no call; failures: -1 without a call.
    ASSERT_EQ(Int(L"_zipCree_old", {S(d / "vide.zip")}), 0);
    vus.clear();
    EXPECT_EQ(Int(L"_zipListeFichier_old", {S(d / "vide.zip"), S("collect")}), 0);
    EXPECT_EQ(Int(L"_zipListeFichier_old", {S(d / "missing.zip"), S("collect")}), -1);
    Ecrit(d / "junk.zip", Donnees(0, 3000, 4));
    EXPECT_EQ(Int(L"_zipListeFichier_old", {S(d / "junk.zip"), S("collect")}), -1);
    EXPECT_EQ(Int(L"_zipListeFichier_old", {S(a), S("no such procedure")}), -1);
    EXPECT_TRUE(vus.empty());
}

// The traditional encryption checks a password against one byte: about one wrong password in 256
// passes that check, and the member's data then fails.  Every wrong one must still answer 7 and
// write nothing.
TEST_F(ZipFunctions, EveryWrongPasswordAnswersSeven) {
    Dossier d;
    Ecrit(d / "p.txt", Donnees(3, 3000, 5));
    const std::string a = d / "p.zip";
    Call(L"_zipMotDePasse_old", {S(a), S("right")});
    ASSERT_EQ(Int(L"_zipAjouteFichier_old", {S(a), S(d / "p.txt")}), 0);
    std::filesystem::create_directory(d / "out");
    std::map<int64_t, int> codes;
    for (int i = 0; i < 1000; ++i) {
        Call(L"_zipMotDePasse_old", {S(a), S("wrong" + std::to_string(i))});
        ++codes[Int(L"_zipExtraitFichier_old", {S(a), S("p.txt"), S(d / "out")})];
    }
    EXPECT_EQ(codes, (std::map<int64_t, int>{{7, 1000}}));
    EXPECT_FALSE(Existe(d / "out/p.txt"));
    EXPECT_TRUE(std::filesystem::is_empty(d / "out"));
    Call(L"_zipMotDePasse_old", {S(a), S("right")});
    EXPECT_EQ(Int(L"_zipExtraitFichier_old", {S(a), S("p.txt"), S(d / "out")}), 0);
}

// Descriptors of this process open on `chemin`.
int DescripteursSur(const std::string& chemin) {
    int n = 0;
    for (const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code ec;
        if (std::filesystem::read_symlink(e.path(), ec) == chemin) ++n;
    }
    return n;
}

// Reads keep an archive open between calls only when its file is old enough, and never give
// what it held before another program changed it in place, replaced it, or before our own
// changes.
TEST_F(ZipFunctions, ReadsReuseAnArchiveOnlyWhileItIsTheSameFile) {
    Dossier d;
    Ecrit(d / "m1.txt", Donnees(3, 500, 1));
    Ecrit(d / "m2.txt", Donnees(3, 500, 2));
    const std::string a = d / "a.zip", b = d / "b.zip";
    ASSERT_EQ(Int(L"_zipAjouteFichier_old", {S(a), S(d / "m1.txt")}), 0);
    ASSERT_EQ(Int(L"_zipAjouteFichier_old", {S(a), S(d / "m2.txt")}), 0);
    std::filesystem::rename(d / "m1.txt", d / "n1.txt");
    std::filesystem::rename(d / "m2.txt", d / "n2.txt");
    ASSERT_EQ(Int(L"_zipAjouteFichier_old", {S(b), S(d / "n1.txt")}), 0);
    ASSERT_EQ(Int(L"_zipAjouteFichier_old", {S(b), S(d / "n2.txt")}), 0);
    // A fresh archive is read, not kept.
    EXPECT_EQ(Text(L"_zipListeFichier_old", {S(a)}), L"m1.txt\r\nm2.txt");
    EXPECT_EQ(DescripteursSur(a), 0);
    ::sleep(3);
    EXPECT_EQ(Text(L"_zipListeFichier_old", {S(a)}), L"m1.txt\r\nm2.txt");
    EXPECT_EQ(DescripteursSur(a), 1);  // kept
    EXPECT_EQ(Int(L"_zipTailleFichier_old", {S(a), S("m2.txt")}), 500);

    // Rewritten in place by another program, same size: the new content is read.
    const auto octetsB = Lit(b);
    ASSERT_EQ(Lit(a).size(), octetsB.size());
    {
        std::fstream f(a, std::ios::in | std::ios::out | std::ios::binary);
        f.write(reinterpret_cast<const char*>(octetsB.data()),
                static_cast<std::streamsize>(octetsB.size()));
    }
    EXPECT_EQ(Text(L"_zipListeFichier_old", {S(a)}), L"n1.txt\r\nn2.txt");
    // Changed through our own functions: seen at once.
    ::sleep(3);
    EXPECT_EQ(Int(L"_zipNbFichier_old", {S(a)}), 2);
    EXPECT_EQ(DescripteursSur(a), 1);
    EXPECT_EQ(Int(L"_zipRenommeFichier_old", {S(a), S("n1.txt"), S("r1.txt")}), 0);
    EXPECT_EQ(Text(L"_zipListeFichier_old", {S(a)}), L"r1.txt\r\nn2.txt");
    // Replaced by another file under the same name.
    std::filesystem::rename(b, a);
    EXPECT_EQ(Text(L"_zipListeFichier_old", {S(a)}), L"n1.txt\r\nn2.txt");
    std::filesystem::remove(a);
    EXPECT_EQ(Int(L"_zipNbFichier_old", {S(a)}), -1);
    EXPECT_EQ(DescripteursSur(a), 0);
}

TEST_F(ZipFunctions, HostileAndMissingArchives) {
    Dossier d;
    // A member that climbs out of the destination: refused (code 9), nothing written outside.
    if (Programme("python3")) {
        const std::string script =
            "import sys, zipfile\n"
            "with zipfile.ZipFile(sys.argv[1], 'w') as z:\n"
            "    z.writestr('../evil.txt', 'x')\n"
            "    z.writestr('ok.txt', 'y')\n";
        Ecrit(d / "mk.py", std::vector<uint8_t>(script.begin(), script.end()));
        ASSERT_EQ(Lance({"python3", d / "mk.py", d / "slip.zip"}), 0);
        std::filesystem::create_directory(d / "dest");
        EXPECT_EQ(
            Int(L"_zipExtraitFichier_old", {S(d / "slip.zip"), S("../evil.txt"), S(d / "dest")}),
            9);
        EXPECT_EQ(Int(L"_zipExtraitTout_old", {S(d / "slip.zip"), S(d / "dest")}), 9);
        EXPECT_FALSE(Existe(d / "evil.txt"));
    }
    Ecrit(d / "junk.zip", Donnees(0, 3000, 4));
    EXPECT_FALSE(Call(L"_zipEstUneArchive_old", {S(d / "junk.zip")}).value.integer);
    EXPECT_EQ(Int(L"_zipNbFichier_old", {S(d / "junk.zip")}), -1);
    EXPECT_EQ(Int(L"_zipOuvre_old", {S(d / "missing.zip")}), 1);
    EXPECT_EQ(Int(L"_zipTailleFichier_old", {S(d / "missing.zip"), S("x")}), -1);
    EXPECT_EQ(Int(L"_zipAjouteFichier_old", {S(d / "n.zip"), S(d / "missing")}), 5);
    m_host.settings().language = "en";
    EXPECT_EQ(Text(L"_zipMsgErreur_old", {I(7)}), L"The password is missing or wrong.");
}

// Hostile archives built here (members renamed through our own functions): a member whose path
// is absolute, climbs out with "..", or meets a link already in the destination folder is
// refused with code 9, and nothing is written outside the destination.
TEST_F(ZipFunctions, HostileMemberPathsAreRefused) {
    Dossier d, dehors;
    ASSERT_FALSE(dehors.Chemin().empty());
    EcritTexte(d / "m.txt", "member");
    std::filesystem::create_directory(d / "vide");
    EcritTexte(dehors / "victime", "keep");
    ::chmod((dehors / "victime").c_str(), 0600);
    const std::string dest = d / "dest";
    std::filesystem::create_directory(dest);
    std::filesystem::create_directory_symlink(dehors.Chemin(), dest + "/lien");
    std::filesystem::create_symlink(dehors / "victime", dest + "/lienfichier");

    struct {
        std::string membre;
        int32_t nOption;
        int64_t attendu;
        const char* ecrit;  // the file written below the destination
    } const cas[] = {
        {"ok/x.txt", 0, 0, "ok/x.txt"},
        {"../victime", 0, 9, nullptr},
        {"a/../../victime", 0, 9, nullptr},
        {dehors / "victime", 0, 9, nullptr},
        {"lien/victime", 0, 9, nullptr},
        {"lien/sub/new.txt", 0, 9, nullptr},
        {"lien/d/", 0, 9, nullptr},
        // File part only: the link's name is not on the way any more.
        {"lien/alone.txt", 1, 0, "alone.txt"},
        // A link at the member's own name is replaced by the file, not followed.
        {"lienfichier", 0, 0, "lienfichier"},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.membre);
        const std::string a = d / "h.zip";
        std::filesystem::remove(a);
        const bool bDossier = c.membre.back() == '/';
        ASSERT_EQ(bDossier ? Int(L"_zipAjouteRepertoire_old", {S(a), S(d / "vide")})
                           : Int(L"_zipAjouteFichier_old", {S(a), S(d / "m.txt")}),
                  0);
        ASSERT_EQ(
            Int(L"_zipRenommeFichier_old", {S(a), S(bDossier ? "vide/" : "m.txt"), S(c.membre)}),
            0);
        const auto avant = Contenu(dest);
        EXPECT_EQ(Int(L"_zipExtraitFichier_old", {S(a), S(c.membre), S(dest), I(c.nOption)}),
                  c.attendu);
        EXPECT_EQ(Int(L"_zipExtraitTout_old", {S(a), S(dest), I(c.nOption)}), c.attendu);
        EXPECT_EQ(Texte(dehors / "victime"), "keep");
        EXPECT_EQ(Contenu(dehors.Chemin()), std::vector<std::string>{"victime"});
        if (c.ecrit) {
            EXPECT_EQ(Texte(dest + "/" + c.ecrit), "member");
            EXPECT_FALSE(std::filesystem::is_symlink(dest + "/" + c.ecrit));
        } else {
            EXPECT_EQ(Contenu(dest), avant);
        }
    }
}

// The archive component checks the paths it is given on its own, whoever calls it.
TEST_F(ZipFunctions, ComponentRefusesPathsLeavingTheFolder) {
    Dossier d, dehors;
    EcritTexte(d / "m.txt", "member");
    const std::string a = d / "c.zip";
    ASSERT_EQ(Int(L"_zipAjouteFichier_old", {S(a), S(d / "m.txt")}), 0);
    std::filesystem::create_directory(d / "dest");
    std::filesystem::create_directory_symlink(dehors.Chemin(), d / "dest/lien");
    namespace rz = yv::host::radodor;
    void* pi = yvhost::LibShopArchive(nullptr, 3, 42, 2, 1, rz::kNom, 8, nullptr);
    ASSERT_NE(pi, nullptr);
    using Extrait = int (*)(void*, const wchar_t*, const wchar_t*, const wchar_t*, const wchar_t*,
                            const wchar_t*);
    const auto fn =
        reinterpret_cast<Extrait>((*static_cast<void* const* const*>(pi))[rz::kSlotExtraitSous]);
    const std::string dest = d / "dest";
    const std::wstring wa(a.begin(), a.end()), wd(dest.begin(), dest.end());
    struct {
        const wchar_t* relatif;
        int attendu;
    } const cas[] = {
        {L"x/m.txt", rz::kOk},
        {L"../m.txt", rz::kArgument},
        {L"x/../../m.txt", rz::kArgument},
        {L"/m.txt", rz::kArgument},
        {L"lien/m.txt", rz::kArgument},
        {L"", rz::kArgument},
        {L"./.", rz::kArgument},
    };
    for (const auto& c : cas) {
        EXPECT_EQ(fn(pi, wa.c_str(), L"m.txt", wd.c_str(), c.relatif, nullptr), c.attendu)
            << std::string(c.relatif, c.relatif + wcslen(c.relatif));
    }
    EXPECT_EQ(Contenu(d / "dest"), (std::vector<std::string>{"lien@", "x/", "x/m.txt"}));
    EXPECT_TRUE(Contenu(dehors.Chemin()).empty());
    // A new archive over a link replaces the link, as every write of an archive does.
    EcritTexte(dehors / "victime", "keep");
    std::filesystem::create_symlink(dehors / "victime", d / "lien.zip");
    EXPECT_EQ(Int(L"_zipCree_old", {S(d / "lien.zip")}), 0);
    EXPECT_EQ(Texte(dehors / "victime"), "keep");
    EXPECT_FALSE(std::filesystem::is_symlink(d / "lien.zip"));
    EXPECT_EQ(Int(L"_zipNbFichier_old", {S(d / "lien.zip")}), 0);
}

// Folders added: each folder once, whatever links lead to it; the members of a list are added up
// to the first file that cannot be read, as if one by one.
TEST_F(ZipFunctions, FoldersOfLinksAndListsWithAMissingFile) {
    Dossier d;
    // Ten folders, each holding a file and two links to the next.
    for (int i = 0; i < 10; ++i) {
        const std::string di = d / ("t/d" + std::to_string(i));
        std::filesystem::create_directories(di);
        EcritTexte(di + "/f", std::to_string(i));
        if (i < 9)
            for (const char* n : {"/a", "/b"})
                std::filesystem::create_directory_symlink("../d" + std::to_string(i + 1), di + n);
    }
    const std::string a = d / "t.zip";
    EXPECT_EQ(Int(L"_zipAjouteRepertoire_old", {S(a), S(d / "t")}), 0);
    EXPECT_EQ(Int(L"_zipNbFichier_old", {S(a)}), 21);  // t/, ten folders, ten files
    EXPECT_EQ(Int(L"_zipTailleFichier_old", {S(a), S("t/d9/f")}), 1);
    // From the first folder, every link leads outside what is added.
    EXPECT_EQ(Int(L"_zipAjouteRepertoire_old", {S(d / "d0.zip"), S(d / "t/d0")}), 0);
    EXPECT_EQ(Text(L"_zipListeFichier_old", {S(d / "d0.zip")}), L"d0/\r\nd0/f");

    EcritTexte(d / "x.txt", "x");
    EcritTexte(d / "y.txt", "y");
    const std::string l = d / "l.zip";
    EXPECT_EQ(Int(L"_zipAjouteListeFichier_old",
                  {S(l), S(d / "x.txt" + ";" + d / "missing" + ";" + d / "y.txt")}),
              5);
    EXPECT_EQ(Text(L"_zipListeFichier_old", {S(l)}), L"x.txt");
    EXPECT_EQ(Int(L"_zipAjouteListeFichier_old", {S(l), S(d / "y.txt" + "\n" + d / "x.txt")}), 0);
    EXPECT_EQ(Text(L"_zipListeFichier_old", {S(l)}), L"x.txt\r\ny.txt");
}

TEST_F(ZipFunctions, CompresseThroughTheComponent) {
    const std::string donnees(5000, 'q');
    auto r = Call(L"Compresse", {Value::FromBuffer(donnees), I(-2)});
    ASSERT_TRUE(r.Ok()) << r.usage;
    ASSERT_EQ(r.value.bytes.substr(0, 4), "RDZ1");
    EXPECT_LT(r.value.bytes.size(), 100u);
    r = Call(L"Decompresse", {Value::FromBuffer(r.value.bytes)});
    EXPECT_EQ(r.value.bytes, donnees);
}

}  // namespace
