// INI files: decoding, reading, editing and atomic writing (format in ini_core.h).
#include "datautil/ini_core.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <cwctype>

#include "datautil/casse.h"
#include "runtime/posix_io.h"
#include "runtime/unicode.h"

namespace yv::ini {

namespace {

// Compares two texts of equal length character by character, falling back to `casse::Majuscule`
// only where the raw characters differ; texts of different lengths are never equal.
bool bEgalSansCasse(std::wstring_view a, std::wstring_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i] != b[i] && casse::Majuscule(a[i]) != casse::Majuscule(b[i])) return false;
    }
    return true;
}

bool bBlanc(wchar_t c) {
    return c == L' ' || c == L'\t';
}

// Header name of a line, or nullopt when it is not a header.
std::optional<std::wstring_view> NomEntete(std::wstring_view ligne, bool bSauteBlancs) {
    size_t i = 0;
    if (bSauteBlancs) {
        while (i < ligne.size() && bBlanc(ligne[i])) ++i;
    }
    // The name runs from just after "[" to the first "]" after it, and anything after that "]" is
    // ignored: "[Sec] x" gives "Sec", and "[Sec" without "]" is no header.
    if (i >= ligne.size() || ligne[i] != L'[') return std::nullopt;
    size_t fin = ligne.find(L']', i + 1);
    if (fin == std::wstring_view::npos) return std::nullopt;
    return ligne.substr(i + 1, fin - i - 1);
}

// Lines are kept with their CR when the file has CRLF line ends; readers strip it here, and
// `Modifie` puts it back on a line it replaces.
std::wstring_view SansCR(std::wstring_view ligne) {
    if (!ligne.empty() && ligne.back() == L'\r') ligne.remove_suffix(1);
    return ligne;
}

// Whether the line is a key line for cle.
bool bLigneCle(std::wstring_view ligne, std::wstring_view cle, bool bSansCasse) {
    // A key line is the key, compared by case or not, then "=" or a blank, with an "=" somewhere:
    // for key "Nom", "Nom = x" and "Nom\t=x" match, but "Nom2=x" and "Nom x" do not.
    if (ligne.size() <= cle.size()) return false;
    std::wstring_view debut = ligne.substr(0, cle.size());
    if (bSansCasse ? !bEgalSansCasse(debut, cle) : debut != cle) return false;
    wchar_t c = ligne[cle.size()];
    if (c != L'=' && !bBlanc(c)) return false;
    return ligne.find(L'=') != std::wstring_view::npos;
}

// Index of the header line of a section, or npos.
size_t TrouveSection(const Document& doc, std::wstring_view section, bool bSauteBlancs) {
    // Only the first matching header counts, and section names always compare without case.
    // Readers pass `bSauteBlancs` true and `Modifie` passes false, so an indented header is read
    // but not found when writing.
    for (size_t i = 0; i < doc.lignes.size(); ++i) {
        auto nom = NomEntete(SansCR(doc.lignes[i]), bSauteBlancs);
        if (nom && bEgalSansCasse(*nom, section)) return i;
    }
    return std::wstring::npos;
}

// FNV-1a of a text in upper case (the index's hashes).
uint64_t HashMajuscule(std::wstring_view s) {
    // Each character is upper-cased before hashing, so keys and sections differing only by case
    // get the same hash, as the case-blind comparisons need.
    uint64_t h = 0xCBF29CE484222325ull;
    for (wchar_t c : s) {
        h ^= static_cast<uint32_t>(casse::Majuscule(c));
        h *= 0x100000001B3ull;
    }
    return h;
}

bool bDelimiteurCle(wchar_t c) {
    return c == L'=' || bBlanc(c);
}

// The head of a key or key line: the text before its first "=", space or tab.
std::wstring_view Tete(std::wstring_view s) {
    size_t i = 0;
    while (i < s.size() && !bDelimiteurCle(s[i])) ++i;
    return s.substr(0, i);
}

// Windows-1252 bytes -> characters, as a table.
struct Table1252 {
    // Built once on first use, inside `DecodeLigne`, so that ANSI decoding is one table lookup per
    // byte.
    wchar_t car[256];
    Table1252() {
        for (int i = 0; i < 256; ++i) car[i] = STR_FromCP1252(static_cast<unsigned char>(i));
    }
};

// Decodes one line's bytes (without its LF) into `ligne`.
void DecodeLigne(std::string_view octets, Encodage enc, std::wstring& ligne) {
    switch (enc) {
        case Encodage::Ansi: {
            static const Table1252 table;
            ligne.resize(octets.size());
            for (size_t i = 0; i < octets.size(); ++i)
                ligne[i] = table.car[static_cast<unsigned char>(octets[i])];
            return;
        }
        case Encodage::Utf8: {
            // Lengths beyond `int` cannot be passed to the converters; such a line, like an
            // undecodable one (count 0 or less), stays empty.
            if (octets.size() > static_cast<size_t>(INT_MAX)) return;
            const int n = static_cast<int>(octets.size());
            const int nCar = nUTF8ToWide(octets.data(), n, nullptr, 0);
            if (nCar <= 0) return;
            // One extra character for the terminator the converter writes, removed again by the
            // resize below.
            ligne.resize(static_cast<size_t>(nCar) + 1);
            nUTF8ToWide(octets.data(), n, ligne.data(), nCar + 1);
            ligne.resize(static_cast<size_t>(nCar));
            return;
        }
        case Encodage::Utf16: {
            // The bytes are copied into aligned code units first; an odd trailing byte was already
            // dropped by `Decode`.
            if (octets.size() / 2 > static_cast<size_t>(INT_MAX)) return;
            std::u16string u(octets.size() / 2, u'\0');
            std::memcpy(u.data(), octets.data(), u.size() * 2);
            const int nCar = UTF16ToWideChar(u.data(), static_cast<int>(u.size()), nullptr, 0);
            if (nCar <= 0) return;
            ligne.resize(static_cast<size_t>(nCar) + 1);
            UTF16ToWideChar(u.data(), static_cast<int>(u.size()), ligne.data(), nCar + 1);
            ligne.resize(static_cast<size_t>(nCar));
            return;
        }
    }
}

// Where the next line of `octets` ends from `debut`: the offset of its LF (the pair 0A 00 at an
// even offset in UTF-16), npos when the text ends first.
size_t FinLigne(std::string_view octets, size_t debut, Encodage enc) {
    if (enc != Encodage::Utf16) return octets.find('\n', debut);
    // A "\n" byte is only an LF when it sits at an even distance from `debut` and the next byte is
    // 0. Otherwise the scan resumes from the even offset at or before it, and the `+= 2` moves it
    // past.
    for (size_t i = debut; i + 1 < octets.size(); i += 2) {
        const void* p = std::memchr(octets.data() + i, '\n', octets.size() - i - 1);
        if (!p) return std::string_view::npos;
        const size_t j = static_cast<size_t>(static_cast<const char*>(p) - octets.data());
        if ((j - debut) % 2 == 0 && octets[j + 1] == '\0') return j;
        i = j - ((j - debut) % 2);  // the next even offset after j
    }
    return std::string_view::npos;
}

template <class Stat>
void Identifie(const Stat& st, Identite& id) {
    // A template so that it takes both `struct stat` (from `bIdentite`) and `struct stat64` (from
    // `LitOctets`); both times are in nanoseconds, so changes within one second still differ.
    id.nDevice = static_cast<uint64_t>(st.st_dev);
    id.nInode = static_cast<uint64_t>(st.st_ino);
    id.nTaille = static_cast<int64_t>(st.st_size);
    id.nModification = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    id.nChangement = static_cast<int64_t>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
}

}  // namespace

// Example: "a\r\nb" gives lines "a\r" and "b" with `bFinLigneFinale` false, while "a\n" gives the
// one line "a" and leaves the flag at its default; no bytes give no lines.
Document Decode(std::string_view octets) {
    Document doc;
    if (octets.size() >= 2 && static_cast<unsigned char>(octets[0]) == 0xFF &&
        static_cast<unsigned char>(octets[1]) == 0xFE) {
        doc.encodage = Encodage::Utf16;
        octets.remove_prefix(2);
        octets.remove_suffix(octets.size() % 2);  // half a code unit at the end is dropped
    } else if (octets.size() >= 3 && octets.substr(0, 3) == "\xEF\xBB\xBF") {
        doc.encodage = Encodage::Utf8;
        octets.remove_prefix(3);
    }
    // Each line is decoded straight from the bytes into its own string.
    const size_t nLargeurLF = doc.encodage == Encodage::Utf16 ? 2 : 1;
    // A first pass counts the LFs, so that `lignes` is allocated once; the extra slot is for a
    // last line without LF.
    size_t nLignes = 0;
    for (size_t d = 0; d < octets.size(); ++nLignes) {
        const size_t f = FinLigne(octets, d, doc.encodage);
        if (f == std::string_view::npos) break;
        d = f + nLargeurLF;
    }
    doc.lignes.reserve(nLignes + 1);
    size_t debut = 0;
    while (debut < octets.size()) {
        const size_t fin = FinLigne(octets, debut, doc.encodage);
        doc.lignes.emplace_back();
        if (fin == std::string_view::npos) {
            DecodeLigne(octets.substr(debut), doc.encodage, doc.lignes.back());
            doc.bFinLigneFinale = false;
            break;
        }
        DecodeLigne(octets.substr(debut, fin - debut), doc.encodage, doc.lignes.back());
        debut = fin + nLargeurLF;
    }
    return doc;
}

bool bIdentite(const std::string& chemin, Identite& id) {
    struct stat st {};
    // Only a regular file has an identity, so a directory or device reads as missing to the cache.
    if (stat(chemin.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    Identifie(st, id);
    return true;
}

Statut LitOctets(const std::string& chemin, std::string& octets, Identite* pId) {
    // Never waits on a FIFO or a device: only a regular file is read.
    struct stat64 st {};
    io::UniqueFd fd(io::OpenRegularForReading(chemin.c_str(), 0, &st));
    if (!fd) return Statut::Absent;
    // A file whose decoded lines could never fit the address space (4 bytes a character) is not
    // read: it reads as missing.
    if (st.st_size < 0 || static_cast<uint64_t>(st.st_size) > SIZE_MAX / 8) return Statut::Absent;
    // The identity is taken from the descriptor before reading, so it describes the very file
    // whose bytes follow, even if the name is replaced meanwhile.
    if (pId) Identifie(st, *pId);
    octets.clear();
    octets.resize(static_cast<size_t>(st.st_size));
    ptrdiff_t n = io::ReadAll(fd.get(), octets.data(), octets.size());
    if (n < 0) return Statut::Absent;
    octets.resize(static_cast<size_t>(n));
    // A file that grew since fstat: the rest too.
    char tampon[65536];
    // Reading goes on until `ReadAll` returns 0; an error at any point reads as missing and leaves
    // partial bytes in `octets`.
    while ((n = io::ReadAll(fd.get(), tampon, sizeof tampon)) > 0)
        octets.append(tampon, static_cast<size_t>(n));
    return n < 0 ? Statut::Absent : Statut::Ok;
}

Statut LitDocument(const std::string& chemin, Document& doc) {
    std::string octets;
    const Statut s = LitOctets(chemin, octets);
    if (s == Statut::Ok) doc = Decode(octets);
    return s;
}

Statut Lit(const Document& doc, const wchar_t* pszSection, const wchar_t* pszCle,
           std::wstring& resultat) {
    resultat.clear();
    // With no section, every header name is listed, each followed by "\r\n", or `Introuvable` when
    // there is none.
    if (!pszSection) {
        bool bTrouve = false;
        for (const std::wstring& l : doc.lignes) {
            if (auto nom = NomEntete(SansCR(l), true)) {
                resultat.append(*nom).append(L"\r\n");
                bTrouve = true;
            }
        }
        return bTrouve ? Statut::Ok : Statut::Introuvable;
    }
    size_t i = TrouveSection(doc, pszSection, true);
    if (i == std::wstring::npos) return Statut::Introuvable;
    bool bTrouve = false;
    for (++i; i < doc.lignes.size(); ++i) {
        std::wstring_view l = SansCR(doc.lignes[i]);
        if (NomEntete(l, true)) break;
        // Lines starting with ":" are skipped both when looking up a key and when listing keys.
        if (!l.empty() && l[0] == L':') continue;
        if (pszCle) {
            if (bLigneCle(l, pszCle, true)) {
                // `bLigneCle` has already checked that an "=" exists. The value is what follows
                // the first "=", minus its leading blanks; trailing blanks are kept.
                size_t v = l.find(L'=') + 1;
                while (v < l.size() && bBlanc(l[v])) ++v;
                resultat = l.substr(v);
                return Statut::Ok;
            }
        } else {
            // With no key, the names of all lines holding "=" are listed, with trailing blanks
            // removed, until the next header.
            size_t egal = l.find(L'=');
            if (egal == std::wstring_view::npos) continue;
            std::wstring_view nom = l.substr(0, egal);
            while (!nom.empty() && bBlanc(nom.back())) nom.remove_suffix(1);
            resultat.append(nom).append(L"\r\n");
            bTrouve = true;
        }
    }
    return bTrouve ? Statut::Ok : Statut::Introuvable;
}

Index Indexe(const Document& doc) {
    Index x;
    // Line numbers are stored as `uint32_t`; a longer document is indexed only up to that count,
    // and the indexed `Lit` reads it line by line instead.
    const size_t n = std::min<size_t>(doc.lignes.size(), UINT32_MAX);
    for (size_t i = 0; i < n; ++i) {
        const std::wstring_view l = SansCR(doc.lignes[i]);
        if (auto nom = NomEntete(l, true)) {
            // `entetes` gets the header lines in increasing order, which is what the `upper_bound`
            // in the indexed `Lit` needs to find a section's end.
            x.entetes.push_back(static_cast<uint32_t>(i));
            x.sections.emplace_back(HashMajuscule(*nom), static_cast<uint32_t>(i));
        } else if (!l.empty() && l[0] != L':' && l.find(L'=') != std::wstring_view::npos) {
            x.tetes.emplace_back(HashMajuscule(Tete(l)), static_cast<uint32_t>(i));
        }
    }
    // Sorting the (hash, line) pairs keeps, among equal hashes, the lowest line first, so the
    // first real match found is the first header, as in `TrouveSection`.
    std::sort(x.sections.begin(), x.sections.end());
    std::sort(x.tetes.begin(), x.tetes.end());
    return x;
}

// The index must have been built from this same `doc`: the dereference below assumes every indexed
// line is still a header.
Statut Lit(const Document& doc, const Index& index, const wchar_t* pszSection,
           const wchar_t* pszCle, std::wstring& resultat) {
    // Lists, and documents too long for the index, are read line by line.
    if (!pszSection || !pszCle || doc.lignes.size() > UINT32_MAX)
        return Lit(doc, pszSection, pszCle, resultat);
    resultat.clear();
    // The first header of the section: sections are sorted by hash, then line.
    const std::wstring_view section(pszSection);
    const uint64_t hSection = HashMajuscule(section);
    size_t entete = std::wstring::npos;
    // Several sections can share a hash, so each candidate's name is compared in full; the first
    // equal one is taken.
    for (auto it = std::lower_bound(index.sections.begin(), index.sections.end(),
                                    std::pair<uint64_t, uint32_t>{hSection, 0});
         it != index.sections.end() && it->first == hSection; ++it) {
        if (bEgalSansCasse(*NomEntete(SansCR(doc.lignes[it->second]), true), section)) {
            entete = it->second;
            break;
        }
    }
    if (entete == std::wstring::npos) return Statut::Introuvable;
    const auto suivante =
        std::upper_bound(index.entetes.begin(), index.entetes.end(), static_cast<uint32_t>(entete));
    // The section ends at the next header line, or at the end of the document.
    const size_t fin = suivante == index.entetes.end() ? doc.lignes.size() : *suivante;
    // A line can be a key line for the key only when its head is the key's head.
    const std::wstring_view cle(pszCle);
    const uint64_t hTete = HashMajuscule(Tete(cle));
    // Starting at (hash, `entete` + 1) and stopping at `fin` restricts the search to this
    // section's key lines in order, so the first match is the one the line-by-line `Lit` would
    // return.
    for (auto it = std::lower_bound(index.tetes.begin(), index.tetes.end(),
                                    std::pair<uint64_t, uint32_t>{hTete, entete + 1});
         it != index.tetes.end() && it->first == hTete && it->second < fin; ++it) {
        const std::wstring_view l = SansCR(doc.lignes[it->second]);
        if (bLigneCle(l, cle, true)) {
            size_t v = l.find(L'=') + 1;
            while (v < l.size() && bBlanc(l[v])) ++v;
            resultat = l.substr(v);
            return Statut::Ok;
        }
    }
    return Statut::Introuvable;
}

Statut VerifieEcriture(const wchar_t* pszSection, const wchar_t* pszCle, const wchar_t* pszValeur) {
    // With any argument null the write removes something, and no text is checked.
    if (!pszSection || !pszCle || !pszValeur) return Statut::Ok;  // a removal
    // A line break would end the line early and start another one; "]" would end the header
    // early, so that the lines below it would be read as another section's.
    if (std::wstring_view(pszSection).find_first_of(L"\r\n]") != std::wstring_view::npos)
        return Statut::SectionRefusee;
    // "=" in a key makes its line the key line of the part before it; a leading "[" (after
    // blanks) may make it a section header.
    const std::wstring_view cle(pszCle);
    // `premier` is npos for an empty or all-blank key, which is then accepted.
    const size_t premier = cle.find_first_not_of(L" \t");
    if (cle.find_first_of(L"\r\n=") != std::wstring_view::npos ||
        (premier != std::wstring_view::npos && cle[premier] == L'['))
        return Statut::CleRefusee;
    if (std::wstring_view(pszValeur).find_first_of(L"\r\n") != std::wstring_view::npos)
        return Statut::ValeurRefusee;
    return Statut::Ok;
}

bool Modifie(Document& doc, const wchar_t* pszSection, const wchar_t* pszCle,
             const wchar_t* pszValeur) {
    // Expects a non-null `pszSection`, since `TrouveSection` reads it; `Ecrit` returns before
    // calling in that case. The result tells whether `doc` changed.
    auto& L = doc.lignes;
    std::wstring ligneCle;
    // A new or replaced key line is always written as "key = value".
    if (pszCle && pszValeur) ligneCle = std::wstring(pszCle) + L" = " + pszValeur;
    size_t entete = TrouveSection(doc, pszSection, false);
    if (entete == std::wstring::npos) {
        if (!pszCle || !pszValeur) return false;  // nothing to remove
        // A missing section is appended with its one key. The flag ends both new lines, and the
        // old last line as well, with an LF.
        L.push_back(L"[" + std::wstring(pszSection) + L"]");
        L.push_back(ligneCle);
        doc.bFinLigneFinale = true;
        return true;
    }
    if (!pszCle) {
        // A section removal erases the header and every line up to the next line starting with
        // "["; an indented header there does not stop it.
        size_t fin = entete + 1;
        while (fin < L.size() && !(L[fin].size() && L[fin][0] == L'[')) ++fin;
        bool bJusquaFin = fin == L.size();
        L.erase(L.begin() + static_cast<std::ptrdiff_t>(entete),
                L.begin() + static_cast<std::ptrdiff_t>(fin));
        if (bJusquaFin) doc.bFinLigneFinale = true;
        return true;
    }
    size_t i = entete + 1;
    for (; i < L.size(); ++i) {
        const std::wstring& l = L[i];
        // The search stops at the first empty line, header or CR-only line, so a new key is
        // inserted right after the section's run of key lines and before any blank line.
        if (l.empty() || l[0] == L'[' || l[0] == L'\r') break;
        if (bLigneCle(SansCR(l), pszCle, false)) {
            if (pszValeur) {
                bool bCR = !l.empty() && l.back() == L'\r';
                L[i] = ligneCle + (bCR ? L"\r" : L"");
            } else {
                L.erase(L.begin() + static_cast<std::ptrdiff_t>(i));
            }
            return true;
        }
    }
    if (!pszValeur) return false;
    // Inserting at the very end makes the old last line a middle one, which needs an LF, and the
    // new last line gets one too.
    if (i == L.size()) doc.bFinLigneFinale = true;
    L.insert(L.begin() + static_cast<std::ptrdiff_t>(i), ligneCle);
    return true;
}

bool Encode(const Document& doc, std::string& octets) {
    octets.clear();
    size_t nCar = 0;
    for (const std::wstring& l : doc.lignes) nCar += l.size() + 1;
    const size_t n = doc.lignes.size();
    // Each line gets an LF except the last, which gets one only when `bFinLigneFinale` is set, so
    // a decoded file re-encodes to the same line ends.
    auto finDeLigne = [&](size_t i) { return i + 1 < n || doc.bFinLigneFinale; };
    switch (doc.encodage) {
        case Encodage::Ansi:
            octets.reserve(nCar);
            for (size_t i = 0; i < n; ++i) {
                for (wchar_t c : doc.lignes[i]) {
                    unsigned char b;
                    if (c < 0x80) {
                        b = static_cast<unsigned char>(c);
                    } else if (!STR_bIsCp1252(c, &b)) {
                        return false;
                    }
                    octets += static_cast<char>(b);
                }
                if (finDeLigne(i)) octets += '\n';
            }
            return true;
        case Encodage::Utf8: {
            octets.reserve(nCar + nCar / 8 + 3);
            // Assigning the mark here replaces whatever `octets` held, so a UTF-8 document is
            // always written with it.
            octets = "\xEF\xBB\xBF";
            char b[8];
            for (size_t i = 0; i < n; ++i) {
                for (wchar_t c : doc.lignes[i]) {
                    if (c >= 0 && c < 0x80) {
                        octets += static_cast<char>(c);
                    } else {
                        const int k = UTF32ToUTF8(static_cast<uint32_t>(c), b);
                        octets.append(b, static_cast<size_t>(k));
                    }
                }
                if (finDeLigne(i)) octets += '\n';
            }
            return true;
        }
        case Encodage::Utf16: {
            octets.reserve(2 * nCar + 2);
            octets = "\xFF\xFE";
            std::u16string u;
            for (size_t i = 0; i < n; ++i) {
                const std::wstring& l = doc.lignes[i];
                // Longer lines could not pass the `int` length, since one character may take two
                // UTF-16 units.
                if (l.size() > static_cast<size_t>(INT_MAX) / 2) return false;
                const int k = WideCharToUTF16(l.data(), static_cast<int>(l.size()), nullptr, 0);
                if (k < 0) return false;
                u.resize(static_cast<size_t>(k) + 1);
                WideCharToUTF16(l.data(), static_cast<int>(l.size()), u.data(), k + 1);
                octets.append(reinterpret_cast<const char*>(u.data()), static_cast<size_t>(k) * 2);
                if (finDeLigne(i)) octets.append("\n\0", 2);
            }
            return true;
        }
    }
    return false;
}

// Deliberate behaviour: ini-write-beside (docs/deliberate-behaviour.md)
Statut EcritOctets(const std::string& chemin, std::string_view octets, Identite* pId) {
    io::FileReplacement r;
    // Begin, write and commit run in order and stop at the first failure; any of the three gives
    // `Ecriture`.
    if (!r.Begin(chemin) || !io::WriteAll(r.fd(), octets.data(), octets.size()) || !r.Commit())
        return Statut::Ecriture;
    // The identity of the file now at the name.  Should another writer have replaced it
    // already, the bytes kept with this identity are checked before use (ini_cache.cpp).
    if (pId && !bIdentite(r.resolvedTarget(), *pId)) *pId = Identite{};
    return Statut::Ok;
}

Statut EcritDocument(const std::string& chemin, const Document& doc) {
    std::string octets;
    if (!Encode(doc, octets)) return Statut::Caracteres;
    return EcritOctets(chemin, octets);
}

std::string NomProfil(std::wstring_view nom, const std::string& home) {
    std::string s = VersUtf8(nom);
    // A name holding a backslash becomes a path with "/" in its place and is used as given. A name
    // with neither separator goes under `home`: "app.ini" gives home + "/app.ini".
    bool bAntislash = s.find('\\') != std::string::npos;
    if (bAntislash) {
        for (char& c : s) {
            if (c == '\\') c = '/';
        }
        return s;
    }
    if (s.find('/') == std::string::npos) return home + "/" + s;
    return s;
}

std::string RepertoireHome() {
    // HOME is used when set and not empty, then the passwd entry of the real user, and "/" last.
    const char* h = getenv("HOME");
    if (h && *h) return h;
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return pw->pw_dir;
    return "/";
}

std::string FichierConfiguration(const std::string& home) {
    return home + "/.NRX.conf";
}

void DecoupeParametre(std::wstring_view chemin, std::wstring& section, std::wstring& cle) {
    std::wstring s(chemin);
    for (wchar_t& c : s) {
        // "." and "/" both act as separators: "a.b/c" gives section "a\b" and key "c", and "c"
        // alone gives an empty section.
        if (c == L'.' || c == L'/') c = L'\\';
    }
    size_t p = s.rfind(L'\\');
    if (p == std::wstring::npos) {
        section.clear();
        cle = s;
    } else {
        section = s.substr(0, p);
        cle = s.substr(p + 1);
    }
}

std::wstring NomSection(std::wstring_view cheminSection) {
    // One leading backslash is dropped, and an empty path is the "Global" section; otherwise "a\b
    // c" gives "a_b_c".
    if (!cheminSection.empty() && cheminSection[0] == L'\\') cheminSection.remove_prefix(1);
    if (cheminSection.empty()) return L"Global";
    std::wstring s(cheminSection);
    for (wchar_t& c : s) {
        if (c == L'\\' || c == L' ' || c == L'-' || c == L'\t') c = L'_';
    }
    return s;
}

std::wstring EncodeValeur(std::wstring_view v) {
    std::wstring r;
    // Backslash, LF, CR, tab and space become two-character escapes, so a stored value has no
    // blank or line break: "a b" gives "a\_b".
    for (wchar_t c : v) {
        switch (c) {
            case L'\\':
                r += L"\\\\";
                break;
            case L'\n':
                r += L"\\n";
                break;
            case L'\r':
                r += L"\\r";
                break;
            case L'\t':
                r += L"\\t";
                break;
            case L' ':
                r += L"\\_";
                break;
            default:
                r += c;
        }
    }
    return r;
}

std::wstring DecodeValeur(std::wstring_view v) {
    std::wstring r;
    for (size_t i = 0; i < v.size(); ++i) {
        // Only the five escapes of `EncodeValeur` are undone. Any other backslash, including a
        // final one, is kept as it is, along with the character after it.
        if (v[i] == L'\\' && i + 1 < v.size()) {
            wchar_t c = v[i + 1];
            wchar_t d = c == L'\\'  ? L'\\'
                        : c == L'n' ? L'\n'
                        : c == L'r' ? L'\r'
                        : c == L't' ? L'\t'
                        : c == L'_' ? L' '
                                    : 0;
            if (d) {
                r += d;
                ++i;
                continue;
            }
        }
        r += v[i];
    }
    return r;
}

std::string VersUtf8(std::wstring_view s) {
    std::string r;
    char b[8];
    for (wchar_t c : s) {
        // Each `wchar_t` is taken as one code point and converted to its UTF-8 bytes.
        int n = UTF32ToUTF8(static_cast<uint32_t>(c), b);
        r.append(b, static_cast<size_t>(n));
    }
    return r;
}

std::wstring DeUtf8(std::string_view s) {
    std::wstring r;
    // Shares the UTF-8 path of `DecodeLigne`, so invalid or too-long input gives an empty string.
    DecodeLigne(s, Encodage::Utf8, r);
    return r;
}

}  // namespace yv::ini
