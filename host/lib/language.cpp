// Language information of the calling program (VM slot 278): day and month names, AM/PM texts
// and number separators for the host language, taken from ICU's locale data (fr_FR, en_US);
// disk-size unit names are the host's own.  The user language identifier comes from the user's
// locale (see yvhost/language.h), translated by ICU.
// One record per language and user identifier is built on first use and lives as long as the
// process.
#include <unicode/dcfmtsym.h>
#include <unicode/decimfmt.h>
#include <unicode/dtfmtsym.h>
#include <unicode/locid.h>
#include <unicode/numfmt.h>

#include <cctype>
#include <cstdlib>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "abi/host_api.h"
#include "host_internal.h"
#include "yvhost/language.h"

namespace yvhost {

namespace {

struct LanguageRecord {
    yv::host::STInfoLangue info{};
    std::deque<std::wstring> texts;  // storage of every string of `info` (stable addresses)

    const wchar_t* Keep(const icu::UnicodeString& s) {
        std::wstring w;
        for (int32_t i = 0; i < s.length(); i = s.moveIndex32(i, 1))
            w.push_back(static_cast<wchar_t>(s.char32At(i)));
        return Keep(std::move(w));
    }
    const wchar_t* Keep(std::wstring w) {
        texts.push_back(std::move(w));
        return texts.back().c_str();
    }
};

std::unique_ptr<LanguageRecord> Build(bool french, int32_t userLanguage) {
    auto r = std::make_unique<LanguageRecord>();
    auto& i = r->info;
    const icu::Locale locale = french ? icu::Locale::getFrance() : icu::Locale::getUS();
    i.nLangue = french ? 1 : 2;
    i.nCodePage = 1252;
    i.bDroiteAGauche = 0;
    i.nLangueUtilisateur = userLanguage;

    UErrorCode err = U_ZERO_ERROR;
    icu::DateFormatSymbols symbols(locale, err);
    int32_t n = 0;
    const icu::UnicodeString* days = U_SUCCESS(err) ? symbols.getWeekdays(n) : nullptr;
    // ICU numbers weekdays from 1 (Sunday); index 0 is unused.
    for (int d = 0; d < 7; ++d) i.pszJour[d] = days && n > d + 1 ? r->Keep(days[d + 1]) : L"";
    const icu::UnicodeString* shortDays = U_SUCCESS(err) ? symbols.getShortWeekdays(n) : nullptr;
    for (int d = 0; d < 7; ++d)
        i.pszJourAbrege[d] = shortDays && n > d + 1 ? r->Keep(shortDays[d + 1]) : L"";
    const icu::UnicodeString* months = U_SUCCESS(err) ? symbols.getMonths(n) : nullptr;
    for (int m = 0; m < 12; ++m) i.pszMois[m] = months && n > m ? r->Keep(months[m]) : L"";
    const icu::UnicodeString* shortMonths = U_SUCCESS(err) ? symbols.getShortMonths(n) : nullptr;
    for (int m = 0; m < 12; ++m)
        i.pszMoisAbrege[m] = shortMonths && n > m ? r->Keep(shortMonths[m]) : L"";
    const icu::UnicodeString* ampm = U_SUCCESS(err) ? symbols.getAmPmStrings(n) : nullptr;
    i.pszMatin = ampm && n > 0 ? r->Keep(ampm[0]) : L"";
    i.pszApresMidi = ampm && n > 1 ? r->Keep(ampm[1]) : L"";

    err = U_ZERO_ERROR;
    icu::DecimalFormatSymbols numbers(locale, err);
    const bool ok = U_SUCCESS(err);
    i.pszSeparateurDecimal =
        ok ? r->Keep(numbers.getSymbol(icu::DecimalFormatSymbols::kDecimalSeparatorSymbol)) : L".";
    // ICU's French data groups digits with a no-break space (U+202F narrow, or U+00A0); the
    // program's language record gives the ordinary space that formatted numbers show.
    icu::UnicodeString grouping =
        ok ? numbers.getSymbol(icu::DecimalFormatSymbols::kGroupingSeparatorSymbol) : "";
    grouping.findAndReplace(icu::UnicodeString(static_cast<UChar>(0x202F)), " ");
    grouping.findAndReplace(icu::UnicodeString(static_cast<UChar>(0x00A0)), " ");
    i.pszSeparateurMillier = r->Keep(grouping);
    i.pszSymboleMonetaire =
        ok ? r->Keep(numbers.getSymbol(icu::DecimalFormatSymbols::kCurrencySymbol)) : L"";
    // The currency symbol stands before the amount when the currency pattern starts with it.
    err = U_ZERO_ERROR;
    std::unique_ptr<icu::NumberFormat> money(
        icu::NumberFormat::createCurrencyInstance(locale, err));
    i.bSymboleAvant = 0;
    i.nDecimalesMonetaires = 2;
    if (U_SUCCESS(err) && money) {
        if (auto* dec = dynamic_cast<icu::DecimalFormat*>(money.get())) {
            icu::UnicodeString pattern;
            dec->toPattern(pattern);
            i.bSymboleAvant = pattern.indexOf(static_cast<UChar>(0xA4)) == 0;
        }
        i.nDecimalesMonetaires = money->getMaximumFractionDigits();
    }
    i.pszMasqueDate = french ? L"JJ/MM/AAAA" : L"MM/DD/YYYY";
    i.pszMasqueHeure = L"HH:MM:SS";
    // Disk-size unit names; "(s)" marks the plural ending of the first one.
    i.pszUnitesTaille = french ? L"octet(s);Ko;Mo;Go;To;Po" : L"byte(s);KB;MB;GB;TB;PB";
    return r;
}

}  // namespace

// ------------------------------------------------------------------------- user's locale
// The user's locale itself is read and set in user_locale.cpp (no ICU there); the identifier of
// the locale comes from ICU's table here.

int32_t UserLanguageIdentifier(const std::string& language) {
    // The identifier of the last locale asked about is kept: the record is looked up per call.
    static std::mutex mutex;
    static std::string lastLocale;
    static int32_t lastId = 0;
    const std::string locale = UserLocale();
    int32_t id = 0;
    {
        std::lock_guard lock(mutex);
        if (locale == lastLocale && lastId) {
            id = lastId;
        } else {
            std::string lang, country;
            if (SplitLocale(locale, &lang, &country)) {
                const std::string name = country.empty() ? lang : lang + "_" + country;
                const uint32_t lcid = icu::Locale(name.c_str()).getLCID();
                if (lcid > 0 && lcid <= 0xFFFF) id = static_cast<int32_t>(lcid);
            }
            lastLocale = locale;
            lastId = id;
        }
    }
    if (id) return id;
    return language == "en" ? 1033 : 1036;
}

const yv::host::STInfoLangue* LanguageInfo(const std::string& language) {
    static std::mutex mutex;
    static std::map<std::pair<bool, int32_t>, std::unique_ptr<LanguageRecord>> records;
    const bool french = language != "en";
    const int32_t user = UserLanguageIdentifier(french ? "fr" : "en");
    std::lock_guard lock(mutex);
    auto& record = records[{french, user}];
    if (!record) record = Build(french, user);
    return &record->info;
}

}  // namespace yvhost
