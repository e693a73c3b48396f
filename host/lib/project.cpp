// The project of the running program, as the substitute host describes it: its name and the two
// directory names the saved parameters are filed under (items 12 and 13).  Tests set them with
// yvhost::Project, `yv` with its options --project, --project-item12 and --project-item13;
// a value nobody set comes from the environment variables YV_PROJECT (default "yv"),
// YV_PROJECT_ITEM12 and YV_PROJECT_ITEM13 (default empty).
// The library reads them through the exported yvhost_ProjetElement (src/datautil/hote_services.h).
// Names that would climb out of the data directory are refused here (see yvhost/project.h).
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "yvhost/project.h"

namespace yvhost {

namespace {
struct Etat {
    std::mutex m;
    std::optional<std::wstring> nom, element12, element13;
};
Etat& E() {
    static Etat e;
    return e;
}
std::wstring DeEnvironnement(const char* nom, const wchar_t* defaut) {
    const char* v = getenv(nom);
    if (!v) return defaut;
    std::wstring r;
    // UTF-8 to wide, enough for names
    for (size_t i = 0; v[i];) {
        unsigned char c = static_cast<unsigned char>(v[i]);
        int n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        uint32_t u = n == 1 ? c : c & (0x3F >> (n - 1));
        for (int k = 1; k < n && v[i + k]; ++k)
            u = (u << 6) | (static_cast<unsigned char>(v[i + k]) & 0x3F);
        r += static_cast<wchar_t>(u);
        for (int k = 0; k < n && v[i]; ++k) ++i;
    }
    return r;
}
}  // namespace

// Deliberate behaviour: host-project-names (docs/deliberate-behaviour.md)
bool Project::ValidName(std::wstring_view name) {
    return name.find_first_of(std::wstring_view(L"/\0", 2)) == std::wstring_view::npos &&
           name != L"..";
}

bool Project::Set(std::wstring nom, std::wstring element12, std::wstring element13) {
    if (!ValidName(nom) || !ValidName(element12) || !ValidName(element13)) return false;
    std::lock_guard l(E().m);
    E().nom = std::move(nom);
    E().element12 = std::move(element12);
    E().element13 = std::move(element13);
    return true;
}

void Project::Reset() {
    std::lock_guard l(E().m);
    E().nom.reset();
    E().element12.reset();
    E().element13.reset();
}

bool Project::SetItem(int item, std::wstring value) {
    if (!ValidName(value)) return false;
    std::lock_guard l(E().m);
    switch (item) {
        case 0:
            E().nom = std::move(value);
            return true;
        case 12:
            E().element12 = std::move(value);
            return true;
        case 13:
            E().element13 = std::move(value);
            return true;
        default:
            return false;
    }
}

int Project::OptionItem(std::string_view option) {
    if (option == "--project") return 0;
    if (option == "--project-item12") return 12;
    if (option == "--project-item13") return 13;
    return -1;
}

std::wstring Project::Item(int item) {
    std::lock_guard l(E().m);
    switch (item) {
        case 0:
            return E().nom ? *E().nom : DeEnvironnement("YV_PROJECT", L"yv");
        case 12:
            return E().element12 ? *E().element12 : DeEnvironnement("YV_PROJECT_ITEM12", L"");
        case 13:
            return E().element13 ? *E().element13 : DeEnvironnement("YV_PROJECT_ITEM13", L"");
        default:
            return {};
    }
}

}  // namespace yvhost

extern "C" __attribute__((visibility("default"))) int yvhost_ProjetElement(int item, wchar_t* dest,
                                                                           uint32_t capacity) {
    if (item != 0 && item != 12 && item != 13) return -1;
    std::wstring v = yvhost::Project::Item(item);
    if (dest && capacity > v.size()) {
        v.copy(dest, v.size());
        dest[v.size()] = L'\0';
    }
    return static_cast<int>(v.size());
}
