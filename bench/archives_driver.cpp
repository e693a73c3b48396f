// Driver of bench/archives_peers.sh: runs one codec operation of this library on files, so that
// the script can time it beside the peer programs in the same way (CPU time of a process).
//   archives_driver lh5enc SOURCE ARCHIVE      compacted file (container + -lh5-)
//   archives_driver lh5dec ARCHIVE DEST        restores it
//   archives_driver lzh SOURCE LZH NAME        our -lh5- stream in a level-0 LHA archive
//   archives_driver crypt|decrypt SRC DST      RC5-16 file encryption
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "codec/compactage.h"
#include "codec/crypt_fichier.h"
#include "codec/lh5.h"

namespace cp = yv::codec::compactage;
namespace cf = yv::codec::cryptfichier;

static std::vector<uint8_t> Lit(const char* p) {
    std::ifstream f(p, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
}

int main(int argc, char** argv) {
    if (argc < 4) return 2;
    const std::string op = argv[1];
    if (op == "lh5enc") return cp::Compacte(argv[2], argv[3], argv[2]) == cp::kOk ? 0 : 1;
    if (op == "lh5dec") return cp::Decompacte(argv[2], argv[3], 0, nullptr) == cp::kOk ? 0 : 1;
    if (op == "crypt")
        return cf::CrypteFichier(argv[2], argv[3], yv::codec::asBytes("benchmark"), 3, 0) ==
                       cf::FichierStatus::Ok
                   ? 0
                   : 1;
    if (op == "decrypt")
        return cf::DecrypteFichier(argv[2], argv[3], yv::codec::asBytes("benchmark"), 3, 0) ==
                       cf::FichierStatus::Ok
                   ? 0
                   : 1;
    if (op == "lzh" && argc == 5) {
        const auto d = Lit(argv[2]);
        std::vector<uint8_t> c;
        if (yv::codec::lh5::EncodeMemoire(d.data(), d.size(), c) != yv::codec::lh5::Lh5Status::Ok)
            return 1;
        uint16_t crc = 0;
        for (uint8_t b : d) {
            crc ^= b;
            for (int k = 0; k < 8; ++k)
                crc = (crc & 1) ? uint16_t((crc >> 1) ^ 0xA001) : uint16_t(crc >> 1);
        }
        const std::string nom = argv[4];
        std::vector<uint8_t> h{'-', 'l', 'h', '5', '-'};
        for (uint32_t v : {uint32_t(c.size()), uint32_t(d.size()), 0x5A210000u})
            for (int i = 0; i < 4; ++i) h.push_back(uint8_t(v >> (8 * i)));
        h.insert(h.end(), {0x20, 0, uint8_t(nom.size())});
        h.insert(h.end(), nom.begin(), nom.end());
        h.insert(h.end(), {uint8_t(crc), uint8_t(crc >> 8)});
        uint8_t s = 0;
        for (uint8_t b : h) s = uint8_t(s + b);
        FILE* f = std::fopen(argv[3], "wb");
        if (!f) return 1;
        std::fputc(int(h.size()), f);
        std::fputc(s, f);
        std::fwrite(h.data(), 1, h.size(), f);
        std::fwrite(c.data(), 1, c.size(), f);
        std::fputc(0, f);
        return std::fclose(f) == 0 ? 0 : 1;
    }
    return 2;
}
