// DateTime: calendar date-times, time spans and the engine's clock.
// What it is for: the game's timers and dates (rest-life timers, daily rewards, exit dates), the
// date-time stamp kept in the preference store and a clock that tests can freeze and move.
// What it does not do: no time-zone database of its own (the system's zone is used for local time),
// no culture-dependent formatting, no sub-tick precision.
// Depends on: engine/base (Result, Check) and the C library's localtime_r.
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/base/Base.h"

namespace fern {

/// Whether a DateTime holds a UTC, a local or an unspecified wall-clock value.
enum class DateTimeKind { Unspecified = 0, Utc = 1, Local = 2 };

/// Days of the week, Sunday first.
enum class Weekday { Sunday = 0, Monday, Tuesday, Wednesday, Thursday, Friday, Saturday };

/// A signed length of time in 100-nanosecond ticks. Arithmetic saturates at the int64 limits.
struct TimeSpan {
    int64_t ticks = 0;

    static constexpr int64_t kTicksPerMillisecond = 10'000;
    static constexpr int64_t kTicksPerSecond = 1000 * kTicksPerMillisecond;
    static constexpr int64_t kTicksPerMinute = 60 * kTicksPerSecond;
    static constexpr int64_t kTicksPerHour = 60 * kTicksPerMinute;
    static constexpr int64_t kTicksPerDay = 24 * kTicksPerHour;

    /// Spans from a number of units, rounded to the nearest tick and saturated at the limits.
    /// The value must not be NaN (checked).
    static TimeSpan FromDays(double days);
    static TimeSpan FromHours(double hours);
    static TimeSpan FromMinutes(double minutes);
    static TimeSpan FromSeconds(double seconds);
    static TimeSpan FromMilliseconds(double milliseconds);

    /// Components, each with the sign of the span: Days() is whole days, Hours() is 0..23 (or
    /// 0..-23), Minutes() and Seconds() 0..59, Milliseconds() 0..999.
    int Days() const { return static_cast<int>(ticks / kTicksPerDay); }
    int Hours() const { return static_cast<int>(ticks / kTicksPerHour % 24); }
    int Minutes() const { return static_cast<int>(ticks / kTicksPerMinute % 60); }
    int Seconds() const { return static_cast<int>(ticks / kTicksPerSecond % 60); }
    int Milliseconds() const { return static_cast<int>(ticks / kTicksPerMillisecond % 1000); }

    /// The whole span in one unit, with fractions.
    double TotalDays() const { return static_cast<double>(ticks) / kTicksPerDay; }
    double TotalHours() const { return static_cast<double>(ticks) / kTicksPerHour; }
    double TotalMinutes() const { return static_cast<double>(ticks) / kTicksPerMinute; }
    double TotalSeconds() const { return static_cast<double>(ticks) / kTicksPerSecond; }
    double TotalMilliseconds() const { return static_cast<double>(ticks) / kTicksPerMillisecond; }

    /// Saturating arithmetic.
    TimeSpan operator+(TimeSpan o) const;
    TimeSpan operator-(TimeSpan o) const;
    TimeSpan operator-() const;
    TimeSpan& operator+=(TimeSpan o) { return *this = *this + o; }
    TimeSpan& operator-=(TimeSpan o) { return *this = *this - o; }
    auto operator<=>(const TimeSpan&) const = default;
};

/// A date and time of day in the proleptic Gregorian calendar, 0001-01-01 to 9999-12-31, in
/// 100-nanosecond ticks since 0001-01-01 00:00:00. Like the usual date-time type of managed
/// runtimes, comparisons look at the ticks only, not at the kind.
/// Invariant: 0 <= ticks <= MaxValue().ticks; the members Check it where it matters.
struct DateTime {
    int64_t ticks = 0;
    DateTimeKind kind = DateTimeKind::Unspecified;

    /// The zero date-time, 0001-01-01 00:00:00 (same as MinValue()).
    constexpr DateTime() = default;
    /// A date-time from trusted parts; invalid parts are a programming error (checked).
    /// Use FromParts for anything read from outside.
    DateTime(int year, int month, int day, int hour = 0, int minute = 0, int second = 0,
             DateTimeKind kind = DateTimeKind::Unspecified);

    /// A date-time from parts read from outside; names the bad part in the Error.
    static Result<DateTime> FromParts(int year, int month, int day, int hour = 0, int minute = 0,
                                      int second = 0, DateTimeKind kind = DateTimeKind::Unspecified);
    /// A date-time from raw ticks; ticks outside the range are a programming error (checked).
    static DateTime FromTicks(int64_t ticks, DateTimeKind kind = DateTimeKind::Unspecified);
    /// 0001-01-01 00:00:00.0000000 and 9999-12-31 23:59:59.9999999, kind Unspecified.
    static constexpr DateTime MinValue() { return {}; }
    static DateTime MaxValue();

    /// True for years divisible by 4, except centuries not divisible by 400. Year 1..9999.
    static bool IsLeapYear(int year);
    /// 28..31; year 1..9999, month 1..12 (checked).
    static int DaysInMonth(int year, int month);

    /// Calendar parts of the held wall-clock value (no time-zone conversion).
    int Year() const;
    int Month() const;
    int Day() const;
    int Hour() const { return static_cast<int>(ticks / TimeSpan::kTicksPerHour % 24); }
    int Minute() const { return static_cast<int>(ticks / TimeSpan::kTicksPerMinute % 60); }
    int Second() const { return static_cast<int>(ticks / TimeSpan::kTicksPerSecond % 60); }
    int Millisecond() const { return static_cast<int>(ticks / TimeSpan::kTicksPerMillisecond % 1000); }
    Weekday DayOfWeek() const;
    /// The same day at 00:00:00, same kind.
    DateTime Date() const;

    /// Moves the date-time, keeping the kind. Results beyond MinValue/MaxValue are clamped
    /// to them, so a stored date from a bad file can never overflow. Fractions round to a tick.
    DateTime Add(TimeSpan span) const;
    DateTime AddDays(double days) const { return Add(TimeSpan::FromDays(days)); }
    DateTime AddHours(double hours) const { return Add(TimeSpan::FromHours(hours)); }
    DateTime AddMinutes(double minutes) const { return Add(TimeSpan::FromMinutes(minutes)); }
    DateTime AddSeconds(double seconds) const { return Add(TimeSpan::FromSeconds(seconds)); }

    DateTime operator+(TimeSpan span) const { return Add(span); }
    DateTime operator-(TimeSpan span) const { return Add(-span); }
    /// The span between two date-times; kinds are ignored.
    TimeSpan operator-(DateTime other) const { return {ticks - other.ticks}; }
    bool operator==(const DateTime& o) const { return ticks == o.ticks; }
    std::strong_ordering operator<=>(const DateTime& o) const { return ticks <=> o.ticks; }

    /// The game's date-time stamp: ticks in the low 62 bits, the kind (Utc = 1, Local = 2) as an
    /// unsigned field in the top two bits, read as a signed 64-bit value. Local stamps hold the
    /// local wall-clock ticks as they are (no shift to UTC).
    int64_t ToBinary() const;
    /// Inverse of ToBinary for trusted values; a bad stamp is a programming error (checked).
    static DateTime FromBinary(int64_t stamp);
    /// Inverse of ToBinary for values read from outside: rejects kind bits 3 and ticks past MaxValue.
    static Result<DateTime> TryFromBinary(int64_t stamp);
    /// The decimal text of ToBinary(), as kept in the preference store.
    std::string ToStampText() const;
    /// Parses the decimal text of a stamp (an optional '-' and digits, nothing else).
    static Result<DateTime> ParseStampText(std::string_view text);

    /// "YYYY-MM-DD HH:MM:SS", locale-independent; fractions of a second are dropped. A Utc value is
    /// converted to local time first, so the text always reads as the player's wall clock.
    std::string ToLocalText() const;
    /// Parses exactly the form ToLocalText writes; the result has kind Local.
    static Result<DateTime> ParseLocalText(std::string_view text);

    /// Converts with the system time zone. Unspecified values are taken as local by
    /// ToUniversalTime and as UTC by ToLocalTime. A local time in a daylight-saving gap or overlap
    /// maps to one of its candidates. Thread-safe (localtime_r); results are clamped to the range.
    DateTime ToUniversalTime() const;
    DateTime ToLocalTime() const;
};

/// The engine's source of the current date-time; one per Engine object. Live by default (system
/// clock plus an offset); tests freeze and move it. Not synchronised: set it from the main thread.
class Clock {
public:
    /// The current date-time, kind Utc.
    DateTime UtcNow() const;
    /// The current date-time in the system time zone, kind Local.
    DateTime Now() const { return UtcNow().ToLocalTime(); }
    /// Freezes the clock at `utc` (a Local value is converted, an Unspecified one taken as UTC).
    void SetFixedUtc(DateTime utc);
    /// Moves the clock: a frozen clock jumps and stays frozen, a live clock keeps running shifted.
    void Advance(TimeSpan span);
    /// Back to the live system clock with no offset.
    void UseSystemClock();
    /// True while frozen by SetFixedUtc.
    bool IsFixed() const { return fixed_.has_value(); }

private:
    std::optional<DateTime> fixed_;
    TimeSpan offset_;
};

}  // namespace fern
