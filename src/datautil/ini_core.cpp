// INI files: decoding, reading, editing and atomic writing (format in ini_core.h).
#include "datautil/ini_core.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <cwctype>

#include "datautil/casse.h"
#include "runtime/unicode.h"

namespace yv::ini {

namespace {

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
    if (i >= ligne.size() || ligne[i] != L'[') return std::nullopt;
    size_t fin = ligne.find(L']', i + 1);
    if (fin == std::wstring_view::npos) return std::nullopt;
    return ligne.substr(i + 1, fin - i - 1);
}

std::wstring_view SansCR(std::wstring_view ligne) {
    if (!ligne.empty() && ligne.back() == L'\r') ligne.remove_suffix(1);
    return ligne;
}

// Whether the line is a key line for cle.
bool bLigneCle(std::wstring_view ligne, std::wstring_view cle, bool bSansCasse) {
    if (ligne.size() <= cle.size()) return false;
    std::wstring_view debut = ligne.substr(0, cle.size());
    if (bSansCasse ? !bEgalSansCasse(debut, cle) : debut != cle) return false;
    wchar_t c = ligne[cle.size()];
    if (c != L'=' && !bBlanc(c)) return false;
    return ligne.find(L'=') != std::wstring_view::npos;
}

// Index of the header line of a section, or npos.
size_t TrouveSection(const Document& doc, std::wstring_view section, bool bSauteBlancs) {
    for (size_t i = 0; i < doc.lignes.size(); ++i) {
        auto nom = NomEntete(SansCR(doc.lignes[i]), bSauteBlancs);
        if (nom && bEgalSansCasse(*nom, section)) return i;
    }
    return std::wstring::npos;
}

void AjouteWide(std::wstring& out, const char* p, size_t n, Encodage enc) {
    if (enc == Encodage::Utf8) {
        int nCar = nUTF8ToWide(p, static_cast<int>(n), nullptr, 0);
        if (nCar <= 0) return;
        std::wstring s(static_cast<size_t>(nCar) + 1, L'\0');
        nUTF8ToWide(p, static_cast<int>(n), s.data(), nCar + 1);
        s.resize(static_cast<size_t>(nCar));
        out += s;
    } else if (enc == Encodage::Utf16) {
        std::u16string u(n / 2, u'\0');
        std::memcpy(u.data(), p, u.size() * 2);
        int nCar = UTF16ToWideChar(u.data(), static_cast<int>(u.size()), nullptr, 0);
        if (nCar <= 0) return;
        std::wstring s(static_cast<size_t>(nCar) + 1, L'\0');
        UTF16ToWideChar(u.data(), static_cast<int>(u.size()), s.data(), nCar + 1);
        s.resize(static_cast<size_t>(nCar));
        out += s;
    } else {
        for (size_t i = 0; i < n; ++i) out += STR_FromCP1252(static_cast<unsigned char>(p[i]));
    }
}

}  // namespace

Document Decode(std::string_view octets) {
    Document doc;
    if (octets.size() >= 2 && static_cast<unsigned char>(octets[0]) == 0xFF &&
        static_cast<unsigned char>(octets[1]) == 0xFE) {
        doc.encodage = Encodage::Utf16;
        octets.remove_prefix(2);
    } else if (octets.size() >= 3 && octets.substr(0, 3) == "\xEF\xBB\xBF") {
        doc.encodage = Encodage::Utf8;
        octets.remove_prefix(3);
    }
    std::wstring texte;
    AjouteWide(texte, octets.data(), octets.size(), doc.encodage);
    size_t debut = 0;
    while (debut < texte.size()) {
        size_t fin = texte.find(L'\n', debut);
        if (fin == std::wstring::npos) {
            doc.lignes.push_back(texte.substr(debut));
            doc.bFinLigneFinale = false;
            break;
        }
        doc.lignes.push_back(texte.substr(debut, fin - debut));
        debut = fin + 1;
    }
    return doc;
}

Statut LitDocument(const std::string& chemin, Document& doc) {
    int fd = open(chemin.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return Statut::Absent;
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return Statut::Absent;
    }
    std::string octets;
    char tampon[65536];
    for (;;) {
        ssize_t n = read(fd, tampon, sizeof tampon);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            close(fd);
            return Statut::Absent;
        }
        if (n == 0) break;
        octets.append(tampon, static_cast<size_t>(n));
    }
    close(fd);
    doc = Decode(octets);
    return Statut::Ok;
}

Statut Lit(const Document& doc, const wchar_t* pszSection, const wchar_t* pszCle,
           std::wstring& resultat) {
    resultat.clear();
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
        if (!l.empty() && l[0] == L':') continue;
        if (pszCle) {
            if (bLigneCle(l, pszCle, true)) {
                size_t v = l.find(L'=') + 1;
                while (v < l.size() && bBlanc(l[v])) ++v;
                resultat = l.substr(v);
                return Statut::Ok;
            }
        } else {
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

bool Modifie(Document& doc, const wchar_t* pszSection, const wchar_t* pszCle,
             const wchar_t* pszValeur) {
    auto& L = doc.lignes;
    std::wstring ligneCle;
    if (pszCle && pszValeur) ligneCle = std::wstring(pszCle) + L" = " + pszValeur;
    size_t entete = TrouveSection(doc, pszSection, false);
    if (entete == std::wstring::npos) {
        if (!pszCle || !pszValeur) return false;  // nothing to remove
        L.push_back(L"[" + std::wstring(pszSection) + L"]");
        L.push_back(ligneCle);
        doc.bFinLigneFinale = true;
        return true;
    }
    if (!pszCle) {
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
    if (i == L.size()) doc.bFinLigneFinale = true;
    L.insert(L.begin() + static_cast<std::ptrdiff_t>(i), ligneCle);
    return true;
}

bool Encode(const Document& doc, std::string& octets) {
    octets.clear();
    std::wstring texte;
    for (size_t i = 0; i < doc.lignes.size(); ++i) {
        texte += doc.lignes[i];
        if (i + 1 < doc.lignes.size() || doc.bFinLigneFinale) texte += L'\n';
    }
    switch (doc.encodage) {
        case Encodage::Ansi:
            for (wchar_t c : texte) {
                unsigned char b;
                if (!STR_bIsCp1252(c, &b)) return false;
                octets += static_cast<char>(b);
            }
            return true;
        case Encodage::Utf8: {
            octets = "\xEF\xBB\xBF";
            octets += VersUtf8(texte);
            return true;
        }
        case Encodage::Utf16: {
            octets = "\xFF\xFE";
            int n = WideCharToUTF16(texte.data(), static_cast<int>(texte.size()), nullptr, 0);
            if (n < 0) return false;
            std::u16string u(static_cast<size_t>(n) + 1, u'\0');
            WideCharToUTF16(texte.data(), static_cast<int>(texte.size()), u.data(), n + 1);
            octets.append(reinterpret_cast<const char*>(u.data()), static_cast<size_t>(n) * 2);
            return true;
        }
    }
    return false;
}

Statut EcritDocument(const std::string& chemin, const Document& doc) {
    std::string octets;
    if (!Encode(doc, octets)) return Statut::Caracteres;
    // Write beside the real file (a symbolic link keeps pointing at it).
    std::string cible = chemin;
    if (char* reel = realpath(chemin.c_str(), nullptr)) {
        cible = reel;
        free(reel);
    }
    mode_t mode = 0;
    struct stat st {};
    bool bExiste = stat(cible.c_str(), &st) == 0;
    if (bExiste) mode = st.st_mode & 07777;
    std::string temp = cible + ".XXXXXX";
    std::vector<char> nom(temp.begin(), temp.end());
    nom.push_back('\0');
    int fd = mkostemp(nom.data(), O_CLOEXEC);
    if (fd < 0) return Statut::Ecriture;
    bool bOk = true;
    const char* p = octets.data();
    size_t n = octets.size();
    while (n && bOk) {
        ssize_t r = write(fd, p, n);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) {
            bOk = false;
            break;
        }
        p += r;
        n -= static_cast<size_t>(r);
    }
    if (bOk && bExiste) bOk = fchmod(fd, mode) == 0;
    if (bOk && !bExiste) {
        mode_t masque = umask(0);
        umask(masque);
        bOk = fchmod(fd, 0666 & ~masque) == 0;
    }
    if (bOk) bOk = fsync(fd) == 0;
    if (close(fd) != 0) bOk = false;
    if (bOk) bOk = rename(nom.data(), cible.c_str()) == 0;
    if (!bOk) {
        unlink(nom.data());
        return Statut::Ecriture;
    }
    return Statut::Ok;
}

Statut Ecrit(const std::string& chemin, const wchar_t* pszSection, const wchar_t* pszCle,
             const wchar_t* pszValeur) {
    Document doc;
    Statut s = LitDocument(chemin, doc);
    if (s == Statut::Absent) {
        if (access(chemin.c_str(), F_OK) == 0) return Statut::Ecriture;  // exists but unreadable
        doc = Document{};
    }
    if (!pszSection) return Statut::Ecriture;
    if (!Modifie(doc, pszSection, pszCle, pszValeur)) return Statut::Ok;
    return EcritDocument(chemin, doc);
}

std::wstring LitValeur(const std::string& chemin, const wchar_t* pszSection, const wchar_t* pszCle,
                       const wchar_t* pszDefaut) {
    Document doc;
    std::wstring r;
    if (LitDocument(chemin, doc) != Statut::Ok || Lit(doc, pszSection, pszCle, r) != Statut::Ok) {
        return pszDefaut ? pszDefaut : L"";
    }
    return r;
}

std::string NomProfil(std::wstring_view nom, const std::string& home) {
    std::string s = VersUtf8(nom);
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
        int n = UTF32ToUTF8(static_cast<uint32_t>(c), b);
        r.append(b, static_cast<size_t>(n));
    }
    return r;
}

std::wstring DeUtf8(std::string_view s) {
    std::wstring r;
    AjouteWide(r, s.data(), s.size(), Encodage::Utf8);
    return r;
}

}  // namespace yv::ini
