// In-process throughput of the codec cores (MB/s of input processed), on the corpus built by
// bench/make_corpus.sh (text.bin, binary.bin, source.bin/target.bin); generated data stands in
// when the corpus is missing.  Run with --benchmark_repetitions=5 and read the medians: the
// machine is shared.
#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include "codec/c40.h"
#include "codec/compresseur.h"
#include "codec/crc.h"
#include "codec/ciphers.h"
#include "codec/diff.h"
#include "codec/text_encodings.h"

using namespace yv::codec;

namespace {

#ifndef YV_SOURCE_DIR
#define YV_SOURCE_DIR "."
#endif

// Reads the corpus file and keeps at most n bytes, 4 << 20 = 4,194,304 by default, so a 10 MiB
// file is cut to 4 MiB. A missing or empty file gives n bytes drawn from the 16 characters of the
// literal by an mt19937 seeded with 1, so every run gets the same data.
Octets Charge(const char* nom, size_t n = 4 << 20) {
    std::ifstream f(std::string(YV_SOURCE_DIR) + "/bench/corpus/" + nom, std::ios::binary);
    Octets o;
    if (f) {
        std::string s((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
        s.resize(std::min(s.size(), n));
        o.assign(reinterpret_cast<const std::byte*>(s.data()),
                 reinterpret_cast<const std::byte*>(s.data()) + s.size());
    }
    if (o.empty()) {
        std::mt19937 rng(1);
        o.resize(n);
        // rng() % 16 indexes 0..15, the 16 visible characters of the literal, never its
        // terminating zero.
        for (auto& b : o) b = std::byte("etaoin shrdlu,.\n"[rng() % 16]);
    }
    return o;
}

// The function-local static loads the corpus once, on first use, and every benchmark shares it
// after that.
const Octets& Texte() {
    static const Octets t = Charge("text.bin");
    return t;
}
const Octets& Binaire() {
    static const Octets b = Charge("binary.bin");
    return b;
}
// Range argument 0 selects the text corpus; any other value selects the binary one.
const Octets& Donnees(int64_t k) {
    return k == 0 ? Texte() : Binaire();
}

// Reports iterations × n bytes so the library prints throughput: 100 iterations over 4 MiB count
// as 400 MiB. Decompression benchmarks pass the uncompressed size, so both directions are rated on
// the same bytes.
void Debit(benchmark::State& st, size_t n) {
    st.SetBytesProcessed(int64_t(st.iterations()) * int64_t(n));
}

void BM_LzwCompresse(benchmark::State& st) {
    const Octets& in = Donnees(st.range(0));
    CZLWCodeur c;
    Octets out;
    for (auto _ : st) {
        out.clear();
        c.Compresse(in, out);
        benchmark::DoNotOptimize(out.data());
    }
    // Each iteration clears out first, so this ratio is the size of one compression over the input
    // size.
    st.counters["ratio"] = double(out.size()) / double(in.size());
    Debit(st, in.size());
}
void BM_LzwDecompresse(benchmark::State& st) {
    const Octets& in = Donnees(st.range(0));
    CZLWCodeur c;
    Octets bloc, out;
    // Compresses once, before the loop, so that only decompression is timed.
    c.Compresse(in, bloc);
    for (auto _ : st) {
        out.clear();
        DecompresseZLW(bloc, out);
        benchmark::DoNotOptimize(out.data());
    }
    Debit(st, in.size());
}
// The container of Compresse / Decompresse written straight into caller memory, as the
// Korvane functions do (no intermediate buffer).
struct ZoneVecteur final : ZoneSortie {
    std::vector<uint8_t> v;
    // Grows the vector only when n exceeds its size and never shrinks it, so once the first
    // iteration has sized it no later iteration reallocates.
    uint8_t* Agrandit(size_t n) override {
        if (v.size() < n) v.resize(n);
        return v.data();
    }
};
void BM_ConteneurCompresse(benchmark::State& st) {
    const Octets& in = Donnees(st.range(0));
    // The output is sized once from TailleMaxConteneurLZW, so the timed loop writes into memory
    // that is already allocated.
    std::vector<uint8_t> out(TailleMaxConteneurLZW(in.size()));
    for (auto _ : st) benchmark::DoNotOptimize(CompresseLZWVers(in, kGenreAnsi, out.data()));
    Debit(st, in.size());
}
void BM_ConteneurDecompresse(benchmark::State& st) {
    const Octets& in = Donnees(st.range(0));
    Octets c;
    // The container is built once with the default mode, and the loop times only DecompresseVers
    // into the reused zone.
    Compresse(in, kGenreAnsi, kModeCompresseDefaut, c);
    ZoneVecteur zone;
    for (auto _ : st) {
        size_t n = 0;
        DecompresseVers(c, zone, n);
        benchmark::DoNotOptimize(n);
    }
    Debit(st, in.size());
}
void BM_VieuxLzwCompresse(benchmark::State& st) {
    const Octets& in = Donnees(st.range(0));
    CVieuxBlocCodeur c;
    Octets out;
    for (auto _ : st) {
        out.clear();
        c.Compresse(in, out);
    }
    Debit(st, in.size());
}
void BM_VieuxLzwDecompresse(benchmark::State& st) {
    const Octets& in = Donnees(st.range(0));
    CVieuxBlocCodeur c;
    Octets bloc, out;
    c.Compresse(in, bloc);
    for (auto _ : st) {
        out.clear();
        DecompresseVieuxLZW(bloc, out);
    }
    Debit(st, in.size());
}
void BM_C40Compresse(benchmark::State& st) {
    // C40 is measured on the text corpus only, so it takes no range argument.
    const Octets& in = Texte();
    Octets out;
    for (auto _ : st) {
        out.clear();
        c40::Compresse(in, out);
    }
    st.counters["ratio"] = double(out.size()) / double(in.size());
    Debit(st, in.size());
}
void BM_C40Decompresse(benchmark::State& st) {
    const Octets& in = Texte();
    Octets flux, out;
    c40::Compresse(in, flux);
    for (auto _ : st) {
        out.clear();
        c40::Decompresse(flux, out);
    }
    Debit(st, in.size());
}
void BM_Crc32(benchmark::State& st) {
    const Octets& in = Binaire();
    for (auto _ : st) benchmark::DoNotOptimize(Crc32(in));
    Debit(st, in.size());
}
void BM_Crc32Tables(benchmark::State& st) {
    const Octets& in = Binaire();
    for (auto _ : st) benchmark::DoNotOptimize(Crc32Tables(in));
    Debit(st, in.size());
}
void BM_Crc16(benchmark::State& st) {
    const Octets& in = Binaire();
    for (auto _ : st) benchmark::DoNotOptimize(Crc16(in));
    Debit(st, in.size());
}
void BM_Base64Encode(benchmark::State& st) {
    const Octets& in = Binaire();
    for (auto _ : st) benchmark::DoNotOptimize(EncodeBase64(in, true).size());
    Debit(st, in.size());
}
void BM_Base64Decode(benchmark::State& st) {
    const Octets& in = Binaire();
    // Encoded once, before the loop. Throughput is counted on the encoded text t rather than on
    // the binary input.
    const std::string t = EncodeBase64(in, true);
    Octets out;
    for (auto _ : st) {
        out.clear();
        DecodeBase64(t, true, out);
    }
    Debit(st, t.size());
}
void BM_Crypt(benchmark::State& st) {
    // Works on a copy because Crypt and Uncrypt change the buffer in place; each iteration
    // processes the output of the one before.
    Octets d = Binaire();
    auto c = pclCreeCrypt(int(st.range(0)), asBytes("mot de passe"));
    for (auto _ : st) c->Crypt(reinterpret_cast<uint8_t*>(d.data()), d.size());
    Debit(st, d.size());
}
void BM_Uncrypt(benchmark::State& st) {
    Octets d = Binaire();
    auto c = pclCreeCrypt(int(st.range(0)), asBytes("mot de passe"));
    for (auto _ : st) c->Uncrypt(reinterpret_cast<uint8_t*>(d.data()), d.size());
    Debit(st, d.size());
}

const Octets& Source() {
    static const Octets s = Charge("source.bin", 16 << 20);
    return s;
}
const Octets& Cible() {
    // When both files are missing, both fall back to the same 16 MiB of generated data, because
    // the seed and the size are the same. Flipping the low bit of the middle byte then makes the
    // target differ, so the delta has something to encode.
    static const Octets c = [] {
        Octets t = Charge("target.bin", 16 << 20);
        if (t == Source()) t[t.size() / 2] ^= std::byte{1};
        return t;
    }();
    return c;
}
void BM_DiffCree(benchmark::State& st) {
    Octets d;
    for (auto _ : st) DiffCree(Source(), Cible(), d);
    // The delta size comes from the last iteration.
    st.counters["delta"] = double(d.size());
    Debit(st, Cible().size());
}
void BM_DiffApplique(benchmark::State& st) {
    Octets d, t;
    DiffCree(Source(), Cible(), d);
    // The delta is built once before the loop; throughput is counted on the target size, as in
    // BM_DiffCree.
    for (auto _ : st) DiffApplique(Source(), d, t);
    Debit(st, Cible().size());
}

}  // namespace

// Argument 0: text corpus, 1: binary corpus.  Cipher argument: method (1 home-made, 2 RC5-8,
// 3 RC5-16).
BENCHMARK(BM_LzwCompresse)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LzwDecompresse)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConteneurCompresse)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConteneurDecompresse)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VieuxLzwCompresse)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VieuxLzwDecompresse)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_C40Compresse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_C40Decompresse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Crc32)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Crc32Tables)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Crc16)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Base64Encode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Base64Decode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Crypt)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Uncrypt)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DiffCree)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DiffApplique)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
