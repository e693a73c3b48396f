// The calendar component of the library shop: converts a date-time from one named time zone to
// another with ICU's time-zone database.
//
// Library shop slot 7 with (76, 59, L"DovuridIvavuvu", error object) answers the component (one
// object for the process; its slot 24 is the only one it offers).  Component slot 24 (error
// object) answers a new calendar interface, released through its slot 1.  The interface is asked,
// in order, to take the source zone (slot 3, an IANA name such as L"Europe/Paris"), the
// date-time (slot 4, the 8-byte record), the target zone (slot 5), and to give the converted
// date-time (slot 6); each step answers 1 on success, 0 on failure (an unknown zone name, an
// invalid date-time, a result asked before the three inputs were given, or a result outside
// years 1..9999).
//
// Date-time record: a 32-bit date word (year << 16 | month << 8 | day) then the milliseconds
// since midnight (32 bits).  The date-time is a wall-clock reading in the source zone; the result
// is the wall-clock reading of the same instant in the target zone.  A wall time that the source
// zone skips (spring forward) or repeats (fall back) is resolved as ICU's calendar does by
// default: a skipped time is read with the offset in force before the change, a repeated time as
// its later occurrence.  Dates follow ICU's Gregorian calendar (Julian before 15 October 1582).
#include <unicode/gregocal.h>
#include <unicode/timezone.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>

#include "abi/host_api.h"
#include "interfaces.h"

namespace yvhost {

namespace api = ::yv::host;

namespace {

constexpr std::wstring_view kNomCalendrier = L"DovuridIvavuvu";

struct CalendarObject {
    void* const* table;
    std::unique_ptr<icu::TimeZone> source, target;
    bool hasDateTime = false;
    uint32_t date = 0, milli = 0;
};

CalendarObject* Self(void* p) {
    return static_cast<CalendarObject*>(p);
}

// A zone by its IANA name; null for an unknown name.
std::unique_ptr<icu::TimeZone> Zone(const wchar_t* name) {
    if (!name || !*name) return nullptr;
    const size_t length = std::wcslen(name);
    if (length > 256) return nullptr;
    const icu::UnicodeString id = icu::UnicodeString::fromUTF32(
        reinterpret_cast<const UChar32*>(name), static_cast<int32_t>(length));
    // ICU answers the "unknown" zone for a name it does not know; canonicalising tells them
    // apart (the unknown zone's own name aside).
    icu::UnicodeString canonical;
    UErrorCode err = U_ZERO_ERROR;
    icu::TimeZone::getCanonicalID(id, canonical, err);
    if (U_FAILURE(err) || canonical == icu::UnicodeString(u"Etc/Unknown")) return nullptr;
    std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createTimeZone(id));
    if (!zone || *zone == icu::TimeZone::getUnknown()) return nullptr;
    return zone;
}

bool DaysInMonthOk(uint32_t year, uint32_t month, uint32_t day) {
    static constexpr uint8_t kDays[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1) return false;
    if (day > kDays[month - 1]) return false;
    if (month == 2 && day == 29) {
        // Julian rule before the Gregorian reform, as the calendar below reads dates.
        const bool leap =
            year < 1583 ? year % 4 == 0 : (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
        return leap;
    }
    return true;
}

// ------------------------------------------------------------------------ interface slots
int SlotRelease(void* self) {
    delete Self(self);
    return 0;
}

int SlotZoneSource(void* self, const wchar_t* name) {
    Self(self)->source = Zone(name);
    return Self(self)->source ? 1 : 0;
}

int SlotZoneCible(void* self, const wchar_t* name) {
    Self(self)->target = Zone(name);
    return Self(self)->target ? 1 : 0;
}

int SlotDateHeure(void* self, const void* record) {
    CalendarObject* c = Self(self);
    c->hasDateTime = false;
    if (!record) return 0;
    uint32_t date, milli;
    std::memcpy(&date, record, 4);
    std::memcpy(&milli, static_cast<const char*>(record) + 4, 4);
    if (!DaysInMonthOk(date >> 16, (date >> 8) & 0xFF, date & 0xFF) || milli >= 86400000u) return 0;
    c->date = date;
    c->milli = milli;
    c->hasDateTime = true;
    return 1;
}

int SlotResultat(void* self, void* record) {
    CalendarObject* c = Self(self);
    if (!record || !c->source || !c->target || !c->hasDateTime) return 0;
    UErrorCode err = U_ZERO_ERROR;
    icu::GregorianCalendar from(c->source->clone(), err);
    if (U_FAILURE(err)) return 0;
    from.clear();
    const int32_t ms = static_cast<int32_t>(c->milli);
    from.set(static_cast<int32_t>(c->date >> 16), static_cast<int32_t>((c->date >> 8) & 0xFF) - 1,
             static_cast<int32_t>(c->date & 0xFF), ms / 3600000, ms / 60000 % 60, ms / 1000 % 60);
    from.set(UCAL_MILLISECOND, ms % 1000);
    const UDate instant = from.getTime(err);
    if (U_FAILURE(err)) return 0;
    icu::GregorianCalendar to(c->target->clone(), err);
    if (U_FAILURE(err)) return 0;
    to.setTime(instant, err);
    const int32_t era = to.get(UCAL_ERA, err);
    const int32_t year = to.get(UCAL_YEAR, err);
    const int32_t month = to.get(UCAL_MONTH, err) + 1;
    const int32_t day = to.get(UCAL_DATE, err);
    const int32_t milli = to.get(UCAL_MILLISECONDS_IN_DAY, err);
    if (U_FAILURE(err) || era != icu::GregorianCalendar::AD || year < 1 || year > 9999) return 0;
    const uint32_t outDate = static_cast<uint32_t>(year) << 16 | static_cast<uint32_t>(month) << 8 |
                             static_cast<uint32_t>(day);
    const uint32_t outMilli = static_cast<uint32_t>(milli);
    std::memcpy(record, &outDate, 4);
    std::memcpy(static_cast<char*>(record) + 4, &outMilli, 4);
    return 1;
}

void* const* CalendarTable() {
    static const auto table = [] {
        auto t = detail::StubTable<detail::Iface::Calendar, 8>();
        t.Set(api::calendrier::kSlotRelease, &SlotRelease);
        t.Set(api::calendrier::kSlotZoneSource, &SlotZoneSource);
        t.Set(api::calendrier::kSlotDateHeure, &SlotDateHeure);
        t.Set(api::calendrier::kSlotZoneCible, &SlotZoneCible);
        t.Set(api::calendrier::kSlotResultat, &SlotResultat);
        return t;
    }();
    return table.slots.data();
}

// ------------------------------------------------------------------------ component object
void* SlotInterface(void*, void* /*error*/) {
    return new CalendarObject{CalendarTable(), nullptr, nullptr, false, 0, 0};
}

void* CalendarComponent() {
    static const auto table = [] {
        auto t = detail::StubTable<detail::Iface::CalendarComponent, 32>();
        t.Set(api::calendrier::kSlotInterface, &SlotInterface);
        return t;
    }();
    static detail::Object object{table.slots.data()};
    return &object;
}

}  // namespace

// Library shop slot 7: a component of the host's library directory by name.  Only the calendar
// component is provided.
void* LibShopObject(void*, int /*kind*/, int /*version*/, const wchar_t* name, void* /*error*/) {
    if (name && std::wstring_view(name) == kNomCalendrier) return CalendarComponent();
    return nullptr;
}

}  // namespace yvhost
