/*
 * Converts calendar parts, text, packed 64-bit stamps and system time to 100-nanosecond ticks
 * since 0001-01-01, and back. Input from outside is tested first and comes back as a Result, while
 * values from code are checked; both end in the constructor or FromTicks. The calendar getters cut
 * ticks down to days for CivilFromDays, the reverse of DaysFromCivil. Zone conversions ask the C
 * library for the offset at an instant and clamp their result. Clock keeps either a fixed
 * date-time or an offset over the system clock, and UtcNow picks between them.
 */
#include "engine/io/DateTime.h"

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <limits>
#include <system_error>

namespace fern {

namespace {

// 3,652,059 days of 864,000,000,000 ticks, less one tick. It is below 2^62, which leaves the top
// two bits of a stamp free for the kind.
constexpr int64_t kMaxTicks = 3'155'378'975'999'999'999;      // 9999-12-31 23:59:59.9999999
constexpr int64_t kUnixEpochTicks = 621'355'968'000'000'000;  // 1970-01-01 00:00:00
constexpr int kKindShift = 62;
constexpr uint64_t kTicksMask = (uint64_t{1} << kKindShift) - 1;
// Days of a common year before each month. The thirteenth entry lets DaysInMonth subtract
// neighbours for December too: 365 - 334 = 31.
constexpr int kDaysBeforeMonth[13] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365};

int64_t SaturatingAdd(int64_t a, int64_t b) {
    int64_t sum = 0;
    // A sum can overflow only when both terms have the same sign, so the sign of b alone picks the
    // limit.
    if (__builtin_add_overflow(a, b, &sum))
        return b > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
    return sum;
}

TimeSpan FromUnits(double value, int64_t ticksPerUnit) {
    Check(!std::isnan(value), "TimeSpan from NaN");
    const double ticks = value * static_cast<double>(ticksPerUnit);
    // 2^63 is exactly representable; anything at or past it saturates.
    constexpr double kLimit = 9223372036854775808.0;
    // The limits are tested before llround, whose result is unspecified for a value that does not
    // fit. 1.5 seconds gives 15,000,000 ticks.
    if (ticks >= kLimit) return {std::numeric_limits<int64_t>::max()};
    if (ticks <= -kLimit) return {std::numeric_limits<int64_t>::min()};
    return {std::llround(ticks)};
}

int64_t FloorDiv(int64_t a, int64_t b) {
    const int64_t q = a / b;
    // Division truncates towards zero, so an inexact quotient of mixed signs is lowered by one: -1
    // / 10,000,000 gives -1, not 0. Instants before 1970 need this to fall in the right second.
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

int64_t ClampTicks(int64_t ticks) {
    return ticks < 0 ? 0 : ticks > kMaxTicks ? kMaxTicks : ticks;
}

int64_t DaysFromCivil(int year, int month, int day) {
    const int64_t y = year - 1;
    // Counts the full years before this one with their leap days, then the days of this year. For
    // 1970-01-01, y is 1969 and 718,685 + 492 - 19 + 4 = 719,162. The month indexes the table, so
    // the parts must have passed PartProblem.
    int64_t days = y * 365 + y / 4 - y / 100 + y / 400 + kDaysBeforeMonth[month - 1] + day - 1;
    if (month > 2 && DateTime::IsLeapYear(year)) ++days;
    return days;
}

struct Civil {
    int year, month, day;
};

// Days are counted from 0001-01-01; the arithmetic works in 400-year eras starting on 1 March,
// so the leap day falls at the end of each era-year.
Civil CivilFromDays(int64_t days) {
    // The shift is 306 days, from 1 March to 1 January. With days at least 0, z stays positive and
    // plain division rounds down as needed.
    const int64_t z = days - 719'162 + 719'468;  // shift to days since 0000-03-01
    const int64_t era = z / 146'097;
    const int64_t doe = z - era * 146'097;
    // Takes out the leap days so far before dividing by 365. The last term covers the era's final
    // day: for doe 146,096, (146,096 - 100 + 4 - 1) / 365 is 399, where it would otherwise be 400.
    const int64_t yoe = (doe - doe / 1460 + doe / 36'524 - doe / 146'096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Months count from March = 0, and 153 is the length of five months from March. For day 0, doy
    // is 306, so mp is 10, which gives January, and the day is 306 - 306 + 1 = 1.
    const int64_t mp = (5 * doy + 2) / 153;
    const int day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    const int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    // January and February close an era-year that began in the previous calendar year, hence the
    // extra one.
    const int year = static_cast<int>(yoe + era * 400 + (month <= 2 ? 1 : 0));
    return {year, month, day};
}

const char* PartProblem(int year, int month, int day, int hour, int minute, int second) {
    if (year < 1 || year > 9999) return "year is outside 1..9999";
    if (month < 1 || month > 12) return "month is outside 1..12";
    // Year and month are tested earlier because DaysInMonth checks both and would fail on a bad
    // one.
    if (day < 1 || day > DateTime::DaysInMonth(year, month)) return "the month has no such day";
    if (hour < 0 || hour > 23) return "hour is outside 0..23";
    if (minute < 0 || minute > 59) return "minute is outside 0..59";
    if (second < 0 || second > 59) return "second is outside 0..59";
    return nullptr;
}

int64_t TicksFromParts(int year, int month, int day, int hour, int minute, int second) {
    return DaysFromCivil(year, month, day) * TimeSpan::kTicksPerDay + hour * TimeSpan::kTicksPerHour +
           minute * TimeSpan::kTicksPerMinute + second * TimeSpan::kTicksPerSecond;
}

// Seconds east of UTC in the system zone at the given instant.
int64_t LocalOffsetSeconds(int64_t utcTicks) {
    const time_t t = static_cast<time_t>(FloorDiv(utcTicks - kUnixEpochTicks, TimeSpan::kTicksPerSecond));
    std::tm parts{};
    if (localtime_r(&t, &parts) == nullptr) return 0;
    // The field includes any daylight-saving shift in force at that instant.
    return parts.tm_gmtoff;
}

std::string Quoted(std::string_view text) {
    constexpr std::size_t kMaxShown = 40;
    std::string shown(text.substr(0, kMaxShown));
    if (text.size() > kMaxShown) shown += "...";
    return "'" + shown + "'";
}

}  // namespace

TimeSpan TimeSpan::FromDays(double days) {
    return FromUnits(days, kTicksPerDay);
}
TimeSpan TimeSpan::FromHours(double hours) {
    return FromUnits(hours, kTicksPerHour);
}
TimeSpan TimeSpan::FromMinutes(double minutes) {
    return FromUnits(minutes, kTicksPerMinute);
}
TimeSpan TimeSpan::FromSeconds(double seconds) {
    return FromUnits(seconds, kTicksPerSecond);
}
TimeSpan TimeSpan::FromMilliseconds(double milliseconds) {
    return FromUnits(milliseconds, kTicksPerMillisecond);
}

TimeSpan TimeSpan::operator+(TimeSpan o) const {
    return {SaturatingAdd(ticks, o.ticks)};
}
TimeSpan TimeSpan::operator-(TimeSpan o) const {
    return *this + -o;
}
TimeSpan TimeSpan::operator-() const {
    // The int64 minimum has no positive counterpart, so it turns into the maximum rather than
    // overflow.
    return {ticks == std::numeric_limits<int64_t>::min() ? std::numeric_limits<int64_t>::max() : -ticks};
}

DateTime::DateTime(int year, int month, int day, int hour, int minute, int second, DateTimeKind kind_)
    : kind(kind_) {
    Check(PartProblem(year, month, day, hour, minute, second) == nullptr, "DateTime parts out of range");
    ticks = TicksFromParts(year, month, day, hour, minute, second);
}

Result<DateTime> DateTime::FromParts(int year, int month, int day, int hour, int minute, int second,
                                     DateTimeKind kind) {
    if (const char* problem = PartProblem(year, month, day, hour, minute, second)) {
        char text[96];
        std::snprintf(text, sizeof text, "date-time %04d-%02d-%02d %02d:%02d:%02d: %s", year, month, day,
                      hour, minute, second, problem);
        return Error{text};
    }
    return DateTime(year, month, day, hour, minute, second, kind);
}

DateTime DateTime::FromTicks(int64_t ticks, DateTimeKind kind) {
    Check(ticks >= 0 && ticks <= kMaxTicks, "DateTime ticks out of range");
    DateTime result;
    result.ticks = ticks;
    result.kind = kind;
    return result;
}

DateTime DateTime::MaxValue() {
    return FromTicks(kMaxTicks);
}

bool DateTime::IsLeapYear(int year) {
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

int DateTime::DaysInMonth(int year, int month) {
    Check(year >= 1 && year <= 9999 && month >= 1 && month <= 12, "DaysInMonth out of range");
    if (month == 2 && IsLeapYear(year)) return 29;
    return kDaysBeforeMonth[month] - kDaysBeforeMonth[month - 1];
}

int DateTime::Year() const {
    return CivilFromDays(ticks / TimeSpan::kTicksPerDay).year;
}
int DateTime::Month() const {
    return CivilFromDays(ticks / TimeSpan::kTicksPerDay).month;
}
int DateTime::Day() const {
    return CivilFromDays(ticks / TimeSpan::kTicksPerDay).day;
}

// Day 0 plus one is Weekday::Monday; for 1970-01-01, 719,163 % 7 is 4, Thursday.
Weekday DateTime::DayOfWeek() const {
    // 0001-01-01 was a Monday.
    return static_cast<Weekday>((ticks / TimeSpan::kTicksPerDay + 1) % 7);
}

DateTime DateTime::Date() const {
    return FromTicks(ticks - ticks % TimeSpan::kTicksPerDay, kind);
}

DateTime DateTime::Add(TimeSpan span) const {
    // ticks is in [0, kMaxTicks], so neither bound below can overflow.
    int64_t result = 0;
    // The bounds are compared before adding, so a saturated span such as the int64 maximum clamps
    // to kMaxTicks instead of overflowing the sum.
    if (span.ticks > kMaxTicks - ticks)
        result = kMaxTicks;
    else if (span.ticks < -ticks)
        result = 0;
    else
        result = ticks + span.ticks;
    return FromTicks(result, kind);
}

int64_t DateTime::ToBinary() const {
    // Both fields are public, so the range is checked again here: larger ticks would spill into
    // the kind bits.
    Check(ticks >= 0 && ticks <= kMaxTicks, "DateTime ticks out of range");
    // Local has the value 2, which sets the sign bit, so Local stamps are negative numbers.
    // 1970-01-01 as Utc gives 2^62 + 621,355,968,000,000,000 = 5,233,041,986,427,387,904.
    const uint64_t bits = (static_cast<uint64_t>(kind) << kKindShift) | static_cast<uint64_t>(ticks);
    return static_cast<int64_t>(bits);
}

Result<DateTime> DateTime::TryFromBinary(int64_t stamp) {
    const uint64_t bits = static_cast<uint64_t>(stamp);
    const uint64_t kindBits = bits >> kKindShift;
    const int64_t ticks = static_cast<int64_t>(bits & kTicksMask);
    if (kindBits > 2) return Error{"date-time stamp " + std::to_string(stamp) + " has an unknown kind"};
    if (ticks > kMaxTicks) return Error{"date-time stamp " + std::to_string(stamp) + " is past 9999-12-31"};
    return FromTicks(ticks, static_cast<DateTimeKind>(kindBits));
}

DateTime DateTime::FromBinary(int64_t stamp) {
    Result<DateTime> result = TryFromBinary(stamp);
    Check(result.ok(), "bad date-time stamp");
    return result.value();
}

std::string DateTime::ToStampText() const {
    return std::to_string(ToBinary());
}

Result<DateTime> DateTime::ParseStampText(std::string_view text) {
    // Digits are checked by hand first, so that from_chars can then fail just by overflow and the
    // two errors stay distinct. An empty text or a lone '-' has no digits and is refused.
    const std::size_t digitsFrom = !text.empty() && text[0] == '-' ? 1 : 0;
    bool digitsOnly = text.size() > digitsFrom;
    for (std::size_t i = digitsFrom; i < text.size(); ++i)
        if (text[i] < '0' || text[i] > '9') digitsOnly = false;
    if (!digitsOnly) return Error{"date-time stamp " + Quoted(text) + " is not a decimal number"};
    int64_t stamp = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), stamp);
    if (ec != std::errc{} || end != text.data() + text.size())
        return Error{"date-time stamp " + Quoted(text) + " does not fit in 64 bits"};
    return TryFromBinary(stamp);
}

std::string DateTime::ToLocalText() const {
    const DateTime local = kind == DateTimeKind::Utc ? ToLocalTime() : *this;
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", local.Year(), local.Month(),
                  local.Day(), local.Hour(), local.Minute(), local.Second());
    return text;
}

Result<DateTime> DateTime::ParseLocalText(std::string_view text) {
    constexpr std::string_view kForm = "dddd-dd-dd dd:dd:dd";
    bool shaped = text.size() == kForm.size();
    for (std::size_t i = 0; shaped && i < kForm.size(); ++i)
        shaped = kForm[i] == 'd' ? (text[i] >= '0' && text[i] <= '9') : text[i] == kForm[i];
    if (!shaped) return Error{"date-time text " + Quoted(text) + " is not of the form YYYY-MM-DD HH:MM:SS"};
    // Relies on the shape test above and converts characters without looking at them. The offsets
    // passed below are the runs of 'd' in kForm.
    const auto number = [&](std::size_t from, std::size_t count) {
        int value = 0;
        for (std::size_t i = from; i < from + count; ++i)
            value = value * 10 + (text[i] - '0');
        return value;
    };
    Result<DateTime> result = FromParts(number(0, 4), number(5, 2), number(8, 2), number(11, 2),
                                        number(14, 2), number(17, 2), DateTimeKind::Local);
    if (!result.ok()) return Error{"date-time text " + Quoted(text) + ": " + result.error().message};
    return result;
}

DateTime DateTime::ToLocalTime() const {
    if (kind == DateTimeKind::Local) return *this;
    const int64_t offset = LocalOffsetSeconds(ticks) * TimeSpan::kTicksPerSecond;
    // Close to either end of the range the offset can carry the sum outside it, which FromTicks
    // would not accept.
    return FromTicks(ClampTicks(ticks + offset), DateTimeKind::Local);
}

DateTime DateTime::ToUniversalTime() const {
    if (kind == DateTimeKind::Utc) return *this;
    // The offset depends on the instant we are looking for: guess with the wall time read as
    // UTC, then correct once with the offset at the guessed instant.
    const int64_t guessOffset = LocalOffsetSeconds(ticks);
    int64_t utc = ticks - guessOffset * TimeSpan::kTicksPerSecond;
    const int64_t offset = LocalOffsetSeconds(utc);
    // Take a zone going from +1 h to +2 h at 01:00 UTC. Wall time 01:30 that day is first read as
    // 01:30 UTC with offset +2 h, giving 23:30; the offset there is +1 h, so the result becomes
    // 00:30 UTC.
    if (offset != guessOffset) utc = ticks - offset * TimeSpan::kTicksPerSecond;
    return FromTicks(ClampTicks(utc), DateTimeKind::Utc);
}

DateTime Clock::UtcNow() const {
    if (fixed_) return *fixed_;
    const auto sinceEpoch = std::chrono::system_clock::now().time_since_epoch();
    const int64_t ticks =
        std::chrono::duration_cast<std::chrono::nanoseconds>(sinceEpoch).count() / 100 + kUnixEpochTicks;
    return DateTime::FromTicks(ClampTicks(ticks), DateTimeKind::Utc).Add(offset_);
}

void Clock::SetFixedUtc(DateTime utc) {
    DateTime value = utc.kind == DateTimeKind::Local ? utc.ToUniversalTime() : utc;
    // Sets the kind on an Unspecified value as well, since UtcNow returns fixed_ unchanged.
    value.kind = DateTimeKind::Utc;
    fixed_ = value;
    offset_ = {};
}

void Clock::Advance(TimeSpan span) {
    if (fixed_)
        fixed_ = fixed_->Add(span);
    else
        offset_ += span;
}

void Clock::UseSystemClock() {
    fixed_.reset();
    offset_ = {};
}

}  // namespace fern
