// Command-line driver used by compare_peers.sh: runs one codec operation of this library on
// files, so that it can be timed exactly like the peer programs (same file I/O, one process).
//
//   codec_peers b64e IN OUT | b64d IN OUT | lzwc IN OUT | lzwd IN OUT
//   codec_peers diffc SOURCE TARGET DELTA | diffa SOURCE DELTA TARGET
//   codec_peers crc32 FILE REPS      in-process CRC-32 against zlib's crc32: prints the median
//                                    seconds of each over REPS runs
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <string>
#include <vector>

#include "codec/compresseur.h"
#include "codec/crc.h"
#include "codec/diff.h"
#include "codec/text_encodings.h"

using namespace yv::codec;

namespace {

Octets Lis(const char* chemin) {
    Octets o;
    if (FILE* f = std::fopen(chemin, "rb")) {
        std::fseek(f, 0, SEEK_END);
        const long n = std::ftell(f);
        std::fseek(f, 0, SEEK_SET);
        o.resize(n > 0 ? size_t(n) : 0);
        o.resize(std::fread(o.data(), 1, o.size(), f));
        std::fclose(f);
    }
    return o;
}
void Ecrit(const char* chemin, const void* p, size_t n) {
    if (FILE* f = std::fopen(chemin, "wb")) {
        std::fwrite(p, 1, n, f);
        std::fclose(f);
    }
}

double Mediane(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    const std::string op = argv[1];
    if (op == "crc32" && argc == 4) {
        const Octets d = Lis(argv[2]);
        const int reps = std::max(1, atoi(argv[3]));
        std::vector<double> a, b;
        uint32_t x = 0, y = 0;
        for (int k = 0; k < reps; ++k) {
            auto t0 = std::chrono::steady_clock::now();
            x = Crc32(d);
            auto t1 = std::chrono::steady_clock::now();
            y = uint32_t(crc32(0, reinterpret_cast<const Bytef*>(d.data()), uInt(d.size())));
            auto t2 = std::chrono::steady_clock::now();
            a.push_back(std::chrono::duration<double>(t1 - t0).count());
            b.push_back(std::chrono::duration<double>(t2 - t1).count());
        }
        if (x != y) {
            std::fprintf(stderr, "CRC mismatch %08x %08x\n", x, y);
            return 1;
        }
        std::printf("%.9f %.9f\n", Mediane(a), Mediane(b));
        return 0;
    }
    if (argc < 4) return 2;
    if (op == "b64e" || op == "b64d") {
        // Streamed in chunks like the library's file encoders: 60,000 bytes (20 groups per line,
        // whole lines) to encode, 82,000 characters (1,000 lines) to decode.
        FILE* fi = std::fopen(argv[2], "rb");
        FILE* fo = std::fopen(argv[3], "wb");
        if (!fi || !fo) return 1;
        const size_t morceau = op == "b64e" ? 60000 : 82000;
        std::vector<char> buf(morceau);
        Octets sortie;
        size_t n;
        while ((n = std::fread(buf.data(), 1, morceau, fi)) > 0) {
            if (op == "b64e") {
                const std::string s =
                    EncodeBase64(ByteView(reinterpret_cast<const std::byte*>(buf.data()), n), true);
                std::fwrite(s.data(), 1, s.size(), fo);
            } else {
                sortie.clear();
                DecodeBase64(std::string_view(buf.data(), n), true, sortie);
                std::fwrite(sortie.data(), 1, sortie.size(), fo);
            }
        }
        std::fclose(fi);
        std::fclose(fo);
        return 0;
    }
    const Octets in = Lis(argv[2]);
    Octets out;
    if (op == "lzwc") {
        CZLWCodeur c;
        c.Compresse(in, out);
    } else if (op == "lzwd") {
        if (DecompresseZLW(in, out) != BlocStatus::Ok) return 1;
    } else if (op == "diffc" && argc == 5) {
        if (DiffCree(in, Lis(argv[3]), out) != DiffStatus::Ok) return 1;
        Ecrit(argv[4], out.data(), out.size());
        return 0;
    } else if (op == "diffa" && argc == 5) {
        if (DiffApplique(in, Lis(argv[3]), out) != DiffStatus::Ok) return 1;
        Ecrit(argv[4], out.data(), out.size());
        return 0;
    } else {
        return 2;
    }
    Ecrit(argv[3], out.data(), out.size());
    return 0;
}
