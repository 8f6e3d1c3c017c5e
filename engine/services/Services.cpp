/*
 * Implements the services a game calls for ads, purchases, analytics, notifications and web
 * addresses. The fakes keep their records in memory; the ad and purchase fakes either answer at
 * once or queue the callback until Complete releases the oldest one. Two classes reach the system:
 * JsonLinesAnalytics appends events to a file, and DesktopUrlOpener starts another program with an
 * address that IsSafeUrl has accepted. FillMissingWithFakes puts a fake in each slot of a Services
 * set that is still empty.
 */
#include "engine/services/Services.h"

#include <fcntl.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <nlohmann/json.hpp>
#include <system_error>

namespace fern {

namespace {

std::string ErrnoText(int err) {
    return std::error_code(err, std::generic_category()).message();
}

// Addresses end up in logs and errors; control characters would garble them.
std::string Printable(std::string_view s) {
    // The cut is by bytes, and the dots added below show that text was dropped.
    std::string out(s.substr(0, 200));
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
    if (s.size() > 200) out += "...";
    return out;
}

bool IsAsciiAlnum(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// host[:port] followed by the end or a path, query or fragment. No user names, no IP v6 literals.
bool IsPlainAuthority(std::string_view rest) {
    // Without a delimiter find_first_of returns npos, and min turns that into the full length. For
    // "example.com:8080/x" the authority is "example.com:8080", the host "example.com" and the
    // port "8080".
    const std::size_t end = std::min(rest.find_first_of("/?#"), rest.size());
    std::string_view authority = rest.substr(0, end);
    const std::size_t colon = authority.find(':');
    std::string_view host = authority.substr(0, colon);
    // An IPv6 literal fails here on its opening bracket. A user name fails in the host or port
    // check, as neither accepts '@'.
    if (host.empty() || !IsAsciiAlnum(host.front())) return false;
    if (!std::all_of(host.begin(), host.end(),
                     [](char c) { return IsAsciiAlnum(c) || c == '.' || c == '-'; }))
        return false;
    if (colon == std::string_view::npos) return true;
    std::string_view port = authority.substr(colon + 1);
    return !port.empty() && port.size() <= 5 &&
           std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Runs in a forked child: only async-signal-safe calls.
[[noreturn]] void ReportAndExit(int fd, int err) {
    // The write result is dropped because the child has no other way to report. The exit is _exit
    // so that the parent's exit handlers and copied stdio buffers do not run in the child.
    [[maybe_unused]] const auto n = ::write(fd, &err, sizeof err);
    ::_exit(127);
}

std::string UtcNowIso() {
    using namespace std::chrono;
    const auto now = system_clock::now();
    const std::time_t seconds = system_clock::to_time_t(now);
    const auto millis = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm utc{};
    // gmtime_r fills the caller's own struct, whereas gmtime shares one between threads.
    gmtime_r(&seconds, &utc);
    char buf[96];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900, utc.tm_mon + 1,
                  utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, static_cast<int>(millis));
    return buf;
}

}  // namespace

// ---- Video ads ----

void FakeVideoAds::Initialize(std::string gameId) {
    gameId_ = std::move(gameId);
}

bool FakeVideoAds::IsReady(std::string placement) {
    auto it = ready_.find(placement);
    // A placement is not ready until SetReady has named it.
    return it != ready_.end() && it->second;
}

void FakeVideoAds::Show(std::string placement, std::function<void(AdResult)> done) {
    // Recorded before the readiness check, so refused shows are in the list too.
    shows_.push_back(placement);
    if (!IsReady(std::move(placement))) {
        if (done) done(AdResult::Failed);
        return;
    }
    if (completeAtOnce) {
        if (done) done(result);
        return;
    }
    // An empty callback is queued as well, so each Complete still stands for one show.
    waiting_.push_back(std::move(done));
}

void FakeVideoAds::SetReady(const std::string& placement, bool ready) {
    ready_[placement] = ready;
}

bool FakeVideoAds::Complete(AdResult outcome) {
    if (waiting_.empty()) return false;
    auto done = std::move(waiting_.front());
    waiting_.pop_front();  // before the callback, which may start another show
    if (done) done(outcome);
    return true;
}

// ---- In-app purchases ----

const char* NameOf(PurchaseFailure failure) {
    switch (failure) {
        case PurchaseFailure::None: return "None";
        case PurchaseFailure::Cancelled: return "Cancelled";
        case PurchaseFailure::Declined: return "Declined";
        case PurchaseFailure::ProductUnavailable: return "ProductUnavailable";
        case PurchaseFailure::PurchasePending: return "PurchasePending";
        case PurchaseFailure::StoreUnavailable: return "StoreUnavailable";
    }
    // Reached only by a value outside the enumerators. Having no default label lets the compiler
    // warn when a new enumerator is not handled.
    return "Unknown";
}

// Three currencies get a leading sign, the rest a trailing code: 4.99 in USD gives "$4.99", 4.5 in
// CHF gives "4.50 CHF".
std::string StorePriceText(double price, const std::string& currency) {
    char amount[32];
    std::snprintf(amount, sizeof amount, "%.2f", price);
    if (currency == "USD") return std::string("$") + amount;
    if (currency == "EUR") return std::string("\u20ac") + amount;
    if (currency == "GBP") return std::string("\u00a3") + amount;
    return std::string(amount) + " " + currency;
}

// Ids alone carry no price, so each product gets 0 USD; FakePurchases then shows it as "$0.00".
void IPurchases::Initialize(const std::vector<std::string>& productIds) {
    std::vector<ProductDefinition> products;
    products.reserve(productIds.size());
    for (const auto& id : productIds)
        products.push_back({.id = id, .title = {}, .price = 0, .currency = "USD"});
    InitializeCatalogue(std::move(products));
}

void FakePurchases::InitializeCatalogue(std::vector<ProductDefinition> products) {
    definitions_ = std::move(products);
    // The id list is rebuilt with the definitions, so Buy and PriceText answer from the same
    // catalogue. Earlier products are dropped.
    products_.clear();
    for (const auto& p : definitions_)
        products_.push_back(p.id);
}

void FakePurchases::Buy(std::string productId, std::function<void(PurchaseResult)> done) {
    // Attempts include unknown products, which are refused at once even when completeAtOnce is
    // off.
    attempts_.push_back(productId);
    if (std::find(products_.begin(), products_.end(), productId) == products_.end()) {
        if (done)
            done({.ok = false,
                  .productId = productId,
                  .error = "unknown product " + productId,
                  .failure = PurchaseFailure::ProductUnavailable});
        return;
    }
    Waiting w{std::move(productId), std::move(done)};
    if (completeAtOnce)
        Finish(std::move(w));
    else
        waiting_.push_back(std::move(w));
}

// Calls back once for each restorable id, so an empty list gives no call at all. The `succeed`
// switch has no effect here.
void FakePurchases::Restore(std::function<void(PurchaseResult)> done) {
    if (!done) return;
    const auto products = restorable;  // the callback may change the list
    for (const auto& id : products)
        done({.ok = true, .productId = id, .error = {}, .failure = PurchaseFailure::None});
}

std::string FakePurchases::PriceText(const std::string& productId) const {
    for (const auto& p : definitions_)
        if (p.id == productId) return StorePriceText(p.price, p.currency);
    return {};
}

bool FakePurchases::Complete() {
    if (waiting_.empty()) return false;
    Waiting w = std::move(waiting_.front());
    // Taken off the queue before Finish, whose callback may buy again and add to it.
    waiting_.pop_front();
    Finish(std::move(w));
    return true;
}

// `succeed` is read here and not in Buy, so changing it while a purchase waits changes that
// purchase's outcome.
void FakePurchases::Finish(Waiting w) {
    PurchaseResult r{.ok = succeed,
                     .productId = w.productId,
                     .error = succeed ? std::string() : failError,
                     .failure = succeed ? PurchaseFailure::None : failure};
    // Recorded before the callback, which therefore already finds the product among the bought
    // ones.
    if (succeed) bought_.push_back(w.productId);
    if (w.done) w.done(std::move(r));
}

// ---- Analytics ----

AnalyticsParam::AnalyticsParam(std::string k, double v) : key(std::move(k)) {
    char buf[32];
    // Without a precision, to_chars writes the shortest text that reads back as the same double,
    // whatever the locale: 0.1 gives "0.1" and 5.0 gives "5". The longest such text has 24
    // characters, so the buffer is enough and the error code needs no check.
    const auto res = std::to_chars(buf, buf + sizeof buf, v);
    value.assign(buf, res.ptr);
}

std::map<std::string, std::string> AnalyticsParams(std::initializer_list<AnalyticsParam> params) {
    std::map<std::string, std::string> out;
    // When a key is repeated, the last value wins.
    for (const auto& p : params)
        out[p.key] = p.value;
    return out;
}

void FakeAnalytics::CustomEvent(std::string name, std::map<std::string, std::string> params) {
    // Drops the oldest events in batches, so that a full list is not shifted on each call. With
    // `keep` at 1000 and 1000 events stored, 1000 - 900 = 100 go, and the next batch is due 100
    // events later. A `keep` of 0 stores nothing.
    if (events_.size() >= keep)
        events_.erase(events_.begin(), events_.begin() + static_cast<std::ptrdiff_t>(events_.size() - keep * 9 / 10));
    if (keep > 0) events_.push_back({std::move(name), std::move(params)});
}

JsonLinesAnalytics::JsonLinesAnalytics(std::filesystem::path file, Log* log)
    : file_(std::move(file)), log_(log) {}

void JsonLinesAnalytics::CustomEvent(std::string name, std::map<std::string, std::string> params) {
    nlohmann::json line = {{"time", UtcNowIso()}, {"event", std::move(name)}, {"params", std::move(params)}};
    // Replacing bad UTF-8 keeps dump() from throwing on odd text from the game.
    std::string text = line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    text += '\n';

    // Opened in append mode and closed again for each event, so earlier lines stay and no event
    // waits in a buffer between calls.
    std::FILE* f = std::fopen(file_.c_str(), "ab");
    // The folder is created only after an open has failed for want of it. An error in creating it
    // is not read, because the second open then fails and sets errno.
    if (!f && errno == ENOENT && file_.has_parent_path()) {
        std::error_code ec;
        std::filesystem::create_directories(file_.parent_path(), ec);
        f = std::fopen(file_.c_str(), "ab");
    }
    int err = 0;
    if (f) {
        // EIO stands in when errno is 0, since an err of 0 would count as success.
        if (std::fwrite(text.data(), 1, text.size(), f) != text.size()) err = errno ? errno : EIO;
        // Buffered bytes are written by fclose, so a full disk may show up only here. An earlier
        // write error is kept in preference.
        if (std::fclose(f) != 0 && err == 0) err = errno ? errno : EIO;
    } else {
        err = errno ? errno : EIO;
    }
    // One warning per object; later events still try the file, so logging resumes if it becomes
    // writable.
    if (err != 0 && !reportedError_) {
        reportedError_ = true;
        if (log_) log_->Warning("analytics: cannot write " + file_.string() + ": " + ErrnoText(err));
    }
}

// ---- Local notifications ----

void FakeNotifications::Schedule(std::string id, std::string title, std::string body, double secondsFromNow,
                                 NotificationLook look) {
    // An id is scheduled at most once: a second Schedule replaces the first. Cancel gets its own
    // copy, leaving `id` to be moved below.
    Cancel(id);
    scheduled_.push_back({std::move(id), std::move(title), std::move(body), secondsFromNow, look});
}

void FakeNotifications::CancelAll() {
    scheduled_.clear();
}

void FakeNotifications::Cancel(std::string id) {
    std::erase_if(scheduled_, [&](const Notification& n) { return n.id == id; });
}

// The pointer leads into the list, so use it before the next Schedule or Cancel; null means the id
// is not scheduled.
const FakeNotifications::Notification* FakeNotifications::Find(std::string_view id) const {
    for (const auto& n : scheduled_)
        if (n.id == id) return &n;
    return nullptr;
}

// ---- Opening addresses ----

bool IUrlOpener::IsSafeUrl(std::string_view url) {
    if (url.empty() || url.size() > kMaxUrlLength) return false;
    for (char c : url) {
        const auto u = static_cast<unsigned char>(c);
        // Leaves printable ASCII without the space; other characters must arrive already escaped.
        if (u <= 0x20 || u >= 0x7f) return false;
    }
    for (std::string_view scheme : {"https://", "http://"})
        if (url.starts_with(scheme)) return IsPlainAuthority(url.substr(scheme.size()));
    constexpr std::string_view kMarket = "market://details?id=";
    if (url.starts_with(kMarket)) {
        std::string_view id = url.substr(kMarket.size());
        std::string_view referrer;
        constexpr std::string_view kReferrer = "&referrer=";
        if (const auto at = id.find(kReferrer); at != std::string_view::npos) {
            referrer = id.substr(at + kReferrer.size());
            id = id.substr(0, at);
            // Percent-escaped text only: nothing in it can start another parameter.
            if (referrer.empty() || !std::all_of(referrer.begin(), referrer.end(), [](char c) {
                    return IsAsciiAlnum(c) || c == '.' || c == '_' || c == '%' || c == '-';
                }))
                return false;
        }
        // Without a referrer the whole rest is the id, so any other parameter is refused for its
        // '&' or '='.
        return !id.empty() && std::all_of(id.begin(), id.end(),
                                          [](char c) { return IsAsciiAlnum(c) || c == '.' || c == '_'; });
    }
    return false;
}

// Swaps only the prefix, so a referrer travels on to the web page; other addresses come back
// unchanged.
std::string IUrlOpener::StoreWebAddress(std::string_view url) {
    constexpr std::string_view kMarket = "market://details?id=";
    if (!url.starts_with(kMarket)) return std::string(url);
    return "https://play.google.com/store/apps/details?id=" + std::string(url.substr(kMarket.size()));
}

Result<void> DesktopUrlOpener::Open(const std::string& url) {
    if (!IsSafeUrl(url)) return Error{"refused to open the address '" + Printable(url) + "'"};

    // Everything the children use is prepared here: between fork and exec only plain system
    // calls are safe in a process with threads. A desktop has no store app: its web page opens.
    std::string address = StoreWebAddress(url);
    // Points into program_ and `address`, which must stay unchanged until exec. The address is a
    // single argument and no shell reads it.
    std::vector<char*> argv{program_.data(), address.data(), nullptr};
    int report[2];
    // The flag is set as the pipe is created, so a program started by another thread at that
    // moment cannot inherit it.
    if (::pipe2(report, O_CLOEXEC) != 0)
        return Error{"cannot open " + Printable(url) + ": " + ErrnoText(errno)};

    // Two forks so the opener is adopted by init and never lingers as our zombie; the pipe carries
    // exec's errno back and closes by itself when exec succeeds.
    const pid_t child = ::fork();
    if (child < 0) {
        // Saved first, as the close calls may overwrite errno.
        const int err = errno;
        ::close(report[0]);
        ::close(report[1]);
        return Error{"cannot start " + program_ + ": " + ErrnoText(err)};
    }
    if (child == 0) {
        ::close(report[0]);
        const pid_t grandchild = ::fork();
        if (grandchild == 0) {
            ::setsid();
            ::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);  // the opener inherits none of the game's files
            ::execvp(argv[0], argv.data());
            // execvp returns only on failure. The pipe is still open then, because close_range
            // merely marked the descriptors to be closed by exec.
            ReportAndExit(report[1], errno);
        }
        if (grandchild < 0) ReportAndExit(report[1], errno);
        ::_exit(0);
    }
    ::close(report[1]);
    int status = 0;
    // Reaps the first child, which exits right after its own fork, so the wait is short. A signal
    // may interrupt it, hence the retry.
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    int childError = 0;
    ssize_t n;
    // Blocks until an errno arrives or the last write end closes. The parent had to close its own
    // write end first, or a successful exec would never show as end of file.
    do {
        n = ::read(report[0], &childError, sizeof childError);
    } while (n < 0 && errno == EINTR);
    ::close(report[0]);
    // A full int is an error from the second fork or from exec; end of file gives 0 bytes and
    // means the program started.
    if (n == static_cast<ssize_t>(sizeof childError))
        return Error{"cannot start " + program_ + ": " + ErrnoText(childError)};
    // Success means that the opener started, not that it showed the page.
    return Ok();
}

Result<void> FakeUrlOpener::Open(const std::string& url) {
    if (!IsSafeUrl(url)) return Error{"refused to open the address '" + Printable(url) + "'"};
    // Only accepted addresses are recorded; the check is the one the desktop opener uses.
    opened_.push_back(url);
    return Ok();
}

// ---- The set an Engine holds ----

void Services::FillMissingWithFakes() {
    // Slots already filled are left alone, so a game can supply some services and have the rest
    // faked.
    if (!videoAds) videoAds = std::make_unique<FakeVideoAds>();
    if (!purchases) purchases = std::make_unique<FakePurchases>();
    if (!analytics) analytics = std::make_unique<FakeAnalytics>();
    if (!notifications) notifications = std::make_unique<FakeNotifications>();
    if (!urlOpener) urlOpener = std::make_unique<FakeUrlOpener>();
    if (!deviceInfo) deviceInfo = std::make_unique<FakeDeviceInfo>();
}

Services Services::Fakes() {
    Services s;
    s.FillMissingWithFakes();
    return s;
}

}  // namespace fern
