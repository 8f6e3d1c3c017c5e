// The desktop notifications without a notification service: scheduling does nothing and says
// so once. (The game's reminder rules are tested with the fake, in tests/rewards.)
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/sdl/Sdl.h"

using namespace fern;

TEST(DesktopNotifications, WithNoServiceSchedulingIsAQuietNoOpWithOneLogLine) {
    // A session bus that is not there: nothing can answer.
    ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/fernfizz-test-bus", 1);
    Log log;
    Clock clock;
    clock.SetFixedUtc(DateTime(2024, 5, 6, 9, 0, 0, DateTimeKind::Utc));
    bool away = true;
    DesktopNotifications notes(log, clock, [&away] { return away; });
    notes.Schedule("a", "Fern Fizz", "Come back", 60);
    notes.Schedule("b", "Treasure", "Treasure is ready ! Open chest !", 120,
                   {.icon = NotificationIcon::Event});
    EXPECT_EQ(notes.PendingCount(), 0u);
    clock.Advance(TimeSpan::FromSeconds(600));
    notes.Poll();
    int said = 0;
    for (const auto& line : log.Lines())
        said += line.text.find("notifications:") != std::string::npos ? 1 : 0;
    EXPECT_EQ(said, 1) << "one line, not one per reminder";
}
