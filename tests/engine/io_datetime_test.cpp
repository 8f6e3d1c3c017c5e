/*
 * Checks DateTime, TimeSpan and Clock against values worked out separately: known tick counts, a
 * day-by-day calendar walk and direct reads of the system clock. Ticks are 100 ns units counted
 * from 0001-01-01, and a stamp packs them below a two-bit kind. Equality of two DateTime values is
 * expected to compare ticks and not kind, so the kind is asserted on its own where it matters.
 * Tests that expect particular local hours first pin TZ through a guard object, because the zone
 * is state of the whole process.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "engine/io/DateTime.h"

namespace fern {
namespace {

// Pins the process time zone for one test with a POSIX rule string (no zone files needed).
class ScopedTimeZone {
public:
    // The old value is copied into a string before setenv, which may invalidate the pointer getenv
    // returned. tzset then makes the C library take up the new rule.
    explicit ScopedTimeZone(const char* rule) {
        if (const char* old = std::getenv("TZ")) saved_ = old;
        setenv("TZ", rule, 1);
        tzset();
    }
    // Puts back the exact earlier state: a TZ that was unset is removed again, since an empty TZ
    // is a different setting from none. The second tzset is needed so that later tests do not keep
    // the pinned rule.
    ~ScopedTimeZone() {
        if (saved_)
            setenv("TZ", saved_->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    // Empty when TZ was not set at all, as opposed to set to an empty string.
    std::optional<std::string> saved_;
};

// 730,119 days from 0001-01-01 to 2000-01-01, times 864,000,000,000 ticks a day.
constexpr int64_t kTicks2000 = 630'822'816'000'000'000;

// The system clock read independently of Clock, as ticks since 0001-01-01.
int64_t SystemTicks() {
    const auto us = std::chrono::duration_cast<std::chrono::microseconds>(
                        std::chrono::system_clock::now().time_since_epoch())
                        .count();
    // A microsecond is 10 ticks; the constant is the tick count at 1970-01-01, where the system
    // clock's epoch lies.
    return us * 10 + 621'355'968'000'000'000;
}

TEST(DateTime, TwoThousandUtcHasTheKnownTicksAndStamp) {
    const DateTime t(2000, 1, 1, 0, 0, 0, DateTimeKind::Utc);
    EXPECT_EQ(t.ticks, kTicks2000);
    // UTC is kind 1, so the stamp is 2^62 plus the ticks: 4,611,686,018,427,387,904 +
    // 630,822,816,000,000,000.
    EXPECT_EQ(t.ToBinary(), 5'242'508'834'427'387'904);
    EXPECT_EQ(t.ToStampText(), "5242508834427387904");
    EXPECT_EQ(DateTime(1970, 1, 1).ticks, 621'355'968'000'000'000);
}

TEST(DateTime, StampsRoundTripWithTheirKind) {
    // Both ends of the range appear under several kinds, because ticks that spilled into the top
    // two bits would change the kind read back.
    const std::vector<DateTime> cases = {
        DateTime(2000, 1, 1, 0, 0, 0, DateTimeKind::Utc),
        DateTime(2024, 2, 29, 13, 45, 7, DateTimeKind::Local),
        DateTime(2024, 2, 29, 13, 45, 7, DateTimeKind::Unspecified),
        DateTime::FromTicks(kTicks2000 + 1'234'567, DateTimeKind::Utc),
        DateTime::MinValue(),
        DateTime::FromTicks(0, DateTimeKind::Local),
        DateTime::FromTicks(DateTime::MaxValue().ticks, DateTimeKind::Utc),
        DateTime::FromTicks(DateTime::MaxValue().ticks, DateTimeKind::Local),
    };
    for (const DateTime& t : cases) {
        SCOPED_TRACE(t.ToStampText());
        const int64_t stamp = t.ToBinary();
        // The cast to unsigned makes the shift bring in zeros; a negative local stamp shifted as
        // signed would bring in copies of its sign bit and not compare equal to its kind.
        EXPECT_EQ(static_cast<uint64_t>(stamp) >> 62, static_cast<uint64_t>(t.kind));
        const DateTime back = DateTime::FromBinary(stamp);
        EXPECT_EQ(back.ticks, t.ticks);
        EXPECT_EQ(back.kind, t.kind);
        const Result<DateTime> parsed = DateTime::ParseStampText(t.ToStampText());
        ASSERT_TRUE(parsed.ok()) << parsed.error().message;
        EXPECT_EQ(parsed->ticks, t.ticks);
        EXPECT_EQ(parsed->kind, t.kind);
    }
    // The kind field is unsigned in the top bits, so local stamps read as negative numbers.
    EXPECT_LT(DateTime(2000, 1, 1, 0, 0, 0, DateTimeKind::Local).ToBinary(), 0);
}

TEST(DateTime, StampTextRejectsGarbage) {
    // Beyond malformed numbers, the list holds one that overflows 64 bits and three that parse as
    // integers but unpack to an impossible kind or tick count. The last is 2^62 - 1, the largest
    // value that leaves the kind bits at 0.
    const std::vector<std::string> cases = {
        "",
        "-",
        "abc",
        "12a",
        " 123",
        "123 ",
        "+5",
        "1.5",
        "0x10",
        "99999999999999999999",
        "-1",                    // kind bits 3, ticks past the range
        "-3980863202427387904",  // kind bits 3 on 2000-01-01
        "4611686018427387903",   // kind 0 but ticks past 9999-12-31
    };
    for (const std::string& text : cases) {
        SCOPED_TRACE("'" + text + "'");
        const Result<DateTime> parsed = DateTime::ParseStampText(text);
        ASSERT_FALSE(parsed.ok());
        EXPECT_NE(parsed.error().message.find("stamp"), std::string::npos) << parsed.error().message;
    }
    EXPECT_NE(DateTime::ParseStampText("12a").error().message.find("'12a'"), std::string::npos);
}

// Walks every day of the range with plain counting and compares the arithmetic against it.
TEST(DateTime, CalendarPartsMatchADayByDayWalk) {
    int year = 1, month = 1, day = 1;
    int weekday = static_cast<int>(Weekday::Monday);  // 0001-01-01
    int64_t dayIndex = 0;
    // The loop has no condition; it ends at the break once the counted date reaches year 10000,
    // before that date is turned into a DateTime.
    for (;; ++dayIndex) {
        const DateTime t = DateTime::FromTicks(dayIndex * TimeSpan::kTicksPerDay);
        // Tests both directions, ticks to parts and parts to ticks. One plain condition replaces
        // an assertion per part over some 3.65 million days, and FAIL leaves the test at the first
        // bad day.
        if (t.Year() != year || t.Month() != month || t.Day() != day ||
            static_cast<int>(t.DayOfWeek()) != weekday || DateTime(year, month, day).ticks != t.ticks) {
            FAIL() << "day " << dayIndex << " should be " << year << "-" << month << "-" << day << " got "
                   << t.Year() << "-" << t.Month() << "-" << t.Day();
        }
        // Relies on the Weekday values being 0 to 6 in calendar order, with Saturday followed by
        // Sunday wherever the count wraps.
        weekday = (weekday + 1) % 7;
        // 1900 is divisible by 100 and not by 400, so it is a common year; 2000 is a leap year.
        const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
        const int monthLength[] = {31, leap ? 29 : 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
        if (++day > monthLength[month - 1]) {
            day = 1;
            if (++month > 12) {
                month = 1;
                ++year;
            }
        }
        if (year == 10000) break;
    }
    // The break skips the loop's increment, so dayIndex is still that of 9999-12-31. The end of
    // that day, less one tick, must be the largest value.
    EXPECT_EQ((dayIndex + 1) * TimeSpan::kTicksPerDay - 1, DateTime::MaxValue().ticks);
    EXPECT_EQ(DateTime(2000, 1, 1).DayOfWeek(), Weekday::Saturday);
}

TEST(DateTime, TimeOfDayPartsAndDate) {
    const DateTime t = DateTime(2024, 2, 29, 13, 5, 7, DateTimeKind::Local) + TimeSpan::FromMilliseconds(250);
    EXPECT_EQ(t.Hour(), 13);
    EXPECT_EQ(t.Minute(), 5);
    EXPECT_EQ(t.Second(), 7);
    EXPECT_EQ(t.Millisecond(), 250);
    // The right side has the default kind and the left is Local, so this passes only because
    // equality ignores kind; the next line checks that the kind survived.
    EXPECT_EQ(t.Date(), DateTime(2024, 2, 29));
    EXPECT_EQ(t.Date().kind, DateTimeKind::Local);
}

TEST(DateTime, FromPartsNamesTheBadPart) {
    struct Case {
        int year, month, day, hour, minute, second;
        const char* part;
    };
    // Each row has one bad part, and the message must name it. The day rows cover a common year,
    // the century rule in 1900, a 30-day month and day zero.
    const Case cases[] = {
        {2023, 2, 29, 0, 0, 0, "day"},   {1900, 2, 29, 0, 0, 0, "day"},    {2024, 4, 31, 0, 0, 0, "day"},
        {2024, 1, 0, 0, 0, 0, "day"},    {0, 1, 1, 0, 0, 0, "year"},       {10000, 1, 1, 0, 0, 0, "year"},
        {2024, 13, 1, 0, 0, 0, "month"}, {2024, 0, 1, 0, 0, 0, "month"},   {2024, 1, 1, 24, 0, 0, "hour"},
        {2024, 1, 1, -1, 0, 0, "hour"},  {2024, 1, 1, 0, 60, 0, "minute"}, {2024, 1, 1, 0, 0, 60, "second"},
    };
    for (const Case& c : cases) {
        const Result<DateTime> r = DateTime::FromParts(c.year, c.month, c.day, c.hour, c.minute, c.second);
        ASSERT_FALSE(r.ok()) << c.year << "-" << c.month << "-" << c.day;
        EXPECT_NE(r.error().message.find(c.part), std::string::npos) << r.error().message;
    }
    ASSERT_TRUE(DateTime::FromParts(2000, 2, 29).ok());
    ASSERT_TRUE(DateTime::FromParts(2024, 2, 29, 23, 59, 59, DateTimeKind::Utc).ok());
    EXPECT_EQ(DateTime::FromParts(2024, 2, 29, 0, 0, 0, DateTimeKind::Utc)->kind, DateTimeKind::Utc);
}

TEST(DateTime, LocalTextRoundTripsToTheSecond) {
    EXPECT_EQ(DateTime::MinValue().ToLocalText(), "0001-01-01 00:00:00");
    EXPECT_EQ(DateTime(2024, 2, 29, 13, 5, 7).ToLocalText(), "2024-02-29 13:05:07");
    // No UTC value is listed: ToLocalText shifts those into the system zone, and the ticks would
    // then not come back unchanged.
    const std::vector<DateTime> cases = {
        DateTime::MinValue(),
        DateTime(2024, 2, 29, 13, 5, 7, DateTimeKind::Local),
        DateTime(1999, 12, 31, 23, 59, 59),
        DateTime::FromTicks(kTicks2000 + 9'999'999, DateTimeKind::Local),  // the fraction is dropped
        DateTime::FromTicks(DateTime::MaxValue().ticks, DateTimeKind::Local),
    };
    for (const DateTime& t : cases) {
        const std::string text = t.ToLocalText();
        SCOPED_TRACE(text);
        const Result<DateTime> back = DateTime::ParseLocalText(text);
        ASSERT_TRUE(back.ok()) << back.error().message;
        // The expected ticks are cut down to a whole second, never rounded up: 9,999,999 ticks
        // past midnight, one short of a second, must read back as midnight.
        EXPECT_EQ(back->ticks, t.ticks - t.ticks % TimeSpan::kTicksPerSecond);
        // The text carries no kind, so parsing yields Local even for the cases that began as
        // Unspecified.
        EXPECT_EQ(back->kind, DateTimeKind::Local);
        EXPECT_EQ(back->ToLocalText(), text);
    }
}

TEST(DateTime, LocalTextRejectsBadText) {
    // The first rows break the fixed layout, in length, separators or digits; the later ones have
    // the right shape and fail on the calendar or the clock ranges. \"+024\" fills four places, so
    // a parser that accepted signs would let it through.
    const std::vector<std::string> cases = {
        "",
        "2024-02-29",
        "2024-02-29 13:05",
        "2024-2-29 13:05:07",
        "2024-02-29T13:05:07",
        "2024-02-29 13:05:07 ",
        " 2024-02-29 13:05:07",
        "2024-02-29 13:05:07.5",
        "2024/02/29 13:05:07",
        "+024-02-29 13:05:07",
        "2024-02-2x 13:05:07",
        "2023-02-29 13:05:07",
        "0000-01-01 00:00:00",
        "2024-13-01 00:00:00",
        "2024-01-01 24:00:00",
        "2024-01-01 00:60:00",
        "2024-01-01 00:00:60",
    };
    for (const std::string& text : cases) {
        const Result<DateTime> r = DateTime::ParseLocalText(text);
        ASSERT_FALSE(r.ok()) << "accepted '" << text << "'";
        EXPECT_NE(r.error().message.find("'" + text + "'"), std::string::npos) << r.error().message;
    }
}

TEST(DateTime, AdditionFollowsTheCalendarAndClampsAtTheEnds) {
    EXPECT_EQ(DateTime(2024, 2, 28, 23, 30).AddMinutes(45), DateTime(2024, 2, 29, 0, 15));
    EXPECT_EQ(DateTime(2023, 12, 31, 12).AddDays(1), DateTime(2024, 1, 1, 12));
    EXPECT_EQ(DateTime(2024, 3, 1).AddHours(-1), DateTime(2024, 2, 29, 23));
    EXPECT_EQ(DateTime(2024, 1, 1).AddSeconds(1.5).Millisecond(), 500);
    // 2024 is a leap year, hence 366 days.
    EXPECT_EQ(DateTime(2025, 1, 1) - DateTime(2024, 1, 1), TimeSpan::FromDays(366));
    EXPECT_EQ(DateTime(2024, 1, 1) - DateTime(2025, 1, 1), -TimeSpan::FromDays(366));
    const DateTime local(2024, 6, 1, 0, 0, 0, DateTimeKind::Local);
    EXPECT_EQ((local + TimeSpan::FromHours(1)).kind, DateTimeKind::Local);
    EXPECT_LT(local, local + TimeSpan{1});

    EXPECT_EQ(DateTime::MaxValue().AddDays(1), DateTime::MaxValue());
    EXPECT_EQ(DateTime::MinValue().AddSeconds(-1), DateTime::MinValue());
    // The largest span is nearly three times the whole DateTime range, so the sum must be clamped
    // to the last valid tick, and the difference below to the first.
    EXPECT_EQ(DateTime::MinValue() + TimeSpan{std::numeric_limits<int64_t>::max()}, DateTime::MaxValue());
    EXPECT_EQ(DateTime::MaxValue() - TimeSpan{std::numeric_limits<int64_t>::max()}, DateTime::MinValue());
}

TEST(DateTime, ConversionsFollowTheSystemTimeZone) {
    struct Case {
        const char* zone;
        DateTime utc;
        DateTime local;
    };
    // POSIX offsets are what must be added to local time to get UTC, so CET-1 is one hour ahead.
    // Summer time runs from the last Sunday of March at 02:00, the default hour, to the last
    // Sunday of October at 03:00 local time.
    const char* kCentral = "CET-1CEST,M3.5.0,M10.5.0/3";
    const Case cases[] = {
        {"FFT-3", DateTime(2000, 1, 1), DateTime(2000, 1, 1, 3)},
        {"XST+5", DateTime(2000, 1, 1, 2), DateTime(1999, 12, 31, 21)},
        {kCentral, DateTime(2024, 1, 15, 12), DateTime(2024, 1, 15, 13)},
        {kCentral, DateTime(2024, 7, 1, 12), DateTime(2024, 7, 1, 14)},
        {kCentral, DateTime(2024, 3, 31, 1), DateTime(2024, 3, 31, 3)},  // first hour of summer time
        // Read as UTC, 01:30 on the 27th is already winter time; the instant itself is summer time.
        {kCentral, DateTime(2024, 10, 26, 23, 30), DateTime(2024, 10, 27, 1, 30)},
    };
    for (const Case& c : cases) {
        // Must be built before any conversion in the pass; it is destroyed at the end of each
        // pass, so one row's zone does not reach the next.
        ScopedTimeZone zone(c.zone);
        SCOPED_TRACE(std::string(c.zone) + " " + c.utc.ToLocalText());
        // The table's values have the default kind, so the UTC one is rebuilt with an explicit
        // kind.
        const DateTime utc = DateTime::FromTicks(c.utc.ticks, DateTimeKind::Utc);
        const DateTime local = utc.ToLocalTime();
        EXPECT_EQ(local.ticks, c.local.ticks) << local.ToLocalText();
        EXPECT_EQ(local.kind, DateTimeKind::Local);
        EXPECT_EQ(utc.ToLocalText(), c.local.ToLocalText());
        const DateTime back = local.ToUniversalTime();
        EXPECT_EQ(back.ticks, c.utc.ticks) << back.ToLocalText();
        EXPECT_EQ(back.kind, DateTimeKind::Utc);
        // Unspecified values are read as UTC going to local time and as local going to UTC.
        EXPECT_EQ(c.utc.ToLocalTime().ticks, c.local.ticks);
        EXPECT_EQ(c.local.ToUniversalTime().ticks, c.utc.ticks);
    }
}

TEST(TimeSpan, ComponentsFollowTheSignOfTheSpan) {
    const TimeSpan mixed = TimeSpan::FromDays(1) + TimeSpan::FromHours(2) + TimeSpan::FromMinutes(3) +
                           TimeSpan::FromSeconds(4) + TimeSpan::FromMilliseconds(5);
    struct Case {
        TimeSpan span;
        int days, hours, minutes, seconds, milliseconds;
        double totalHours;
    };
    // Components truncate toward zero: -90 minutes is -1 hour and -30 minutes, 999.9 ms shows 999,
    // and -0.4 ms shows 0 and not -1. The totals keep the fraction.
    const Case cases[] = {
        {mixed, 1, 2, 3, 4, 5, 26.0 + 3.0 / 60 + 4.005 / 3600},
        {-mixed, -1, -2, -3, -4, -5, -(26.0 + 3.0 / 60 + 4.005 / 3600)},
        {TimeSpan::FromMinutes(-90), 0, -1, -30, 0, 0, -1.5},
        {TimeSpan::FromHours(25), 1, 1, 0, 0, 0, 25},
        {TimeSpan::FromMilliseconds(999.9), 0, 0, 0, 0, 999, 0.9999 / 3600},
        {TimeSpan::FromSeconds(-0.0004), 0, 0, 0, 0, 0, -0.0004 / 3600},
        {TimeSpan{}, 0, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.span.ticks);
        EXPECT_EQ(c.span.Days(), c.days);
        EXPECT_EQ(c.span.Hours(), c.hours);
        EXPECT_EQ(c.span.Minutes(), c.minutes);
        EXPECT_EQ(c.span.Seconds(), c.seconds);
        EXPECT_EQ(c.span.Milliseconds(), c.milliseconds);
        // The tolerance is relative for values above 1 and absolute below, so that totals near
        // zero are not held to an impossible precision.
        const auto near = [](double value, double expected) {
            EXPECT_NEAR(value, expected, 1e-12 * std::max(1.0, std::fabs(expected)));
        };
        near(c.span.TotalHours(), c.totalHours);
        near(c.span.TotalMinutes(), c.totalHours * 60);
        near(c.span.TotalSeconds(), c.totalHours * 3600);
        near(c.span.TotalMilliseconds(), c.totalHours * 3'600'000);
        near(c.span.TotalDays(), c.totalHours / 24);
    }
}

TEST(TimeSpan, FromUnitsRoundsToTheNearestTickAndSaturates) {
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
    constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
    EXPECT_EQ(TimeSpan::FromSeconds(0.1).ticks, 1'000'000);
    // A millisecond is 10,000 ticks, so 0.00006 ms is 0.6 of a tick and rounds away from zero to
    // 1.
    EXPECT_EQ(TimeSpan::FromMilliseconds(0.00006).ticks, 1);
    EXPECT_EQ(TimeSpan::FromMilliseconds(-0.00006).ticks, -1);
    // Converting a double outside the int64 range to an integer is undefined in C++, so the limits
    // have to be applied before the cast.
    EXPECT_EQ(TimeSpan::FromDays(1e300).ticks, kMax);
    EXPECT_EQ(TimeSpan::FromDays(-1e300).ticks, kMin);
    EXPECT_EQ((TimeSpan{kMax} + TimeSpan{1}).ticks, kMax);
    EXPECT_EQ((TimeSpan{kMin} - TimeSpan{1}).ticks, kMin);
    // The negation of the smallest int64 does not fit in the type, so it saturates one tick short.
    EXPECT_EQ((-TimeSpan{kMin}).ticks, kMax);
    EXPECT_LT(TimeSpan::FromMinutes(59), TimeSpan::FromHours(1));
    EXPECT_EQ(TimeSpan::FromMinutes(60), TimeSpan::FromHours(1));
    TimeSpan span = TimeSpan::FromSeconds(10);
    span -= TimeSpan::FromSeconds(25);
    EXPECT_EQ(span.TotalSeconds(), -15.0);
}

TEST(Clock, FixedClockStaysPutUntilAdvanced) {
    Clock clock;
    clock.SetFixedUtc(DateTime(2000, 1, 1));
    ASSERT_TRUE(clock.IsFixed());
    EXPECT_EQ(clock.UtcNow().ticks, kTicks2000);
    EXPECT_EQ(clock.UtcNow().kind, DateTimeKind::Utc);
    EXPECT_EQ(clock.UtcNow(), clock.UtcNow());
    clock.Advance(TimeSpan::FromMinutes(90));
    EXPECT_EQ(clock.UtcNow(), DateTime(2000, 1, 1, 1, 30));
    clock.Advance(-TimeSpan::FromDays(1));
    EXPECT_EQ(clock.UtcNow(), DateTime(1999, 12, 31, 1, 30));
}

TEST(Clock, NowIsTheFixedInstantInLocalTime) {
    ScopedTimeZone zone("FFT-3");
    Clock clock;
    clock.SetFixedUtc(DateTime(2000, 1, 1, 0, 0, 0, DateTimeKind::Utc));
    EXPECT_EQ(clock.Now(), DateTime(2000, 1, 1, 3));
    EXPECT_EQ(clock.Now().kind, DateTimeKind::Local);
    // A Local instant is converted on the way in: 03:00 in a zone three hours ahead is midnight
    // UTC.
    clock.SetFixedUtc(DateTime(2000, 1, 1, 3, 0, 0, DateTimeKind::Local));
    EXPECT_EQ(clock.UtcNow(), DateTime(2000, 1, 1));
}

TEST(Clock, LiveClockFollowsTheSystemClockPlusItsOffset) {
    Clock clock;
    EXPECT_FALSE(clock.IsFixed());
    // Reads the system clock on both sides of the clock under test, so the expected range covers
    // however long the reads take. The order of the three reads matters.
    const auto within = [&](int64_t offsetTicks) {
        const int64_t before = SystemTicks() + offsetTicks;
        const int64_t now = clock.UtcNow().ticks;
        const int64_t after = SystemTicks() + offsetTicks;
        // Microsecond reads bracket the tick read to within one microsecond.
        EXPECT_GE(now, before - 10);
        EXPECT_LE(now, after + 10);
    };
    within(0);
    clock.Advance(TimeSpan::FromDays(2));
    within(2 * TimeSpan::kTicksPerDay);
    // After this pair of calls the two-day advance made earlier must be gone too, which the last
    // within(0) confirms.
    clock.SetFixedUtc(DateTime(2000, 1, 1));
    clock.UseSystemClock();
    EXPECT_FALSE(clock.IsFixed());
    within(0);
    EXPECT_EQ(clock.UtcNow().kind, DateTimeKind::Utc);
}

}  // namespace
}  // namespace fern
