// Countries and regions named in a language, from ICU's region data: the library's list of
// countries (yvhost_ListePays, convention in src/datautil/hote_services.h).  Lines are
// "CODE\tName", sorted by name with ICU's collator for the language.
#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/uloc.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

// Converts ICU's UTF-16 text one code point at a time, so a surrogate pair becomes a single
// wchar_t; U16_LENGTH moves on by 2 for code points above U+FFFF and by 1 otherwise.
std::wstring Large(const icu::UnicodeString& u) {
    std::wstring r;
    for (int32_t i = 0; i < u.length();) {
        UChar32 c = u.char32At(i);
        r += static_cast<wchar_t>(c);
        i += U16_LENGTH(c);
    }
    return r;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int yvhost_ListePays(const char* langue,
                                                                       wchar_t* dest,
                                                                       uint32_t capacity) {
    // A null or empty language falls back to "fr".
    icu::Locale loc(langue && *langue ? langue : "fr");
    std::vector<std::pair<icu::UnicodeString, std::string>> pays;
    for (const char* const* p = uloc_getISOCountries(); *p; ++p) {
        icu::UnicodeString nom;
        icu::Locale(nullptr, *p).getDisplayCountry(loc, nom);
        // Skips codes whose display name is empty or just the code itself, which is what ICU gives
        // when it has no name for that region in the language.
        if (nom.isEmpty() || nom == icu::UnicodeString(*p)) continue;
        pays.emplace_back(nom, *p);
    }
    UErrorCode err = U_ZERO_ERROR;
    std::unique_ptr<icu::Collator> coll(icu::Collator::createInstance(loc, err));
    // If the collator could not be created, names compare by their UTF-16 code units instead.
    std::sort(pays.begin(), pays.end(), [&](const auto& a, const auto& b) -> bool {
        if (!coll) return a.first < b.first;
        UErrorCode e = U_ZERO_ERROR;
        return coll->compare(a.first, b.first, e) == UCOL_LESS;
    });
    std::wstring texte;
    for (const auto& [nom, code] : pays) {
        // Lines are joined with CR LF, with none after the last line.
        if (!texte.empty()) texte += L"\r\n";
        texte += std::wstring(code.begin(), code.end()) + L"\t" + Large(nom);
    }
    // The text is copied only when the capacity leaves room for the terminating null, but its
    // length is returned either way, so a caller can size its buffer: 500 characters need a
    // capacity of 501.
    if (dest && capacity > texte.size()) {
        texte.copy(dest, texte.size());
        dest[texte.size()] = L'\0';
    }
    return static_cast<int>(texte.size());
}
