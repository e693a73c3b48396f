// The calendar component of the library shop: converts a date-time from one named time zone to
// another with the system's zone database (zoneinfo.h: the TZif files that the system's tzdata
// package keeps up to date, the same rules the C library applies to local time).
//
// Library shop slot 7 with (76, 59, L"DovuridIvavuvu", error object) answers the component (one
// object for the process; its slot 24 is the only one it offers).  Component slot 24 (error
// object) answers a new calendar interface, released through its slot 1.  The interface is asked,
// in order, to take the source zone (slot 3, a zone name such as L"Europe/Paris"), the
// date-time (slot 4, the 8-byte record), the target zone (slot 5), and to give the converted
// date-time (slot 6); each step answers 1 on success, 0 on failure (an unknown zone name, an
// invalid date-time, a result asked before the three inputs were given, or a result outside
// years 1..9999).
//
// Date-time record: a 32-bit date word (year << 16 | month << 8 | day) then the milliseconds
// since midnight (32 bits).  The date-time is a wall-clock reading in the source zone; the result
// is the wall-clock reading of the same instant in the target zone.  A wall time that the source
// zone skips (spring forward) is read with the offset in force before the change, a repeated one
// (fall back) as its later occurrence.  Dates follow the library's calendar: Gregorian from 15
// October 1582, Julian before.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "abi/host_api.h"
#include "interfaces.h"
#include "zoneinfo.h"

namespace yvhost {

namespace api = ::yv::host;

namespace {

constexpr std::wstring_view kNomCalendrier = L"DovuridIvavuvu";
constexpr int64_t kMsPerDay = 86400000;

struct CalendarObject {
    void* const* table;
    std::shared_ptr<const zoneinfo::Zone> source, target;
    bool hasDateTime = false;
    uint32_t date = 0, milli = 0;
};

CalendarObject* Self(void* p) {
    return static_cast<CalendarObject*>(p);
}

// A zone by its name (printable ASCII); null for an unknown name.
std::shared_ptr<const zoneinfo::Zone> Zone(const wchar_t* name) {
    if (!name) return nullptr;
    std::string narrow;
    for (const wchar_t* p = name; *p; ++p) {
        if (*p <= L' ' || *p > L'~' || narrow.size() >= 256) return nullptr;
        narrow.push_back(static_cast<char>(*p));
    }
    return zoneinfo::Find(narrow);
}

bool DateOk(uint32_t year, uint32_t month, uint32_t day) {
    static constexpr uint8_t kDays[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1) return false;
    if (day > kDays[month - 1]) return false;
    // 5 to 14 October 1582 are not dates: the Gregorian reform skipped them.
    if (year == 1582 && month == 10 && day >= 5 && day <= 14) return false;
    if (month == 2 && day == 29) {
        // Julian rule before the Gregorian reform, as the library counts leap years.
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
    if (!DateOk(date >> 16, (date >> 8) & 0xFF, date & 0xFF) || milli >= 86400000u) return 0;
    c->date = date;
    c->milli = milli;
    c->hasDateTime = true;
    return 1;
}

int SlotResultat(void* self, void* record) {
    CalendarObject* c = Self(self);
    if (!record || !c->source || !c->target || !c->hasDateTime) return 0;
    const int64_t days =
        zoneinfo::DaysFromDate(c->date >> 16, (c->date >> 8) & 0xFF, c->date & 0xFF);
    const int64_t local = days * 86400 + c->milli / 1000;
    const int64_t utc = c->source->LocalToUtc(local);
    const int64_t ms = (utc + c->target->OffsetAt(utc)) * 1000 + c->milli % 1000;
    const int64_t outDays = ms >= 0 ? ms / kMsPerDay : -((-ms + kMsPerDay - 1) / kMsPerDay);
    int64_t year;
    int month, day;
    zoneinfo::DateFromDays(outDays, &year, &month, &day);
    if (year < 1 || year > 9999) return 0;
    const uint32_t outDate = static_cast<uint32_t>(year) << 16 | static_cast<uint32_t>(month) << 8 |
                             static_cast<uint32_t>(day);
    const uint32_t outMilli = static_cast<uint32_t>(ms - outDays * kMsPerDay);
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
