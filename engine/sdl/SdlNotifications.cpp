// Desktop notifications through libnotify.
#include <libnotify/notify.h>

#include <algorithm>

#include "engine/sdl/Sdl.h"

namespace fern {

DesktopNotifications::DesktopNotifications(Log& log, const Clock& clock, std::function<bool()> away,
                                           std::string appName)
    : log_(log), clock_(clock), away_(std::move(away)), appName_(std::move(appName)) {}

DesktopNotifications::~DesktopNotifications() {
    if (service_ == Service::Up) notify_uninit();
}

// Connects on first use and tries just once. The state is set to Missing before the attempt, so
// both failure returns leave it there and later calls answer false without trying or logging
// again.
bool DesktopNotifications::Connect() {
    if (service_ != Service::Unknown) return service_ == Service::Up;
    service_ = Service::Missing;
    if (!notify_init(appName_.c_str())) {
        log_.Info("notifications: libnotify did not start; reminders are not shown");
        return false;
    }
    char *name = nullptr, *vendor = nullptr, *version = nullptr, *protocol = nullptr;
    if (!notify_get_server_info(&name, &vendor, &version, &protocol)) {
        // Undone here because the destructor calls notify_uninit only when the service is Up.
        notify_uninit();
        log_.Info("notifications: no notification service answers; reminders are not shown");
        return false;
    }
    log_.Info(std::string("notifications: shown by ") + (name ? name : "the desktop"));
    // The strings belong to the caller; g_free accepts null for those the server left out.
    g_free(name);
    g_free(vendor);
    g_free(version);
    g_free(protocol);
    service_ = Service::Up;
    return true;
}

void DesktopNotifications::Schedule(std::string id, std::string title, std::string body, double secondsFromNow,
                                    NotificationLook look) {
    if (!Connect()) return;
    // An id has at most one pending reminder, so scheduling it again replaces the earlier one.
    // Cancel takes its own copy, which leaves id intact for the move below.
    Cancel(id);
    pending_.push_back({std::move(id), std::move(title), std::move(body),
                        clock_.UtcNow().AddSeconds(std::max(0.0, secondsFromNow)), look});
}

void DesktopNotifications::Cancel(std::string id) {
    std::erase_if(pending_, [&](const Pending& p) { return p.id == id; });
}

void DesktopNotifications::Poll() {
    // Reminders that fall due while the user is present stay pending and show at the first Poll
    // that finds them away. With no away function, presence is not considered.
    if (pending_.empty() || service_ != Service::Up || (away_ && !away_())) return;
    const DateTime now = clock_.UtcNow();
    std::vector<Pending> due;
    // Due reminders leave the list before they are shown, so one that fails is logged and not
    // tried again.
    std::erase_if(pending_, [&](Pending& p) {
        if (p.due > now) return false;
        due.push_back(std::move(p));
        return true;
    });
    for (const Pending& p : due) {
        const char* icon = p.look.icon == NotificationIcon::Event ? "appointment-soon" : "mail-unread";
        NotifyNotification* n = notify_notification_new(p.title.c_str(), p.body.c_str(), icon);
        GError* error = nullptr;
        if (!notify_notification_show(n, &error)) {
            log_.Warning("notifications: \"" + p.title + "\" not shown: " + (error ? error->message : "no reason given"));
            if (error) g_error_free(error);
        }
        g_object_unref(G_OBJECT(n));
    }
}

}  // namespace fern
