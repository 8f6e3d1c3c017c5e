/*
 * Schedules reminders when the player leaves the application and cancels them on return. Pause and
 * focus events set two flags in NotificationMain; a change in their combined state leads to
 * ScheduleBuild or ClearNotifications, and both go through GameNotification to the engine's
 * notifications service. NotificationMain::Awake must have run first, since it sets the engine
 * pointer that GameNotification uses; without it the calls do nothing.
 */
#include "game/services/GameNotification.h"

#include <cstdio>

namespace Tidemark::Notifications {

thread_local fern::Engine* GameNotification::engine = nullptr;
thread_local NotificationMain* NotificationMain::Instance = nullptr;

void GameNotification::ScheduleNotification(double seconds, const std::string& title, const std::string& message,
                                            fern::Color iconColor, fern::NotificationIcon icon) {
    if (!engine) return;
    // Every reminder is its own; only ClearNotifications takes them back.
    static thread_local unsigned next = 0;
    // The counter is not reset by ClearNotifications: after four reminders are cancelled, the next
    // one is "reminder5", so an id is not used twice on a thread.
    engine->services.notifications->Schedule("reminder" + std::to_string(++next), title, message, seconds,
                                             {.iconColor = iconColor, .icon = icon});
}

void GameNotification::ClearNotifications() {
    if (engine) engine->services.notifications->CancelAll();
}

void NotificationMain::Awake() {
    // A second instance leaves before it touches the shared pointers, so the first one stays in
    // charge.
    if (Instance && Instance != this) {
        engine().Destroy(gameObject());
        return;
    }
    Instance = this;
    GameNotification::engine = &engine();
}

void NotificationMain::Start() {
    // Only the instance that won in Awake may keep its object across scenes, and only when that
    // object is a root.
    if (Instance != this) return;
    // It keeps the reminders' rules for the whole run, whatever scene is loaded.
    if (!transform()->parent()) engine().DontDestroyOnLoad(gameObject());
}

NotificationMain::~NotificationMain() {
    // OnDestroy may have run already; Instance is then no longer this object and the second call
    // changes nothing.
    OnDestroy();
}

void NotificationMain::OnDestroy() {
    // A duplicate on its way out must not clear the pointers that the surviving instance set.
    if (Instance != this) return;
    Instance = nullptr;
    GameNotification::engine = nullptr;
}

std::string NotificationMain::TimeText(fern::DateTime t) {
    // Hour 0 gives 12 AM, 12 gives 12 PM and 14 gives 02 PM; the remainder alone would print 00 at
    // midnight and noon.
    const int h12 = t.Hour() % 12 == 0 ? 12 : t.Hour() % 12;
    char text[48];
    std::snprintf(text, sizeof text, "%04d/%02d/%02d %02d:%02d:%02d %s", t.Year(), t.Month(), t.Day(), h12,
                  t.Minute(), t.Second(), t.Hour() < 12 ? "AM" : "PM");
    return text;
}

void NotificationMain::ScheduleBuild() {
    const fern::DateTime now = engine().clock.Now();
    fern::DateTime at = now.Date().AddHours(14).AddMinutes(20);
    for (int i = 0; i < 4; ++i) {
        // The day is added before scheduling, so today is skipped even when 14:20 is still ahead.
        // At 10:00 the first delay is 28 h 20 min, or 102000 seconds.
        at = at.AddDays(1);
        GameNotification::ScheduleNotification((at - now).TotalSeconds(), kTitle, kDailyText, fern::Color::white(),
                                               fern::NotificationIcon::Message);
    }
}

void NotificationMain::ScheduleDebug() {
    const fern::DateTime now = engine().clock.Now();
    for (int minutes = 1; minutes <= 2; ++minutes) {
        const double seconds = minutes * 60.0;
        GameNotification::ScheduleNotification(seconds, kTitle, kDailyText, fern::Color::white(),
                                               fern::NotificationIcon::Message);
        engine().log.Info("[TIME] Debug scheduled at: " + TimeText(now.AddSeconds(seconds)) +
                          " || in seconds: " + std::to_string(static_cast<long long>(seconds)));
    }
}

void NotificationMain::TestValues() {
    const fern::DateTime now = engine().clock.Now();
    const fern::DateTime at = now.Date().AddHours(14).AddMinutes(20);
    engine().log.Info("[TIME] DateTime.Now: " + TimeText(now));
    // The delay is negative once today's 14:20 has passed: at 15:20:00 it logs -3600.
    engine().log.Info("[TIME] Test scheduled at: " + TimeText(at) +
                      " || in seconds: " + std::to_string(static_cast<long long>((at - now).TotalSeconds())));
}

void NotificationMain::Away(bool away) {
    if (away)
        ScheduleBuild();
    else
        ClearNotifications();
}

// Minimising also takes the focus: the reminders are scheduled once, when the player first
// leaves, and cleared once both are back.
void NotificationMain::OnApplicationPause(bool paused) {
    // The player is away while either flag is set, and Away runs only when that combined state
    // flips. Focus lost schedules, a pause after it changes nothing, the end of the pause still
    // leaves the focus missing, and regaining focus clears.
    const bool wasAway = paused_ || unfocused_;
    paused_ = paused;
    if (wasAway != (paused_ || unfocused_)) Away(!wasAway);
}

void NotificationMain::OnApplicationFocus(bool focused) {
    const bool wasAway = paused_ || unfocused_;
    unfocused_ = !focused;
    if (wasAway != (paused_ || unfocused_)) Away(!wasAway);
}

void NotificationMain::Register(fern::TypeRegistry& types) {
    types.Register<NotificationMain>("NotificationMain")
        .Method("ScheduleNotifications", &NotificationMain::ScheduleNotifications)
        .Method("ClearNotifications", &NotificationMain::ClearNotifications)
        .Method("ScheduleDebug", &NotificationMain::ScheduleDebug)
        .Method("TestValues", &NotificationMain::TestValues);
}

}  // namespace Tidemark::Notifications
