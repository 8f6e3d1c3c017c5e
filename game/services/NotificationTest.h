// NotificationTest: a development aid that shows the reminders work — going to the background
// clears everything and leaves two test notifications, 5 and 10 seconds later.
// Not here: the game's own reminders (NotificationMain).
// Depends on: GameNotification.
#pragma once

#include "engine/engine/Engine.h"

namespace Tidemark::Notifications {

class NotificationTest : public fern::Cloneable<NotificationTest> {
public:
    static void Register(fern::TypeRegistry& types);

protected:
    void OnApplicationPause(bool paused) override;
};

}  // namespace Tidemark::Notifications
