// Http: the engine's client for small downloads (remote settings, images, files) over HTTP(S).
// What it is for: GET requests that run on worker threads with a time-out and a size cap; the
// results are handed to the main thread in Poll(), once per frame, where routines wait for them.
// What it does not do: no uploads or methods other than GET, no cookies, no schemes but http and
// https, no retries; it never decodes what it downloads.
// Depends on: Base, the standard library and libcurl (only inside Http.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace fern {

class HttpRequest;

/// Settings of one request (designated initialisers read well: {.timeoutSeconds = 2}).
struct HttpOptions {
    /// Limit on the whole transfer, connecting and redirects included; must be above 0.
    double timeoutSeconds = 10;
    /// Largest body accepted, in bytes; a larger one fails the request and is thrown away.
    std::size_t maxBytes = 4 * 1024 * 1024;
    /// Runs once, inside HttpClient::Poll() on the main thread, after the result is in place.
    std::function<void(const HttpRequest&)> onDone;
};

/// One GET request and, once done, its result. Created by HttpClient; read on the main thread only.
/// Until Poll() delivers the result, isDone() is false and every result field is empty.
class HttpRequest {
public:
    /// Where the body goes: text(), bytes() or a file.
    enum class Kind { Text, Bytes, File };

    /// True once the result has been delivered (by Poll, or at once for a refused address).
    bool isDone() const { return done_; }
    /// True when done with a 2xx status and a body within the cap (and, for files, written).
    bool ok() const { return done_ && error_.empty(); }
    /// The final HTTP status; 0 while pending or when no response arrived.
    int status() const { return status_; }
    /// Why the request failed, naming the address; empty on success.
    const std::string& error() const { return error_; }
    /// The body of a successful GetText request.
    const std::string& text() const { return text_; }
    /// The body of a successful GetBytes request; empty unless it was within the cap.
    const std::vector<std::uint8_t>& bytes() const { return bytes_; }
    /// Which Get call made this request.
    Kind kind() const { return kind_; }
    /// The address as requested.
    const std::string& url() const { return url_; }
    /// Where a GetFile request writes; empty for the other kinds.
    const std::filesystem::path& destination() const { return dest_; }

private:
    friend class HttpClient;
    HttpRequest(Kind kind, std::string url, std::filesystem::path dest, HttpOptions options)
        : kind_(kind), url_(std::move(url)), dest_(std::move(dest)), options_(std::move(options)) {}

    Kind kind_;
    std::string url_;
    std::filesystem::path dest_;
    HttpOptions options_;
    bool done_ = false;
    int status_ = 0;
    std::string error_;
    std::string text_;
    std::vector<std::uint8_t> bytes_;
};

/// The HTTP client of one Engine. Every method is for the main thread (the thread that polls);
/// transfers run on a small pool of worker threads started with the first request.
/// Redirects: at most kMaxRedirects, to http or https only, and never from https down to http.
/// Destroying the client cancels the transfers in flight; their onDone callbacks never run.
class HttpClient {
public:
    static constexpr int kMaxRedirects = 3;
    static constexpr int kWorkerCount = 2;

    /// Starts no thread yet: the workers start with the first request.
    HttpClient();
    /// Cancels the transfers in flight and joins the workers; undelivered requests stay not done.
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    /// Starts a GET whose body is kept as text. A bad address or option fails at once: the
    /// returned request is already done with an error and no transfer is made; its onDone
    /// still waits for the next Poll(), so callbacks never run inside the call that starts them.
    std::shared_ptr<HttpRequest> GetText(std::string url, HttpOptions opts = {});
    /// As GetText, with the body kept as bytes (for images: decode only what arrives here,
    /// which is never more than opts.maxBytes).
    std::shared_ptr<HttpRequest> GetBytes(std::string url, HttpOptions opts = {});
    /// As GetText, with the body written to `dest`: it streams into "<dest>.tmp", which is renamed
    /// over `dest` only on success; on any failure the temporary file is removed and an existing
    /// `dest` is left as it was. Start at most one download per destination at a time.
    std::shared_ptr<HttpRequest> GetFile(std::string url, std::filesystem::path dest, HttpOptions opts = {});

    /// Delivers every finished result into its request and runs its onDone. Phase: once per frame,
    /// on the main thread. Requests started from inside an onDone are delivered by a later Poll.
    void Poll();
    /// Requests started and not yet delivered by Poll.
    std::size_t PendingCount() const;
    /// Requests whose transfer has finished and that wait for the next Poll.
    std::size_t ReadyCount() const;

    /// False when a host setting is empty (or only blanks): with no host, the game makes no request.
    static bool IsConfigured(const std::string& baseUrl);

private:
    struct Pool;
    std::shared_ptr<HttpRequest> Start(HttpRequest::Kind kind, std::string url, std::filesystem::path dest,
                                       HttpOptions opts);

    std::unique_ptr<Pool> pool_;
    std::unordered_map<std::uint64_t, std::shared_ptr<HttpRequest>> inFlight_;
    std::vector<std::shared_ptr<HttpRequest>> refused_;
    std::uint64_t nextId_ = 1;
};

}  // namespace fern
