// Ciphers.
//
// Home-made cipher (method 1), key k of 16 bytes, data d of n bytes, sums modulo 256:
//   n = 1: s = sum of the key's four little-endian 32-bit words; d[0] = (d[0] - 0x35) ^ low byte
//          of (s + (s >> 16)).
//   n > 1: d[0] = (d[n-1] + d[0]) ^ k[15]; then for i = 1..n-1 with j = n-1-i and m the key
//          position (0, 1, ..., 15, 0, ...):
//            j == i : d[i] = (((d[i-1] + d[i]) ^ k[15-m]) + 17) ^ k[m]
//            else   : d[i] = (d[i-1] + d[i] + d[j]) ^ k[15-m];  d[j] = (d[i] + d[j]) ^ k[m]
//   Decryption runs the steps backwards with subtraction.
// Its key derivation: start from the fixed constant kCleInitiale (below); p = password bytes;
// p[0] = p[0] mod 29 as a signed byte (C remainder); p[i] = p[0] ^ ... ^ p[i] for i >= 1;
// encrypt p with the constant key; then for i in 0..max(n,16)-1:
// key[i % 16] = ((p[i % n] + key[(i+1) % 16]) & 0xFF) ^ acc, acc += max(n,16) & 0xFF.
//
// RC5 (methods 2 and 3, 8 and 16 rounds): the standard RC5-32 key schedule for a 16-byte key
// (P32 = 0xB7E15163, Q32 = 0x9E3779B9, 2r + 2 table words).  Whole 8-byte blocks are coded as
// standard RC5 on the block with its two words swapped, chained CBC-style with a zero initial
// vector.  Up to 7 trailing bytes go through a 4-bit version of the RC5 rounds, chained on the
// previous cipher byte (starting from the low byte of the last cipher block, or 0):
//   x = byte ^ prev; h = ((x >> 4) + S[0]) & 15; l = (x + S[1]) & 15;
//   for i = 1..r: h = (rotl4(h ^ l, l & 3) + S[2i]) & 15; l = (rotl4(l ^ h, h & 3) + S[2i+1]) & 15
//   output h * 16 + l (only the low byte of each S word is used).
// Its key derivation is a message digest of the password built on the SHA-0 block transform
// (no rotation in the message expansion) with a layout of its own: the bytes, 0x01, zero
// padding to a multiple of 64 bytes with room for the 32-bit little-endian length in the last 4
// bytes; the working registers a..e carry over from one block to the next; the key is the four
// state words A..D, little-endian.
#include "codec/ciphers.h"

#include <algorithm>
#include <cstring>

namespace yv::codec {

namespace {

// Starting key of the home-made derivation.  Every key of method 1 -- and so every piece of
// data ever encrypted with method 1 by this library -- depends on these 16 bytes: they must
// never change.
constexpr CleCrypt kCleInitiale = {0x5A, 0x3C, 0x96, 0xE1, 0x0F, 0x72, 0xB4, 0x2D,
                                   0xC8, 0x61, 0x1B, 0xF7, 0x84, 0x39, 0xD0, 0x6E};

inline uint32_t rotl(uint32_t x, uint32_t n) {
    n &= 31;
    return n ? (x << n) | (x >> (32 - n)) : x;
}
inline uint32_t rotr(uint32_t x, uint32_t n) {
    n &= 31;
    return n ? (x >> n) | (x << (32 - n)) : x;
}
inline uint8_t rotl4(uint8_t x, unsigned n) {
    return n ? uint8_t(((x << n) | (x >> (4 - n))) & 15) : x;
}
inline uint8_t rotr4(uint8_t x, unsigned n) {
    return n ? uint8_t(((x >> n) | (x << (4 - n))) & 15) : x;
}

}  // namespace

bool CCrypt::bSetCryptKey(const void* pCle, size_t n) {
    m_cle.fill(0);
    if (n) std::memcpy(m_cle.data(), pCle, std::min<size_t>(n, 16));
    CleInstallee();
    return true;
}

// ---------------------------------------------------------------- home-made

CCryptHomeMade::CCryptHomeMade() {
    m_cle = kCleInitiale;
}

void CCryptHomeMade::CryptAvec(const CleCrypt& k, uint8_t* d, size_t n) {
    if (n == 0) return;
    if (n == 1) {
        const uint32_t s = loadLE32(&k[0]) + loadLE32(&k[4]) + loadLE32(&k[8]) + loadLE32(&k[12]);
        d[0] = uint8_t((d[0] - 0x35) ^ (s + (s >> 16)));
        return;
    }
    d[0] = uint8_t((d[n - 1] + d[0]) ^ k[15]);
    unsigned m = 0;
    for (size_t i = 1; i < n; ++i) {
        const size_t j = n - 1 - i;
        if (j == i) {
            const uint8_t t = uint8_t((d[i - 1] + d[i]) ^ k[15 - m]);
            d[i] = uint8_t((t + 17) ^ k[m]);
        } else {
            d[i] = uint8_t((d[i - 1] + d[i] + d[j]) ^ k[15 - m]);
            d[j] = uint8_t((d[i] + d[j]) ^ k[m]);
        }
        m = (m + 1) & 15;
    }
}

void CCryptHomeMade::UncryptAvec(const CleCrypt& k, uint8_t* d, size_t n) {
    if (n == 0) return;
    if (n == 1) {
        const uint32_t s = loadLE32(&k[0]) + loadLE32(&k[4]) + loadLE32(&k[8]) + loadLE32(&k[12]);
        d[0] = uint8_t((d[0] ^ uint8_t(s + (s >> 16))) + 0x35);
        return;
    }
    for (size_t i = n - 1; i >= 1; --i) {
        const unsigned m = unsigned(i - 1) & 15;
        const size_t j = n - 1 - i;
        if (j == i) {
            const uint8_t t = uint8_t((d[i] ^ k[m]) - 17);
            d[i] = uint8_t((t ^ k[15 - m]) - d[i - 1]);
        } else {
            d[j] = uint8_t((d[j] ^ k[m]) - d[i]);
            d[i] = uint8_t((d[i] ^ k[15 - m]) - d[i - 1] - d[j]);
        }
    }
    d[0] = uint8_t((d[0] ^ k[15]) - d[n - 1]);
}

CleCrypt CCryptHomeMade::BuildCryptKeyBinary(ByteView motDePasse) const {
    CleCrypt cle = kCleInitiale;
    const size_t n = motDePasse.size();
    if (n == 0) return cle;
    std::vector<uint8_t> p(u8(motDePasse), u8(motDePasse) + n);
    p[0] = uint8_t(int8_t(p[0]) % 29);
    uint8_t acc = p[0];
    for (size_t i = 1; i < n; ++i) {
        acc ^= p[i];
        p[i] = acc;
    }
    CryptAvec(cle, p.data(), n);
    const size_t m = std::max<size_t>(n, 16);
    const uint32_t pas = uint32_t(m & 0xFF);
    uint32_t a = 0;
    for (size_t i = 0; i < m; ++i) {
        cle[i % 16] = uint8_t(((p[i % n] + cle[(i + 1) % 16]) & 0xFF) ^ (a & 0xFF));
        a += pas;
    }
    return cle;
}

// ---------------------------------------------------------------- RC5

CCryptRC5::CCryptRC5(int nTours) : m_nTours(nTours) {
    CleInstallee();
}

void CCryptRC5::CleInstallee() {
    const size_t t = size_t(2 * m_nTours + 2);
    m_S.assign(t, 0);
    uint32_t L[4];
    for (int i = 0; i < 4; ++i) L[i] = loadLE32(&m_cle[size_t(4 * i)]);
    m_S[0] = 0xB7E15163u;
    for (size_t i = 1; i < t; ++i) m_S[i] = m_S[i - 1] + 0x9E3779B9u;
    uint32_t A = 0, B = 0;
    size_t i = 0, j = 0;
    for (size_t k = 0; k < 3 * t; ++k) {
        A = m_S[i] = rotl(m_S[i] + A + B, 3);
        B = L[j] = rotl(L[j] + A + B, A + B);
        i = (i + 1) % t;
        j = (j + 1) % 4;
    }
}

void CCryptRC5::Crypt(uint8_t* p, size_t n) const {
    const uint32_t* S = m_S.data();
    const int r = m_nTours;
    uint32_t cx = 0, cy = 0;
    size_t blocs = n / 8;
    for (size_t b = 0; b < blocs; ++b, p += 8) {
        uint32_t B = (loadLE32(p) ^ cx) + S[1];
        uint32_t A = (loadLE32(p + 4) ^ cy) + S[0];
        for (int i = 1; i <= r; ++i) {
            A = rotl(A ^ B, B) + S[2 * i];
            B = rotl(B ^ A, A) + S[2 * i + 1];
        }
        storeLE32(p, B);
        storeLE32(p + 4, A);
        cx = B;
        cy = A;
    }
    uint8_t prec = uint8_t(cx);
    for (size_t k = 0; k < n % 8; ++k) {
        const uint8_t x = p[k] ^ prec;
        uint8_t h = uint8_t(((x >> 4) + S[0]) & 15);
        uint8_t l = uint8_t((x + S[1]) & 15);
        for (int i = 1; i <= r; ++i) {
            h = uint8_t((rotl4(h ^ l, l & 3) + S[2 * i]) & 15);
            l = uint8_t((rotl4(l ^ h, h & 3) + S[2 * i + 1]) & 15);
        }
        p[k] = uint8_t(h << 4 | l);
        prec = p[k];
    }
}

void CCryptRC5::Uncrypt(uint8_t* p, size_t n) const {
    const uint32_t* S = m_S.data();
    const int r = m_nTours;
    uint32_t cx = 0, cy = 0;
    size_t blocs = n / 8;
    for (size_t b = 0; b < blocs; ++b, p += 8) {
        const uint32_t c0 = loadLE32(p), c1 = loadLE32(p + 4);
        uint32_t B = c0, A = c1;
        for (int i = r; i >= 1; --i) {
            B = rotr(B - S[2 * i + 1], A) ^ A;
            A = rotr(A - S[2 * i], B) ^ B;
        }
        storeLE32(p, (B - S[1]) ^ cx);
        storeLE32(p + 4, (A - S[0]) ^ cy);
        cx = c0;
        cy = c1;
    }
    uint8_t prec = uint8_t(cx);
    for (size_t k = 0; k < n % 8; ++k) {
        const uint8_t c = p[k];
        uint8_t h = c >> 4, l = c & 15;
        for (int i = r; i >= 1; --i) {
            l = uint8_t(rotr4(uint8_t((l - S[2 * i + 1]) & 15), h & 3) ^ h);
            h = uint8_t(rotr4(uint8_t((h - S[2 * i]) & 15), l & 3) ^ l);
        }
        const uint8_t xh = uint8_t((h - S[0]) & 15), xl = uint8_t((l - S[1]) & 15);
        p[k] = uint8_t((xh << 4 | xl) ^ prec);
        prec = c;
    }
}

CleCrypt CCryptRC5::BuildCryptKeyBinary(ByteView motDePasse) const {
    const size_t n = motDePasse.size();
    const size_t L = (n + 4 + 63) / 64 * 64;
    std::vector<uint8_t> m(L, 0);
    if (n) std::memcpy(m.data(), motDePasse.data(), n);  // an empty password may have no data
    m[n] = 0x01;
    storeLE32(&m[L - 4], uint32_t(n));
    uint32_t H[4] = {0x67452301u, 0xEFCDAB89u, 0x98BADCFEu, 0x10325476u};
    uint32_t a = H[0], b = H[1], c = H[2], d = H[3], e = 0xC3D2E1F0u;
    for (size_t bloc = 0; bloc < L; bloc += 64) {
        uint32_t W[80];
        for (int t = 0; t < 16; ++t) W[t] = loadLE32(&m[bloc + size_t(4 * t)]);
        for (int t = 16; t < 80; ++t) W[t] = W[t - 3] ^ W[t - 8] ^ W[t - 14] ^ W[t - 16];
        for (int t = 0; t < 80; ++t) {
            uint32_t f, K;
            if (t < 20) {
                f = (b & c) | (~b & d);
                K = 0x5A827999u;
            } else if (t < 40) {
                f = b ^ c ^ d;
                K = 0x6ED9EBA1u;
            } else if (t < 60) {
                f = (b & c) | (b & d) | (c & d);
                K = 0x8F1BBCDCu;
            } else {
                f = b ^ c ^ d;
                K = 0xCA62C1D6u;
            }
            const uint32_t tmp = rotl(a, 5) + f + e + W[t] + K;
            e = d;
            d = c;
            c = rotl(b, 30);
            b = a;
            a = tmp;
        }
        H[0] += a;
        H[1] += b;
        H[2] += c;
        H[3] += d;
    }
    CleCrypt cle;
    for (int i = 0; i < 4; ++i) storeLE32(&cle[size_t(4 * i)], H[i]);
    return cle;
}

std::unique_ptr<CCrypt> pclCreeCrypt(int nMethode, ByteView motDePasse) {
    std::unique_ptr<CCrypt> p;
    switch (nMethode) {
        case 1:
            p = std::make_unique<CCryptHomeMade>();
            break;
        case 2:
            p = std::make_unique<CCryptRC5>(8);
            break;
        case 3:
            p = std::make_unique<CCryptRC5>(16);
            break;
        default:
            return nullptr;
    }
    p->bSetPasswordBinary(motDePasse);
    return p;
}

Octets MotDePasseEnOctets(std::wstring_view motDePasse) {
    // Code page 1252 for 0x80..0x9F (0 where the code page has no character).
    static constexpr uint16_t k1252[32] = {
        0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
    Octets o;
    o.reserve(motDePasse.size());
    bool ok = true;
    for (wchar_t wc : motDePasse) {
        const uint32_t c = uint32_t(wc);
        if (c < 0x80 || (c >= 0xA0 && c < 0x100)) {
            o.push_back(std::byte(c));
            continue;
        }
        const auto* q = std::find(std::begin(k1252), std::end(k1252), uint16_t(c));
        if (c <= 0xFFFF && c != 0 && q != std::end(k1252)) {
            o.push_back(std::byte(0x80 + (q - std::begin(k1252))));
            continue;
        }
        ok = false;
        break;
    }
    if (ok) return o;
    o.clear();
    for (wchar_t wc : motDePasse) {
        uint32_t c = uint32_t(wc);
        auto unite = [&](uint32_t u) {
            o.push_back(std::byte(u));
            o.push_back(std::byte(u >> 8));
        };
        if (c >= 0x10000 && c <= 0x10FFFF) {
            c -= 0x10000;
            unite(0xD800 + (c >> 10));
            unite(0xDC00 + (c & 0x3FF));
        } else {
            unite(c);
        }
    }
    return o;
}

}  // namespace yv::codec
