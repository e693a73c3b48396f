// Memory tables against their peers, in one run: 1,000,000 pairs of 16-byte keys and 16-byte
// values added, sorted, then 1,000,000 searches.
//   core     the memory-table core directly
//   vector   std::vector of pairs + std::sort + std::lower_bound (the floor: no records, no spill)
//   handler  MemAjoute / MemTri / MemRecherche through the substitute host and the real library
//   sqlite   SQLite's in-memory database: prepared INSERT, CREATE INDEX, prepared SELECT
//            (libsqlite3 opened at run time; skipped when it is missing)
// Prints the median CPU time of each and the ratios the library is held to (above 1: we are
// faster).  Usage: datautil_bench [REPETITIONS [PAIRS]]   (defaults 5 and 1000000)
#include <dlfcn.h>

#include <algorithm>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "datautil/memtable_core.h"
#include "yvhost/host.h"

namespace {

// cles and valeurs are parallel, and cherchees holds the keys to look up. Every searched key is
// drawn from cles, so each peer must find all of them.
struct Donnees {
    std::vector<std::string> cles, valeurs, cherchees;
};

// The fixed seed gives every run and every peer the same data. Each string has 16 characters taken
// from the 36-character alphabet.
Donnees Genere(size_t n) {
    std::mt19937_64 rng(2026);
    Donnees d;
    const char* alpha = "abcdefghijklmnopqrstuvwxyz0123456789";
    auto texte = [&] {
        std::string s(16, ' ');
        for (char& c : s) c = alpha[rng() % 36];
        return s;
    };
    for (size_t i = 0; i < n; ++i) {
        d.cles.push_back(texte());
        d.valeurs.push_back(texte());
    }
    // n lookups, each of a randomly chosen existing key, so one key can be searched several times.
    for (size_t i = 0; i < n; ++i) d.cherchees.push_back(d.cles[rng() % n]);
    return d;
}

// For an even count this takes the upper middle value: with 4 timings, index 2. An empty list
// gives 0, which is how a skipped peer is printed.
double Mediane(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// CPU seconds of the process (steadier than wall time on a shared machine).
double Mesure(const std::function<void()>& f) {
    auto cpu = [] {
        timespec t{};
        // CLOCK_PROCESS_CPUTIME_ID counts the CPU time of every thread of the process, not only
        // the calling one.
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
    };
    double t0 = cpu();
    f();
    return cpu() - t0;
}

// A wrong result ends the program with status 1 and names the step, so no timing is printed for
// work that failed.
void Verifie(bool b, const char* quoi) {
    if (!b) {
        std::fprintf(stderr, "datautil_bench: %s failed\n", quoi);
        std::exit(1);
    }
}

// Copies the string and a terminating zero into tampon, so a 16-character key becomes 17 bytes,
// and returns a 'B' field over that buffer. The next call with the same buffer overwrites it.
yv::mem::Champ ChampTexte(const std::string& s, std::vector<std::byte>& tampon) {
    tampon.assign(reinterpret_cast<const std::byte*>(s.data()),
                  reinterpret_cast<const std::byte*>(s.data()) + s.size());
    tampon.push_back(std::byte{0});
    return {'B', tampon};
}

void Coeur(const Donnees& d) {
    yv::mem::Contexte ctx;
    std::vector<std::byte> a, b;
    for (size_t i = 0; i < d.cles.size(); ++i) {
        // Two separate buffers are needed because the key field and the value field are passed in
        // the same call.
        Verifie(ctx.Ajoute(L"BENCH", ChampTexte(d.cles[i], a), ChampTexte(d.valeurs[i], b)) ==
                    yv::mem::Statut::Ok,
                "core add");
    }
    Verifie(ctx.Trie(L"BENCH", true, false) == yv::mem::Statut::Ok, "core sort");
    size_t trouves = 0;
    yv::mem::Enregistrement e;
    for (const std::string& k : d.cherchees) {
        // A successful search adds 1 to the count and any other status adds 0.
        trouves += ctx.Recherche(L"BENCH", ChampTexte(k, a), 1, e) == yv::mem::Statut::Ok;
    }
    Verifie(trouves == d.cherchees.size(), "core search");
}

void Vecteur(const Donnees& d) {
    std::vector<std::pair<std::string, std::string>> v;
    for (size_t i = 0; i < d.cles.size(); ++i) v.emplace_back(d.cles[i], d.valeurs[i]);
    std::sort(v.begin(), v.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
    size_t trouves = 0;
    for (const std::string& k : d.cherchees) {
        auto it = std::lower_bound(v.begin(), v.end(), k,
                                   [](const auto& x, const std::string& c) { return x.first < c; });
        // lower_bound returns the first key that is not less than k; it counts as a hit only when
        // it is not end and equals k.
        trouves += it != v.end() && it->first == k;
    }
    Verifie(trouves == d.cherchees.size(), "vector search");
}

void Gestionnaire(yvhost::Host& h, const Donnees& d) {
    // args[0] stays the table name for every call. A span of 1 or 2 passes only the leading
    // entries, and args[1] is reused for the sort flag and then for each key.
    std::vector<yvhost::Value> args(3);
    args[0] = yvhost::Value::FromString(L"BENCH");
    Verifie(h.Call(L"MemCree", std::span(args.data(), 1)).value.integer == 1, "MemCree");
    auto ansi = [](const std::string& s) { return yvhost::Value::FromAnsi(s); };
    for (size_t i = 0; i < d.cles.size(); ++i) {
        args[1] = ansi(d.cles[i]);
        args[2] = ansi(d.valeurs[i]);
        // The status of MemAjoute is not checked; a lost pair shows up later as a search miss.
        h.Call(L"MemAjoute", args);
    }
    args[1] = yvhost::Value::FromBool(true);
    Verifie(h.Call(L"MemTri", std::span(args.data(), 2)).value.integer == 1, "MemTri");
    size_t trouves = 0;
    for (const std::string& k : d.cherchees) {
        args[1] = ansi(k);
        trouves += h.Call(L"MemRecherche", std::span(args.data(), 2)).value.kind !=
                   yvhost::Value::Kind::Null;
    }
    Verifie(trouves == d.cherchees.size(), "MemRecherche");
    // Each run ends with MemSupprimeTout on BENCH, before the next repetition calls MemCree again.
    h.Call(L"MemSupprimeTout", std::span(args.data(), 1));
}

// The few SQLite entry points used, opened at run time.
struct Sqlite {
    void* lib = nullptr;
    // Pointers to the SQLite entry points, with void* standing in for the sqlite3 and sqlite3_stmt
    // handles.
    int (*open)(const char*, void**) = nullptr;
    int (*close)(void*) = nullptr;
    int (*exec)(void*, const char*, void*, void*, char**) = nullptr;
    int (*prepare)(void*, const char*, int, void**, const char**) = nullptr;
    int (*bind_text)(void*, int, const char*, int, void (*)(void*)) = nullptr;
    int (*step)(void*) = nullptr;
    int (*reset)(void*) = nullptr;
    int (*finalize)(void*) = nullptr;
    bool Charge() {
        // Without libsqlite3 this returns false and the SQLite peer is skipped.
        lib = dlopen("libsqlite3.so.0", RTLD_NOW);
        if (!lib) return false;
        auto s = [&](auto& f, const char* nom) {
            // decltype gives each pointer its own function type, so one lambda can cast the dlsym
            // result for all eight symbols.
            f = reinterpret_cast<std::remove_reference_t<decltype(f)>>(dlsym(lib, nom));
        };
        s(open, "sqlite3_open");
        s(close, "sqlite3_close");
        s(exec, "sqlite3_exec");
        s(prepare, "sqlite3_prepare_v2");
        s(bind_text, "sqlite3_bind_text");
        s(step, "sqlite3_step");
        s(reset, "sqlite3_reset");
        s(finalize, "sqlite3_finalize");
        // Returns true only when all eight symbols resolved.
        return open && close && exec && prepare && bind_text && step && reset && finalize;
    }
};
// SQLITE_ROW and SQLITE_DONE, the step results for a row and for completion.
constexpr int kSqliteRow = 100, kSqliteDone = 101;

void SqliteMemoire(Sqlite& q, const Donnees& d) {
    void* db = nullptr;
    Verifie(q.open(":memory:", &db) == 0, "sqlite open");
    // BEGIN groups all the inserts into one transaction, which is committed before the index is
    // built.
    q.exec(db, "CREATE TABLE t(k TEXT, v TEXT); BEGIN", nullptr, nullptr, nullptr);
    void* ins = nullptr;
    q.prepare(db, "INSERT INTO t VALUES(?, ?)", -1, &ins, nullptr);
    for (size_t i = 0; i < d.cles.size(); ++i) {
        // Every generated string is 16 characters long. A null destructor is SQLITE_STATIC: SQLite
        // uses the buffer without copying it, and the strings in d outlive the statement.
        q.bind_text(ins, 1, d.cles[i].data(), 16, nullptr);
        q.bind_text(ins, 2, d.valeurs[i].data(), 16, nullptr);
        Verifie(q.step(ins) == kSqliteDone, "sqlite insert");
        // Reset lets the same prepared statement be stepped again with the next bindings.
        q.reset(ins);
    }
    q.finalize(ins);
    q.exec(db, "COMMIT; CREATE INDEX i ON t(k)", nullptr, nullptr, nullptr);
    void* sel = nullptr;
    q.prepare(db, "SELECT v FROM t WHERE k = ? LIMIT 1", -1, &sel, nullptr);
    size_t trouves = 0;
    for (const std::string& k : d.cherchees) {
        q.bind_text(sel, 1, k.data(), 16, nullptr);
        trouves += q.step(sel) == kSqliteRow;
        q.reset(sel);
    }
    q.finalize(sel);
    q.close(db);
    Verifie(trouves == d.cherchees.size(), "sqlite select");
}

}  // namespace

int main(int argc, char** argv) {
    // A REPETITIONS of 0, or text that atoi reads as 0, leaves every list empty, so every median
    // prints as 0.
    int reps = argc > 1 ? std::atoi(argv[1]) : 5;
    size_t n = argc > 2 ? static_cast<size_t>(std::atol(argv[2])) : 1000000;
    Donnees d = Genere(n);
    yvhost::Host hote;
    std::string erreur;
    bool bHote = hote.Load(&erreur);
    if (!bHote) std::fprintf(stderr, "datautil_bench: no host (%s)\n", erreur.c_str());
    if (bHote) {
        yvhost::Value nom = yvhost::Value::FromString(L"BENCH");
        // MemExiste is called only to check that the memory-table functions are bound: its status
        // is tested and its value is ignored.
        bHote =
            hote.Call(L"MemExiste", std::span(&nom, 1)).status == yvhost::CallResult::Status::Ok;
        if (!bHote)
            std::fprintf(stderr, "datautil_bench: the memory-table functions are not bound\n");
    }
    Sqlite q;
    bool bSqlite = q.Charge();
    std::vector<double> tc, tv, th, ts;
    // Each repetition runs every peer once, in turn, so the peers share the same conditions on the
    // shared machine.
    for (int r = 0; r < reps; ++r) {
        tc.push_back(Mesure([&] { Coeur(d); }));
        tv.push_back(Mesure([&] { Vecteur(d); }));
        if (bHote) th.push_back(Mesure([&] { Gestionnaire(hote, d); }));
        if (bSqlite) ts.push_back(Mesure([&] { SqliteMemoire(q, d); }));
    }
    double c = Mediane(tc), v = Mediane(tv), h = Mediane(th), s = Mediane(ts);
    std::printf("memory tables, %zu pairs, median of %d (CPU seconds)\n", n, reps);
    std::printf("  core %.3f  vector+sort %.3f  handler %.3f  sqlite :memory: %.3f\n", c, v, h, s);
    // Inverting the time ratio gives a speed ratio: core 0.8 s against vector 0.6 s prints 0.75.
    std::printf("  core speed / vector speed      %.2f  (held to >= 0.5)\n", v / c);
    if (bHote && bSqlite)
        std::printf("  handler speed / sqlite speed   %.2f  (held to >= 1)\n", s / h);
    return 0;
}
