// Text encodings of binary data and URL encoding.
//
// Base64 (encoders 1 and 2): every 3 bytes give 4 characters of 6 bits, most significant first,
// alphabet A-Z a-z 0-9 + /; a final group of 1 or 2 bytes gives 2 or 3 characters.  CR LF
// follows every `groups per line` complete groups (20 groups, 80 characters, for strings and
// files), including after the last one.  Encoder 2 appends "==" or "=" after a final partial
// group; encoder 1 appends nothing.  Decoding skips CR and LF, stops at a zero character, maps
// every character outside the alphabet to 63 (so "/" and unknown characters read the same); for
// encoder 2, "=" ends the data (the group before it gives 1 or 2 bytes).
//
// UUEncode, standard form (encoder 4):
//     "begin 0666 uu" CR LF
//     lines of up to 45 bytes: length character (n + 0x20, "M" for 45), groups of 4 characters
//     (6-bit value + 0x20, a final partial group of 2 or 3), CR LF
//     "`" CR LF "end" CR LF
// The "`" line follows the last data line directly: the common uudecode reads an empty line as a
// line of data and would add bytes.  Texts written with an empty line there still decode here.
// Decoding starts after the header line: the first line that begins with "begin" (any mode and
// name, up to its CR or LF), or, in a text without one, after the first 13 characters.  It then
// reads each line's length and that many bytes; a length of 0 (" " or "`") or a line "end" ends
// the data, and characters missing at the end of a short line count as value 0.  Lines written
// by the common uuencode tool ("begin 644 name" LF, "`" for zero values) read the same way.
//
// UUEncode, product form (encoder 3):
//     "begin 0666 uu" CR LF
//     the groups of 4 characters (value + 0x20) with CR LF after every 45 groups (135 bytes); a
//     line starts with "_" when at least 46 bytes remain at its start
//     CR LF "end" CR LF
// Decoding takes the text between the 15-character header and the 7-character trailer, drops CR
// and LF, drops the "_" that opens a line of 62 characters or more (only such lines carry one:
// a shorter line holds at most 45 bytes, so a "_" there is data), and decodes the groups like
// Base64 groups.
//
// URL encoding: see text_encodings.h.
#include "codec/text_encodings.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <system_error>
#include <thread>

#include "codec/grand_bloc.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define YV_BASE64_SSSE3 1
#endif

namespace yv::codec {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Two characters for every 12-bit value.
struct Paires {
    char c[4096][2];
};
constexpr Paires kPaires = [] {
    Paires p{};
    for (int v = 0; v < 4096; ++v) {
        p.c[v][0] = kAlphabet[v >> 6];
        p.c[v][1] = kAlphabet[v & 63];
    }
    return p;
}();

constexpr int8_t kSaute = -1, kFin = -2, kRemplissage = -3;

// Character values; bFill: "=" is a fill character.
constexpr std::array<int8_t, 256> TableDecodage(bool bFill) {
    std::array<int8_t, 256> t{};
    for (int c = 0; c < 256; ++c) t[c] = 63;
    for (int i = 0; i < 64; ++i) t[uint8_t(kAlphabet[i])] = int8_t(i);
    t['\r'] = kSaute;
    t['\n'] = kSaute;
    t[0] = kFin;
    if (bFill) t['='] = kRemplissage;
    return t;
}
constexpr auto kDecodeNRX = TableDecodage(false);
constexpr auto kDecode64 = TableDecodage(true);

// Writes the bytes of a group of k values (k = 2, 3 or 4).
inline uint8_t* EcritGroupe(uint8_t* o, const uint32_t* v, int k) {
    const uint32_t x = v[0] << 18 | v[1] << 12 | (k > 2 ? v[2] << 6 : 0) | (k > 3 ? v[3] : 0);
    *o++ = uint8_t(x >> 16);
    if (k > 2) *o++ = uint8_t(x >> 8);
    if (k > 3) *o++ = uint8_t(x);
    return o;
}

}  // namespace

size_t TailleBase64(size_t n, bool bRemplissage, int nGroupesParLigne) {
    const size_t complets = n / 3, reste = n % 3;
    const size_t g = nGroupesParLigne > 0 ? size_t(nGroupesParLigne) : 0;
    size_t taille = complets * 4 + (reste ? reste + 1 : 0) + (g ? complets / g * 2 : 0);
    if (bRemplissage && reste) taille += 3 - reste;
    return taille;
}

namespace {

// Four characters for each of `groupes` groups of three bytes.
inline void EcritGroupes64(const uint8_t* p, size_t groupes, char* o) {
    for (size_t k = 0; k < groupes; ++k, p += 3, o += 4) {
        const uint32_t v = uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
        std::memcpy(o, kPaires.c[v >> 12], 2);
        std::memcpy(o + 2, kPaires.c[v & 0xFFF], 2);
    }
}

#ifdef YV_BASE64_SSSE3
// 12 bytes -> 16 characters per step (16 bytes are read: the caller leaves 4 readable bytes
// after the last step's input).  The bytes of each group are placed in a 32-bit lane, the four
// 6-bit values moved to one byte each by two multiplications, then turned into characters by
// adding the offset of their range of the alphabet (found by a byte shuffle).
__attribute__((target("ssse3"))) void EcritPas64(const uint8_t* p, size_t pas, char* o) {
    const __m128i ordre = _mm_setr_epi8(1, 0, 2, 1, 4, 3, 5, 4, 7, 6, 8, 7, 10, 9, 11, 10);
    const __m128i decalages =
        _mm_setr_epi8('a' - 26, '0' - 52, '0' - 52, '0' - 52, '0' - 52, '0' - 52, '0' - 52,
                      '0' - 52, '0' - 52, '0' - 52, '0' - 52, '+' - 62, '/' - 63, 'A', 0, 0);
    for (size_t k = 0; k < pas; ++k, p += 12, o += 16) {
        const __m128i in =
            _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), ordre);
        const __m128i hauts = _mm_mulhi_epu16(_mm_and_si128(in, _mm_set1_epi32(0x0fc0fc00)),
                                              _mm_set1_epi32(0x04000040));
        const __m128i bas = _mm_mullo_epi16(_mm_and_si128(in, _mm_set1_epi32(0x003f03f0)),
                                            _mm_set1_epi32(0x01000010));
        const __m128i v = _mm_or_si128(hauts, bas);  // one 6-bit value per byte
        // 0..25 -> 13, 26..51 -> 0, 52..61 -> 1..10, 62 -> 11, 63 -> 12
        __m128i plage = _mm_subs_epu8(v, _mm_set1_epi8(51));
        plage = _mm_or_si128(
            plage, _mm_and_si128(_mm_cmpgt_epi8(_mm_set1_epi8(26), v), _mm_set1_epi8(13)));
        const __m128i c = _mm_add_epi8(_mm_shuffle_epi8(decalages, plage), v);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o), c);
    }
}
const bool kSsse3 = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("ssse3") != 0;
}();
#endif

// Whole groups: by steps of four groups where the processor has the instructions and bytes
// after the last step are readable, the rest one group at a time.
inline void EcritComplets64(const uint8_t* p, size_t groupes, size_t lisibles, char* o) {
#ifdef YV_BASE64_SSSE3
    if (kSsse3 && lisibles >= 16) {
        const size_t pas = std::min(groupes / 4, (lisibles - 4) / 12);
        EcritPas64(p, pas, o);
        p += pas * 12;
        o += pas * 16;
        groupes -= pas * 4;
    }
#else
    (void)lisibles;
#endif
    EcritGroupes64(p, groupes, o);
}

}  // namespace

namespace {

void EcritBase64Suite(ByteView in, bool bRemplissage, int nGroupesParLigne, char* o) {
    const uint8_t* p = u8(in);
    const uint8_t* const fin = p + in.size();
    const size_t n = in.size();
    const size_t complets = n / 3, reste = n % 3;
    const size_t g = nGroupesParLigne > 0 ? size_t(nGroupesParLigne) : 0;
    size_t faits = 0;
    while (faits < complets) {
        const size_t ligne = g ? std::min(g, complets - faits) : complets - faits;
        EcritComplets64(p, ligne, size_t(fin - p), o);
        o += ligne * 4;
        p += ligne * 3;
        faits += ligne;
        if (g && ligne == g) {
            *o++ = '\r';
            *o++ = '\n';
        }
    }
    if (reste) {
        const uint32_t v = uint32_t(p[0]) << 16 | (reste > 1 ? uint32_t(p[1]) << 8 : 0);
        *o++ = kAlphabet[v >> 18];
        *o++ = kAlphabet[(v >> 12) & 63];
        if (reste > 1) *o++ = kAlphabet[(v >> 6) & 63];
        if (bRemplissage) {
            *o++ = '=';
            if (reste == 1) *o++ = '=';
        }
    }
}

}  // namespace

// A large input is coded by two threads, each writing its half of the output: the cost of such
// a call is mostly the first touch of tens of megabytes of fresh output pages, and two
// processors take those faults side by side.  The halves meet at a line end, so each is coded
// exactly as the whole would be.
void EcritBase64(ByteView in, bool bRemplissage, int nGroupesParLigne, char* o) {
    constexpr size_t kSeuilDeuxFils = size_t(16) << 20;
    const size_t g = nGroupesParLigne > 0 ? size_t(nGroupesParLigne) : 0;
    size_t groupes = in.size() / 3 / 2;
    if (g) groupes -= groupes % g;
    std::thread fil;
    if (in.size() >= kSeuilDeuxFils && groupes > 0) {
        const size_t octets = groupes * 3;
        char* const suite = o + groupes * 4 + (g ? groupes / g * 2 : 0);
        try {
            fil = std::thread(EcritBase64Suite, in.subspan(octets), bRemplissage, nGroupesParLigne,
                              suite);
            in = in.first(octets);
        } catch (const std::system_error&) {
            // No thread to be had: this one codes it all.
        }
    }
    EcritBase64Suite(in, bRemplissage, nGroupesParLigne, o);
    if (fil.joinable()) fil.join();
}

std::string EncodeBase64(ByteView in, bool bRemplissage, int nGroupesParLigne) {
    const size_t taille = TailleBase64(in.size(), bRemplissage, nGroupesParLigne);
    std::string s;
    ReserveGrand(s, taille);
    s.resize(taille);
    EcritBase64(in, bRemplissage, nGroupesParLigne, s.data());
    return s;
}

void EncodeBase64Dans(ByteView in, bool bRemplissage, int nGroupesParLigne, Octets& out) {
    const size_t taille = TailleBase64(in.size(), bRemplissage, nGroupesParLigne);
    const size_t base = out.size();
    ReserveGrand(out, taille);
    out.resize(base + taille);
    EcritBase64(in, bRemplissage, nGroupesParLigne, reinterpret_cast<char*>(u8(out) + base));
}

size_t TailleMaxDecodeBase64(size_t n) {
    return n / 4 * 3 + 3;
}

size_t DecodeBase64Vers(std::string_view texte, bool bRemplissage, uint8_t* const debut) {
    const auto& t = bRemplissage ? kDecode64 : kDecodeNRX;
    uint8_t* o = debut;
    const uint8_t* p = reinterpret_cast<const uint8_t*>(texte.data());
    const uint8_t* const fin = p + texte.size();
    uint32_t v[4];
    int k = 0;
    while (p < fin) {
        if (k == 0) {
            // Whole groups without line breaks or special characters.
            while (fin - p >= 4) {
                const int8_t a = t[p[0]], b = t[p[1]], c = t[p[2]], d = t[p[3]];
                if ((a | b | c | d) < 0) break;
                const uint32_t x =
                    uint32_t(a) << 18 | uint32_t(b) << 12 | uint32_t(c) << 6 | uint32_t(d);
                o[0] = uint8_t(x >> 16);
                o[1] = uint8_t(x >> 8);
                o[2] = uint8_t(x);
                o += 3;
                p += 4;
            }
            if (p == fin) break;
        }
        const int8_t x = t[*p++];
        if (x == kSaute) continue;
        if (x == kFin || x == kRemplissage) break;
        v[k++] = uint32_t(x);
        if (k == 4) {
            o = EcritGroupe(o, v, 4);
            k = 0;
        }
    }
    if (k >= 2) o = EcritGroupe(o, v, k);
    return size_t(o - debut);
}

void DecodeBase64(std::string_view texte, bool bRemplissage, Octets& out) {
    const size_t base = out.size(), n = TailleMaxDecodeBase64(texte.size());
    ReserveGrand(out, n);
    out.resize(base + n);
    out.resize(base + DecodeBase64Vers(texte, bRemplissage, u8(out) + base));
}

size_t TailleUUStandard(size_t n) {
    constexpr size_t kLigne = 45;
    const size_t pleines = n / kLigne, derniere = n % kLigne;
    size_t taille =
        15 + pleines * (1 + kLigne / 3 * 4 + 2) + 8;  // "begin 0666 uu\r\n", "`\r\nend\r\n"
    if (derniere) taille += 1 + derniere / 3 * 4 + (derniere % 3 ? derniere % 3 + 1 : 0) + 2;
    return taille;
}

namespace {

// Four characters (value + 0x20) for three bytes.
inline void EcritGroupeUU(char* o, const uint8_t* p) {
    const uint32_t v = uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
    o[0] = char(((v >> 18) & 63) + 0x20);
    o[1] = char(((v >> 12) & 63) + 0x20);
    o[2] = char(((v >> 6) & 63) + 0x20);
    o[3] = char((v & 63) + 0x20);
}

// The final 1 or 2 bytes as 2 or 3 characters; returns the end of the written characters.
inline char* EcritFinUU(char* o, const uint8_t* p, size_t k) {
    const uint32_t v = uint32_t(p[0]) << 16 | (k > 1 ? uint32_t(p[1]) << 8 : 0);
    *o++ = char(((v >> 18) & 63) + 0x20);
    *o++ = char(((v >> 12) & 63) + 0x20);
    if (k > 1) *o++ = char(((v >> 6) & 63) + 0x20);
    return o;
}

}  // namespace

// Deliberate behaviour: uu-standard-trailer (docs/deliberate-behaviour.md)
void EcritUUStandard(ByteView in, char* o) {
    constexpr std::string_view kEntete = "begin 0666 uu\r\n", kFin = "`\r\nend\r\n";
    constexpr size_t kLigne = 45;
    const uint8_t* p = u8(in);
    std::memcpy(o, kEntete.data(), kEntete.size());
    o += kEntete.size();
    for (size_t reste = in.size(); reste;) {
        const size_t ligne = std::min(reste, kLigne);
        *o++ = char(ligne + 0x20);
        size_t i = 0;
        for (; i + 3 <= ligne; i += 3, o += 4) EcritGroupeUU(o, p + i);
        if (ligne > i) o = EcritFinUU(o, p + i, ligne - i);
        *o++ = '\r';
        *o++ = '\n';
        p += ligne;
        reste -= ligne;
    }
    std::memcpy(o, kFin.data(), kFin.size());
}

std::string EncodeUUStandard(ByteView in) {
    std::string s;
    const size_t taille = TailleUUStandard(in.size());
    ReserveGrand(s, taille);
    s.resize(taille);
    EcritUUStandard(in, s.data());
    return s;
}

namespace {

// Where the data of a standard UUEncode text starts: after the end of its "begin" line.
size_t DebutDonneesUU(std::string_view texte) {
    constexpr std::string_view kBegin = "begin";
    constexpr size_t kEnteteFixe = 13;  // "begin 0666 uu", for texts without a begin line
    size_t debut = 0;
    if (!texte.starts_with(kBegin)) {
        const size_t k = texte.find("\nbegin");
        if (k == std::string_view::npos) return std::min(kEnteteFixe, texte.size());
        debut = k + 1;
    }
    const size_t fin = texte.find_first_of("\r\n", debut);
    return fin == std::string_view::npos ? texte.size() : fin;
}

bool bLigneEnd(std::string_view reste) {
    return reste.starts_with("end") && (reste.size() == 3 || reste[3] == '\r' || reste[3] == '\n');
}

}  // namespace

// Deliberate behaviour: uu-standard-trailer (docs/deliberate-behaviour.md)
void DecodeUUStandard(std::string_view texte, Octets& out) {
    const size_t n = texte.size();
    const size_t base = out.size();
    ReserveGrand(out, n / 4 * 3 + 64);
    out.resize(base + n / 4 * 3 + 64);
    uint8_t* o = u8(out) + base;
    const uint8_t* t = reinterpret_cast<const uint8_t*>(texte.data());
    auto val = [](uint8_t c) { return uint32_t(c - 0x20) & 63; };
    size_t i = DebutDonneesUU(texte);
    while (i < n) {
        const uint8_t c = t[i];
        if (c == '\r' || c == '\n') {
            ++i;
            continue;
        }
        size_t reste = val(c);
        if (reste == 0 || bLigneEnd(texte.substr(i))) break;
        size_t finLigne = i + 1;
        while (finLigne < n && t[finLigne] != '\r' && t[finLigne] != '\n') ++finLigne;
        // A line gives at most 63 bytes, whatever its length; short lines of a hostile text
        // can give more bytes than the size guessed from the text's length.
        if (size_t(u8(out) + out.size() - o) < 64) {
            const size_t faits = size_t(o - (u8(out) + base));
            out.resize(out.size() + out.size() / 2 + 64);
            o = u8(out) + base + faits;
        }
        size_t j = i + 1;
        while (reste >= 3 && j + 4 <= finLigne) {
            const uint32_t v =
                val(t[j]) << 18 | val(t[j + 1]) << 12 | val(t[j + 2]) << 6 | val(t[j + 3]);
            o[0] = uint8_t(v >> 16);
            o[1] = uint8_t(v >> 8);
            o[2] = uint8_t(v);
            o += 3;
            reste -= 3;
            j += 4;
        }
        while (reste) {
            auto v1 = [&](size_t k) { return k < finLigne ? val(t[k]) : 0u; };
            const uint32_t v = v1(j) << 18 | v1(j + 1) << 12 | v1(j + 2) << 6 | v1(j + 3);
            const size_t k = std::min<size_t>(3, reste);
            *o++ = uint8_t(v >> 16);
            if (k > 1) *o++ = uint8_t(v >> 8);
            if (k > 2) *o++ = uint8_t(v);
            reste -= k;
            j += 4;
        }
        i = finLigne;
    }
    out.resize(size_t(o - u8(out)));
}

// Lines of 45 groups (135 bytes); a line starts with "_" when 46 bytes or more remain at its
// start, and CR LF follows every 45th complete group.
size_t TailleUUProduit(size_t n) {
    const size_t complets = n / 3, reste = n % 3;
    const size_t marques = n >= 46 ? (n - 46) / 135 + 1 : 0;
    return 15 + complets * 4 + (reste ? reste + 1 : 0) + marques + complets / 45 * 2 + 7;
}

void EcritUUProduit(ByteView in, char* o) {
    constexpr std::string_view kEntete = "begin 0666 uu\r\n", kFin = "\r\nend\r\n";
    const uint8_t* p = u8(in);
    const size_t n = in.size();
    std::memcpy(o, kEntete.data(), kEntete.size());
    o += kEntete.size();
    size_t i = 0;
    while (n - i >= 3) {
        if (n - i >= 46) *o++ = '_';
        const size_t groupes = std::min<size_t>(45, (n - i) / 3);
        for (size_t g = 0; g < groupes; ++g, i += 3, o += 4) EcritGroupeUU(o, p + i);
        if (groupes == 45) {
            *o++ = '\r';
            *o++ = '\n';
        }
    }
    if (n > i) o = EcritFinUU(o, p + i, n - i);
    std::memcpy(o, kFin.data(), kFin.size());
}

std::string EncodeUUProduit(ByteView in) {
    std::string s;
    const size_t taille = TailleUUProduit(in.size());
    ReserveGrand(s, taille);
    s.resize(taille);
    EcritUUProduit(in, s.data());
    return s;
}

void DecodeUUProduit(std::string_view texte, Octets& out) {
    constexpr size_t kEntete = 15, kTrailer = 7, kLigneAvecMarque = 62;
    if (texte.size() < kEntete + kTrailer) return;
    const std::string_view corps = texte.substr(kEntete, texte.size() - kEntete - kTrailer);
    uint32_t v[4];
    int k = 0;
    uint8_t tmp[3];
    size_t i = 0;
    while (i < corps.size()) {
        size_t j = i;
        while (j < corps.size() && corps[j] != '\r' && corps[j] != '\n') ++j;
        size_t d = i;
        if (j - i >= kLigneAvecMarque && corps[i] == '_') ++d;
        for (; d < j; ++d) {
            v[k++] = uint32_t(uint8_t(corps[d]) - 0x20) & 63;
            if (k == 4) {
                EcritGroupe(tmp, v, 4);
                appendBytes(out, tmp, 3);
                k = 0;
            }
        }
        i = j;
        while (i < corps.size() && (corps[i] == '\r' || corps[i] == '\n')) ++i;
    }
    if (k >= 2) {
        const size_t nb = size_t(EcritGroupe(tmp, v, k) - tmp);
        appendBytes(out, tmp, nb);
    }
}

namespace {

class CEncodeBase64NRX final : public CEncodeBase {
  public:
    std::string Encode(ByteView in, int g) const override { return EncodeBase64(in, false, g); }
    void Decode(std::string_view t, Octets& out) const override { DecodeBase64(t, false, out); }
    void EncodeDans(ByteView in, int g, Octets& out) const override {
        EncodeBase64Dans(in, false, g, out);
    }
};
class CEncodeBase64 final : public CEncodeBase {
  public:
    std::string Encode(ByteView in, int g) const override { return EncodeBase64(in, true, g); }
    void Decode(std::string_view t, Octets& out) const override { DecodeBase64(t, true, out); }
    void EncodeDans(ByteView in, int g, Octets& out) const override {
        EncodeBase64Dans(in, true, g, out);
    }
};
class CEncodeUUEncode final : public CEncodeBase {
  public:
    std::string Encode(ByteView in, int) const override { return EncodeUUProduit(in); }
    void Decode(std::string_view t, Octets& out) const override { DecodeUUProduit(t, out); }
};
class CEncodeUUEncodeStandard final : public CEncodeBase {
  public:
    std::string Encode(ByteView in, int) const override { return EncodeUUStandard(in); }
    void Decode(std::string_view t, Octets& out) const override { DecodeUUStandard(t, out); }
};

// Characters URL encoding keeps, per table.
constexpr std::array<std::array<bool, 256>, 2> kURLGarde = [] {
    std::array<std::array<bool, 256>, 2> t{};
    for (int c = 0; c < 256; ++c) {
        const bool alnum =
            (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        t[1][c] = alnum;
        t[0][c] = alnum;
    }
    for (char c : std::string_view("!#$&'()*,-./:;=?@_")) t[0][uint8_t(c)] = true;
    return t;
}();

// Not nValeurChiffreHexa: URL decoding has always read the letters g-z on as 16-35 and any
// other character as 0, and decoded texts must stay what they were.
int ValeurHex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'z') return c - 'a' + 10;
    if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
    return 0;
}

}  // namespace

size_t TailleEncodee(int nEncodage, size_t n) {
    switch (nEncodage) {
        case kEncodeBase64NRX:
        case kEncodeBase64:
            return TailleBase64(n, nEncodage == kEncodeBase64, kGroupesParLigne);
        case kEncodeUU:
            return TailleUUProduit(n);
        case kEncodeUUStandard:
            return TailleUUStandard(n);
        default:
            return 0;
    }
}

void EcritEncodee(int nEncodage, ByteView in, char* o) {
    switch (nEncodage) {
        case kEncodeBase64NRX:
        case kEncodeBase64:
            EcritBase64(in, nEncodage == kEncodeBase64, kGroupesParLigne, o);
            break;
        case kEncodeUU:
            EcritUUProduit(in, o);
            break;
        case kEncodeUUStandard:
            EcritUUStandard(in, o);
            break;
        default:
            break;
    }
}

std::unique_ptr<CEncodeBase> pclGetEncodeur(int n) {
    switch (n) {
        case kEncodeBase64NRX:
            return std::make_unique<CEncodeBase64NRX>();
        case kEncodeBase64:
            return std::make_unique<CEncodeBase64>();
        case kEncodeUU:
            return std::make_unique<CEncodeUUEncode>();
        case kEncodeUUStandard:
            return std::make_unique<CEncodeUUEncodeStandard>();
        default:
            return nullptr;
    }
}

std::string URLEncode(std::string_view texte, int nTable) {
    const auto& garde = kURLGarde[nTable == 1 ? 1 : 0];
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string s;
    s.reserve(texte.size() * 3);
    for (char ch : texte) {
        const uint8_t c = uint8_t(ch);
        if (garde[c]) {
            s.push_back(ch);
        } else {
            s.push_back('%');
            s.push_back(kHex[c >> 4]);
            s.push_back(kHex[c & 15]);
        }
    }
    return s;
}

std::string URLDecode(std::string_view texte) {
    static constexpr std::string_view kEuro = "%26%238364%3B";
    std::string s;
    s.reserve(texte.size());
    size_t i = 0;
    while (i < texte.size()) {
        const char c = texte[i];
        if (c == '+') {
            s.push_back(' ');
            ++i;
        } else if (c == '%') {
            if (texte.substr(i, kEuro.size()) == kEuro) {
                s.push_back(char(0x80));
                i += kEuro.size();
                continue;
            }
            if (texte.size() - i < 3) break;
            s.push_back(char(ValeurHex(texte[i + 1]) * 16 + ValeurHex(texte[i + 2])));
            i += 3;
        } else {
            s.push_back(c);
            ++i;
        }
    }
    return s;
}

}  // namespace yv::codec
