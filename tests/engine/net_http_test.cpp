/*
 * Runs an HTTP client against a small server on another thread of the same process, so that each
 * test decides exactly what comes back: a body, an error status, a redirect or a stall. A test
 * starts a request and then polls the client until the request is done, because results and
 * callbacks are handed over inside Poll. Addresses and time-outs that are refused up front are
 * done at once, though their callbacks still wait for Poll. The server's handlers run on its own
 * threads and share only atomics with the test: a request count, and a flag that frees stalled
 * handlers at shutdown.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/net/Http.h"

namespace fern {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// The zero bytes, 0xff and line-break bytes catch a body handled as text: treated as a C string,
// it would end after four bytes.
const std::vector<std::uint8_t> kImageBytes = {0x89, 'P', 'N', 'G', 0x00, 0xff, 0x0d, 0x0a, 0x00, 0x7f};

// An HTTP server on 127.0.0.1 with the handlers the tests need. Handlers that stall hold their
// thread until the server shuts down (at most a few seconds, so a broken test cannot hang).
class LocalServer {
public:
    // Handlers are registered before the server listens, and the constructor returns once it is
    // running or five seconds have passed. Listening() tells the two apart.
    LocalServer() {
        // Runs ahead of routing, so each request is counted whatever its path, and each redirect
        // hop counts as one more. Unhandled passes the request on to the handlers below.
        server_.set_pre_routing_handler([this](const httplib::Request&, httplib::Response&) {
            ++requests_;
            return httplib::Server::HandlerResponse::Unhandled;
        });
        server_.Get("/hello", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("hello fern", "text/plain");
        });
        server_.Get("/image", [](const httplib::Request&, httplib::Response& res) {
            // Built from a pair of iterators, so the zero bytes inside the image do not cut the
            // body short.
            res.set_content(std::string(kImageBytes.begin(), kImageBytes.end()), "image/png");
        });
        server_.Get("/missing", [](const httplib::Request&, httplib::Response& res) {
            res.status = 404;
            res.set_content("no such thing", "text/plain");
        });
        server_.Get("/slow", [this](const httplib::Request&, httplib::Response& res) {
            Stall();
            res.set_content("late", "text/plain");
        });
        // The number in the path is the body size: /sized/1001 answers with 1001 bytes and a
        // declared length.
        server_.Get(R"(/sized/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content(std::string(std::stoul(req.matches[1]), 's'), "text/plain");
        });
        server_.Get(R"(/chunked/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
            const std::size_t total = std::stoul(req.matches[1]);
            // A chunked answer declares no length, so the client can only find out the size by
            // counting what arrives.
            res.set_chunked_content_provider(
                "text/plain", [total](std::size_t offset, httplib::DataSink& sink) {
                    if (offset >= total) {
                        // done() is what ends a chunked body; without it the provider would be
                        // called again.
                        sink.done();
                        return true;
                    }
                    // The last piece is cut to fit: a total of 1000 goes out as 300, 300, 300 and
                    // 100.
                    const std::string piece(std::min<std::size_t>(300, total - offset), 'c');
                    return sink.write(piece.data(), piece.size());
                });
        });
        // Declares 10 MB, sends 100 bytes, then stalls: only a check of the declared length
        // can refuse it before the time-out.
        server_.Get("/big-declared", [this](const httplib::Request&, httplib::Response& res) {
            res.set_content_provider(10 * 1024 * 1024, "text/plain",
                                     [this](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                         // The first call sends 100 bytes, so the next one comes
                                         // with offset 100 and stalls. Returning false then breaks
                                         // the answer off.
                                         if (offset == 0)
                                             return sink.write(std::string(100, 'd').data(), 100);
                                         Stall();
                                         return false;
                                     });
        });
        // Chunked, no length: 8 KiB quickly, then stalls, so the cap must act while receiving.
        server_.Get("/big-chunked", [this](const httplib::Request&, httplib::Response& res) {
            res.set_chunked_content_provider("text/plain",
                                             [this](std::size_t offset, httplib::DataSink& sink) {
                                                 // Eight pieces of 1024 bytes are sent before the
                                                 // stall, so a cap of 4096 is passed with the fifth.
                                                 if (offset < 8 * 1024)
                                                     return sink.write(std::string(1024, 'k').data(), 1024);
                                                 Stall();
                                                 return false;
                                             });
        });
        server_.Get(R"(/redirect/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
            // The number is how many redirects are still to come: /redirect/3 leads to 2, 1 and 0,
            // and 0 answers with the body.
            const int left = std::stoi(req.matches[1]);
            if (left == 0)
                res.set_content("arrived", "text/plain");
            else
                res.set_redirect("/redirect/" + std::to_string(left - 1));
        });
        server_.Get("/to-ftp", [this](const httplib::Request&, httplib::Response& res) {
            // Replaces the four letters of "http", which gives an ftp address with the same host,
            // port and path.
            res.set_redirect(Url("/hello").replace(0, 4, "ftp"));
        });

        // The system picks a free port. Binding before the thread starts means port_ is set before
        // a handler or a test can read it.
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        while (!server_.is_running() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(1ms);
    }

    ~LocalServer() {
        // The flag must be set before stop and join, or shutting down would wait for stalled
        // handlers to run out their three seconds. The join has to come before the members are
        // destroyed, since the thread uses server_.
        released_ = true;
        server_.stop();
        thread_.join();
    }

    bool Listening() const { return port_ > 0 && server_.is_running(); }
    std::string Url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }
    int Port() const { return port_; }
    int Requests() const { return requests_.load(); }

private:
    // Three seconds is longer than the short time-outs of 0.3 and 1 s used with the stalling
    // paths, so there the client gives up first.
    void Stall() const {
        const auto deadline = std::chrono::steady_clock::now() + 3s;
        while (!released_ && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(2ms);
    }

    httplib::Server server_;
    std::thread thread_;
    int port_ = -1;
    // Atomic because handlers count on the server's threads while tests read from their own.
    std::atomic<int> requests_{0};
    std::atomic<bool> released_{false};
};

// Gives an empty folder, removing what an earlier run with the same process id may have left.
// FERN_TEST_TMP, when set, replaces the system's temporary folder.
fs::path FreshTempDir(const std::string& name) {
    const char* root = std::getenv("FERN_TEST_TMP");
    fs::path dir = fs::path(root ? root : fs::temp_directory_path().string()) /
                   ("net_http_" + name + "_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

// A file that cannot be opened reads as an empty string, so comparing with the expected text fails
// as it should.
std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// A port on 127.0.0.1 where nothing listens: bound once to pick it, then closed.
int ClosedPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    // The port stays zero, which asks the system to choose a free one; getsockname then tells
    // which it was.
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    ::close(fd);
    return ntohs(addr.sin_port);
}

// Each test gets a new server and client, so the request count starts at zero and no transfer
// carries over from another test.
class HttpClientTest : public ::testing::Test {
protected:
    // A fatal failure here skips the test body, so a server that did not start shows up as that
    // and not as failed requests.
    void SetUp() override { ASSERT_TRUE(server.Listening()); }

    // Polls as the frame loop does until the request is delivered; bounded so that a broken
    // client fails the test instead of hanging it.
    bool PollUntilDone(const HttpRequest& r) {
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (!r.isDone() && std::chrono::steady_clock::now() < deadline) {
            client.Poll();
            std::this_thread::sleep_for(1ms);
        }
        // False means the deadline passed. Callers assert on it, because the result fields are
        // only filled in once the request is done.
        return r.isDone();
    }

    LocalServer server;  // declared first: the client goes before the server
    HttpClient client;
};

TEST_F(HttpClientTest, GetTextReturnsTheBody) {
    auto r = client.GetText(server.Url("/hello"));
    ASSERT_TRUE(PollUntilDone(*r));
    EXPECT_TRUE(r->ok()) << r->error();
    EXPECT_EQ(r->status(), 200);
    EXPECT_EQ(r->text(), "hello fern");
    // A text request fills text() alone and a bytes request bytes() alone; the next test checks
    // the reverse.
    EXPECT_TRUE(r->bytes().empty());
    EXPECT_EQ(r->url(), server.Url("/hello"));
}

TEST_F(HttpClientTest, GetBytesKeepsBinaryBodiesIntact) {
    auto r = client.GetBytes(server.Url("/image"));
    ASSERT_TRUE(PollUntilDone(*r));
    ASSERT_TRUE(r->ok()) << r->error();
    EXPECT_EQ(r->bytes(), kImageBytes);
    EXPECT_TRUE(r->text().empty());
}

TEST_F(HttpClientTest, FailedRequestsSayWhyAndKeepNoBody) {
    struct Case {
        std::string path;
        double timeoutSeconds;
        std::size_t maxBytes;
        int status;
        std::string fragment;
    };
    // The default cap, for the cases that must fail for some reason other than size.
    const std::size_t noCap = HttpOptions{}.maxBytes;
    // The status is that of the last answer whose header arrived: 0 if none did, 200 when only the
    // body was refused, 302 when a redirect was not followed. The two /big- paths stall for longer
    // than their time-out of 1 s, so a size check that came too late would show up as a time-out.
    const std::vector<Case> cases = {
        {"/missing", 10, noCap, 404, "bad status 404"},
        {"/slow", 0.3, noCap, 0, "timed out after 0.3 s"},
        {"/sized/1001", 10, 1000, 200, "too large (the limit is 1000 bytes)"},
        {"/big-declared", 1, 1000, 200, "too large (the limit is 1000 bytes)"},
        {"/big-chunked", 1, 4096, 200, "too large (the limit is 4096 bytes)"},
        {"/redirect/4", 10, noCap, 302, "too many redirects"},
        {"/to-ftp", 10, noCap, 302, "not allowed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        auto r =
            client.GetText(server.Url(c.path), {.timeoutSeconds = c.timeoutSeconds, .maxBytes = c.maxBytes});
        ASSERT_TRUE(PollUntilDone(*r));
        EXPECT_FALSE(r->ok());
        EXPECT_EQ(r->status(), c.status);
        EXPECT_NE(r->error().find(c.fragment), std::string::npos) << r->error();
        // The error names the address that was asked for, even after redirects: /redirect/4 and
        // not the hop where the client stopped.
        EXPECT_NE(r->error().find(server.Url(c.path)), std::string::npos) << r->error();
        EXPECT_TRUE(r->text().empty());
    }
}

TEST_F(HttpClientTest, SizeCapAllowsABodyOfExactlyTheLimitWithOrWithoutLength) {
    struct Case {
        std::string path;
        bool ok;
    };
    // One below, at and one above the limit, each with a declared length and without, since the
    // two are caught in different ways.
    const std::vector<Case> cases = {
        {"/sized/999", true},   {"/sized/1000", true},   {"/sized/1001", false},
        {"/chunked/999", true}, {"/chunked/1000", true}, {"/chunked/1001", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        auto r = client.GetBytes(server.Url(c.path), {.maxBytes = 1000});
        ASSERT_TRUE(PollUntilDone(*r));
        EXPECT_EQ(r->ok(), c.ok) << r->error();
        // The expected size is the number after the last slash, so 999 for /sized/999; a refused
        // body leaves nothing behind, not even the part within the limit.
        EXPECT_EQ(r->bytes().size(), c.ok ? std::stoul(c.path.substr(c.path.rfind('/') + 1)) : 0u);
    }
}

TEST_F(HttpClientTest, ClientStaysUsableAfterATimeOut) {
    auto slow = client.GetText(server.Url("/slow"), {.timeoutSeconds = 0.3});
    ASSERT_TRUE(PollUntilDone(*slow));
    EXPECT_NE(slow->error().find("timed out"), std::string::npos) << slow->error();

    // The stalled handler can still be holding its server thread, so this also relies on the
    // server answering on another one.
    auto next = client.GetText(server.Url("/hello"));
    ASSERT_TRUE(PollUntilDone(*next));
    EXPECT_TRUE(next->ok()) << next->error();
    EXPECT_EQ(next->text(), "hello fern");
}

TEST_F(HttpClientTest, RedirectsAreFollowedUpToThree) {
    // Exactly three hops, the most allowed; /redirect/4 in the table of failures is the first
    // count beyond it.
    auto r = client.GetText(server.Url("/redirect/3"));
    ASSERT_TRUE(PollUntilDone(*r));
    EXPECT_TRUE(r->ok()) << r->error();
    EXPECT_EQ(r->text(), "arrived");
}

TEST_F(HttpClientTest, RefusedConnectionIsReported) {
    const std::string url = "http://127.0.0.1:" + std::to_string(ClosedPort()) + "/hello";
    auto r = client.GetText(url, {.timeoutSeconds = 1});
    ASSERT_TRUE(PollUntilDone(*r));
    // No answer came, so there is no status to report.
    EXPECT_EQ(r->status(), 0);
    EXPECT_NE(r->error().find("connection refused"), std::string::npos) << r->error();
}

TEST_F(HttpClientTest, ResultsStayHiddenUntilPollAndOnDoneRunsInsidePoll) {
    int calls = 0;
    bool insidePoll = false;
    bool calledInsidePoll = false;
    // A default id belongs to no thread, so the comparison below fails if the callback did not
    // run.
    std::thread::id callbackThread;
    std::string textSeen;
    auto r = client.GetText(server.Url("/hello"), {.onDone = [&](const HttpRequest& done) {
                                ++calls;
                                calledInsidePoll = insidePoll;
                                callbackThread = std::this_thread::get_id();
                                textSeen = done.text();
                            }});
    EXPECT_EQ(client.PendingCount(), 1u);

    const auto deadline = std::chrono::steady_clock::now() + 10s;
    // Waits for the transfer without calling Poll, so the checks that follow see a request that is
    // finished but not yet delivered.
    while (client.ReadyCount() == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(1ms);
    ASSERT_EQ(client.ReadyCount(), 1u);
    // The transfer is over, but nothing of it reaches the main thread before Poll.
    EXPECT_FALSE(r->isDone());
    EXPECT_EQ(r->status(), 0);
    EXPECT_TRUE(r->text().empty());
    EXPECT_EQ(calls, 0);

    // The flag is up only around this one call, so the callback's copy of it shows whether it ran
    // inside Poll.
    insidePoll = true;
    client.Poll();
    insidePoll = false;
    EXPECT_TRUE(r->ok()) << r->error();
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(calledInsidePoll);
    EXPECT_EQ(callbackThread, std::this_thread::get_id());
    EXPECT_EQ(textSeen, "hello fern");
    EXPECT_EQ(client.PendingCount(), 0u);

    // A delivered request is forgotten, so polling again must not run its callback a second time.
    client.Poll();
    EXPECT_EQ(calls, 1);
}

TEST_F(HttpClientTest, BadAddressesAreRefusedAtOnceWithoutARequest) {
    // Uses the real server's host and port, so an address let through by mistake would reach it
    // and show in Requests().
    const std::string hostPort = "127.0.0.1:" + std::to_string(server.Port());
    // Covers an empty address, other schemes, a missing scheme, slash or host, and spaces or line
    // breaks. A line break matters because it would end the request line and turn the rest into a
    // header.
    const std::vector<std::string> urls = {
        "",
        "ftp://" + hostPort + "/hello",
        "file:///etc/passwd",
        "gopher://" + hostPort + "/hello",
        hostPort + "/hello",
        "http:/" + hostPort + "/hello",
        "http://",
        "http:///hello",
        "http://" + hostPort + "/he llo",
        "http://" + hostPort + "/hello\r\nX-Injected: 1",
        " http://" + hostPort + "/hello",
    };
    const fs::path dir = FreshTempDir("refused");
    int calls = 0;
    for (const auto& url : urls) {
        SCOPED_TRACE(url);
        auto r = client.GetText(url, {.onDone = [&](const HttpRequest&) { ++calls; }});
        // No Poll has run yet: a refusal is already complete when the call returns.
        EXPECT_TRUE(r->isDone());
        EXPECT_FALSE(r->ok());
        EXPECT_EQ(r->status(), 0);
        EXPECT_NE(r->error().find("bad address"), std::string::npos) << r->error();

        auto f = client.GetFile(url, dir / "out.txt");
        EXPECT_TRUE(f->isDone());
        EXPECT_FALSE(f->ok());
    }
    EXPECT_EQ(calls, 0);  // callbacks wait for Poll even here
    client.Poll();
    // One call for each address, since only the text requests were given a callback.
    EXPECT_EQ(calls, static_cast<int>(urls.size()));
    EXPECT_EQ(server.Requests(), 0);
    EXPECT_FALSE(fs::exists(dir / "out.txt"));
    EXPECT_FALSE(fs::exists(dir / "out.txt.tmp"));
    fs::remove_all(dir);
}

TEST_F(HttpClientTest, NonPositiveTimeOutIsRefusedAtOnce) {
    // Zero is the boundary: the smallest time-out that is already refused.
    auto r = client.GetText(server.Url("/hello"), {.timeoutSeconds = 0});
    EXPECT_TRUE(r->isDone());
    EXPECT_NE(r->error().find("time-out"), std::string::npos) << r->error();
    client.Poll();
    EXPECT_EQ(server.Requests(), 0);
}

TEST_F(HttpClientTest, GetFileWritesTheFileOnlyOnSuccess) {
    const fs::path dir = FreshTempDir("getfile");
    const fs::path good = dir / "good.txt";
    auto r = client.GetFile(server.Url("/hello"), good);
    ASSERT_TRUE(PollUntilDone(*r));
    EXPECT_TRUE(r->ok()) << r->error();
    EXPECT_EQ(ReadFile(good), "hello fern");
    // The body goes to a file with .tmp added to its name, which must be gone once the real one is
    // in place.
    EXPECT_FALSE(fs::exists(dir / "good.txt.tmp"));

    struct Case {
        std::string path;
        double timeoutSeconds;
        std::size_t maxBytes;
    };
    // Each fails at a different point: at the status, at the declared length, while the body is
    // arriving, and by time-out.
    const std::vector<Case> failures = {
        {"/missing", 10, 1000},
        {"/sized/5000", 10, 1000},
        {"/big-chunked", 1, 4096},
        {"/slow", 0.3, 1000},
    };
    for (const auto& c : failures) {
        SCOPED_TRACE(c.path);
        // All cases share one name, so a file left behind would also fail the cases after it.
        const fs::path fresh = dir / "fresh.bin";
        auto f = client.GetFile(server.Url(c.path), fresh,
                                {.timeoutSeconds = c.timeoutSeconds, .maxBytes = c.maxBytes});
        ASSERT_TRUE(PollUntilDone(*f));
        EXPECT_FALSE(f->ok());
        EXPECT_FALSE(fs::exists(fresh));
        EXPECT_FALSE(fs::exists(dir / "fresh.bin.tmp"));
    }

    // A failed download leaves an earlier copy as it was.
    auto again = client.GetFile(server.Url("/missing"), good);
    ASSERT_TRUE(PollUntilDone(*again));
    EXPECT_FALSE(again->ok());
    EXPECT_EQ(ReadFile(good), "hello fern");
    fs::remove_all(dir);
}

TEST_F(HttpClientTest, GetFileIntoAMissingFolderFailsWithTheFileName) {
    const fs::path dir = FreshTempDir("nofolder");
    // The folder "absent" is not created by the test, and the client is expected to report that
    // and not to create it. The error names the .tmp file because that is the one it tries to
    // write.
    const fs::path dest = dir / "absent" / "out.txt";
    auto r = client.GetFile(server.Url("/hello"), dest);
    ASSERT_TRUE(PollUntilDone(*r));
    EXPECT_FALSE(r->ok());
    EXPECT_NE(r->error().find("out.txt.tmp"), std::string::npos) << r->error();
    fs::remove_all(dir);
}

TEST_F(HttpClientTest, DestroyingTheClientDropsTransfersInFlightWithoutCallbacks) {
    int calls = 0;
    {
        // The inner block ends the client's life while /slow is still stalling. calls lives
        // outside it, because the callback refers to it for as long as the client exists.
        HttpClient local;
        auto r = local.GetText(server.Url("/slow"), {.onDone = [&](const HttpRequest&) { ++calls; }});
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        // Waiting until the server has counted the request makes sure the transfer is under way,
        // not merely queued, when the client goes.
        while (server.Requests() == 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(1ms);
        ASSERT_EQ(server.Requests(), 1);
        EXPECT_FALSE(r->isDone());
    }
    EXPECT_EQ(calls, 0);
}

TEST(HttpClientSettings, IsConfiguredOnlyWithAHost) {
    EXPECT_FALSE(HttpClient::IsConfigured(""));
    // Blanks and tabs alone count as no host, the same as an empty string.
    EXPECT_FALSE(HttpClient::IsConfigured("  \t"));
    EXPECT_TRUE(HttpClient::IsConfigured("https://fern.example"));
}

}  // namespace
}  // namespace fern
