/*
 * Finds line ends directly in the stream's read-ahead window: each routine peeks a block with
 * bApercu, searches it and consumes only the bytes it used with bAvance, so the stream stops just
 * past the terminator. LitJusquAInterne serves LitJusquA and LitLigne, copying blocks into the
 * line until the separator turns up, even across a block boundary; LitLigneVue skips the copy when
 * the line ends in the first window. LitLigneTexte decodes one byte or UTF-16LE unit at a time so
 * that CR also ends a line.
 */
#include "files/line_reader.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace yv::files {

namespace {

// Position of the first occurrence of sSep in p[0..n) whose offset from the start of the line
// (nDejaLu bytes before p) is a multiple of nAlign; n when there is none.
size_t nCherche(const unsigned char* p, size_t n, std::string_view sSep, size_t nDejaLu,
                size_t nAlign) {
    // sSep must not be empty, as sSep[0] is read; LitJusquA sends an empty separator to LitLigne
    // instead.
    const size_t L = sSep.size();
    const auto c0 = static_cast<unsigned char>(sSep[0]);
    if (L == 1 && nAlign == 1) {  // one byte, any offset: nothing more to compare
        const void* q = memchr(p, c0, n);
        return q ? static_cast<size_t>(static_cast<const unsigned char*>(q) - p) : n;
    }
    size_t i = 0;
    while (i + L <= n) {
        // The length n - L + 1 - i keeps a whole separator inside the block. A first-byte hit at a
        // bad offset or with a wrong tail restarts one byte later: in UTF-16LE, bytes 41 0A 00 41
        // hold 0A 00 at offset 1, which is odd, so it is not unit 000A.
        const void* q = memchr(p + i, c0, n - L + 1 - i);
        if (!q) return n;
        size_t k = static_cast<size_t>(static_cast<const unsigned char*>(q) - p);
        if ((nDejaLu + k) % nAlign == 0 && memcmp(p + k, sSep.data(), L) == 0) return k;
        i = k + 1;
    }
    return n;
}

eLecture LitJusquAInterne(IXStream& clFlux, size_t nAlign, std::string_view sSep,
                          std::string& sLigne, bool* pbTrouve = nullptr) {
    sLigne.clear();
    if (pbTrouve) *pbTrouve = false;
    const size_t L = sSep.size();
    // FIN comes only when the very first peek is empty; after that an empty peek ends a last line
    // that has no terminator, and pbTrouve stays false.
    bool bPremier = true;
    for (;;) {
        const unsigned char* p = nullptr;
        size_t n = 0;
        if (!clFlux.bApercu(&p, &n)) return eLecture::ECHEC;
        if (n == 0) return bPremier ? eLecture::FIN : eLecture::LIGNE;
        bPremier = false;
        const size_t nAvant = sLigne.size();
        // A separator that began at the end of the previous block.
        if (L > 1 && nAvant > 0) {
            // The last L - 1 line bytes plus up to L - 1 new ones hold any separator straddling
            // the boundary. With CR LF after "ab" CR (nAvant 3, nQueue 1), k 0 matches, the line
            // is cut to "ab" and 0 + 2 - 1 = 1 new byte is consumed.
            size_t nQueue = std::min(nAvant, L - 1);
            std::string t = sLigne.substr(nAvant - nQueue);
            t.append(reinterpret_cast<const char*>(p), std::min(n, L - 1));
            for (size_t k = 0; k < nQueue; ++k) {
                if ((nAvant - nQueue + k) % nAlign == 0 && k + L <= t.size() &&
                    t.compare(k, L, sSep) == 0) {
                    sLigne.resize(nAvant - nQueue + k);
                    clFlux.bAvance(k + L - nQueue);
                    if (pbTrouve) *pbTrouve = true;
                    return eLecture::LIGNE;
                }
            }
        }
        // nAvant makes offsets count from the line start, so a UTF-16 separator is taken only at
        // an even offset even when blocks have odd sizes.
        size_t k = nCherche(p, n, sSep, nAvant, nAlign);
        if (k < n) {
            sLigne.append(reinterpret_cast<const char*>(p), k);
            clFlux.bAvance(k + L);
            if (pbTrouve) *pbTrouve = true;
            return eLecture::LIGNE;
        }
        sLigne.append(reinterpret_cast<const char*>(p), n);
        clFlux.bAvance(n);
    }
}

}  // namespace

eLecture LitJusquA(IXStream& clFlux, bool bUnicode, std::string_view sSeparateur,
                   std::string& sLigne) {
    try {
        if (sSeparateur.empty()) return LitLigne(clFlux, bUnicode, sLigne);
        return LitJusquAInterne(clFlux, bUnicode ? 2 : 1, sSeparateur, sLigne);
    } catch (const std::bad_alloc&) {
        sLigne.clear();
        return eLecture::ECHEC;
    }
}

eLecture LitLigne(IXStream& clFlux, bool bUnicode, std::string& sLigne) {
    try {
        using namespace std::string_view_literals;
        bool bTrouve = false;
        eLecture e = LitJusquAInterne(clFlux, bUnicode ? 2 : 1, bUnicode ? "\n\0"sv : "\n"sv,
                                      sLigne, &bTrouve);
        // A CR belongs to the terminator only just before a line feed.
        if (e != eLecture::LIGNE || !bTrouve) return e;
        if (!bUnicode) {
            if (!sLigne.empty() && sLigne.back() == '\r') sLigne.pop_back();
        } else if (sLigne.size() >= 2 && sLigne.size() % 2 == 0 &&
                   sLigne[sLigne.size() - 2] == '\r' && sLigne.back() == '\0') {
            sLigne.resize(sLigne.size() - 2);
        }
        return e;
    } catch (const std::bad_alloc&) {
        sLigne.clear();
        return eLecture::ECHEC;
    }
}

eLecture LitLigneVue(IXStream& clFlux, bool bUnicode, std::string& sTampon, SLigneVue& l) {
    using namespace std::string_view_literals;
    l = {};
    const unsigned char* p = nullptr;
    size_t n = 0;
    if (!clFlux.bApercu(&p, &n)) return eLecture::ECHEC;
    if (n == 0) return eLecture::FIN;
    const std::string_view sSep = bUnicode ? "\n\0"sv : "\n"sv;
    const size_t k = nCherche(p, n, sSep, 0, bUnicode ? 2 : 1);
    if (k == n) {  // the line goes on past the window: copied as it is read
        // Nothing has been consumed yet, so LitLigne rereads this window from the line start.
        const eLecture e = LitLigne(clFlux, bUnicode, sTampon);
        l.vLigne = sTampon;
        return e;
    }
    // As LitLigne: a CR belongs to the terminator only just before the line feed.
    size_t nLigne = k;
    if (!bUnicode) {
        if (nLigne > 0 && p[nLigne - 1] == '\r') --nLigne;
    } else if (nLigne >= 2 && p[nLigne - 2] == '\r' && p[nLigne - 1] == 0) {
        nLigne -= 2;
    }
    l.vLigne = std::string_view(reinterpret_cast<const char*>(p), nLigne);
    // k lies before any trimmed CR, so the CR is consumed too: for "ab" CR LF, k is 3, vLigne is
    // "ab" and nAvance is 4.
    l.nAvance = k + sSep.size();
    return eLecture::LIGNE;
}

bool bFinitLigne(IXStream& clFlux, const SLigneVue& l) {
    return l.nAvance == 0 || clFlux.bAvance(l.nAvance);
}

eLecture LitLigneTexte(IXStream& clFlux, bool bUnicode, std::string& sLigne) {
    try {
        sLigne.clear();
        const size_t u = bUnicode ? 2 : 1;
        bool bPremier = true;
        bool bReste = false;  // one byte of a unit cut by the end of a block
        unsigned char cReste = 0;
        for (;;) {
            const unsigned char* p = nullptr;
            size_t n = 0;
            if (!clFlux.bApercu(&p, &n)) return eLecture::ECHEC;
            if (n == 0) {
                if (bReste) sLigne += static_cast<char>(cReste);
                return bPremier ? eLecture::FIN : eLecture::LIGNE;
            }
            bPremier = false;
            size_t i = 0;
            while (i < n) {
                uint32_t c;
                size_t nDebut = i;
                if (u == 1) {
                    c = p[i++];
                } else if (bReste) {
                    // The low byte ended the previous block and was consumed with it; this block's
                    // first byte is the high byte.
                    c = cReste | (static_cast<uint32_t>(p[i++]) << 8);
                    bReste = false;
                } else if (i + 1 < n) {
                    c = p[i] | (static_cast<uint32_t>(p[i + 1]) << 8);
                    i += 2;
                } else {
                    cReste = p[i++];
                    bReste = true;
                    continue;
                }
                if (c == '\n' || c == '\r') {
                    clFlux.bAvance(i);
                    if (c == '\r') {
                        if (!clFlux.bApercu(&p, &n)) return eLecture::ECHEC;
                        // The CR is already consumed, so this peek shows what follows it, in the
                        // next block if the CR ended one; a following LF unit is consumed with it.
                        if (n >= u && p[0] == '\n' && (u == 1 || p[1] == 0)) clFlux.bAvance(u);
                    }
                    return eLecture::LIGNE;
                }
                if (u == 1 || nDebut + 1 < i) {
                    sLigne.append(reinterpret_cast<const char*>(p + nDebut), i - nDebut);
                } else {
                    // The unit began in the previous block.
                    sLigne += static_cast<char>(c & 0xFF);
                    sLigne += static_cast<char>(c >> 8);
                }
            }
            clFlux.bAvance(n);
        }
    } catch (const std::bad_alloc&) {
        sLigne.clear();
        return eLecture::ECHEC;
    }
}

}  // namespace yv::files
