// Services: the platform services the game talks to (video ads, purchases, analytics, local
// notifications, opening addresses, device facts), each behind an interface with a test fake.
// What it does not do: no network of its own and no store or ad SDK; desktop implementations
// live here only for analytics (JSON lines) and opening addresses (xdg-open, without a shell).
// Depends on: Base, Math, the standard library, POSIX process calls and nlohmann-json (in the .cpp).
// Every call and every completion callback runs on the main thread.
#pragma once

#include <concepts>
#include <cstddef>
#include <deque>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/Base.h"
#include "engine/base/Math.h"

namespace fern {

// ---- Video ads ----

enum class AdResult { Finished, Skipped, Failed };

class IVideoAds {
public:
    virtual ~IVideoAds() = default;
    /// Starts the ad service for the game's id; ads become ready some time later.
    virtual void Initialize(std::string gameId) = 0;
    /// True when an ad for `placement` can be shown now.
    virtual bool IsReady(std::string placement) = 0;
    /// Shows an ad; `done` runs once with the outcome (Failed when the placement is not ready).
    virtual void Show(std::string placement, std::function<void(AdResult)> done) = 0;
};

/// Ads for tests: readiness is set per placement, every Show is recorded, and a show completes
/// either inside Show (completeAtOnce) or when the test calls Complete().
class FakeVideoAds : public IVideoAds {
public:
    /// Records the id.
    void Initialize(std::string gameId) override;
    /// True after SetReady(placement, true).
    bool IsReady(std::string placement) override;
    /// Records the show; completes it now (completeAtOnce) or on Complete(), at once with Failed if not
    /// ready.
    void Show(std::string placement, std::function<void(AdResult)> done) override;

    /// Makes a placement ready or not (placements start not ready).
    void SetReady(const std::string& placement, bool ready);
    /// Completes the oldest waiting show with `outcome`; false when no show waits.
    bool Complete(AdResult outcome);
    /// Completes the oldest waiting show with `result`.
    bool Complete() { return Complete(result); }
    /// Shows started and not yet completed.
    std::size_t WaitingCount() const { return waiting_.size(); }
    /// Every placement passed to Show, in order (not-ready ones included).
    const std::vector<std::string>& Shows() const { return shows_; }
    /// The id given to the last Initialize; empty before it.
    const std::string& GameId() const { return gameId_; }

    /// The outcome of shows of ready placements.
    AdResult result = AdResult::Finished;
    /// Complete inside Show instead of waiting for Complete().
    bool completeAtOnce = true;

private:
    std::string gameId_;
    std::map<std::string, bool> ready_;
    std::vector<std::string> shows_;
    std::deque<std::function<void(AdResult)>> waiting_;
};

// ---- In-app purchases ----

/// Why a purchase did not complete.
enum class PurchaseFailure {
    None,                ///< it completed
    Cancelled,           ///< the player said no
    Declined,            ///< the store or the payment refused it
    ProductUnavailable,  ///< the store does not sell that product
    PurchasePending,     ///< another purchase is still waiting for its answer
    StoreUnavailable,    ///< the store cannot be reached or shown
};

/// The failure's name, as development builds show it: "Cancelled", "Declined", ...
const char* NameOf(PurchaseFailure failure);

struct PurchaseResult {
    bool ok = false;
    std::string productId;
    std::string error;
    PurchaseFailure failure = PurchaseFailure::None;  ///< None exactly when ok
};

/// A product as the game describes it to the store: what its dialog calls it and what it costs.
struct ProductDefinition {
    std::string id;
    std::string title;
    double price = 0;  ///< in `currency`
    std::string currency = "USD";
};

/// The store's text for a price: "$0.99", "€4.99", "£1.99"; other currencies "12.00 CHF".
std::string StorePriceText(double price, const std::string& currency);

class IPurchases {
public:
    virtual ~IPurchases() = default;
    /// Starts the store with the products the game sells (a later call replaces the list).
    virtual void InitializeCatalogue(std::vector<ProductDefinition> products) = 0;
    /// The same with identifiers only: no titles, every price 0.
    void Initialize(const std::vector<std::string>& productIds);
    /// Buys a product; `done` runs once with the outcome.
    virtual void Buy(std::string productId, std::function<void(PurchaseResult)> done) = 0;
    /// Asks the store for earlier purchases; `done` runs once per restored product (never on desktop).
    virtual void Restore(std::function<void(PurchaseResult)> done) = 0;
    /// The price of a product as the store shows it, in its own currency; empty when unknown.
    virtual std::string PriceText(const std::string& productId) const = 0;
};

/// Purchases for tests: succeed or fail as configured, inside Buy or when the test calls Complete().
/// Buying a product that was not passed to Initialize fails with "unknown product".
class FakePurchases : public IPurchases {
public:
    /// Sets the products that can be bought.
    void InitializeCatalogue(std::vector<ProductDefinition> products) override;
    /// Records the attempt; completes it now (completeAtOnce) or on Complete().
    void Buy(std::string productId, std::function<void(PurchaseResult)> done) override;
    /// Reports every product in `restorable`, at once.
    void Restore(std::function<void(PurchaseResult)> done) override;
    /// StorePriceText of the product's definition; empty for an unknown product.
    std::string PriceText(const std::string& productId) const override;

    /// Completes the oldest waiting purchase with the current `succeed` / `failError`; false when none waits.
    bool Complete();
    /// Purchases started and not yet completed.
    std::size_t WaitingCount() const { return waiting_.size(); }
    /// Every product passed to Buy, in order.
    const std::vector<std::string>& Attempts() const { return attempts_; }
    /// Products bought successfully, in order.
    const std::vector<std::string>& Bought() const { return bought_; }
    /// The identifiers passed to the last Initialize.
    const std::vector<std::string>& Products() const { return products_; }

    bool succeed = true;
    std::string failError = "purchase cancelled";
    PurchaseFailure failure = PurchaseFailure::Cancelled;  ///< the reason of failing purchases
    bool completeAtOnce = true;
    std::vector<std::string> restorable;

private:
    struct Waiting {
        std::string productId;
        std::function<void(PurchaseResult)> done;
    };
    void Finish(Waiting w);

    std::vector<std::string> products_;
    std::vector<ProductDefinition> definitions_;
    std::vector<std::string> attempts_;
    std::vector<std::string> bought_;
    std::deque<Waiting> waiting_;
};

// ---- Analytics ----

/// One analytics parameter; numbers are written as decimal text: {"level", 12}, {"mode", "moves"}.
struct AnalyticsParam {
    /// Text as given.
    AnalyticsParam(std::string k, std::string v) : key(std::move(k)), value(std::move(v)) {}
    /// Text as given.
    AnalyticsParam(std::string k, const char* v) : key(std::move(k)), value(v) {}
    /// "true" or "false".
    AnalyticsParam(std::string k, bool v) : key(std::move(k)), value(v ? "true" : "false") {}
    /// Decimal digits.
    template <std::integral T>
    AnalyticsParam(std::string k, T v) : key(std::move(k)), value(std::to_string(v)) {}
    /// The shortest text that reads back as the same number.
    AnalyticsParam(std::string k, double v);
    std::string key;
    std::string value;
};

/// Builds an event's parameters: analytics.CustomEvent("LevelWin", AnalyticsParams({{"level", 12}})).
/// A repeated key keeps its last value.
std::map<std::string, std::string> AnalyticsParams(std::initializer_list<AnalyticsParam> params);

class IAnalytics {
public:
    virtual ~IAnalytics() = default;
    /// Records an event. Never fails as far as the caller can see: analytics must not break the game.
    virtual void CustomEvent(std::string name, std::map<std::string, std::string> params) = 0;
};

/// Analytics for tests and headless runs: keeps the most recent `keep` events.
class FakeAnalytics : public IAnalytics {
public:
    struct Event {
        std::string name;
        std::map<std::string, std::string> params;
    };
    /// Keeps the event.
    void CustomEvent(std::string name, std::map<std::string, std::string> params) override;
    /// The events kept, in order.
    const std::vector<Event>& Events() const { return events_; }
    /// How many events are kept at most; 0 keeps none.
    std::size_t keep = 1000;

private:
    std::vector<Event> events_;
};

/// Desktop analytics: appends one JSON object per line to a file,
/// {"time": "2024-05-01T12:00:00.000Z", "event": name, "params": {...}}. The file (and its folder)
/// is created when missing and opened in append mode for each event. The first write error is
/// logged; later ones are dropped silently.
class JsonLinesAnalytics : public IAnalytics {
public:
    /// `log` may be null; when given it must outlive this object.
    JsonLinesAnalytics(std::filesystem::path file, Log* log);
    /// Appends the event as one line.
    void CustomEvent(std::string name, std::map<std::string, std::string> params) override;
    /// The file events go to.
    const std::filesystem::path& File() const { return file_; }

private:
    std::filesystem::path file_;
    Log* log_;
    bool reportedError_ = false;
};

// ---- Local notifications ----

/// The small picture a notification shows beside the app's icon.
enum class NotificationIcon { Message, Event };

/// How a notification looks, beyond its texts.
struct NotificationLook {
    Color iconColor = Color::white();
    NotificationIcon icon = NotificationIcon::Message;
};

class INotifications {
public:
    virtual ~INotifications() = default;
    /// Schedules a notification; scheduling an id again replaces the earlier one.
    virtual void Schedule(std::string id, std::string title, std::string body, double secondsFromNow,
                          NotificationLook look = {}) = 0;
    /// Cancels every scheduled notification.
    virtual void CancelAll() = 0;
    /// Cancels one notification; an unknown id is ignored.
    virtual void Cancel(std::string id) = 0;
};

/// Notifications for tests: keeps the scheduled ones, in scheduling order.
class FakeNotifications : public INotifications {
public:
    struct Notification {
        std::string id;
        std::string title;
        std::string body;
        double secondsFromNow = 0;
        NotificationLook look;
    };
    /// Keeps the notification, replacing one with the same id.
    void Schedule(std::string id, std::string title, std::string body, double secondsFromNow,
                  NotificationLook look = {}) override;
    /// Forgets every notification.
    void CancelAll() override;
    /// Forgets the notification with this id.
    void Cancel(std::string id) override;
    /// The notifications scheduled and not cancelled.
    const std::vector<Notification>& Scheduled() const { return scheduled_; }
    /// The scheduled notification with this id, or null. The pointer is valid until the next change.
    const Notification* Find(std::string_view id) const;

private:
    std::vector<Notification> scheduled_;
};

// ---- Opening addresses (store pages, web pages) ----

class IUrlOpener {
public:
    virtual ~IUrlOpener() = default;
    /// Opens an address in the system's browser or store; an unsafe address is refused with an error.
    virtual Result<void> Open(const std::string& url) = 0;
    /// The address check every opener applies: http://host..., https://host... or
    /// market://details?id=<letters, digits, dots, underscores>, optionally followed by
    /// &referrer=<letters, digits, . _ - and percent escapes>; printable ASCII only (no spaces or
    /// control characters), at most kMaxUrlLength characters.
    static bool IsSafeUrl(std::string_view url);
    /// The store's web page for a market:// address (same id and referrer); others unchanged.
    static std::string StoreWebAddress(std::string_view url);
    static constexpr std::size_t kMaxUrlLength = 2048;
};

/// Desktop opener: starts `program` (xdg-open by default) with the address as its only argument,
/// without a shell, and does not wait for it; a market:// address becomes its StoreWebAddress. Fails when the address is unsafe or the program
/// cannot be started.
class DesktopUrlOpener : public IUrlOpener {
public:
    /// `program` is looked up on PATH unless it contains a slash.
    explicit DesktopUrlOpener(std::string program = "xdg-open") : program_(std::move(program)) {}
    /// Checks the address, starts the program and returns once it is running (not when it ends).
    Result<void> Open(const std::string& url) override;

private:
    std::string program_;
};

/// Opener for tests: applies the same check and records the addresses it would have opened.
class FakeUrlOpener : public IUrlOpener {
public:
    /// Checks the address and records it.
    Result<void> Open(const std::string& url) override;
    /// Every address that passed the check, in order.
    const std::vector<std::string>& Opened() const { return opened_; }

private:
    std::vector<std::string> opened_;
};

// ---- Device facts ----

class IDeviceInfo {
public:
    virtual ~IDeviceInfo() = default;
    /// The screen (or window) size in pixels.
    virtual Vector2 ScreenSize() = 0;
    /// The part of the screen free of notches and system bars, in pixels from the lower-left corner.
    virtual Rect SafeArea() = 0;
    /// Installed memory in megabytes.
    virtual int SystemMemoryMB() = 0;
    /// Screen density in dots per inch.
    virtual float Dpi() = 0;
};

/// Device facts for tests: a portrait phone unless the test sets other values.
class FakeDeviceInfo : public IDeviceInfo {
public:
    /// Returns screenSize.
    Vector2 ScreenSize() override { return screenSize; }
    /// Returns safeArea.
    Rect SafeArea() override { return safeArea; }
    /// Returns systemMemoryMB.
    int SystemMemoryMB() override { return systemMemoryMB; }
    /// Returns dpi.
    float Dpi() override { return dpi; }

    Vector2 screenSize{1080, 1920};
    Rect safeArea{0, 0, 1080, 1920};
    int systemMemoryMB = 4096;
    float dpi = 420;
};

// ---- The set an Engine holds ----

/// One implementation of each service, owned here. An Engine always holds a full set.
struct Services {
    std::unique_ptr<IVideoAds> videoAds;
    std::unique_ptr<IPurchases> purchases;
    std::unique_ptr<IAnalytics> analytics;
    std::unique_ptr<INotifications> notifications;
    std::unique_ptr<IUrlOpener> urlOpener;
    std::unique_ptr<IDeviceInfo> deviceInfo;

    /// Puts the fake into every empty slot and leaves filled ones alone.
    void FillMissingWithFakes();
    /// A set made of fakes only.
    static Services Fakes();
};

}  // namespace fern
