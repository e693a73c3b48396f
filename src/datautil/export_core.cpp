// Table export writers (see export_core.h).
#include "datautil/export_core.h"

#include <cstdio>
#include <vector>

#include "runtime/codepage.h"
#include "runtime/posix_io.h"
#include "runtime/unicode.h"

namespace yv::exporte {

// Defaults come first, then the swap, then clamping to 1..row count. With 10 rows: (-1, -1) gives
// (1, 10), (7, 3) gives (3, 7), and (0, 20) gives (1, 10). With 0 rows, (-1, -1) gives (1, 0), so
// nothing is walked.
Plage CalculePlage(const Source& t, int32_t nPremiere, int32_t nDerniere) {
    int32_t n = t.nLignes();
    if (nPremiere == -1) nPremiere = 1;
    if (nDerniere == -1) nDerniere = n;
    if (nPremiere > nDerniere) std::swap(nPremiere, nDerniere);
    if (nPremiere < 1) nPremiere = 1;
    if (nDerniere > n) nDerniere = n;
    return {nPremiere, nDerniere};
}

namespace {

// Calls f(row, cells) for each row of the range until the source ends.
template <typename F>
void Parcourt(const Source& t, const Plage& p, F f) {
    // One vector is sized once and reused for every row. Each row overwrites all of its cells
    // before f sees it.
    std::vector<std::wstring> cellules(static_cast<size_t>(t.nColonnes()));
    for (int32_t l = p.nPremiere; l <= p.nDerniere; ++l) {
        for (int32_t c = 1; c <= t.nColonnes(); ++c) {
            // A false answer for any cell ends the whole walk, so a partly read row is never
            // passed to f.
            if (!t.bCellule(l, c, cellules[static_cast<size_t>(c - 1)])) return;
        }
        f(l, cellules);
    }
}

std::vector<std::wstring> Titres(const Source& t) {
    std::vector<std::wstring> v;
    for (int32_t c = 1; c <= t.nColonnes(); ++c) v.push_back(t.Titre(c));
    return v;
}

// ---------------------------------------------------------------------------- RTF
const char* Prologue(uint32_t cp) {
    // Only 1251 and 1253-1256 declare a code page and a font charset. Every other value, including
    // 0 and 1252, gets the bare header.
    switch (cp) {
        case 1251:
            return "{\\rtf1\\ansi\\ansicpg1251{\\fonttbl{\\f0\\froman\\fcharset204\\fprq2 Times "
                   "New Roman "
                   "(Russian);}}\\fs0 ";
        case 1253:
            return "{\\rtf1\\ansi\\ansicpg1253{\\fonttbl{\\f0\\froman\\fcharset161\\fprq2 Times "
                   "New Roman "
                   "(Greek);}}\\fs0 ";
        case 1254:
            return "{\\rtf1\\ansi\\ansicpg1254{\\fonttbl{\\f0\\froman\\fcharset162\\fprq2 Times "
                   "New Roman "
                   "(Turkish);}}\\fs0 ";
        case 1255:
            return "{\\rtf1\\ansi\\ansicpg1255{\\fonttbl{\\f0\\froman\\fcharset177\\fprq2 Times "
                   "New Roman "
                   "(Hebrew);}}\\fs0 ";
        case 1256:
            return "{\\rtf1\\ansi\\ansicpg1256{\\fonttbl{\\f0\\froman\\fcharset178\\fprq2 Times "
                   "New Roman "
                   "(Arabic);}}\\fs0 ";
        default:
            return "{\\rtf1\\ansi ";
    }
}

// Deliberate behaviour: export-rtf-escapes (docs/deliberate-behaviour.md)
void TexteRTF(std::string& o, std::wstring_view s, uint32_t cp) {
    for (wchar_t c : s) {
        switch (c) {
            case L'\\':
                o += "\\\\";
                continue;
            case L'{':
                o += "\\{";
                continue;
            case L'}':
                o += "\\}";
                continue;
            case L'\n':
                o += "\\line ";
                continue;
            case L'\t':
                o += "\\tab ";
                continue;
            // CR is dropped because LF alone yields \line, so a CR LF pair gives one line break.
            case L'\r':
                continue;
            default:
                break;
        }
        // Printable ASCII is copied as is. The three RTF specials have already been escaped above.
        if (c >= 0x20 && c < 0x7F) {
            o += static_cast<char>(c);
            continue;
        }
        char b[8];
        int bDefaut = 0;
        // Code page 0 means the table's default, converted here as 1252. bDefaut reports that no
        // mapping existed.
        int n = WideCharToMultiByte(cp ? cp : 1252, 0, &c, 1, b, sizeof b, nullptr, &bDefaut);
        if (n == 1 && !bDefaut && c >= 0x80) {
            snprintf(b, sizeof b, "\\'%02x", static_cast<unsigned char>(b[0]));
            o += b;
        } else if (c >= 0x20 || c == 0) {
            // \uN takes a signed 16-bit number: characters above the BMP go as a surrogate pair.
            char t[32];
            auto unite = [&](uint32_t u) {
                snprintf(t, sizeof t, "\\u%d?", static_cast<int>(static_cast<int16_t>(u)));
                o += t;
            };
            uint32_t u = static_cast<uint32_t>(c);
            if (u >= 0x10000 && u <= 0x10FFFF) {
                u -= 0x10000;
                unite(0xD800 + (u >> 10));
                unite(0xDC00 + (u & 0x3FF));
            } else if (u > 0 && u < 0x10000) {
                unite(u);
            }
        }
    }
}

}  // namespace

bool bVersTexte(const Source& t, uint32_t nOptions, std::wstring_view sepColonne,
                std::wstring_view sepLigne, int32_t nPremiere, int32_t nDerniere,
                std::wstring& texte) {
    // Cleared first, so a false answer leaves texte empty.
    texte.clear();
    if (t.nColonnes() <= 0) return false;
    auto ligne = [&](const std::vector<std::wstring>& v) {
        // A separator goes before each line except the first, so the text never ends with
        // sepLigne.
        if (!texte.empty()) texte += sepLigne;
        for (size_t i = 0; i < v.size(); ++i) {
            if (i) texte += sepColonne;
            texte += v[i];
        }
    };
    if (!(nOptions & kSansTitres)) ligne(Titres(t));
    Parcourt(t, CalculePlage(t, nPremiere, nDerniere),
             [&](int32_t, const std::vector<std::wstring>& v) { ligne(v); });
    return true;
}

bool Sortie::bVide(bool bFin) {
    // A string-backed Sortie (fd -1) never writes and only reports the failure flag. After a
    // failed write, nothing more is written and every call answers false.
    if (m_fd < 0 || m_bEchec) return !m_bEchec;
    constexpr size_t kBloc = 64 << 10;
    // Bytes pile up until 64 KiB (65536) are held, unless bFin asks for all of them.
    if (m_s.size() < kBloc && !bFin) return true;
    m_bEchec = !yv::io::WriteAll(m_fd, m_s.data(), m_s.size());
    // The buffer is cleared even when the write fails.
    m_s.clear();
    return !m_bEchec;
}

bool bVersRTF(const Source& t, uint32_t nOptions, int32_t nPremiere, int32_t nDerniere,
              std::string& octets) {
    // Clearing makes the document replace whatever octets held before.
    octets.clear();
    Sortie o(octets);
    return bVersRTF(t, nOptions, nPremiere, nDerniere, o);
}

bool bVersXML(const Source& t, uint32_t nOptions, int32_t nPremiere, int32_t nDerniere, bool bIso,
              std::string& octets) {
    octets.clear();
    Sortie o(octets);
    return bVersXML(t, nOptions, nPremiere, nDerniere, bIso, o);
}

bool bVersRTF(const Source& t, uint32_t nOptions, int32_t nPremiere, int32_t nDerniere,
              Sortie& sortie) {
    const int32_t nCol = t.nColonnes();
    // A table without columns is refused before any byte is produced.
    if (nCol <= 0) return false;
    std::string& o = sortie.Tampon();
    const uint32_t cp = t.nCodePage();
    o += Prologue(cp);
    std::string entete =
        "\\trowd \\trgaph70\\trleft-70\\trbrdrt\\brdrs\\brdrw10 \\trbrdrb\\brdrs\\brdrw10 "
        "\\trbrdrl\\brdrs\\brdrw10 \\trbrdrr\\brdrs\\brdrw10 \\trbrdrh\\brdrs\\brdrw10 "
        "\\trbrdrv\\brdrs\\brdrw10 ";
    // The width 9212 is shared equally. With 4 columns, w = 2303 and the boundaries are 2233,
    // 4536, 6839 and 9142 twips. The product is taken in 64 bits.
    const int32_t w = 9212 / nCol;
    for (int32_t i = 1; i <= nCol; ++i) {
        entete +=
            "\\clvertalt\\clbrdrt\\brdrs\\brdrw10 \\clbrdrb\\brdrs\\brdrw10 "
            "\\clbrdrl\\brdrs\\brdrw10 "
            "\\clbrdrr\\brdrs\\brdrw10 \\cltxlrtb\\cellx" +
            std::to_string(int64_t{i} * w - 70);
    }
    entete += "\\pard\\plain \\nowidctlpar\\widctlpar\\intbl\\adjustright {";
    auto ligne = [&](const std::vector<std::wstring>& v) {
        // Every row repeats the full row definition entete before its cells.
        o += entete;
        for (const std::wstring& c : v) {
            TexteRTF(o, c, cp);
            o += "\\cell ";
        }
        o += "}\\pard\\plain \\nowidctlpar\\widctlpar\\intbl\\adjustright {\\row }";
        // Flushing after each row lets a file-backed Sortie write by blocks while the document is
        // produced.
        return sortie.bVide();
    };
    // A failed title row stops at once, without the closing group.
    if (!(nOptions & kSansTitres) && !ligne(Titres(t))) return false;
    bool bOk = true;
    Parcourt(t, CalculePlage(t, nPremiere, nDerniere),
             [&](int32_t, const std::vector<std::wstring>& v) { bOk = bOk && ligne(v); });
    o += "\\pard\\plain \\nowidctlpar\\widctlpar\\adjustright }";
    // The closing group is always appended. After an earlier failure, bVide(true) answers false
    // without writing.
    return bOk && sortie.bVide(true);
}

namespace {

bool bCaractereXML(uint32_t c) {
    // These are the characters allowed by XML 1.0's Char rule. Each code unit is checked alone, so
    // any surrogate value is rejected.
    if (c == 0x9 || c == 0xA || c == 0xD) return true;
    if (c < 0x20) return false;
    if (c >= 0xD800 && c <= 0xDFFF) return false;
    if (c == 0xFFFE || c == 0xFFFF) return false;
    return c <= 0x10FFFF;
}

void TexteXML(std::string& o, std::wstring_view s, bool bIso) {
    char b[16];
    for (wchar_t w : s) {
        uint32_t c = static_cast<uint32_t>(w);
        // Replacement happens before escaping, so U+FFFD is then encoded like any other character.
        if (!bCaractereXML(c)) c = 0xFFFD;
        switch (c) {
            case '&':
                o += "&amp;";
                continue;
            case '<':
                o += "&lt;";
                continue;
            case '>':
                o += "&gt;";
                continue;
            case '"':
                o += "&quot;";
                continue;
            // CR is written as a reference so that an XML parser's line-end normalisation does not
            // turn it into LF.
            case '\r':
                o += "&#13;";
                continue;
            default:
                break;
        }
        if (c < 0x80) {
            o += static_cast<char>(c);
        } else if (bIso) {
            // ISO-8859-1 bytes equal the code points 0-255, so a plain cast is the encoding.
            // U+20AC becomes "&#8364;", and the largest reference, "&#1114111;", fits in b.
            if (c <= 0xFF) {
                o += static_cast<char>(c);
            } else {
                snprintf(b, sizeof b, "&#%u;", c);
                o += b;
            }
        } else {
            // The returned byte count tells how much of b to append.
            int n = UTF32ToUTF8(c, b);
            o.append(b, static_cast<size_t>(n));
        }
    }
}

}  // namespace

bool bVersXML(const Source& t, uint32_t nOptions, int32_t nPremiere, int32_t nDerniere, bool bIso,
              Sortie& sortie) {
    const int32_t nCol = t.nColonnes();
    if (nCol <= 0) return false;
    std::string& o = sortie.Tampon();
    // The declaration names the same encoding that TexteXML uses for bIso.
    o += bIso ? "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n"
              : "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    o += "<TOVRIN_TABLE>\n";
    if (!(nOptions & kSansTitres)) {
        o += "  <TITRES>\n";
        for (int32_t c = 1; c <= nCol; ++c) {
            o += "    <COLONNE numero=\"" + std::to_string(c) + "\">";
            TexteXML(o, t.Titre(c), bIso);
            o += "</COLONNE>\n";
        }
        o += "  </TITRES>\n";
    }
    bool bOk = true;
    Parcourt(t, CalculePlage(t, nPremiere, nDerniere),
             [&](int32_t l, const std::vector<std::wstring>& v) {
                 // After a failed flush, the remaining rows add nothing to the buffer.
                 if (!bOk) return;
                 // numero is the row number as Source numbers it, from 1 within what the source
                 // yields.
                 o += "  <LIGNE numero=\"" + std::to_string(l) + "\">\n";
                 for (size_t c = 0; c < v.size(); ++c) {
                     o += "    <COLONNE numero=\"" + std::to_string(c + 1) + "\">";
                     TexteXML(o, v[c], bIso);
                     o += "</COLONNE>\n";
                 }
                 o += "  </LIGNE>\n";
                 bOk = bOk && sortie.bVide();
             });
    o += "</TOVRIN_TABLE>\n";
    return bOk && sortie.bVide(true);
}

bool bEcritFichier(const std::string& chemin, const std::function<bool(Sortie&)>& ecrit) {
    // Deliberate behaviour: files-save-link-owner (docs/deliberate-behaviour.md)
    yv::io::FileReplacement r;
    // Begin failing means no temporary file was made, so nothing is abandoned.
    if (!r.Begin(chemin)) return false;
    Sortie o(r.fd());
    // ecrit runs first, then the last bytes are flushed. If either fails, the temporary file is
    // abandoned and the existing file stays as it was.
    if (!ecrit(o) || !o.bVide(true)) {
        r.Abandon();
        return false;
    }
    return r.Commit();
}

bool bEcritFichier(const std::string& chemin, std::string_view octets) {
    // The bytes are handed over in one piece, with no Sortie involved.
    return yv::io::ReplaceFile(chemin, {octets});
}

}  // namespace yv::exporte
