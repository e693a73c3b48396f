// Memory table core: comparison rules, sort and search, positions across index blocks, the
// spill file, field limits, error statuses.
#include <gtest/gtest.h>

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "datautil/memtable_core.h"

namespace {

using namespace yv::mem;

struct Octets {
    char type;
    std::vector<std::byte> b;
    Champ champ() const { return {type, b}; }
};

Octets Texte(const std::string& s) {  // 8-bit text with its terminator
    Octets o{'B', {}};
    for (char c : s) o.b.push_back(static_cast<std::byte>(c));
    o.b.push_back(std::byte{0});
    return o;
}
template <typename V>
Octets Nombre(char type, V v) {
    Octets o{type, std::vector<std::byte>(sizeof v)};
    std::memcpy(o.b.data(), &v, sizeof v);
    return o;
}
Octets Brut(std::initializer_list<int> l) {
    Octets o{'B', {}};
    for (int c : l) o.b.push_back(static_cast<std::byte>(c));
    return o;
}
std::string TexteDe(const Champ& c) {
    std::string s(reinterpret_cast<const char*>(c.octets.data()), c.octets.size());
    if (!s.empty() && s.back() == '\0') s.pop_back();
    return s;
}
int Signe(int n) {
    return (n > 0) - (n < 0);
}

TEST(MemCompare, RulesTable) {
    struct Cas {
        Octets a, b;
        bool numerique;
        int attendu;
        const char* pourquoi;
    };
    const Cas cas[] = {
        {Texte("abc"), Texte("abd"), false, -1, "bytes"},
        {Texte("ab"), Texte("abc"), false, -1, "terminator sorts first"},
        {Brut({'a', 'b'}), Brut({'a', 'b', 'c'}), false, -1, "shorter prefix is smaller"},
        {Brut({'x'}), Brut({'y'}), false, 0, "two length-1 keys are equal"},
        {Brut({'z'}), Brut({'a', 'a'}), false, -1, "length-1 key is smaller than any other"},
        {Nombre<int32_t>('L', 10), Nombre<double>('D', 9.5), false, 1,
         "numbers by value across types"},
        {Nombre<int64_t>('Q', -3), Nombre<int16_t>('E', -3), false, 0,
         "equal values of different widths"},
        {Nombre<float>('F', 1.5f), Nombre<int32_t>('L', 2), false, -1, "float against int"},
        {Nombre<int32_t>('L', 999), Texte("1"), false, -1, "a number is smaller than a text"},
        {Texte("10"), Texte("9"), false, -1, "texts compare as bytes"},
        {Texte("10"), Texte("9"), true, 1, "numeric comparison reads texts as numbers"},
        {Texte("2.5"), Nombre<int32_t>('L', 3), true, -1, "numeric: text against number"},
    };
    for (const Cas& c : cas) {
        EXPECT_EQ(Signe(nCompareCles(c.a.champ(), c.b.champ(), c.numerique)), c.attendu)
            << c.pourquoi;
        EXPECT_EQ(Signe(nCompareCles(c.b.champ(), c.a.champ(), c.numerique)), -c.attendu)
            << c.pourquoi;
    }
}

TEST(MemTable, NamesDefaultTableAndErrors) {
    Contexte ctx;
    EXPECT_FALSE(ctx.bExiste(nullptr));
    // adding without a name creates the default table; to a missing named one is created too
    // by the core (the binding raises the error before calling it)
    ASSERT_EQ(ctx.Ajoute(nullptr, Texte("k").champ(), Texte("v").champ()), Statut::Ok);
    EXPECT_TRUE(ctx.bExiste(nullptr));
    EXPECT_TRUE(ctx.bExiste(L"yvmemdef"));
    ASSERT_EQ(ctx.Cree(L"UneTableAuNomBeaucoupTropLong"), Statut::Ok);
    EXPECT_TRUE(ctx.bExiste(L"UNETABLEAUNOMBEAUCOUPautrechose"));
    EXPECT_EQ(Contexte::NomCanonique(L"UneTableAuNomBeaucoupTropLong"), L"UNETABLEAUNOMBEAUCOU");
    ASSERT_EQ(ctx.Ajoute(L"unetableaunombeaucou", Texte("a").champ(), Texte("1").champ()),
              Statut::Ok);
    Contexte::Etat e;
    ASSERT_EQ(ctx.LitEtat(L"", e), Statut::Ok);  // empty name: last table used
    EXPECT_EQ(e.nNombre, 1);
    // creating an existing name empties it
    ASSERT_EQ(ctx.Cree(L"UNETABLEAUNOMBEAUCOU"), Statut::Ok);
    ASSERT_EQ(ctx.LitEtat(L"UNETABLEAUNOMBEAUCOU", e), Statut::Ok);
    EXPECT_EQ(e.nNombre, 0);
    Enregistrement r;
    EXPECT_EQ(ctx.Recupere(L"absente", 1, r), Statut::TableAbsente);
    EXPECT_EQ(ctx.Trie(L"absente", true, false), Statut::TableAbsente);
    EXPECT_EQ(ctx.Supprime(L"absente", 1), Statut::TableAbsente);
    EXPECT_EQ(ctx.nNombreTables(), 2);
    EXPECT_EQ(ctx.Supprime(L"*", -1), Statut::Ok);
    EXPECT_EQ(ctx.nNombreTables(), 0);
    EXPECT_FALSE(ctx.bExiste(nullptr));
}

TEST(MemTable, PositionsOutOfRangeAndRemoval) {
    Contexte ctx;
    for (int i = 1; i <= 3; ++i) {
        ASSERT_EQ(ctx.Ajoute(L"t", Nombre<int32_t>('L', i).champ(),
                             Texte("v" + std::to_string(i)).champ()),
                  Statut::Ok);
    }
    Contexte::Etat e;
    for (int p : {0, 4, -5}) {
        EXPECT_EQ(ctx.Supprime(L"t", p), Statut::HorsLimites) << p;
        ASSERT_EQ(ctx.LitEtat(L"t", e), Statut::Ok);
        EXPECT_TRUE(e.bEnDehors);
        EXPECT_FALSE(e.bTrouve);
    }
    ASSERT_EQ(ctx.Supprime(L"t", 2), Statut::Ok);
    Enregistrement r;
    ASSERT_EQ(ctx.Recupere(L"t", 2, r), Statut::Ok);
    EXPECT_EQ(TexteDe(r.valeur), "v3");
    // walk forwards then backwards
    ASSERT_EQ(ctx.Premier(L"t", r), Statut::Ok);
    EXPECT_EQ(TexteDe(r.valeur), "v1");
    ASSERT_EQ(ctx.Suivant(L"t", r), Statut::Ok);
    EXPECT_EQ(TexteDe(r.valeur), "v3");
    EXPECT_EQ(ctx.Suivant(L"t", r), Statut::HorsLimites);
    ASSERT_EQ(ctx.LitEtat(L"t", e), Statut::Ok);
    EXPECT_TRUE(e.bEnDehors);
    ASSERT_EQ(ctx.Precedent(L"t", r), Statut::Ok);  // after the end: back to the last
    EXPECT_EQ(TexteDe(r.valeur), "v3");
    ASSERT_EQ(ctx.Dernier(L"t", r), Statut::Ok);
    ASSERT_EQ(ctx.Precedent(L"t", r), Statut::Ok);
    EXPECT_EQ(TexteDe(r.valeur), "v1");
    EXPECT_EQ(ctx.Precedent(L"t", r), Statut::HorsLimites);
    ASSERT_EQ(ctx.Suivant(L"t", r), Statut::Ok);  // before the start: on to the first
    EXPECT_EQ(TexteDe(r.valeur), "v1");
    // modify keeps the position, changes the value
    ASSERT_EQ(ctx.Modifie(L"t", 1, Nombre<int32_t>('L', 1).champ(), Texte("un").champ()),
              Statut::Ok);
    ASSERT_EQ(ctx.Recupere(L"t", 1, r), Statut::Ok);
    EXPECT_EQ(TexteDe(r.valeur), "un");
    EXPECT_EQ(ctx.Modifie(L"t", 9, Texte("x").champ(), Texte("y").champ()), Statut::HorsLimites);
    ASSERT_EQ(ctx.Supprime(L"t", -1), Statut::Ok);
    EXPECT_FALSE(ctx.bExiste(L"t"));
}

TEST(MemTable, SortTwiceReverseAndFirstOfEqualKeys) {
    Contexte ctx;
    const char* cles[] = {"pomme", "abricot", "poire", "abricot", "zeste", "abricot"};
    for (int i = 0; i < 6; ++i) {
        ASSERT_EQ(ctx.Ajoute(L"f", Texte(cles[i]).champ(), Nombre<int32_t>('L', i).champ()),
                  Statut::Ok);
    }
    ASSERT_EQ(ctx.Trie(L"f", true, false), Statut::Ok);
    EXPECT_EQ(ctx.Trie(L"f", true, false), Statut::DejaTrie);
    Enregistrement r;
    ASSERT_EQ(ctx.Recherche(L"f", Texte("abricot").champ(), 1, r), Statut::Ok);
    Contexte::Etat e;
    ASSERT_EQ(ctx.LitEtat(L"f", e), Statut::Ok);
    EXPECT_EQ(e.nPosition, 1);
    EXPECT_TRUE(e.bTrouve);
    ASSERT_EQ(ctx.Trie(L"f", false, false), Statut::Ok);  // reversed in place
    ASSERT_EQ(ctx.Premier(L"f", r), Statut::Ok);
    EXPECT_EQ(TexteDe(r.cle), "zeste");
    ASSERT_EQ(ctx.Recherche(L"f", Texte("abricot").champ(), 1, r), Statut::Ok);
    ASSERT_EQ(ctx.LitEtat(L"f", e), Statut::Ok);
    EXPECT_EQ(e.nPosition, 4);
    EXPECT_EQ(ctx.Recherche(L"f", Texte("kiwi").champ(), 1, r), Statut::Introuvable);
    ASSERT_EQ(ctx.LitEtat(L"f", e), Statut::Ok);
    EXPECT_FALSE(e.bTrouve);
    EXPECT_TRUE(e.bEnDehors);
}

TEST(MemTable, NumericSortOfTextKeys) {
    Contexte ctx;
    for (const char* k : {"10", "9", "100", "-1", "2.5"}) {
        ASSERT_EQ(ctx.Ajoute(L"n", Texte(k).champ(), Texte(k).champ()), Statut::Ok);
    }
    ASSERT_EQ(ctx.Trie(L"n", true, true), Statut::Ok);
    std::vector<std::string> ordre;
    Enregistrement r;
    for (Statut s = ctx.Premier(L"n", r); s == Statut::Ok; s = ctx.Suivant(L"n", r))
        ordre.push_back(TexteDe(r.cle));
    EXPECT_EQ(ordre, (std::vector<std::string>{"-1", "2.5", "9", "10", "100"}));
    ASSERT_EQ(ctx.Recherche(L"n", Texte("100").champ(), 1, r), Statut::Ok);
    EXPECT_EQ(TexteDe(r.valeur), "100");
}

// Random keys sorted by the table and by std::sort agree, and every key is found; a table
// this size crosses index blocks and spills to its file.
TEST(MemTable, SortAndSearchAgainstSortedCopyAcrossBlocksAndFile) {
    Contexte ctx;
    std::mt19937 rng(42);
    const int n = 60000;  // 60000 records of ~80 bytes: beyond the 64 growths, so a file
    std::vector<std::string> cles;
    for (int i = 0; i < n; ++i) {
        std::string k = std::to_string(rng()) + "-" + std::to_string(i) + std::string(40, 'k');
        cles.push_back(k);
        ASSERT_EQ(ctx.Ajoute(L"grande", Texte(k).champ(), Nombre<int32_t>('L', i).champ()),
                  Statut::Ok);
    }
    Contexte::Etat e;
    ASSERT_EQ(ctx.LitEtat(L"grande", e), Statut::Ok);
    EXPECT_EQ(e.nNombre, n);
    EXPECT_GT(e.nEnregistrementsFichier, 0);
    EXPECT_EQ(ctx.nCroissances(), kCroissancesTable);
    // positions on both sides of the first block boundary
    Enregistrement r;
    for (int p : {16000, 16001, 32001, n}) {
        ASSERT_EQ(ctx.Recupere(L"grande", p, r), Statut::Ok) << p;
        EXPECT_EQ(TexteDe(r.cle), cles[static_cast<size_t>(p - 1)]);
    }
    ASSERT_EQ(ctx.Trie(L"grande", true, false), Statut::Ok);
    std::vector<std::string> copie = cles;
    std::sort(copie.begin(), copie.end());
    for (int p = 1; p <= n; p += 997) {
        ASSERT_EQ(ctx.Recupere(L"grande", p, r), Statut::Ok);
        ASSERT_EQ(TexteDe(r.cle), copie[static_cast<size_t>(p - 1)]) << p;
    }
    for (int i = 0; i < n; i += 7) {
        ASSERT_EQ(ctx.Recherche(L"grande", Texte(cles[static_cast<size_t>(i)]).champ(), 1, r),
                  Statut::Ok);
        int32_t v;
        std::memcpy(&v, r.valeur.octets.data(), 4);
        ASSERT_EQ(v, i);
    }
    // adding after the sort goes on in the file, and an unsorted search still finds it
    ASSERT_EQ(ctx.Ajoute(L"grande", Texte("dernier").champ(), Texte("x").champ()), Statut::Ok);
    ASSERT_EQ(ctx.Recherche(L"grande", Texte("dernier").champ(), 1, r), Statut::Ok);
    ASSERT_EQ(ctx.LitEtat(L"grande", e), Statut::Ok);
    EXPECT_EQ(e.nPosition, n + 1);
    // deleting the table gives its growths back
    ASSERT_EQ(ctx.Supprime(L"grande", -1), Statut::Ok);
    EXPECT_EQ(ctx.nCroissances(), 0);
}

TEST(MemTable, LongestKeyWithLongestValue) {
    Contexte ctx;
    Octets cle{'B', std::vector<std::byte>(kMaxChamp, std::byte{'k'})};
    Octets val{'B', std::vector<std::byte>(kMaxChamp, std::byte{'v'})};
    cle.b.back() = std::byte{0};
    ASSERT_EQ(ctx.Ajoute(L"long", cle.champ(), val.champ()), Statut::Ok);
    ASSERT_EQ(ctx.Ajoute(L"long", Texte("petit").champ(), Texte("p").champ()), Statut::Ok);
    Enregistrement r;
    ASSERT_EQ(ctx.Recupere(L"long", 1, r), Statut::Ok);
    ASSERT_EQ(r.cle.octets.size(), kMaxChamp);
    ASSERT_EQ(r.valeur.octets.size(), kMaxChamp);
    EXPECT_TRUE(std::all_of(r.valeur.octets.begin(), r.valeur.octets.end(),
                            [](std::byte b) { return b == std::byte{'v'}; }));
    ASSERT_EQ(ctx.Recupere(L"long", 2, r), Statut::Ok);
    EXPECT_EQ(TexteDe(r.cle), "petit");
    EXPECT_EQ(TexteDe(r.valeur), "p");
    Octets tropLong{'B', std::vector<std::byte>(kMaxChamp + 1)};
    EXPECT_EQ(ctx.Ajoute(L"long", tropLong.champ(), Texte("").champ()), Statut::TropLong);
    EXPECT_EQ(ctx.Ajoute(L"long", Texte("").champ(), tropLong.champ()), Statut::TropLong);
}

// The spill file lives in the temporary directory only as an unlinked file: nothing is left
// behind, whatever happens to the table.
TEST(MemTable, SpillFileLeavesNothingBehind) {
    char modele[] = "/tmp/yv_memtable_XXXXXX";
    ASSERT_NE(mkdtemp(modele), nullptr);
    std::string rep = modele;
    {
        Contexte ctx;
        ctx.SetRepertoireTemporaire(rep);
        std::vector<std::byte> gros(60000, std::byte{'g'});
        for (int i = 0; i < 200; ++i) {
            ASSERT_EQ(ctx.Ajoute(L"a", Nombre<int32_t>('L', i).champ(), Champ{'B', gros}),
                      Statut::Ok);
        }
        Contexte::Etat e;
        ASSERT_EQ(ctx.LitEtat(L"a", e), Statut::Ok);
        EXPECT_GT(e.nEnregistrementsFichier, 0);
        Enregistrement r;
        ASSERT_EQ(ctx.Recupere(L"a", 199, r), Statut::Ok);
        EXPECT_EQ(r.valeur.octets.size(), gros.size());
        ASSERT_EQ(ctx.Trie(L"a", false, false), Statut::Ok);
        ASSERT_EQ(ctx.Premier(L"a", r), Statut::Ok);
        int32_t v;
        std::memcpy(&v, r.cle.octets.data(), 4);
        EXPECT_EQ(v, 199);
        DIR* d = opendir(rep.c_str());
        ASSERT_NE(d, nullptr);
        int fichiers = 0;
        while (dirent* ent = readdir(d)) fichiers += ent->d_name[0] != '.';
        closedir(d);
        EXPECT_EQ(fichiers, 0);
    }
    // a directory where no file can be made: the addition fails cleanly
    {
        Contexte ctx;
        ctx.SetRepertoireTemporaire(rep + "/absent");
        std::vector<std::byte> gros(60000, std::byte{'g'});
        Statut s = Statut::Ok;
        int i = 0;
        for (; i < 200 && s == Statut::Ok; ++i)
            s = ctx.Ajoute(L"b", Nombre<int32_t>('L', i).champ(), Champ{'B', gros});
        EXPECT_EQ(s, Statut::Fichier);
        Contexte::Etat e;
        ASSERT_EQ(ctx.LitEtat(L"b", e), Statut::Ok);
        EXPECT_EQ(e.nNombre, i - 1);
        Enregistrement r;
        EXPECT_EQ(ctx.Recupere(L"b", e.nNombre, r), Statut::Ok);
    }
    EXPECT_EQ(rmdir(rep.c_str()), 0);
}

}  // namespace

namespace {

// Sorted searches compare 8-byte prefixes first: keys sharing their first 8 bytes, keys
// shorter than 8 bytes in the same table, and a descending order must all still be found.
TEST(MemTable, SearchesAcrossSharedPrefixes) {
    for (bool bCourte : {false, true}) {
        for (bool bCroissant : {true, false}) {
            Contexte ctx;
            std::vector<std::string> cles;
            for (int i = 0; i < 3000; ++i)
                cles.push_back((i % 3 ? "prefixe-" : "autre---") + std::to_string(i * 7));
            if (bCourte) cles.push_back("court");
            for (const std::string& k : cles) {
                ASSERT_EQ(ctx.Ajoute(L"p", Texte(k).champ(), Texte(k).champ()), Statut::Ok);
            }
            ASSERT_EQ(ctx.Trie(L"p", bCroissant, false), Statut::Ok);
            Enregistrement r;
            for (const std::string& k : cles) {
                ASSERT_EQ(ctx.Recherche(L"p", Texte(k).champ(), 1, r), Statut::Ok) << k;
                ASSERT_EQ(TexteDe(r.valeur), k);
            }
            for (const char* absente :
                 {"prefixe-1", "prefixe-99999", "prefixe", "zzzzzzzzzz", "autre---2"}) {
                EXPECT_EQ(ctx.Recherche(L"p", Texte(absente).champ(), 1, r), Statut::Introuvable)
                    << absente;
            }
        }
    }
}

}  // namespace

namespace {

// Tables with a large part of their records in the spill file behave as tables held in memory:
// sorting both ways, by text and by number, searching, walking and removing.  Each table is
// read once before it is sorted, while part of its file is still unwritten, so that the sort's
// own reads move the file's mapping: the sort and the sorted searches must not keep views of
// the old one.
TEST(MemSpilled, SortSearchWalkAndRemoveAcrossZoneAndFile) {
    enum class Cles { Texte, Entier, TexteNumerique };
    struct Cas {
        Cles cles;
        bool bCroissant;
        const char* quoi;
    };
    const Cas cas[] = {
        {Cles::Texte, true, "text keys, ascending"},
        {Cles::Texte, false, "text keys, descending"},
        {Cles::Entier, true, "integer keys, ascending"},
        {Cles::Entier, false, "integer keys, descending"},
        {Cles::TexteNumerique, true, "text keys in numeric order, ascending"},
        {Cles::TexteNumerique, false, "text keys in numeric order, descending"},
    };
    constexpr int n = 120;  // 60 KB each: about 68 fit the zone's 64 growths, the rest spill
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.quoi);
        const bool bNumerique = c.cles == Cles::TexteNumerique;
        // Keys inserted in a scrambled order, so that sorted neighbours lie on both sides.
        std::vector<int> ordre(n);
        for (int i = 0; i < n; ++i) ordre[static_cast<size_t>(i)] = (i * 37) % n;
        auto cle = [&](int k) {
            char t[16];
            switch (c.cles) {
                case Cles::Texte:
                    std::snprintf(t, sizeof t, "key%03d", k);
                    return Texte(t);
                case Cles::Entier:
                    return Nombre<int32_t>('L', k * 10 - 500);
                case Cles::TexteNumerique:  // "9" sorts after "10" as text, before it as a number
                    std::snprintf(t, sizeof t, "%d", k * 10 - 500);
                    return Texte(t);
            }
            return Texte("");
        };
        auto valeur = [](int k) {
            Octets v{'B', std::vector<std::byte>(60000, std::byte{'v'})};
            std::memcpy(v.b.data(), &k, sizeof k);
            return v;
        };
        auto k_de = [](const Enregistrement& r) {
            int k = -1;
            if (r.valeur.octets.size() >= sizeof k)
                std::memcpy(&k, r.valeur.octets.data(), sizeof k);
            return k;
        };

        Contexte ctx;
        for (int k : ordre)
            ASSERT_EQ(ctx.Ajoute(L"big", cle(k).champ(), valeur(k).champ()), Statut::Ok);
        Contexte::Etat e;
        ASSERT_EQ(ctx.LitEtat(L"big", e), Statut::Ok);
        ASSERT_GT(e.nEnregistrementsFichier, n / 4);
        ASSERT_LT(e.nEnregistrementsFichier, n);
        Enregistrement r;
        ASSERT_EQ(ctx.Recupere(L"big", n - e.nEnregistrementsFichier + 2, r), Statut::Ok);

        // Walks the table and gives the k of every record, in table order.
        auto parcours = [&] {
            std::vector<int> ks;
            for (Statut s = ctx.Premier(L"big", r); s == Statut::Ok; s = ctx.Suivant(L"big", r))
                ks.push_back(k_de(r));
            return ks;
        };
        std::vector<int> attendu(n);
        for (int i = 0; i < n; ++i) attendu[static_cast<size_t>(i)] = c.bCroissant ? i : n - 1 - i;

        ASSERT_EQ(ctx.Trie(L"big", c.bCroissant, bNumerique), Statut::Ok);
        EXPECT_EQ(parcours(), attendu);
        for (int k = 0; k < n; ++k) {
            ASSERT_EQ(ctx.Recherche(L"big", cle(k).champ(), 1, r), Statut::Ok) << k;
            EXPECT_EQ(k_de(r), k);
            ASSERT_EQ(ctx.LitEtat(L"big", e), Statut::Ok);
            EXPECT_EQ(e.nPosition, c.bCroissant ? k + 1 : n - k);
        }

        // The other order: the index reversed in place, searched through the same keys.
        ASSERT_EQ(ctx.Trie(L"big", !c.bCroissant, bNumerique), Statut::Ok);
        std::reverse(attendu.begin(), attendu.end());
        EXPECT_EQ(parcours(), attendu);

        // Remove a record kept in memory and one kept in the file (the first keys added went
        // to memory): the others stay in order and are found, the removed ones are not.
        const std::vector<int> retires = {ordre[3], ordre[n - 3]};
        std::vector<int32_t> positions;
        for (int k : retires) {
            ASSERT_EQ(ctx.Recherche(L"big", cle(k).champ(), 1, r), Statut::Ok);
            ASSERT_EQ(ctx.LitEtat(L"big", e), Statut::Ok);
            positions.push_back(e.nPosition);
        }
        std::sort(positions.rbegin(), positions.rend());  // the larger first: the other stays
        for (int32_t p : positions) ASSERT_EQ(ctx.Supprime(L"big", p), Statut::Ok);
        std::erase_if(attendu, [&](int k) {
            return std::find(retires.begin(), retires.end(), k) != retires.end();
        });
        EXPECT_EQ(parcours(), attendu);
        for (int k = 0; k < n; ++k) {
            const bool bRetire = std::find(retires.begin(), retires.end(), k) != retires.end();
            EXPECT_EQ(ctx.Recherche(L"big", cle(k).champ(), 1, r),
                      bRetire ? Statut::Introuvable : Statut::Ok)
                << k;
        }
        // Walking backwards from the end meets the same records.
        std::vector<int> arriere;
        for (Statut s = ctx.Dernier(L"big", r); s == Statut::Ok; s = ctx.Precedent(L"big", r))
            arriere.push_back(k_de(r));
        std::reverse(arriere.begin(), arriere.end());
        EXPECT_EQ(arriere, attendu);
    }
}

}  // namespace
