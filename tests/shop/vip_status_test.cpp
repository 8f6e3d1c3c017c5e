/*
 * Checks how the stored end of a VIP status becomes a number of points, a yes or no, and a
 * countdown text. Each test gets its own engine with the clock fixed at noon, and time passes only
 * through Advance, so the time left is exact. The end is kept in the preferences as stamp text and
 * read once per engine, so a test that needs another stored text takes a second runner.
 */
#include <gtest/gtest.h>

#include "engine/testing/Runner.h"
#include "game/progress/shop/VipStatus.h"

namespace fizz::testing {
namespace {

class VipStatusTest : public ::testing::Test {
protected:
    void SetUp() override { engine().clock.SetFixedUtc(fern::DateTime(2025, 3, 1, 12, 0, 0, fern::DateTimeKind::Utc)); }
    fern::Engine& engine() { return runner.engine; }
    void Advance(double hours) { engine().clock.Advance(fern::TimeSpan::FromSeconds(hours * 3600)); }
    fern::Runner runner;
};

TEST_F(VipStatusTest, APlayerWhoNeverBoughtVipHasNoPointsAndNoCountdown) {
    EXPECT_EQ(VipStatus::VipPoints(engine()), 0);
    EXPECT_FALSE(VipStatus::isVIP(engine()));
    EXPECT_EQ(VipStatus::ExpirationCountdown(engine()), "");
    Advance(1);
    EXPECT_EQ(VipStatus::VipPoints(engine()), 0) << "the unstored end stays where it was first read";
    // Here time passes between calls, and since a part of a day rounds up, the smallest remainder
    // would already show as one point.
    fern::Runner live;
    live.engine.clock.UseSystemClock();
    EXPECT_EQ(VipStatus::VipPoints(live.engine), 0) << "on a running clock too";
    EXPECT_EQ(VipStatus::ExpirationCountdown(live.engine), "");
}

TEST_F(VipStatusTest, DaysBoughtWhileVipAddToWhatIsLeftAndAreStored) {
    VipStatus::AddVipPoints(engine(), 3);
    EXPECT_EQ(VipStatus::VipPoints(engine()), 3);
    Advance(12);
    // 3 days less 12 hours leaves 2.5, and 2 more make 4.5. The stored end below keeps the half
    // day; only the points are rounded.
    VipStatus::AddVipPoints(engine(), 2);
    EXPECT_EQ(VipStatus::VipPoints(engine()), 5) << "4.5 days left, rounded up";
    EXPECT_TRUE(VipStatus::isVIP(engine()));
    auto stored = fern::DateTime::ParseStampText(engine().prefs.GetString(VipStatus::VIP_EXPIRE_KEY));
    ASSERT_TRUE(stored.ok());
    EXPECT_DOUBLE_EQ((*stored - engine().clock.Now()).TotalDays(), 4.5);
}

TEST_F(VipStatusTest, DaysBoughtAfterTheStatusEndedCountFromNow) {
    VipStatus::AddVipPoints(engine(), 1);
    // The one day bought ended two days ago. Two days added to that old end would reach just the
    // present and give 0 points, not 2.
    Advance(24 * 3);
    EXPECT_EQ(VipStatus::VipPoints(engine()), 0);
    EXPECT_FALSE(VipStatus::isVIP(engine()));
    VipStatus::AddVipPoints(engine(), 2);
    EXPECT_EQ(VipStatus::VipPoints(engine()), 2);
    EXPECT_EQ(VipStatus::ExpirationCountdown(engine()), "2d 00:00:00");
}

TEST_F(VipStatusTest, TheCountdownShowsDaysOnlyWhileAWholeDayIsLeft) {
    struct Case {
        double hoursLeft;
        const char* text;
    } cases[] = {{26, "1d 02:00:00"}, {2, "02:00:00"}, {24, "1d 00:00:00"}, {23.5, "23:30:00"},
                 {1.0 / 3600, "00:00:01"}, {0, ""}, {-5, ""}};
    for (const Case& c : cases) {
        // Each case overwrites the end, so the cases don't depend on their order. 23.5 hours are
        // 84600 seconds, shown as 23:30:00.
        VipStatus::ExpirationDay(engine(), engine().clock.Now().AddSeconds(c.hoursLeft * 3600));
        EXPECT_EQ(VipStatus::ExpirationCountdown(engine()), c.text) << c.hoursLeft << " hours left";
    }
}

TEST_F(VipStatusTest, TheStoredEndIsReadOnceAndAnUnreadableOneIsNoStatus) {
    // Written before the first VipStatus call on this engine, since a later change to the text
    // would not be read.
    engine().prefs.SetString(VipStatus::VIP_EXPIRE_KEY, engine().clock.Now().AddDays(2).ToStampText());
    EXPECT_EQ(VipStatus::VipPoints(engine()), 2);
    fern::Runner other;
    other.engine.clock.SetFixedUtc(fern::DateTime(2025, 3, 1, 12, 0, 0, fern::DateTimeKind::Utc));
    other.engine.prefs.SetString(VipStatus::VIP_EXPIRE_KEY, "not a date");
    EXPECT_EQ(VipStatus::VipPoints(other.engine), 0);
}

}  // namespace
}  // namespace fizz::testing
