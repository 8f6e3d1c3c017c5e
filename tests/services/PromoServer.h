// A cross-promotion host on 127.0.0.1 for the tests: the catalogue and icons it is given,
// a catalogue that answers too late, and an icon of 50 MB. Counts the requests per path.
#pragma once

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace fizz::testing {

/// The start of a PNG of w x h pixels: all the header check and the headless decoder read.
inline std::string PngHead(std::uint32_t w, std::uint32_t h) {
    std::string b = "\x89PNG\r\n\x1a\n";
    auto be32 = [&b](std::uint32_t v) {
        // Most significant byte first, as PNG stores its numbers: 128 becomes 00 00 00 80.
        for (int s = 24; s >= 0; s -= 8) b.push_back(static_cast<char>((v >> s) & 0xff));
    };
    // The length of the IHDR data, which does not include the chunk's name.
    be32(13);
    b += "IHDR";
    be32(w);
    be32(h);
    // The explicit 9 keeps the zero bytes; without it the string would end after the first two.
    b += std::string("\x08\x06\0\0\0\0\0\0\0", 9);
    return b;
}

// Requests are answered on the server's threads while the test calls in from its own, so files_
// and requests_ are touched only under mutex_.
class PromoServer {
public:
    PromoServer() {
        using namespace std::chrono_literals;
        // Runs ahead of the routes, so refused and slow requests are counted too; Unhandled passes
        // the request on.
        server_.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response&) {
            std::lock_guard lock(mutex_);
            ++requests_[req.path];
            return httplib::Server::HandlerResponse::Unhandled;
        });
        server_.Get("/slow/games.json", [this](const httplib::Request&, httplib::Response& res) {
            const auto deadline = std::chrono::steady_clock::now() + 5s;
            // Waits without holding the mutex, so other requests are still answered.
            while (!stopping_ && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(2ms);
            res.set_content(Body("/games.json"), "application/json");
        });
        server_.Get("/icons/huge.png", [](const httplib::Request&, httplib::Response& res) {
            const std::size_t total = 50u << 20;
            // Sent in pieces of at most 64 KiB, so the 50 MB never sit in memory at once. Just the
            // first piece carries the PNG head.
            res.set_content_provider(total, "image/png", [](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                const std::string head = PngHead(64, 64);
                std::string piece(std::min<std::size_t>(length, 64 * 1024), '\0');
                if (offset == 0) piece.replace(0, head.size(), head);
                return sink.write(piece.data(), piece.size());
            });
        });
        // Matches any path, so it has to be registered after the special routes.
        server_.Get(R"(/(.*))", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(mutex_);
            auto it = files_.find(req.path);
            if (it == files_.end()) {
                res.status = 404;
                return;
            }
            res.set_content(it->second, "application/octet-stream");
        });
        // Binding before the thread starts makes the port known to Url at once.
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        while (!server_.is_running() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(1ms);
    }
    ~PromoServer() {
        // Set first to release a waiting slow handler; otherwise shutdown could take up to its 5
        // seconds.
        stopping_ = true;
        server_.stop();
        thread_.join();
    }

    void Serve(const std::string& path, std::string body) {
        std::lock_guard lock(mutex_);
        files_[path] = std::move(body);
    }
    std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
    int Requests(const std::string& path) {
        std::lock_guard lock(mutex_);
        // An unknown path is added with a count of 0, so this cannot be const.
        return requests_[path];
    }
    int AllRequests() {
        std::lock_guard lock(mutex_);
        int n = 0;
        for (const auto& [path, count] : requests_) n += count;
        return n;
    }

private:
    // Takes the mutex itself, so it must not be called with the mutex held.
    std::string Body(const std::string& path) {
        std::lock_guard lock(mutex_);
        return files_[path];
    }
    httplib::Server server_;
    std::thread thread_;
    int port_ = -1;
    std::atomic<bool> stopping_{false};
    std::mutex mutex_;
    std::map<std::string, std::string> files_;
    std::map<std::string, int> requests_;
};

}  // namespace fizz::testing
