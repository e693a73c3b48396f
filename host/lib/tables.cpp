// Table controls (VM slot 151, `tableau` in host_api.h): the host's stand-in for a table of the
// calling program's user interface, read from a CSV or TSV file.
//
// The first line holds the column titles; each further line is a row.  Fields are separated by
// tabs when the first line holds one, else by commas; a field in double quotes may hold the
// separator, line breaks and doubled quotes (RFC 4180).  The text is UTF-8 (a leading byte-order
// mark is skipped); CR LF and LF end lines alike; a last empty line is not a row.  Rows shorter
// than the title line read as empty cells; longer ones are refused.  Every row is unselected and
// every column visible.  The file must be a regular file of at most 256 MiB (kMaxTableFile; a
// FIFO or a device is refused without being waited on).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "abi/host_api.h"
#include "host_internal.h"
#include "interfaces.h"
#include "yvhost/text.h"

namespace yvhost {

namespace api = ::yv::host;

namespace {

constexpr size_t kMaxTableFile = size_t{256} << 20;

TableControl* Self(void* self) {
    return static_cast<TableControl*>(self);
}
int SlotNombreColonne(void* self) {
    return static_cast<int>(Self(self)->titles.size());
}
int SlotNombreLigne(void* self) {
    return static_cast<int>(Self(self)->rows.size());
}
const wchar_t* SlotTitreColonne(void* self, int column) {
    const auto& t = Self(self)->titles;
    if (column < 1 || static_cast<size_t>(column) > t.size()) return nullptr;
    return t[static_cast<size_t>(column) - 1].c_str();
}
const wchar_t* SlotCellule(void* self, int row, int column) {
    const TableControl* t = Self(self);
    if (row < 1 || static_cast<size_t>(row) > t->rows.size()) return nullptr;
    if (column < 1 || static_cast<size_t>(column) > t->titles.size()) return nullptr;
    const auto& cells = t->rows[static_cast<size_t>(row) - 1];
    const size_t c = static_cast<size_t>(column) - 1;
    return c < cells.size() ? cells[c].c_str() : L"";
}
int SlotCodePage(void*) {
    return 0;  // the texts are Unicode
}
int SlotEtatLigne(void* self, int row) {
    (void)Self(self);
    (void)row;
    return 0;
}
int SlotEtatColonne(void* self, int column) {
    return column >= 1 && column <= SlotNombreColonne(self) ? api::tableau::kColonneVisible : 0;
}

void* const* TableTable() {
    static const auto table = [] {
        auto t = detail::StubTable<detail::Iface::TableControl, 8>();
        t.Set(api::tableau::kSlotNombreColonne, &SlotNombreColonne);
        t.Set(api::tableau::kSlotNombreLigne, &SlotNombreLigne);
        t.Set(api::tableau::kSlotTitreColonne, &SlotTitreColonne);
        t.Set(api::tableau::kSlotCellule, &SlotCellule);
        t.Set(api::tableau::kSlotCodePage, &SlotCodePage);
        t.Set(api::tableau::kSlotEtatLigne, &SlotEtatLigne);
        t.Set(api::tableau::kSlotEtatColonne, &SlotEtatColonne);
        return t;
    }();
    return table.slots.data();
}

}  // namespace

bool ParseTable(std::string_view text, TableControl* out, std::string* error) {
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    const size_t eol = text.find('\n');
    const char separator = text.substr(0, eol).find('\t') != std::string_view::npos ? '\t' : ',';
    std::vector<std::vector<std::string>> lines(1);
    std::string field;
    bool quoted = false, wasQuoted = false;
    size_t i = 0;
    auto endField = [&] {
        lines.back().push_back(std::move(field));
        field.clear();
        wasQuoted = false;
    };
    while (i < text.size()) {
        const char c = text[i++];
        if (quoted) {
            if (c != '"') {
                field.push_back(c);
            } else if (i < text.size() && text[i] == '"') {
                field.push_back('"');
                ++i;
            } else {
                quoted = false;
            }
        } else if (c == '"' && field.empty() && !wasQuoted) {
            quoted = wasQuoted = true;
        } else if (c == separator) {
            endField();
        } else if (c == '\r' && i < text.size() && text[i] == '\n') {
            continue;
        } else if (c == '\n') {
            endField();
            lines.emplace_back();
        } else {
            field.push_back(c);
        }
    }
    if (quoted) {
        *error = "a quoted field is not closed";
        return false;
    }
    if (!field.empty() || wasQuoted || !lines.back().empty()) endField();
    if (lines.back().empty()) lines.pop_back();
    if (lines.empty()) {
        *error = "no title line";
        return false;
    }
    auto wide = [&](const std::string& s, std::wstring* w) {
        *w = Utf8ToWide(s);
        return WideToUtf8(*w) == s;  // invalid sequences do not read back
    };
    out->titles.clear();
    out->rows.clear();
    for (size_t l = 0; l < lines.size(); ++l) {
        if (lines[l].size() > lines[0].size()) {
            *error = "line " + std::to_string(l + 1) + " has more fields than the title line";
            return false;
        }
        std::vector<std::wstring> cells(lines[l].size());
        for (size_t c = 0; c < cells.size(); ++c)
            if (!wide(lines[l][c], &cells[c])) {
                *error = "line " + std::to_string(l + 1) + " is not UTF-8 text";
                return false;
            }
        if (l == 0)
            out->titles = std::move(cells);
        else
            out->rows.push_back(std::move(cells));
    }
    out->table = TableTable();
    return true;
}

void* FindTable(Host::Impl* host, const wchar_t* name) {
    if (!host || !name) return nullptr;
    const auto it = host->tables.find(std::wstring_view(name));
    return it == host->tables.end() ? nullptr : it->second.get();
}

bool Host::OpenTable(const std::string& path, std::wstring* name, std::string* usage) {
    auto fail = [&](const std::string& why) {
        if (usage) *usage = "cannot read " + path + ": " + why;
        return false;
    };
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return fail(std::strerror(errno));
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0) return fail(std::strerror(errno));
    if (!S_ISREG(st.st_mode)) return fail("not a regular file");
    if (static_cast<uint64_t>(st.st_size) > kMaxTableFile)
        return fail("the file has " + std::to_string(st.st_size) + " bytes, a table file at most " +
                    std::to_string(kMaxTableFile));
    std::string data;
    data.resize(static_cast<size_t>(st.st_size));
    size_t length = 0;
    for (;;) {
        if (length == data.size()) {  // full: more only when the file grew meanwhile
            if (length > kMaxTableFile)
                return fail("more than " + std::to_string(kMaxTableFile) +
                            " bytes, the most a table file has");
            data.resize(std::min(std::max<size_t>(2 * length, 4096), kMaxTableFile + 1));
        }
        const ssize_t n = ::read(fd, data.data() + length, data.size() - length);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return fail(std::strerror(errno));
        if (n == 0) break;
        length += static_cast<size_t>(n);
    }
    data.resize(length);
    auto table = std::make_unique<TableControl>();
    std::string why;
    if (!ParseTable(data, table.get(), &why)) {
        if (usage) *usage = path + ": " + why;
        return false;
    }
    const std::wstring key = Utf8ToWide(path);
    m_impl->tables[key] = std::move(table);
    if (name) *name = key;
    return true;
}

}  // namespace yvhost
