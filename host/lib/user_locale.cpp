// The user's locale (see yvhost/language.h): named by the caller or read from the environment.
// Nothing here needs ICU, so a host that never asks for locale data never loads it.
#include <cctype>
#include <clocale>
#include <cstdlib>
#include <mutex>
#include <string>

#include "host_internal.h"
#include "yvhost/language.h"

namespace yvhost {

namespace {

std::mutex g_localeMutex;
std::string g_userLocale;  // named by SetUserLocale; empty: the environment's

std::string EnvironmentLocale() {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* v = std::getenv(name);
        if (v && *v) return v;
    }
    return {};
}

}  // namespace

bool SplitLocale(std::string_view text, std::string* language, std::string* country) {
    text = text.substr(0, text.find_first_of(".@"));
    const size_t sep = text.find_first_of("_-");
    const std::string_view lang = text.substr(0, sep);
    const std::string_view ctry = sep == std::string_view::npos ? "" : text.substr(sep + 1);
    auto all = [](std::string_view s, int (*pred)(int)) {
        for (char c : s)
            if (!pred(static_cast<unsigned char>(c))) return false;
        return true;
    };
    if (lang.size() < 2 || lang.size() > 3 || !all(lang, isalpha)) return false;
    if (sep != std::string_view::npos &&
        (ctry.size() < 2 || ctry.size() > 3 || !all(ctry, isalnum)))
        return false;
    language->clear();
    for (char c : lang)
        language->push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    country->clear();
    for (char c : ctry)
        country->push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
    return true;
}

std::optional<LanguageChoice> ParseLanguageChoice(std::string_view text) {
    std::string language, country;
    if (!SplitLocale(text, &language, &country)) return std::nullopt;
    if (language != "fr" && language != "en") return std::nullopt;
    return LanguageChoice{language, country.empty() ? "" : language + "_" + country};
}

void SetUserLocale(const std::string& locale) {
    std::lock_guard lock(g_localeMutex);
    g_userLocale = locale;
}

void AdoptUserLocale() {
    // Numbers and money only: the library reads text by code pages, never by the locale's
    // character set (and the C library's regular expressions would read its Windows-1252
    // patterns as UTF-8 under a UTF-8 LC_CTYPE).  A locale the system does not have leaves "C".
    std::setlocale(LC_NUMERIC, "");
    std::setlocale(LC_MONETARY, "");
}

std::string UserLocale() {
    {
        std::lock_guard lock(g_localeMutex);
        if (!g_userLocale.empty()) return g_userLocale;
    }
    return EnvironmentLocale();
}

}  // namespace yvhost
