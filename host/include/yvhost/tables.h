// Table controls of the substitute host, for the table export functions.  A table is found by
// its name: one registered by a test, or a CSV (comma, RFC 4180 quotes) or TSV (tab) file whose
// path is the name, read as UTF-8 (a byte-order mark is skipped), its first line giving the
// column titles.  The library reads tables through the exported yvhost_Table* functions
// (convention in src/datautil/hote_services.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace yvhost {

struct TableData {
    std::vector<std::wstring> titles;
    std::vector<std::vector<std::wstring>> rows;
    uint32_t codePage = 0;  // 0: the default (Windows-1252)
};

struct Tables {
    static void Register(const std::wstring& name, TableData data);
    static void Clear();
    // Reads a CSV or TSV file (by extension: .tsv or .tab is TSV, anything else CSV).
    static bool ReadFile(const std::string& path, TableData* data, std::string* error);
};

}  // namespace yvhost
