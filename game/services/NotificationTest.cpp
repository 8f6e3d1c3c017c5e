/*
 * Swaps all scheduled reminders for two test ones on each pause, through GameNotification, so
 * nothing happens while no engine is set there.
 */
#include "game/services/NotificationTest.h"

#include "game/services/GameNotification.h"

namespace Tidemark::Notifications {

void NotificationTest::OnApplicationPause(bool paused) {
    if (!paused) return;
    // Cancelling must come first, or it would take back the new ones too.
    GameNotification::ClearNotifications();
    GameNotification::ScheduleNotification(5, "tit5", "msg5", fern::Color::white(), fern::NotificationIcon::Event);
    GameNotification::ScheduleNotification(10, "tit10", "msg10", fern::Color::white(), fern::NotificationIcon::Event);
}

void NotificationTest::Register(fern::TypeRegistry& types) {
    types.Register<NotificationTest>("NotificationTest");
}

}  // namespace Tidemark::Notifications
