// CMoney arithmetic on 80-bit two's-complement millionths.
//
// Internally a value is split into a sign and a magnitude held in a small unsigned big number of
// six 32-bit limbs (192 bits): enough for the full product of two 80-bit magnitudes and for a
// magnitude scaled by 10^6 before a division.  Every operation works on magnitudes and checks
// that the result fits below 2^79 before storing it back, which gives one overflow rule for all
// of them: a result fits when its magnitude is at most 2^79 - 1 (so the smallest pattern -2^79 is
// never produced).
#include "numbers/money.h"

#include <charconv>
#include <cmath>
#include <cstring>

#include "runtime/hex_digit.h"

namespace yv {
namespace {

constexpr uint32_t kMillion = 1000000;

// Unsigned integer of six 32-bit limbs, least significant first.
struct Grand {
    // Limbs are stored least significant first, giving 192 bits in all.
    uint32_t l[6] = {0, 0, 0, 0, 0, 0};

    bool Zero() const {
        for (uint32_t v : l)
            if (v) return false;
        return true;
    }
    // this = this * m + add; returns the carry out of the top limb.
    uint32_t MulAdd(uint32_t m, uint32_t add) {
        uint64_t carry = add;
        for (uint32_t& v : l) {
            // This cannot overflow 64 bits, because (2^32-1)^2 + (2^32-1) < 2^64.
            uint64_t t = uint64_t(v) * m + carry;
            v = uint32_t(t);
            carry = t >> 32;
        }
        return uint32_t(carry);
    }
    // this = this / d; returns the remainder.
    uint32_t Div(uint32_t d) {
        // Single-limb long division from the top limb. rem stays below d, so cur / d fits in 32
        // bits.
        uint64_t rem = 0;
        for (int i = 5; i >= 0; --i) {
            uint64_t cur = (rem << 32) | l[i];
            l[i] = uint32_t(cur / d);
            rem = cur % d;
        }
        return uint32_t(rem);
    }
    bool Add(const Grand& o) {  // returns carry out
        uint64_t carry = 0;
        for (int i = 0; i < 6; ++i) {
            uint64_t t = uint64_t(l[i]) + o.l[i] + carry;
            l[i] = uint32_t(t);
            carry = t >> 32;
        }
        return carry != 0;
    }
    void Sub(const Grand& o) {  // this >= o
        int64_t borrow = 0;
        for (int i = 0; i < 6; ++i) {
            int64_t t = int64_t(l[i]) - o.l[i] - borrow;
            // The borrow ripples up through the limbs. The caller must ensure this >= o, otherwise
            // the result wraps.
            borrow = t < 0;
            l[i] = uint32_t(t + (borrow ? (int64_t(1) << 32) : 0));
        }
    }
    int Cmp(const Grand& o) const {
        for (int i = 5; i >= 0; --i)
            if (l[i] != o.l[i]) return l[i] < o.l[i] ? -1 : 1;
        return 0;
    }
    void Shl1() {
        for (int i = 5; i > 0; --i) l[i] = (l[i] << 1) | (l[i - 1] >> 31);
        l[0] <<= 1;
    }
    int BitLength() const {
        for (int i = 5; i >= 0; --i)
            if (l[i]) return i * 32 + 32 - __builtin_clz(l[i]);
        return 0;
    }
    bool Bit(int n) const { return (l[n / 32] >> (n % 32)) & 1; }
    void SetBit(int n) { l[n / 32] |= uint32_t(1) << (n % 32); }
    // Fits in a CMoney magnitude: below 2^79.
    bool FitsMagnitude() const { return l[5] == 0 && l[4] == 0 && l[3] == 0 && l[2] < 0x8000; }
    static Grand Of(uint64_t v) {
        Grand g;
        g.l[0] = uint32_t(v);
        g.l[1] = uint32_t(v >> 32);
        return g;
    }
    uint64_t Low64() const { return uint64_t(l[0]) | (uint64_t(l[1]) << 32); }
};

Grand Mul(const Grand& a, const Grand& b) {  // product truncated to 192 bits
    uint32_t r[12] = {};
    for (int i = 0; i < 6; ++i) {
        uint64_t carry = 0;
        // Zero limbs of a add nothing and are skipped.
        if (!a.l[i]) continue;
        for (int j = 0; j + i < 12 && j < 6; ++j) {
            uint64_t t = uint64_t(a.l[i]) * b.l[j] + r[i + j] + carry;
            r[i + j] = uint32_t(t);
            carry = t >> 32;
        }
        // Any carry left over is pushed into the upper half of the 12-limb product.
        for (int k = i + 6; carry && k < 12; ++k) {
            uint64_t t = uint64_t(r[k]) + carry;
            r[k] = uint32_t(t);
            carry = t >> 32;
        }
    }
    Grand g;
    bool high = false;
    for (int i = 0; i < 12; ++i) {
        if (i < 6)
            g.l[i] = r[i];
        else if (r[i])
            high = true;
    }
    if (high) g.l[5] = 0xFFFFFFFF;  // saturate: can never fit a magnitude
    return g;
}

// q = a / b (b != 0), truncated.
Grand DivGrand(const Grand& a, const Grand& b) {
    Grand q, r;
    // Restoring binary long division, one bit of a at a time from its top bit. r stays below b, so
    // Shl1 never loses a bit for the magnitudes used here.
    for (int i = a.BitLength() - 1; i >= 0; --i) {
        r.Shl1();
        if (a.Bit(i)) r.l[0] |= 1;
        if (r.Cmp(b) >= 0) {
            r.Sub(b);
            q.SetBit(i);
        }
    }
    return q;
}

bool Negative(const CMoney& m) {
    // The sign is bit 79, the top bit of the fifth 16-bit word.
    return (m.m_awMot[4] & 0x8000) != 0;
}

void Negate(CMoney& m) {
    // Two's complement negation: invert each word and add 1, carrying across all five words.
    // Negating -2^79 gives -2^79 again.
    uint32_t carry = 1;
    for (uint16_t& w : m.m_awMot) {
        uint32_t t = uint32_t(uint16_t(~w)) + carry;
        w = uint16_t(t);
        carry = t >> 16;
    }
}

// Raw 80-bit pattern as an unsigned number.
Grand Raw(const CMoney& m) {
    Grand g;
    // The five 16-bit words, low word first, are packed into the two low limbs and the low half of
    // the third.
    g.l[0] = m.m_awMot[0] | (uint32_t(m.m_awMot[1]) << 16);
    g.l[1] = m.m_awMot[2] | (uint32_t(m.m_awMot[3]) << 16);
    g.l[2] = m.m_awMot[4];
    return g;
}

CMoney FromRaw(const Grand& g) {
    CMoney m;
    m.m_awMot[0] = uint16_t(g.l[0]);
    m.m_awMot[1] = uint16_t(g.l[0] >> 16);
    m.m_awMot[2] = uint16_t(g.l[1]);
    m.m_awMot[3] = uint16_t(g.l[1] >> 16);
    m.m_awMot[4] = uint16_t(g.l[2]);
    return m;
}

// Magnitude (up to 2^79 for the smallest pattern) and sign.
Grand Magnitude(const CMoney& m, bool& neg) {
    neg = Negative(m);
    if (!neg) return Raw(m);
    CMoney t = m;
    Negate(t);
    Grand g = Raw(t);
    if (Negative(t)) g.l[2] = 0x8000;  // -2^79: its negation is itself, as unsigned it is 2^79
    return g;
}

// Stores sign and magnitude; false when the magnitude does not fit (>= 2^79).
bool Store(CMoney& out, const Grand& mag, bool neg) {
    // A magnitude of 2^79 fails even for a negative result, so the pattern -2^79 is never stored.
    if (!mag.FitsMagnitude()) return false;
    CMoney m = FromRaw(mag);
    if (neg) Negate(m);
    out = m;
    return true;
}

uint32_t Pow10(int n) {
    uint32_t p = 1;
    while (n-- > 0) p *= 10;
    return p;
}

template <typename CharT>
CMoney* ReadDecimal(CMoney& m, std::basic_string_view<CharT> text) {
    size_t i = 0;
    while (i < text.size() && text[i] == CharT(' ')) ++i;
    bool neg = false;
    if (i < text.size()) {
        uint32_t c = uint32_t(std::make_unsigned_t<CharT>(text[i]));
        // The full-width plus and minus are also accepted. They can only match in wide text,
        // because a char never exceeds 0xFF.
        if (c == '+' || c == 0xFF0B) {
            ++i;
        } else if (c == '-' || c == 0xFF0D) {
            neg = true;
            ++i;
        }
    }
    Grand v;
    int decimals = 0;
    bool inDecimals = false;
    for (; i < text.size(); ++i) {
        uint32_t c = uint32_t(std::make_unsigned_t<CharT>(text[i]));
        // Only the first '.' starts the decimals. A second '.' or a comma ends the reading.
        if (c == '.' && !inDecimals) {
            inDecimals = true;
            continue;
        }
        // Reading stops without error at the first other character, so "12abc" reads as 12, and an
        // empty or sign-only text reads as 0.
        if (c < '0' || c > '9') break;
        // Decimals beyond the sixth are dropped, not rounded: "0.1234567" gives 123456 millionths.
        if (inDecimals && decimals == 6) break;
        // Overflow is checked after every digit, so a long run of digits fails early and does not
        // wrap.
        if (v.MulAdd(10, c - '0') || !v.FitsMagnitude()) return nullptr;
        if (inDecimals) ++decimals;
    }
    // Pads to millionths: "1.5" reads as 15, then three more multiplications give 1500000.
    for (; decimals < 6; ++decimals)
        if (v.MulAdd(10, 0) || !v.FitsMagnitude()) return nullptr;
    return Store(m, v, neg) ? &m : nullptr;
}

std::string Digits(Grand g, uint32_t base) {
    if (g.Zero()) return "0";
    char buf[100];
    int n = 0;
    while (!g.Zero()) buf[n++] = "0123456789ABCDEF"[g.Div(base)];
    std::string s;
    while (n) s.push_back(buf[--n]);
    return s;
}

// Rounds the magnitude to n decimals; mode 0 half away from zero, -1 toward minus infinity,
// +1 toward plus infinity.
// Deliberate behaviour: money-round-overflow (docs/deliberate-behaviour.md)
CMoney* Round(CMoney& m, int n, int mode) {
    // At 6 decimals or more the value already has that precision and is returned as is. A negative
    // n acts as 0.
    if (n >= 6) return &m;
    if (n < 0) n = 0;
    bool neg;
    Grand mag = Magnitude(m, neg);
    // unit is the number of millionths per kept step: n 2 gives 10^4.
    const uint32_t unit = Pow10(6 - n);
    if (mode == 0) {
        // Adds half a step to the magnitude and then drops the remainder, which rounds half away
        // from zero for both signs. For 1.234567 to 2 decimals: 1234567 + 5000 = 1239567,
        // remainder 9567, giving 1230000.
        if (mag.Add(Grand::Of(unit / 2))) return nullptr;
        Grand t = mag;
        mag.Sub(Grand::Of(t.Div(unit)));
    } else {
        Grand t = mag;
        uint32_t rem = t.Div(unit);
        mag.Sub(Grand::Of(rem));
        // The value moves away from zero only when the direction matches the sign (down for
        // negatives, up for positives). Otherwise truncating the magnitude already rounds the
        // right way: -1.5 to 0 decimals going down gives -2.
        bool away = rem != 0 && ((mode < 0) == neg);
        if (away && mag.Add(Grand::Of(unit))) return nullptr;
    }
    if (mag.Zero()) neg = false;
    return Store(m, mag, neg) ? &m : nullptr;
}

// Integer part truncated toward zero, as sign and magnitude (always below 2^60).
uint64_t TruncatedUnits(const CMoney& m, bool& neg) {
    Grand mag = Magnitude(m, neg);
    mag.Div(kMillion);
    return mag.Low64();
}

}  // namespace

CMoney* pstChaineVersMonetaire(CMoney& m, std::wstring_view text) {
    return ReadDecimal(m, text);
}
CMoney* pstChaineVersMonetaire(CMoney& m, std::string_view text) {
    return ReadDecimal(m, text);
}

std::string pszMonetaireVersChaineC(const CMoney& m) {
    bool neg;
    Grand mag = Magnitude(m, neg);
    uint32_t frac = mag.Div(kMillion);
    std::string s = neg && !(mag.Zero() && frac == 0) ? "-" : "";
    s += Digits(mag, 10);
    if (frac) {
        char d[8];
        // The fraction is written as six digits with leading zeros, then its trailing zeros are
        // cut: 50000 millionths gives ".05".
        for (int i = 5; i >= 0; --i) {
            d[i] = char('0' + frac % 10);
            frac /= 10;
        }
        int len = 6;
        while (d[len - 1] == '0') --len;
        s.push_back('.');
        s.append(d, size_t(len));
    }
    return s;
}

std::wstring MonetaireVersChaineW(const CMoney& m) {
    std::string s = pszMonetaireVersChaineC(m);
    // The text holds only ASCII digits, '-' and '.', so each byte widens to the same character.
    return std::wstring(s.begin(), s.end());
}

std::string pszMonetaireVersChaineHexa(const CMoney& m) {
    // Prints the raw 80-bit pattern, so a negative value shows as its two's complement: -1
    // millionth is twenty F digits.
    return Digits(Raw(m), 16);
}
std::string pszMonetaireVersChaineOctale(const CMoney& m) {
    return Digits(Raw(m), 8);
}

CMoney* pstChaineHexaVersMonetaire(CMoney& m, std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
        text.remove_prefix(2);
    Grand g;
    for (char c : text) {
        const int d = nValeurChiffreHexa(c);
        if (d < 0) return nullptr;
        // Fails once the value needs more than 80 bits. An empty text after trimming reads as 0.
        if (g.MulAdd(16, uint32_t(d)) || g.l[3] || g.l[4] || g.l[5] || g.l[2] > 0xFFFF)
            return nullptr;
    }
    m = FromRaw(g);
    return &m;
}

CMoney* pstInt32VersMonetaire(CMoney& m, int32_t i) {
    // The magnitude of an int32 times 10^6 is below 2^52, so this always fits.
    return pstTresLongVersMonetaire(m, i);
}

CMoney* pstTresLongVersMonetaire(CMoney& m, int64_t i) {
    bool neg = i < 0;
    uint64_t mag = neg ? uint64_t(0) - uint64_t(i) : uint64_t(i);
    Grand g = Grand::Of(mag);
    // The product is below 2^84, so no carry leaves the 192 bits, and Store rejects anything at or
    // above 2^79.
    g.MulAdd(kMillion, 0);
    return Store(m, g, neg) ? &m : nullptr;
}

CMoney* pstTresLongSansSigneVersMonetaire(CMoney& m, uint64_t u) {
    Grand g = Grand::Of(u);
    g.MulAdd(kMillion, 0);
    return Store(m, g, false) ? &m : nullptr;
}

CMoney* pstDoubleVersMonetaire(CMoney& m, double d) {
    // Any value whose magnitude reaches 1e18 is out of range; refusing early keeps the text
    // short and rules out infinities and not-a-number.
    if (!(std::fabs(d) < 1e18)) return nullptr;
    char buf[64];
    // Formats with exactly six decimals and reads the text back. Values between about 6.04e17
    // (2^79 / 10^6) and 1e18 still fail in the reader's fit check.
    auto r = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::fixed, 6);
    if (r.ec != std::errc()) return nullptr;
    return ReadDecimal(m, std::string_view(buf, size_t(r.ptr - buf)));
}

bool bMonetaireVersInt32(const CMoney& m, int32_t& out) {
    bool neg;
    uint64_t u = TruncatedUnits(m, neg);
    // The negative side allows one more unit: -2147483648.9 truncates to 2147483648 and is
    // accepted.
    if (neg ? u > uint64_t(INT32_MAX) + 1 : u > uint64_t(INT32_MAX)) return false;
    out = int32_t(neg ? -int64_t(u) : int64_t(u));
    return true;
}

int32_t lMonetaireVersInt32(const CMoney& m) {
    // Keeps the low 32 bits of the integer part, so out-of-range values wrap rather than fail.
    return int32_t(uint32_t(lMonetaireVersTresLong(m)));
}

bool bMonetaireVersTresLong(const CMoney& m, int64_t& out) {
    out = lMonetaireVersTresLong(m);  // the integer part of any CMoney fits 64 bits
    return true;
}

int64_t lMonetaireVersTresLong(const CMoney& m) {
    bool neg;
    uint64_t u = TruncatedUnits(m, neg);
    return neg ? -int64_t(u) : int64_t(u);
}

bool bMonetaireVersTresLongSansSigne(const CMoney& m, uint64_t& out) {
    bool neg;
    uint64_t u = TruncatedUnits(m, neg);
    // Negative integer parts fail, but -0.5 truncates to 0 and succeeds.
    if (neg && u) return false;
    out = neg ? 0 : u;
    return true;
}

uint64_t lMonetaireVersTresLongSansSigne(const CMoney& m) {
    // A negative integer part wraps to its 64-bit two's complement.
    return uint64_t(lMonetaireVersTresLong(m));
}

double dMonetaireVersDouble(const CMoney& m) {
    // The value goes through the exact decimal text, so the result is the double from_chars reads
    // from that text.
    std::string s = pszMonetaireVersChaineC(m);
    double d = 0;
    std::from_chars(s.data(), s.data() + s.size(), d);
    return d;
}

CMoney* pstAddMonetaire(CMoney& a, const CMoney& b) {
    CMoney r;
    uint32_t carry = 0;
    // The raw patterns are added word by word, and the carry out of the top word is dropped, as in
    // two's complement.
    for (int i = 0; i < 5; ++i) {
        uint32_t t = uint32_t(a.m_awMot[i]) + b.m_awMot[i] + carry;
        r.m_awMot[i] = uint16_t(t);
        carry = t >> 16;
    }
    bool na = Negative(a), nb = Negative(b), nr = Negative(r);
    // Overflow is only possible when both operands share a sign and the result's sign differs. In
    // that case a is left unchanged.
    if (na == nb && nr != na) return nullptr;
    // The -2^79 pattern is refused, keeping the rule that every magnitude stays below 2^79.
    if (r.m_awMot[4] == 0x8000 && !r.m_awMot[3] && !r.m_awMot[2] && !r.m_awMot[1] && !r.m_awMot[0])
        return nullptr;
    a = r;
    return &a;
}

CMoney* pstSubMonetaire(CMoney& a, const CMoney& b) {
    bool nb;
    Grand mb = Magnitude(b, nb);
    CMoney neg;
    if (!Store(neg, mb, !nb)) return nullptr;  // -(-2^79) does not exist
    return pstAddMonetaire(a, neg);
}

CMoney* pstMulMonetaire(CMoney& a, const CMoney& b) {
    bool na, nb;
    Grand p = Mul(Magnitude(a, na), Magnitude(b, nb));
    // The product of two millionth counts carries 12 decimals, and the division truncates it back
    // to six: 1.5 × 1.5 gives 2.25e12 / 1e6 = 2250000.
    p.Div(kMillion);
    bool neg = (na != nb) && !p.Zero();
    return Store(a, p, neg) ? &a : nullptr;
}

CMoney* pstDivMonetaire(CMoney& a, const CMoney& b) {
    bool na, nb;
    Grand den = Magnitude(b, nb);
    // Division by zero fails and leaves a unchanged.
    if (den.Zero()) return nullptr;
    Grand num = Magnitude(a, na);
    // The dividend is scaled first so the quotient keeps six decimals: 1 / 3 gives 10^12 / 10^6 =
    // 333333.
    num.MulAdd(kMillion, 0);  // below 2^100: no carry out of 192 bits
    Grand q = DivGrand(num, den);
    bool neg = (na != nb) && !q.Zero();
    return Store(a, q, neg) ? &a : nullptr;
}

bool bIncrementeMonetaire(CMoney& m) {
    // Overflow is decided by pstAddMonetaire, which leaves m unchanged and makes this return
    // false.
    return pstAddMonetaire(m, gstMillion) != nullptr;
}
bool bDecrementeMonetaire(CMoney& m) {
    return pstAddMonetaire(m, gstMoinsMillion) != nullptr;
}

void NegMonetaire(CMoney& m) {
    // There is no overflow check: the pattern -2^79 negates to itself.
    Negate(m);
}

CMoney* pstAbsMonetaire(CMoney& m) {
    bool neg;
    Grand mag = Magnitude(m, neg);
    // Fails only for the pattern -2^79, whose magnitude does not fit.
    return Store(m, mag, false) ? &m : nullptr;
}

int nCmpMonetaire(const CMoney& a, const CMoney& b) {
    // The signed top words decide first. The lower words then compare unsigned, which orders two's
    // complement values correctly.
    int16_t ta = int16_t(a.m_awMot[4]), tb = int16_t(b.m_awMot[4]);
    if (ta != tb) return ta < tb ? -1 : 1;
    for (int i = 3; i >= 0; --i)
        if (a.m_awMot[i] != b.m_awMot[i]) return a.m_awMot[i] < b.m_awMot[i] ? -1 : 1;
    return 0;
}

int nCmpMonetaireEtInt32(const CMoney& a, int32_t i) {
    CMoney b;
    pstInt32VersMonetaire(b, i);  // always fits
    return nCmpMonetaire(a, b);
}

bool bMonetaireZero(const CMoney& m) {
    for (uint16_t w : m.m_awMot)
        if (w) return false;
    return true;
}

bool bMonetaireNegatif(const CMoney& m) {
    return Negative(m);
}

CMoney* pstEntMonetaire(CMoney& m) {
    // The integer part is taken toward minus infinity, so -1.5 gives -2.
    return Round(m, 0, -1);
}

CMoney* pstDecMonetaire(CMoney& m) {
    bool neg;
    Grand mag = Magnitude(m, neg);
    // The fraction comes from the magnitude, so the sign is lost: the decimal part of -1.25 is
    // +0.25.
    uint32_t frac = mag.Div(kMillion);
    m = FromRaw(Grand::Of(frac));
    return &m;
}

CMoney* pstArrMonetaire(CMoney& m, int n) {
    return Round(m, n, 0);
}
CMoney* pstArrMonetaireInf(CMoney& m, int n) {
    return Round(m, n, -1);
}
CMoney* pstArrMonetaireSup(CMoney& m, int n) {
    return Round(m, n, 1);
}

void SetMonetaireToMin(CMoney& m) {
    // This is -2^79, a pattern that Store never produces.
    m = CMoney{{0, 0, 0, 0, 0x8000}};
}
void SetMonetaireToMax(CMoney& m) {
    m = CMoney{{0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0x7FFF}};
}

std::array<uint8_t, 10> MonetaireVersCle(const CMoney& m) {
    std::array<uint8_t, 10> k;
    for (int i = 0; i < 10; ++i) {
        // Key bytes run most significant first. Flipping the sign bit below makes plain unsigned
        // byte order agree with nCmpMonetaire.
        uint16_t w = m.m_awMot[(9 - i) / 2];
        k[size_t(i)] = uint8_t((9 - i) % 2 ? w >> 8 : w);
    }
    k[0] ^= 0x80;
    return k;
}

CMoney CleVersMonetaire(const std::array<uint8_t, 10>& key) {
    CMoney m{};
    for (int i = 0; i < 10; ++i) {
        uint8_t b = key[size_t(i)];
        if (i == 0) b ^= 0x80;
        int byte = 9 - i;
        // Reverses MonetaireVersCle: the sign bit is restored and each byte is put back in its
        // word.
        m.m_awMot[byte / 2] |= uint16_t(byte % 2 ? b << 8 : b);
    }
    return m;
}

CMoney MonetaireDepuisMillioniemes(int64_t millionths) {
    bool neg = millionths < 0;
    uint64_t mag = neg ? uint64_t(0) - uint64_t(millionths) : uint64_t(millionths);
    CMoney m;
    // The result of Store is ignored because an int64 magnitude of at most 2^63 always fits below
    // 2^79.
    Store(m, Grand::Of(mag), neg);
    return m;
}

}  // namespace yv
