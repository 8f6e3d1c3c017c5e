// GameNotification and NotificationMain: the reminders the game leaves with the device when the
// player goes away — the daily ones at 14:20 on each of the next four days, and the chest's.
// Not here: showing them (the engine's notifications service: the desktop's notification daemon,
// or the test fake).
// Depends on: the engine (clock, services, application events).
#pragma once

#include <string>

#include "engine/engine/Engine.h"

namespace Tidemark::Notifications {

/// Static front of the engine's notifications service. Every call goes to the engine of the
/// NotificationMain that started last; with none, nothing is scheduled.
class GameNotification {
public:
    /// Schedules one notification `seconds` from now with the app's icon.
    static void ScheduleNotification(double seconds, const std::string& title, const std::string& message,
                                     fern::Color iconColor, fern::NotificationIcon icon);
    /// Cancels every scheduled notification of the app.
    static void ClearNotifications();
    static void RegisterForNotification() {}
    static void UnregisterFromNotification() {}
    /// The engine the calls go to (null: none).
    static thread_local fern::Engine* engine;
};

/// Decides what to schedule and when: reminders when the app goes to the background (or loses
/// focus), nothing left once it comes back.
class NotificationMain : public fern::Cloneable<NotificationMain> {
public:
    static constexpr const char* kTitle = "Fern Fizz";
    static constexpr const char* kDailyText = "Come back and crush some candies";
    /// The one that keeps the rules; a second one (the game scene loaded again) removes itself.
    static thread_local NotificationMain* Instance;

    /// The daily reminders: 14:20 local time on each of the next four days.
    void ScheduleBuild();
    void ScheduleNotifications() { ScheduleBuild(); }
    void ClearNotifications() { GameNotification::ClearNotifications(); }
    /// Two reminders 1 and 2 minutes from now, each logged.
    void ScheduleDebug();
    /// Logs now and today's 14:20 with its delay; schedules nothing.
    void TestValues();
    /// "yyyy/MM/dd hh:mm:ss tt" in the invariant culture: "2024/05/06 02:20:00 PM".
    static std::string TimeText(fern::DateTime local);

    /// Forgets itself also when the engine goes without destroying it.
    ~NotificationMain() override;
    static void Register(fern::TypeRegistry& types);

protected:
    void Awake() override;
    void Start() override;
    void OnDestroy() override;
    void OnApplicationPause(bool paused) override;
    void OnApplicationFocus(bool focused) override;

private:
    void Away(bool away);
    bool paused_ = false;
    bool unfocused_ = false;
};

}  // namespace Tidemark::Notifications
