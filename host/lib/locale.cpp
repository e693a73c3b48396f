// The host's locale interface: comparison and mapping of wide and Windows-1252 text with ICU.
//
// Slots (object first):
//   0 compare wide   (locale, flags, a, lenA, b, lenB) -> <0, 0, >0
//   1 compare 8-bit  (same, Windows-1252 text)
//   2 map wide       (locale, flags, src, len, dst, size) -> characters written, 0 on failure
//   3 map 8-bit      (same, Windows-1252 text)
//   4 current locale number (the user's locale when it speaks the host language, else 1036 or
//     1033), 5 current 8-bit code page (1252), 6 character-set change number (0)
// A length of -1 means null-terminated; the terminator is then part of the text handed over
// (mapped and counted), as with the Windows functions these slots stand for.  A destination
// size of 0 asks only for the number of characters needed.
//
// Comparison flags: 1 ignore case, 2 ignore accents (bit 28 = current locale, 0x20000000 lexical
// order: both accepted and otherwise ignored).  They select the collation strength: none
// TERTIARY, 1 SECONDARY, 3 PRIMARY, and 2 PRIMARY with the case level on.  French locales (1036,
// 2060, 4108...) and the French host language collate with the French rules, anything else with
// the root rules.
// Mapping flags: 1 upper case, 0x100 lower case, 3 upper case without accents (each character
// decomposed, its combining marks dropped when one base character remains, then upper-cased),
// 4 the readable-character test (letters and digits are copied, anything else fails).  Case
// mapping is per character (simple case mapping), so a mapped text has the length of its source.
#include <unicode/coll.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <cstring>
#include <cwchar>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "abi/host_api.h"
#include "host_internal.h"
#include "interfaces.h"
#include "yvhost/language.h"
#include "yvhost/text.h"

namespace yvhost {

namespace {

constexpr uint32_t kIgnoreCase = 1, kIgnoreAccents = 2;
constexpr uint32_t kMapUpper = 1, kMapLower = 0x100, kMapReadable = 4;

icu::Collator* CollatorFor(bool french, uint32_t flags) {
    // Collators are not shared between threads: one cache per thread.  Static TLS
    // (initial-exec): this module is opened with dlopen, see Garde in archive.cpp.
    thread_local std::map<int, std::unique_ptr<icu::Collator>> cache
        __attribute__((tls_model("initial-exec")));
    const int key = (french ? 8 : 0) | static_cast<int>(flags & 3);
    auto& slot = cache[key];
    if (!slot) {
        UErrorCode err = U_ZERO_ERROR;
        slot.reset(icu::Collator::createInstance(
            french ? icu::Locale::getFrance() : icu::Locale::getRoot(), err));
        if (U_FAILURE(err) || !slot) {
            slot.reset();
            return nullptr;
        }
        switch (flags & 3) {
            case 0:
                slot->setStrength(icu::Collator::TERTIARY);
                break;
            case kIgnoreCase:
                slot->setStrength(icu::Collator::SECONDARY);
                break;
            case kIgnoreAccents:
                slot->setStrength(icu::Collator::PRIMARY);
                slot->setAttribute(UCOL_CASE_LEVEL, UCOL_ON, err);
                break;
            default:
                slot->setStrength(icu::Collator::PRIMARY);
                break;
        }
    }
    return slot.get();
}

// Primary language of a language identifier (its low ten bits).
constexpr int kPrimaryMask = 0x3FF, kPrimaryFrench = 0x0C, kPrimaryEnglish = 0x09;

bool French(int locale) {
    if ((locale & kPrimaryMask) == kPrimaryFrench) return true;
    if ((locale & kPrimaryMask) == kPrimaryEnglish || locale == 1024) return false;
    return CurrentSettings().language == "fr";
}

std::wstring_view Span(const wchar_t* p, int len) {
    if (!p) return {};
    if (len < 0) return std::wstring_view(p, std::char_traits<wchar_t>::length(p) + 1);
    return std::wstring_view(p, static_cast<size_t>(len));
}
std::string_view Span(const char* p, int len) {
    if (!p) return {};
    if (len < 0) return std::string_view(p, std::char_traits<char>::length(p) + 1);
    return std::string_view(p, static_cast<size_t>(len));
}

// For comparison the terminator of a null-terminated text is not part of it.
std::wstring_view Trim(std::wstring_view s, int len) {
    if (len < 0 && !s.empty()) s.remove_suffix(1);
    return s;
}

int Compare(int locale, uint32_t flags, std::wstring_view a, std::wstring_view b) {
    icu::Collator* coll = CollatorFor(French(locale), flags);
    const auto ua = icu::UnicodeString::fromUTF32(reinterpret_cast<const UChar32*>(a.data()),
                                                  static_cast<int32_t>(a.size()));
    const auto ub = icu::UnicodeString::fromUTF32(reinterpret_cast<const UChar32*>(b.data()),
                                                  static_cast<int32_t>(b.size()));
    if (!coll) return ua.compare(ub);
    UErrorCode err = U_ZERO_ERROR;
    const UCollationResult r = coll->compare(ua, ub, err);
    return r == UCOL_LESS ? -1 : r == UCOL_GREATER ? 1 : 0;
}

wchar_t WithoutAccent(wchar_t c) {
    UErrorCode err = U_ZERO_ERROR;
    const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(err);
    if (U_FAILURE(err)) return c;
    icu::UnicodeString decomposed;
    if (!nfd->getDecomposition(static_cast<UChar32>(c), decomposed)) return c;
    UChar32 base = -1;
    int bases = 0;
    for (int32_t i = 0; i < decomposed.length(); i = decomposed.moveIndex32(i, 1)) {
        const UChar32 cp = decomposed.char32At(i);
        if (u_charType(cp) == U_NON_SPACING_MARK) continue;
        base = cp;
        ++bases;
    }
    return bases == 1 ? static_cast<wchar_t>(base) : c;
}

// Maps one character; false when the readable test fails.
bool MapChar(uint32_t flags, wchar_t c, wchar_t* out) {
    if (c == 0) {  // the terminator of a null-terminated text passes unchanged
        *out = 0;
        return true;
    }
    if (flags & kMapReadable) {
        if (!u_isalnum(static_cast<UChar32>(c))) return false;
        *out = c;
        return true;
    }
    if ((flags & 3) == 3) c = WithoutAccent(c);
    if (flags & kMapUpper)
        c = static_cast<wchar_t>(u_toupper(static_cast<UChar32>(c)));
    else if (flags & kMapLower)
        c = static_cast<wchar_t>(u_tolower(static_cast<UChar32>(c)));
    *out = c;
    return true;
}

bool Map(uint32_t flags, std::wstring_view src, std::wstring* out) {
    out->clear();
    for (wchar_t c : src) {
        wchar_t m;
        if (!MapChar(flags, c, &m)) return false;
        out->push_back(m);
    }
    return true;
}

// ------------------------------------------------------------------------------ slots
int SlotCompareW(void*, int locale, uint32_t flags, const wchar_t* a, int la, const wchar_t* b,
                 int lb) {
    return Compare(locale, flags, Trim(Span(a, la), la), Trim(Span(b, lb), lb));
}

int SlotCompareA(void*, int locale, uint32_t flags, const char* a, int la, const char* b, int lb) {
    std::string_view sa = Span(a, la), sb = Span(b, lb);
    if (la < 0 && !sa.empty()) sa.remove_suffix(1);
    if (lb < 0 && !sb.empty()) sb.remove_suffix(1);
    return Compare(locale, flags, Cp1252ToWide(sa), Cp1252ToWide(sb));
}

int SlotMapW(void*, int /*locale*/, uint32_t flags, const wchar_t* src, int len, wchar_t* dst,
             int size) {
    std::wstring mapped;
    if (!src || !Map(flags & ~0x10000000u, Span(src, len), &mapped)) return 0;
    if (size <= 0 || !dst) return static_cast<int>(mapped.size());
    if (mapped.size() > static_cast<size_t>(size)) return 0;
    std::wmemcpy(dst, mapped.data(), mapped.size());
    return static_cast<int>(mapped.size());
}

int SlotMapA(void*, int /*locale*/, uint32_t flags, const char* src, int len, char* dst, int size) {
    std::wstring mapped;
    if (!src || !Map(flags & ~0x10000000u, Cp1252ToWide(Span(src, len)), &mapped)) return 0;
    const std::string bytes = WideToCp1252(mapped);
    if (size <= 0 || !dst) return static_cast<int>(bytes.size());
    if (bytes.size() > static_cast<size_t>(size)) return 0;
    std::memcpy(dst, bytes.data(), bytes.size());
    return static_cast<int>(bytes.size());
}

// The user's locale when it speaks the host language (1036, 2060, 4108...), else the host
// language's main one.
int SlotLocale(void*) {
    const std::string& language = CurrentSettings().language;
    const int user = UserLanguageIdentifier(language);
    const int primary = language == "en" ? kPrimaryEnglish : kPrimaryFrench;
    if ((user & kPrimaryMask) == primary) return user;
    return language == "en" ? 1033 : 1036;
}

}  // namespace

void* LocaleInterface() {
    static const auto table = [] {
        auto t = detail::StubTable<detail::Iface::Locale, 16>();
        t.Set(::yv::host::locale::kSlotCompareW, &SlotCompareW);
        t.Set(::yv::host::locale::kSlotCompareA, &SlotCompareA);
        t.Set(::yv::host::locale::kSlotMapW, &SlotMapW);
        t.Set(::yv::host::locale::kSlotMapA, &SlotMapA);
        t.Set(::yv::host::locale::kSlotLocaleCourante, &SlotLocale);
        t.Set(::yv::host::locale::kSlotCodePage, &LocaleCodePage);
        t.Set(::yv::host::locale::kSlotChangeCharset, &LocaleCharset);
        return t;
    }();
    static detail::Object object{table.slots.data()};
    return &object;
}

}  // namespace yvhost
