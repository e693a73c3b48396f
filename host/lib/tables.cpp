// Table controls of the substitute host (see yvhost/tables.h).
#include <cstdint>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>

#include "yvhost/tables.h"

namespace yvhost {

namespace {

struct Registre {
    std::mutex m;
    std::map<std::wstring, std::shared_ptr<TableData>> tables;
};
Registre& R() {
    static Registre r;
    return r;
}

std::wstring DeUtf8(const std::string& s) {
    std::wstring r;
    for (size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        int n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (n == 0 || i + static_cast<size_t>(n) > s.size()) {
            r += static_cast<wchar_t>(0xFFFD);
            ++i;
            continue;
        }
        uint32_t u = n == 1 ? c : c & (0x7F >> n);
        bool ok = true;
        for (int k = 1; k < n; ++k) {
            unsigned char d = static_cast<unsigned char>(s[i + static_cast<size_t>(k)]);
            if ((d & 0xC0) != 0x80) ok = false;
            u = (u << 6) | (d & 0x3F);
        }
        r += ok ? static_cast<wchar_t>(u) : static_cast<wchar_t>(0xFFFD);
        i += ok ? static_cast<size_t>(n) : 1;
    }
    return r;
}

// Splits CSV text into records of fields (RFC 4180: quoted fields may hold separators, quotes
// doubled, line breaks).
std::vector<std::vector<std::wstring>> LitCsv(const std::wstring& t, wchar_t sep, bool bGuillemets) {
    std::vector<std::vector<std::wstring>> lignes;
    std::vector<std::wstring> ligne;
    std::wstring champ;
    bool bDans = false, bChamp = false;
    for (size_t i = 0; i < t.size(); ++i) {
        wchar_t c = t[i];
        if (bDans) {
            if (c == L'"') {
                if (i + 1 < t.size() && t[i + 1] == L'"') {
                    champ += L'"';
                    ++i;
                } else {
                    bDans = false;
                }
            } else {
                champ += c;
            }
            continue;
        }
        if (c == L'"' && bGuillemets && champ.empty()) {
            bDans = bChamp = true;
        } else if (c == sep) {
            ligne.push_back(std::move(champ));
            champ.clear();
            bChamp = true;
        } else if (c == L'\r' && i + 1 < t.size() && t[i + 1] == L'\n') {
            continue;
        } else if (c == L'\n') {
            ligne.push_back(std::move(champ));
            champ.clear();
            lignes.push_back(std::move(ligne));
            ligne.clear();
            bChamp = false;
        } else {
            champ += c;
            bChamp = true;
        }
    }
    if (bChamp || !champ.empty() || !ligne.empty()) {
        ligne.push_back(std::move(champ));
        lignes.push_back(std::move(ligne));
    }
    return lignes;
}

std::shared_ptr<TableData> Cherche(const std::wstring& nom) {
    {
        std::lock_guard l(R().m);
        auto it = R().tables.find(nom);
        if (it != R().tables.end()) return it->second;
    }
    std::string chemin;
    for (wchar_t c : nom) {
        uint32_t u = static_cast<uint32_t>(c);
        if (u < 0x80) {
            chemin += static_cast<char>(u);
        } else if (u < 0x800) {
            chemin += static_cast<char>(0xC0 | (u >> 6));
            chemin += static_cast<char>(0x80 | (u & 0x3F));
        } else if (u < 0x10000) {
            chemin += static_cast<char>(0xE0 | (u >> 12));
            chemin += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
            chemin += static_cast<char>(0x80 | (u & 0x3F));
        } else {
            chemin += static_cast<char>(0xF0 | (u >> 18));
            chemin += static_cast<char>(0x80 | ((u >> 12) & 0x3F));
            chemin += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
            chemin += static_cast<char>(0x80 | (u & 0x3F));
        }
    }
    auto data = std::make_shared<TableData>();
    std::string erreur;
    if (!Tables::ReadFile(chemin, data.get(), &erreur)) return nullptr;
    std::lock_guard l(R().m);
    R().tables[nom] = data;
    return data;
}

}  // namespace

void Tables::Register(const std::wstring& name, TableData data) {
    std::lock_guard l(R().m);
    R().tables[name] = std::make_shared<TableData>(std::move(data));
}

void Tables::Clear() {
    std::lock_guard l(R().m);
    R().tables.clear();
}

bool Tables::ReadFile(const std::string& path, TableData* data, std::string* error) {
    std::ifstream f(path, std::ios::binary);
    if (!f) {
        if (error) *error = "cannot read " + path;
        return false;
    }
    std::ostringstream o;
    o << f.rdbuf();
    std::string octets = o.str();
    if (octets.rfind("\xEF\xBB\xBF", 0) == 0) octets.erase(0, 3);
    bool bTsv = path.size() >= 4 && (path.substr(path.size() - 4) == ".tsv" || path.substr(path.size() - 4) == ".tab");
    auto lignes = LitCsv(DeUtf8(octets), bTsv ? L'\t' : L',', !bTsv);
    if (lignes.empty()) {
        if (error) *error = path + ": no title line";
        return false;
    }
    data->titles = std::move(lignes[0]);
    data->rows.assign(std::make_move_iterator(lignes.begin() + 1), std::make_move_iterator(lignes.end()));
    for (auto& r : data->rows) r.resize(data->titles.size());
    return true;
}

}  // namespace yvhost

namespace {
int Copie(const std::wstring& v, wchar_t* dest, uint32_t capacity) {
    if (dest && capacity > v.size()) {
        v.copy(dest, v.size());
        dest[v.size()] = L'\0';
    }
    return static_cast<int>(v.size());
}
}  // namespace

// A table by name: an opaque handle valid while the host runs, null when there is none.
extern "C" __attribute__((visibility("default"))) void* yvhost_TableCherche(const wchar_t* nom) {
    if (!nom) return nullptr;
    return yvhost::Cherche(nom).get();
}
extern "C" __attribute__((visibility("default"))) int yvhost_TableColonnes(void* t) {
    return static_cast<int>(static_cast<yvhost::TableData*>(t)->titles.size());
}
extern "C" __attribute__((visibility("default"))) int yvhost_TableLignes(void* t) {
    return static_cast<int>(static_cast<yvhost::TableData*>(t)->rows.size());
}
extern "C" __attribute__((visibility("default"))) uint32_t yvhost_TableCodePage(void* t) {
    return static_cast<yvhost::TableData*>(t)->codePage;
}
// Column title (column from 1); characters of the title, -1 outside the table.
extern "C" __attribute__((visibility("default"))) int yvhost_TableTitre(void* t, int col, wchar_t* dest,
                                                                        uint32_t capacity) {
    auto* d = static_cast<yvhost::TableData*>(t);
    if (col < 1 || static_cast<size_t>(col) > d->titles.size()) return -1;
    return Copie(d->titles[static_cast<size_t>(col - 1)], dest, capacity);
}
// Cell text (row and column from 1); -1 outside the table.
extern "C" __attribute__((visibility("default"))) int yvhost_TableCellule(void* t, int row, int col, wchar_t* dest,
                                                                          uint32_t capacity) {
    auto* d = static_cast<yvhost::TableData*>(t);
    if (row < 1 || static_cast<size_t>(row) > d->rows.size() || col < 1 || static_cast<size_t>(col) > d->titles.size())
        return -1;
    return Copie(d->rows[static_cast<size_t>(row - 1)][static_cast<size_t>(col - 1)], dest, capacity);
}
