/*
 * Runs HTTP GET downloads on a small pool of worker threads and hands the results back on the
 * thread that calls Poll. Start checks a request and either refuses it at once or copies what the
 * transfer needs into a Transfer and queues it. A worker takes it, runs it through Perform with
 * curl callbacks that enforce the size and status rules, and puts it on the finished list. Poll
 * moves each result into its HttpRequest and then calls onDone, so Poll must be called regularly
 * for requests to complete. The queue, the finished list and the stop flag are shared under one
 * mutex; the request maps and lists of HttpClient are used without it and belong to the calling
 * thread.
 */
#include "engine/net/Http.h"

#include <curl/curl.h>
#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

#include "engine/base/Base.h"

namespace fern {

namespace {

// libcurl is opened on the first request rather than linked: it brings some thirty libraries
// with it, whose loading was a fifth of the playtester's start-up, and most runs of the game and
// the tools make no request at all. The functions used here, looked up once.
struct CurlApi {
    // Taking the type with decltype needs only the declaration in curl.h, so no symbol of libcurl
    // is referenced at link time.
    decltype(&curl_global_init) global_init = nullptr;
    decltype(&curl_easy_init) easy_init = nullptr;
    decltype(&curl_easy_cleanup) easy_cleanup = nullptr;
    decltype(&curl_easy_reset) easy_reset = nullptr;
    decltype(&curl_easy_setopt) easy_setopt = nullptr;
    decltype(&curl_easy_perform) easy_perform = nullptr;
    decltype(&curl_easy_getinfo) easy_getinfo = nullptr;
    decltype(&curl_easy_strerror) easy_strerror = nullptr;
    decltype(&curl_free) free = nullptr;
    decltype(&curl_url) url = nullptr;
    decltype(&curl_url_set) url_set = nullptr;
    decltype(&curl_url_get) url_get = nullptr;
    decltype(&curl_url_cleanup) url_cleanup = nullptr;
};

// The table holds null pointers until OpenCurl has filled it, so CurlReady must have returned
// CURLE_OK before anything is called through it.
CurlApi& Curl() {
    static CurlApi api;
    return api;
}

// Fn is deduced from the table field, so the looked-up address gets exactly the signature that
// curl.h declares.
template <typename Fn>
bool Bind(void* lib, const char* name, Fn& fn) {
    fn = reinterpret_cast<Fn>(::dlsym(lib, name));
    return fn != nullptr;
}

bool OpenCurl(CurlApi& api) {
    // The handle is deliberately kept open after success: the pointers in the table lead into the
    // library and are valid only while it stays loaded.
    void* lib = ::dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
    if (!lib) return false;
    // One missing function makes the whole chain false and leaves the later fields null, so the
    // library counts as usable only when every entry is bound.
    return Bind(lib, "curl_global_init", api.global_init) && Bind(lib, "curl_easy_init", api.easy_init) &&
           Bind(lib, "curl_easy_cleanup", api.easy_cleanup) && Bind(lib, "curl_easy_reset", api.easy_reset) &&
           Bind(lib, "curl_easy_setopt", api.easy_setopt) && Bind(lib, "curl_easy_perform", api.easy_perform) &&
           Bind(lib, "curl_easy_getinfo", api.easy_getinfo) &&
           Bind(lib, "curl_easy_strerror", api.easy_strerror) && Bind(lib, "curl_free", api.free) &&
           Bind(lib, "curl_url", api.url) && Bind(lib, "curl_url_set", api.url_set) &&
           Bind(lib, "curl_url_get", api.url_get) && Bind(lib, "curl_url_cleanup", api.url_cleanup);
}

// The library is opened and curl_global_init run once per process, before any worker thread
// uses curl; a function-local static is initialised exactly once, thread-safely, and never
// changes afterwards. CURLE_FAILED_INIT when the library cannot be opened.
CURLcode CurlReady() {
    // The right-hand side of the conditional runs only after OpenCurl succeeded, when global_init
    // is bound. A failure is remembered too: later calls return the same code without trying
    // again.
    static const CURLcode code = OpenCurl(Curl()) ? Curl().global_init(CURL_GLOBAL_DEFAULT) : CURLE_FAILED_INIT;
    return code;
}

// Caps the time-out before it is converted to milliseconds: 86400 s gives 86400000, which fits
// even a 32-bit long, and an infinite time-out becomes one day.
constexpr double kLongestTimeoutSeconds = 24 * 60 * 60;

// What a worker needs to run one transfer and what it found. The worker owns it while the
// transfer runs; the HttpRequest itself is never touched off the main thread.
struct Transfer {
    // Links the result back to its request: Start files the request under this number in
    // inFlight_, and Poll looks it up there.
    std::uint64_t id = 0;
    HttpRequest::Kind kind = HttpRequest::Kind::Text;
    std::string url;
    std::filesystem::path dest;
    double timeoutSeconds = 0;
    std::size_t maxBytes = 0;
    int status = 0;
    // Empty means success; Perform decides on this text whether to commit the file and keep the
    // body.
    std::string error;
    std::string text;
    std::vector<std::uint8_t> bytes;
};

std::string ErrnoText(int err) {
    return std::error_code(err, std::generic_category()).message();
}

// %g drops trailing zeros, so 30.0 reads "30" and 2.5 reads "2.5" in messages.
std::string FormatSeconds(double s) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", s);
    return buf;
}

// Addresses end up in logs; control characters would garble them.
std::string Printable(std::string_view s) {
    // Works on at most 200 bytes; a 250-byte address becomes its first 200 bytes followed by
    // "...".
    std::string out(s.substr(0, 200));
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
    if (s.size() > 200) out += "...";
    return out;
}

bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
    if (s.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(s[i])) != prefix[i]) return false;
    return true;
}

// Why an address is refused before any transfer, or nothing when it may be requested.
std::optional<std::string> RefusalReason(const std::string& url) {
    if (url.empty()) return "empty address";
    for (char c : url)
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f)
            return "address contains a space or control character";
    const bool https = StartsWithNoCase(url, "https://");
    if (!https && !StartsWithNoCase(url, "http://")) return "only http:// and https:// addresses are allowed";
    const std::size_t hostStart = https ? 8 : 7;
    if (hostStart >= url.size() || url[hostStart] == '/' || url[hostStart] == '?' || url[hostStart] == '#')
        return "address has no host";

    CURLU* parsed = Curl().url();
    if (!parsed) return "out of memory while checking the address";
    std::optional<std::string> reason;
    if (Curl().url_set(parsed, CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) {
        reason = "malformed address";
    } else {
        // Stays null when url_get fails, and curl_free accepts null, so the one free below serves
        // both outcomes.
        char* host = nullptr;
        if (Curl().url_get(parsed, CURLUPART_HOST, &host, 0) != CURLUE_OK || !host || !*host)
            reason = "address has no host";
        Curl().free(host);
    }
    Curl().url_cleanup(parsed);
    return reason;
}

// Per-transfer state the curl callbacks see.
struct Sink {
    // The references tie a Sink to one call of Perform, where the transfer, the handle and the
    // sink itself outlive easy_perform.
    Transfer& transfer;
    CURL* curl;
    const std::atomic<bool>& cancel;
    // Open only for Kind::File; Perform opens and closes it, the callbacks just write to it.
    std::FILE* file = nullptr;
    std::size_t received = 0;
    // -1 means the current response has declared no length, in which case only the running count
    // in OnBody enforces the cap.
    long long declaredLength = -1;
    bool tooLarge = false;
    bool badStatus = false;
    // Saved at the moment of failure because later library calls may change errno before Perform
    // builds the message.
    int writeErrno = 0;
};

std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* user) {
    auto& sink = *static_cast<Sink*>(user);
    const std::size_t n = size * count;
    // Compares with the room left instead of adding, so the sum cannot overflow. With maxBytes 100
    // and 90 received, 10 more bytes pass and 11 are refused before any of them is stored.
    if (n > sink.transfer.maxBytes - std::min(sink.received, sink.transfer.maxBytes)) {
        sink.tooLarge = true;
        return 0;  // anything but n aborts the transfer at once
    }
    sink.received += n;
    switch (sink.transfer.kind) {
        case HttpRequest::Kind::Text:
            sink.transfer.text.append(data, n);
            break;
        case HttpRequest::Kind::Bytes:
            sink.transfer.bytes.insert(sink.transfer.bytes.end(), reinterpret_cast<std::uint8_t*>(data),
                                       reinterpret_cast<std::uint8_t*>(data) + n);
            break;
        case HttpRequest::Kind::File:
            if (std::fwrite(data, 1, n, sink.file) != n) {
                sink.writeErrno = errno ? errno : EIO;
                return 0;
            }
            break;
    }
    return n;
}

// Sees every header line of every response in a redirect chain. At the blank line that ends the
// headers of the final response, a bad status or a declared length over the cap stops the
// transfer before any body is received.
std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* user) {
    auto& sink = *static_cast<Sink*>(user);
    const std::size_t n = size * count;
    const std::string_view line(data, n);
    if (StartsWithNoCase(line, "http/")) {
        // A status line starts a new response, so a length declared by an earlier redirect must
        // not be held against this one.
        sink.declaredLength = -1;
    } else if (StartsWithNoCase(line, "content-length:")) {
        long long value = -1;
        // The header name with its colon is 15 characters long, so "Content-Length: 512" leaves "
        // 512". The copy into a string supplies the terminating zero that curl's header data
        // lacks.
        if (std::sscanf(std::string(line.substr(15)).c_str(), "%lld", &value) == 1 && value >= 0)
            sink.declaredLength = value;
    } else if (line == "\r\n" || line == "\n") {
        long code = 0;
        Curl().easy_getinfo(sink.curl, CURLINFO_RESPONSE_CODE, &code);
        if (code < 200 || (code >= 300 && code < 400)) return n;  // interim response or a redirect
        if (code >= 400) {
            // Returning 0 makes curl report a mere write error, so the flag carries the real
            // reason to Perform.
            sink.badStatus = true;
            return 0;
        }
        // A declared length equal to maxBytes is still accepted, in step with OnBody.
        if (sink.declaredLength >= 0 &&
            static_cast<unsigned long long>(sink.declaredLength) > sink.transfer.maxBytes) {
            sink.tooLarge = true;
            return 0;
        }
    }
    return n;
}

int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    // A non-zero return makes curl abort, which is how the destructor gets a worker out of a
    // transfer in progress.
    return static_cast<Sink*>(user)->cancel.load() ? 1 : 0;
}

std::string Describe(CURLcode code, const char* detail, const Transfer& t) {
    switch (code) {
        case CURLE_OPERATION_TIMEDOUT:
            return "timed out after " + FormatSeconds(t.timeoutSeconds) + " s";
        case CURLE_COULDNT_CONNECT:
            return "connection refused or host unreachable";
        case CURLE_COULDNT_RESOLVE_HOST:
            return "unknown host";
        case CURLE_URL_MALFORMAT:
            return "malformed address";
        case CURLE_TOO_MANY_REDIRECTS:
            return "too many redirects (at most " + std::to_string(HttpClient::kMaxRedirects) +
                   " are followed)";
        // The first address has already passed the scheme check in RefusalReason, so what curl
        // rejects here is the target of a redirect.
        case CURLE_UNSUPPORTED_PROTOCOL:
            return "redirected to an address that is not allowed";
        case CURLE_ABORTED_BY_CALLBACK:
            return "cancelled";
        default:
            break;
    }
    std::string text = "transfer failed: ";
    // The error buffer may stay empty even on failure; the general text for the code then stands
    // in.
    text += (detail && *detail) ? detail : Curl().easy_strerror(code);
    return text;
}

// easy_setopt is variadic and converts nothing, so each number must be passed with exactly the
// type curl expects: long for plain options, curl_off_t for the _LARGE one.
void SetOptions(CURL* curl, Sink& sink, char* errorBuffer) {
    const Transfer& t = sink.transfer;
    // At least 1 ms, because curl takes 0 as no time-out at all: 0.0001 s would round to 0.
    const long timeoutMs =
        std::max(1L, std::lround(std::min(t.timeoutSeconds, kLongestTimeoutSeconds) * 1000.0));
    Curl().easy_setopt(curl, CURLOPT_URL, t.url.c_str());
    Curl().easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    // A request that began on https may only be redirected to https, so it never drops to an
    // unencrypted connection; one that began on http may go to either.
    Curl().easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR,
                     StartsWithNoCase(t.url, "https://") ? "https" : "http,https");
    Curl().easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    Curl().easy_setopt(curl, CURLOPT_MAXREDIRS, static_cast<long>(HttpClient::kMaxRedirects));
    Curl().easy_setopt(curl, CURLOPT_TIMEOUT_MS, timeoutMs);
    Curl().easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);  // signals are process-wide; workers must not use them
    // Clamped because curl_off_t is signed: a maxBytes above INT64_MAX would turn negative in the
    // cast.
    Curl().easy_setopt(
        curl, CURLOPT_MAXFILESIZE_LARGE,
        static_cast<curl_off_t>(std::min<std::size_t>(t.maxBytes, static_cast<std::size_t>(INT64_MAX))));
    Curl().easy_setopt(curl, CURLOPT_USERAGENT, "FernFizz");
    Curl().easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);
    Curl().easy_setopt(curl, CURLOPT_WRITEFUNCTION, &OnBody);
    Curl().easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
    Curl().easy_setopt(curl, CURLOPT_HEADERFUNCTION, &OnHeader);
    Curl().easy_setopt(curl, CURLOPT_HEADERDATA, &sink);
    // Progress reporting is off by default in curl, and OnProgress would never be called without
    // this.
    Curl().easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    Curl().easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &OnProgress);
    Curl().easy_setopt(curl, CURLOPT_XFERINFODATA, &sink);
}

// Appends to the whole name, so "song.ogg" becomes "song.ogg.tmp" in the same folder, which keeps
// the later rename within one file system.
std::filesystem::path TempPathFor(const std::filesystem::path& dest) {
    auto tmp = dest;
    tmp += ".tmp";
    return tmp;
}

// Flushes the finished download to disk and moves it over the destination.
std::optional<std::string> CommitFile(std::FILE* file, const std::filesystem::path& tmp,
                                      const std::filesystem::path& dest) {
    // The fsync comes before the rename so that the destination name is not given to data that has
    // not reached the disk.
    bool written = std::fflush(file) == 0 && ::fsync(::fileno(file)) == 0;
    // Taken before fclose, which may overwrite errno. The file is closed on every path, so the
    // caller must not use it again.
    int err = written ? 0 : errno;
    if (std::fclose(file) != 0 && written) {
        written = false;
        err = errno;
    }
    if (!written) return "cannot write " + tmp.string() + ": " + ErrnoText(err);
    std::error_code ec;
    std::filesystem::rename(tmp, dest, ec);
    if (ec) return "cannot rename " + tmp.string() + " to " + dest.string() + ": " + ec.message();
    return std::nullopt;
}

void Perform(CURL* curl, Transfer& t, const std::atomic<bool>& cancel) {
    if (!curl) {
        t.error = "cannot start a transfer";
        return;
    }
    const auto tmp = TempPathFor(t.dest);
    Sink sink{t, curl, cancel};
    if (t.kind == HttpRequest::Kind::File) {
        // The body goes to the temporary file, so an existing destination stays intact until the
        // download has succeeded.
        sink.file = std::fopen(tmp.c_str(), "wb");
        if (!sink.file) {
            t.error = "cannot write " + tmp.string() + ": " + ErrnoText(errno);
            return;
        }
    }
    char errorBuffer[CURL_ERROR_SIZE] = {};
    SetOptions(curl, sink, errorBuffer);
    const CURLcode code = Curl().easy_perform(curl);
    long status = 0;
    Curl().easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    // Forget this transfer's callbacks and buffers; the handle keeps its open connections.
    Curl().easy_reset(curl);
    t.status = static_cast<int>(status);

    // The order matters. Cancelling wins even over a transfer that completed, and the flags set by
    // the callbacks come before the curl code, which would only say that writing failed: a 404
    // thus reads "bad status 404".
    if (cancel.load()) {
        t.error = "cancelled";
    } else if (sink.badStatus || (code == CURLE_OK && (status < 200 || status >= 300))) {
        t.error = "bad status " + std::to_string(status);
    } else if (sink.tooLarge || code == CURLE_FILESIZE_EXCEEDED) {
        t.error = "response too large (the limit is " + std::to_string(t.maxBytes) + " bytes)";
    } else if (sink.writeErrno != 0) {
        t.error = "cannot write " + tmp.string() + ": " + ErrnoText(sink.writeErrno);
    } else if (code != CURLE_OK) {
        t.error = Describe(code, errorBuffer, t);
    }

    if (sink.file) {
        if (t.error.empty()) {
            if (auto failure = CommitFile(sink.file, tmp, t.dest)) t.error = *failure;
        } else {
            std::fclose(sink.file);
        }
        // Covers both a failed transfer and a failed commit; the file is closed by now in either
        // case.
        if (!t.error.empty()) {
            std::error_code ec;
            std::filesystem::remove(tmp, ec);
        }
    }
    // A failed request delivers no partial body, but t.status is kept, so the caller can still see
    // a 404.
    if (!t.error.empty()) {
        t.error = Printable(t.url) + ": " + t.error;
        t.text.clear();
        t.bytes.clear();
    }
}

}  // namespace

// The state shared with the worker threads; everything in it is guarded by `mutex` except the
// cancel flag, which the curl progress callbacks read.
struct HttpClient::Pool {
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<Transfer> queue;
    // Filled by the workers and emptied by Poll in one swap.
    std::vector<Transfer> finished;
    bool stopping = false;
    // One flag for the whole pool: setting it ends every running transfer, not a single request.
    std::atomic<bool> cancel{false};
    std::vector<std::thread> workers;

    void Work() {
        // One handle per worker, used for all its transfers, since a curl handle must not be used
        // by two threads at once and reuse lets connections be shared between requests. A null
        // handle is reported by Perform for each transfer.
        CURL* curl = Curl().easy_init();
        for (;;) {
            Transfer t;
            {
                std::unique_lock lock(mutex);
                wake.wait(lock, [&] { return stopping || !queue.empty(); });
                // Tested before the queue is touched, so transfers still waiting at shutdown are
                // dropped, not started.
                if (stopping) break;
                t = std::move(queue.front());
                queue.pop_front();
            }
            // Runs without the lock, so a slow download holds up neither the other workers nor
            // Start and Poll.
            Perform(curl, t, cancel);
            std::lock_guard lock(mutex);
            finished.push_back(std::move(t));
        }
        if (curl) Curl().easy_cleanup(curl);
    }
};

// No thread is started here; Start creates the workers with the first accepted request.
HttpClient::HttpClient() : pool_(std::make_unique<Pool>()) {}

HttpClient::~HttpClient() {
    {
        // Set under the mutex so that a worker between testing its condition and going to sleep
        // cannot miss the wake-up.
        std::lock_guard lock(pool_->mutex);
        pool_->stopping = true;
    }
    pool_->cancel.store(true);
    pool_->wake.notify_all();
    // The workers use the Pool through a raw pointer, so all must have ended before pool_ is
    // destroyed. Requests not yet delivered by Poll get no onDone call.
    for (auto& worker : pool_->workers)
        worker.join();
}

std::shared_ptr<HttpRequest> HttpClient::GetText(std::string url, HttpOptions opts) {
    return Start(HttpRequest::Kind::Text, std::move(url), {}, std::move(opts));
}

std::shared_ptr<HttpRequest> HttpClient::GetBytes(std::string url, HttpOptions opts) {
    return Start(HttpRequest::Kind::Bytes, std::move(url), {}, std::move(opts));
}

std::shared_ptr<HttpRequest> HttpClient::GetFile(std::string url, std::filesystem::path dest,
                                                 HttpOptions opts) {
    return Start(HttpRequest::Kind::File, std::move(url), std::move(dest), std::move(opts));
}

std::shared_ptr<HttpRequest> HttpClient::Start(HttpRequest::Kind kind, std::string url,
                                               std::filesystem::path dest, HttpOptions opts) {
    std::shared_ptr<HttpRequest> request(
        new HttpRequest(kind, std::move(url), std::move(dest), std::move(opts)));
    // opts has been moved into the request, so the options are read from there from now on.
    const HttpOptions& o = request->options_;

    std::optional<std::string> refusal;
    // Must come first in the chain: RefusalReason calls curl's address parser, which is bound only
    // once CurlReady has succeeded.
    if (CurlReady() != CURLE_OK)
        refusal = "the network library could not start";
    else if (!(o.timeoutSeconds > 0))
        refusal = "the time-out must be above 0 s";
    else if (kind == HttpRequest::Kind::File && request->dest_.empty())
        refusal = "no destination file";
    else if (auto reason = RefusalReason(request->url_))
        refusal = "bad address: " + *reason;
    if (refusal) {
        request->done_ = true;
        request->error_ = Printable(request->url_) + ": " + *refusal;
        // The request is already done when returned, but its onDone waits for the next Poll, so a
        // callback never runs inside Start.
        refused_.push_back(request);
        return request;
    }

    Transfer t;
    t.id = nextId_++;
    t.kind = kind;
    t.url = request->url_;
    t.dest = request->dest_;
    t.timeoutSeconds = o.timeoutSeconds;
    t.maxBytes = o.maxBytes;
    inFlight_.emplace(t.id, request);
    {
        std::lock_guard lock(pool_->mutex);
        pool_->queue.push_back(std::move(t));
        // Threads are created while the mutex is held; each new worker blocks on it until Start
        // leaves this block, and then finds the transfer in the queue.
        if (pool_->workers.empty())
            for (int i = 0; i < kWorkerCount; ++i)
                pool_->workers.emplace_back([pool = pool_.get()] { pool->Work(); });
    }
    pool_->wake.notify_one();
    return request;
}

void HttpClient::Poll() {
    std::vector<std::shared_ptr<HttpRequest>> delivered;
    // Taken out before any callback runs, so a request refused during onDone lands in the emptied
    // list and is delivered by the next Poll.
    delivered.swap(refused_);
    std::vector<Transfer> finished;
    {
        // Only the swap happens under the lock, so workers can hand in results while this batch is
        // processed.
        std::lock_guard lock(pool_->mutex);
        finished.swap(pool_->finished);
    }
    for (Transfer& t : finished) {
        auto it = inFlight_.find(t.id);
        Check(it != inFlight_.end(), "finished HTTP transfer has no request");
        HttpRequest& r = *it->second;
        r.status_ = t.status;
        r.error_ = std::move(t.error);
        r.text_ = std::move(t.text);
        r.bytes_ = std::move(t.bytes);
        r.done_ = true;
        // Moving the pointer out keeps the request alive through its callback even if the caller
        // has dropped its own copy.
        delivered.push_back(std::move(it->second));
        inFlight_.erase(it);
    }
    // Callbacks run last, when every request of the batch is filled in and out of inFlight_. The
    // loop walks a local list, so a callback may start new requests.
    for (const auto& request : delivered)
        if (request->options_.onDone) request->options_.onDone(*request);
}

std::size_t HttpClient::PendingCount() const {
    // Counts a request until Poll delivers it, so refused ones and those whose transfer has
    // finished are included.
    return inFlight_.size() + refused_.size();
}

std::size_t HttpClient::ReadyCount() const {
    std::lock_guard lock(pool_->mutex);
    // What the next Poll would deliver at this moment; workers may add more right after the lock
    // is released.
    return pool_->finished.size() + refused_.size();
}

bool HttpClient::IsConfigured(const std::string& baseUrl) {
    // An empty address and one made only of white space both count as not configured; the address
    // itself is not checked here.
    return std::any_of(baseUrl.begin(), baseUrl.end(),
                       [](char c) { return !std::isspace(static_cast<unsigned char>(c)); });
}

}  // namespace fern
