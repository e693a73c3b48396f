// Time zones from the system's zone database.
//
// A zone is named as the C library names it: first as a file of the zone database (the folder
// TZDIR names when it is an absolute path, else /usr/share/zoneinfo), such as "Europe/Paris" or
// "UTC"; else as a POSIX TZ string such as "CET-1CEST,M3.5.0,M10.5.0/3" (offsets west of UTC, as
// POSIX counts them).  The files are TZif files (versions 1 to 4), which the system's tzdata
// package keeps up to date: its transitions, then the rule of its footer (a POSIX TZ string) for
// the instants after the last transition.  A zone file is read once and kept while the file keeps
// its device, inode, size and modification time, so a tzdata update reaches a running process.
//
// Refused (no zone): a name that is not a relative path of plain parts (letters, digits, ".",
// "_", "+", "-"; no "." or ".." part), a file that is not a well-formed TZif file, a file that
// counts leap seconds (the "right/" zones: their transition times are not UTC instants), a TZif
// offset beyond -24:59:59..+25:59:59, and a TZ string with daylight time but no rule.
//
// Times are seconds since 1970-01-01 00:00 UTC; a local wall-clock reading is the same count read
// in the zone (seconds since 1970-01-01 00:00 local).  Dates of the footer rules follow the
// Gregorian calendar, as in the C library.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace yvhost::zoneinfo {

// Day of a POSIX rule: "Jn" (1-365, 29 February never counted), "n" (0-365, counted), or
// "Mm.w.d" (day d, 0 = Sunday, of week w, 5 = the last, of month m); then the local time of day
// in seconds (-167 to +167 hours).
struct RuleDay {
    enum class Kind : uint8_t { Julian1, Julian0, MonthWeekDay };
    Kind kind = Kind::MonthWeekDay;
    int16_t day = 0;  // n of Jn and n; d of Mm.w.d
    uint8_t month = 0, week = 0;
    int32_t time = 7200;
};

// A POSIX TZ string, offsets east of UTC in seconds.
struct PosixTz {
    int32_t standard = 0;
    bool daylight = false;
    int32_t daylightOffset = 0;
    RuleDay start, end;  // start in standard time, end in daylight time
};

// A period of a zone: from `start` (seconds UTC; INT64_MIN: since ever) the offset `offset`
// (seconds east of UTC).
struct Period {
    int64_t start;
    int32_t offset;
};

class Zone {
  public:
    // Transitions in strictly ascending order with the offset in force from each; `initial`
    // before the first; the rule after the last (or always when there is no transition).
    Zone(std::vector<Period> transitions, int32_t initial, std::optional<PosixTz> rule);

    // Offset east of UTC in force at the instant `utc`.
    int32_t OffsetAt(int64_t utc) const;

    // The instant of the wall-clock reading `local`.  A reading the zone repeats (clocks set
    // back) is its later occurrence; a reading it skips (clocks set forward) is read with the
    // offset in force before the change, so it lands as far after the change as it was after
    // the change's wall time.
    int64_t LocalToUtc(int64_t local) const;

    // Periods covering the instants from..to: the first is the one in force at `from` (its
    // start may be earlier), each next one starts after the one before, in (from, to], and has
    // another offset.
    std::vector<Period> Periods(int64_t from, int64_t to) const;

  private:
    std::vector<Period> m_transitions;
    int32_t m_initial;
    std::optional<PosixTz> m_rule;
};

// Reads a POSIX TZ string (the whole text); nullopt when it is not one.
std::optional<PosixTz> ParsePosixTz(std::string_view text);

// Reads a TZif file; null when it is not a well-formed one (see above).
std::shared_ptr<const Zone> ParseTzif(std::span<const unsigned char> bytes);

// The zone of a name (see above); null when there is none.
std::shared_ptr<const Zone> Find(std::string_view name);

// Days between 1970-01-01 and a date of the calendar the library uses: Gregorian from 15 October
// 1582, Julian up to 4 October 1582 (the day before).  No check of the date.
int64_t DaysFromDate(int64_t year, int month, int day);
// The converse.
void DateFromDays(int64_t days, int64_t* year, int* month, int* day);

}  // namespace yvhost::zoneinfo
