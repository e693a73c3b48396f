// The host language and the user's locale.
//
// The host language ("fr" or "en", HostSettings::language) chooses the library's messages and
// the names of the language information record.  The user's locale (a POSIX locale name such as
// "fr_BE.UTF-8") gives the system's user language identifier that the record also carries
// (1036 French of France, 2060 French of Belgium, 4108 French of Switzerland, 1033 English of
// the United States...): it is the one set by SetUserLocale, else the environment's (LC_ALL,
// then LC_MESSAGES, then LANG).  A locale that names no language ("C", "POSIX", unset) leaves
// the identifier of the host language's main country.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace yvhost {

struct LanguageChoice {
    std::string language;  // "fr" or "en"
    std::string locale;    // "fr_BE" when a country was named; empty for a bare language
};

// Reads "fr", "en", "fr_BE", "en-GB", "fr_CH.UTF-8"...: the language must be French or English;
// nullopt for anything else.
std::optional<LanguageChoice> ParseLanguageChoice(std::string_view text);

// The user's locale named by the caller (empty: the environment's again).
void SetUserLocale(const std::string& locale);
// The user's locale in effect (may be empty or "C").
std::string UserLocale();

// The user language identifier for the host language `language`: the user's locale's, else
// 1036 for French and 1033 for English.
int32_t UserLanguageIdentifier(const std::string& language);

}  // namespace yvhost
