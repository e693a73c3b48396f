// Hexadecimal dumps of buffers and their reading back, integers and reals at an offset of a
// buffer, integers in hexadecimal.
#include "numbers/hex.h"

#include <cstring>

#include "runtime/hex_digit.h"

namespace yv::num {
namespace {

// Option bits must be removed before this check, because 0x104 or 0x102 would fail it.
bool UniteValide(int32_t n) {
    return n == 1 || n == 2 || n == 4;
}

// Writes exactly `chiffres` upper-case digits, most significant first, so leading zeros are kept:
// v 0x2A with 4 digits gives "002A".
void AjouteHexa(std::wstring& s, uint64_t v, int chiffres) {
    static const wchar_t kHexa[] = L"0123456789ABCDEF";
    for (int i = chiffres - 1; i >= 0; --i) s.push_back(kHexa[(v >> (4 * i)) & 0xF]);
}

void AjouteDump(std::wstring& s, std::span<const std::byte> ligne) {
    for (std::byte b : ligne) {
        const unsigned c = unsigned(b);
        // Bytes 0x20 through 0x7F are written as the same code point and all others as '.', so
        // each byte of the line takes exactly one character.
        s.push_back(c >= 0x20 && c <= 0x7F ? wchar_t(c) : L'.');
    }
}

// Offset and size checks shared by the buffer readers.
ErreurNombre Verifie(std::span<const std::byte> data, int64_t pos, int32_t taille, bool reel) {
    if (pos < 0) return ErreurNombre::PositionNegative;
    const bool tailleOk = reel ? (taille == 4 || taille == 8)
                               : (taille == 1 || taille == 2 || taille == 4 || taille == 8);
    if (!tailleOk) return ErreurNombre::TailleUniteInvalide;
    // The bound is tested by subtraction so that pos + taille cannot overflow. With 10 bytes, pos
    // 8 and taille 4, 10 - 8 = 2 < 4 gives PositionHorsBuffer.
    if (uint64_t(pos) > data.size() || data.size() - uint64_t(pos) < uint64_t(taille))
        return ErreurNombre::PositionHorsBuffer;
    return ErreurNombre::Aucune;
}

uint64_t LitLE(const std::byte* p, int n) {
    uint64_t v = 0;
    // The loop runs from the last byte down so that p[0] ends in the lowest bits: bytes 01 02 read
    // as 0x0201.
    for (int i = n - 1; i >= 0; --i) v = (v << 8) | uint64_t(p[i]);
    return v;
}

}  // namespace

ErreurNombre BufferVersHexa(std::span<const std::byte> data, int32_t nUnite, int32_t nLigne,
                            std::wstring& resultat) {
    resultat.clear();
    // Both option bits are taken out before validation, so a unit of 0x104 is a 4-byte unit with a
    // dump.
    const bool dump = nUnite & HEXA_DUMP;
    nUnite &= ~HEXA_DUMP;
    const bool grandBoutien = nLigne & HEXA_GRAND_BOUTIEN;
    nLigne &= ~HEXA_GRAND_BOUTIEN;
    if (!UniteValide(nUnite)) return ErreurNombre::TailleUniteInvalide;
    // A zero or negative line length falls back to 16 bytes per line.
    const size_t ligne = nLigne <= 0 ? 16 : size_t(nLigne);
    size_t pos = 0, debutLigne = 0, compte = 0;
    while (pos < data.size()) {
        // A tail shorter than the unit is written one byte at a time. Five bytes 01..05 with unit
        // 4 give "04030201 05".
        const size_t n = data.size() - pos >= size_t(nUnite) ? size_t(nUnite) : 1;
        uint64_t v = 0;
        for (size_t i = 0; i < n; ++i) {
            // In little-endian order the unit's last byte is taken first, so it ends up in the
            // high digits.
            const size_t k = grandBoutien ? i : n - 1 - i;
            v = (v << 8) | uint64_t(data[pos + k]);
        }
        AjouteHexa(resultat, v, int(2 * n));
        pos += n;
        compte += n;
        // A break is written only when more data follows, so the text never ends with CR LF.
        // Because compte is compared with >=, a line length that is not a multiple of the unit
        // breaks at the first unit that reaches it: length 6 with unit 4 breaks every 8 bytes.
        if (compte >= ligne && pos < data.size()) {
            if (dump) {
                resultat.push_back(L' ');
                AjouteDump(resultat, data.subspan(debutLigne, pos - debutLigne));
            }
            resultat += L"\r\n";
            compte = 0;
            debutLigne = pos;
        } else if (pos < data.size()) {
            resultat.push_back(L' ');
        }
    }
    // The last line is dumped here, since the loop dumps only lines that are followed by a break.
    if (compte > 0 && dump) {
        resultat.push_back(L' ');
        AjouteDump(resultat, data.subspan(debutLigne, pos - debutLigne));
    }
    return ErreurNombre::Aucune;
}

ErreurNombre HexaVersBuffer(std::wstring_view texte, int32_t nUnite,
                            std::vector<std::byte>& resultat, std::wstring& sMorceau) {
    resultat.clear();
    sMorceau.clear();
    if (!UniteValide(nUnite)) return ErreurNombre::TailleUniteInvalide;
    // A piece holds at most two digits per byte of the unit, and longer runs are split. With unit
    // 2, "0102030405" reads as "0102", "0304" and "05".
    const size_t max = 2 * size_t(nUnite);
    size_t pos = 0;
    while (pos < texte.size()) {
        // Deliberate behaviour: hexa-short-piece (docs/deliberate-behaviour.md)
        size_t fin = pos;
        while (fin < texte.size() && fin - pos < max && texte[fin] != L' ' && texte[fin] != L'\r' &&
               texte[fin] != L'\n')
            ++fin;
        // The piece must start with a digit; it is then read as strtoul reads base 16: an
        // optional "0x" before a digit, then digits up to the first character that is not one.
        if (fin == pos || nValeurChiffreHexa(texte[pos]) < 0) {
            // The reported piece is up to max characters from the start of the bad piece, and any
            // bytes already read are discarded.
            sMorceau = std::wstring(texte.substr(pos, max));
            resultat.clear();
            return ErreurNombre::HexaInvalide;
        }
        size_t i = pos;
        // "0x" is skipped only when a digit follows it inside the piece, so with unit 1 the piece
        // "0x" reads as 0.
        if (fin - pos >= 3 && texte[pos] == L'0' &&
            (texte[pos + 1] == L'x' || texte[pos + 1] == L'X') &&
            nValeurChiffreHexa(texte[pos + 2]) >= 0)
            i += 2;
        const size_t premier = i;
        uint64_t v = 0;
        // Reading stops at the first character that is not a hexadecimal digit, so the rest of the
        // piece is ignored.
        for (int d; i < fin && (d = nValeurChiffreHexa(texte[i])) >= 0; ++i)
            v = (v << 4) | uint64_t(d);
        // A full piece gives a unit; a shorter one the bytes its digits hold.
        const size_t octets = fin - pos == max ? size_t(nUnite) : (i - premier + 1) / 2;
        for (size_t k = 0; k < octets; ++k) resultat.push_back(std::byte(v >> (8 * k)));
        pos = fin;
        // At most one space, then one CR and one LF, are skipped. A second space makes the next
        // piece empty, and that piece fails.
        if (pos < texte.size() && texte[pos] == L' ') ++pos;
        if (pos < texte.size() && texte[pos] == L'\r') ++pos;
        if (pos < texte.size() && texte[pos] == L'\n') ++pos;
    }
    return ErreurNombre::Aucune;
}

ErreurNombre BufferVersEntier(std::span<const std::byte> data, int64_t nPosition, int32_t nTaille,
                              uint64_t& resultat) {
    resultat = 0;
    ErreurNombre e = Verifie(data, nPosition, nTaille, false);
    // The value is read only after every check passes, so on failure the result stays 0.
    if (e == ErreurNombre::Aucune) resultat = LitLE(data.data() + nPosition, nTaille);
    return e;
}

ErreurNombre BufferVersReel(std::span<const std::byte> data, int64_t nPosition, int32_t nTaille,
                            double& resultat) {
    resultat = 0;
    ErreurNombre e = Verifie(data, nPosition, nTaille, true);
    if (e != ErreurNombre::Aucune) return e;
    const uint64_t bits = LitLE(data.data() + nPosition, nTaille);
    // The 4-byte pattern is copied into a float and widened to double. The 8-byte pattern is
    // copied directly.
    if (nTaille == 4) {
        const uint32_t b32 = uint32_t(bits);
        float f;
        std::memcpy(&f, &b32, 4);
        resultat = f;
    } else {
        std::memcpy(&resultat, &bits, 8);
    }
    return ErreurNombre::Aucune;
}

std::wstring EntierVersHexa(uint64_t valeur, int nChiffres) {
    int n = 1;
    while (n < 16 && (valeur >> (4 * n)) != 0) ++n;
    // The requested width is capped at 16 digits. A zero or negative width leaves the minimal
    // count.
    if (nChiffres > 16) nChiffres = 16;
    if (n < nChiffres) n = nChiffres;
    std::wstring s;
    AjouteHexa(s, valeur, n);
    return s;
}

ErreurNombre HexaVersEntier(std::wstring_view t, uint64_t& resultat) {
    resultat = 0;
    while (!t.empty() && (t.front() == L' ' || t.front() == L'\t')) t.remove_prefix(1);
    while (!t.empty() && (t.back() == L' ' || t.back() == L'\t')) t.remove_suffix(1);
    // A lone "0x" becomes empty and fails just below.
    if (t.size() >= 2 && t[0] == L'0' && (t[1] == L'x' || t[1] == L'X')) t.remove_prefix(2);
    if (t.empty()) return ErreurNombre::HexaInvalide;
    uint64_t v = 0;
    for (wchar_t c : t) {
        const int d = nValeurChiffreHexa(c);
        // The top four bits are tested before the shift would drop them, so a 17th significant
        // digit fails while any number of leading zeros passes.
        if (d < 0 || (v >> 60) != 0) return ErreurNombre::HexaInvalide;
        v = (v << 4) | uint64_t(d);
    }
    resultat = v;
    return ErreurNombre::Aucune;
}

}  // namespace yv::num
