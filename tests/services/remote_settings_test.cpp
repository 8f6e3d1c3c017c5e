/*
 * Checks how often an interstitial is shown at the ends of levels, and how a small downloaded text
 * can change that number. ReadRemoteSettings is tested alone first, on good and bad texts. The
 * Cadence tests then run the whole path: a local HTTP server answers, Advertising downloads and
 * reads the text, and calls to ShowInterstitial show at which ends an ad appears. A failed
 * download or an unusable text leaves the cadence at three. The settings address is static and has
 * to be set before the component is created.
 */
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "engine/engine/Engine.h"
#include "game/services/Advertising.h"
#include "game/services/RemoteSettings.h"

namespace fizz {
namespace {

// The name also becomes part of the test's name, so it has to be unique and made of characters
// gtest accepts.
struct Read {
    const char* name;
    std::string text;
    int expected;
};

class RemoteSettingsReader : public ::testing::TestWithParam<Read> {};

TEST_P(RemoteSettingsReader, ReadsTheCadenceOrKeepsTheCurrentOne) {
    // The current cadence is 4, a number none of the readable texts contain, so a result of 4
    // means the text was refused.
    EXPECT_EQ(ReadRemoteSettings(GetParam().text, {.showAdEvery = 4}).showAdEvery, GetParam().expected);
}

// The word is removed wherever it occurs and the rest must be one positive whole number:
// "ShowAdEveryShowAdEvery 6" leaves 6, while "5 6" and "2.5" are refused. The last text gives its
// length, 13 characters and a NUL, because a plain literal would be cut at the NUL and read as 5.
INSTANTIATE_TEST_SUITE_P(
    Texts, RemoteSettingsReader,
    ::testing::Values(Read{"WordAndNumber", "ShowAdEvery 5", 5},
                      Read{"BlanksAndLineBreaks", " \r\n ShowAdEvery\t7 \r\n", 7},
                      Read{"NumberAlone", "2", 2},
                      Read{"EveryWordRemoved", "ShowAdEveryShowAdEvery 6", 6},
                      Read{"Empty", "", 4},
                      Read{"NotANumber", "ShowAdEvery five", 4},
                      Read{"TwoNumbers", "ShowAdEvery 5 6", 4},
                      Read{"OtherWord", "ShowAdsEvery 5", 4},
                      Read{"Zero", "ShowAdEvery 0", 4},
                      Read{"Negative", "ShowAdEvery -2", 4},
                      Read{"TooBigForAnInt", "ShowAdEvery 99999999999", 4},
                      Read{"Fraction", "ShowAdEvery 2.5", 4},
                      Read{"NulInside", std::string("ShowAdEvery 5\0", 14), 4}),
    [](const ::testing::TestParamInfo<Read>& info) { return info.param.name; });

// The settings host: serves "/fernfizz_settings.txt" with `body`, or holds the answer until the
// server stops.
class SettingsHost {
public:
    // Returns once the server is running, or after five seconds at most. The handler runs on the
    // server's threads while the test reads the count, hence the atomic members.
    explicit SettingsHost(std::string body, bool stall = false) : body_(std::move(body)) {
        server_.Get("/fernfizz_settings.txt", [this, stall](const httplib::Request&, httplib::Response& res) {
            // Counted before the stall, so a request left waiting is counted too.
            ++requests_;
            while (stall && !stopping_) std::this_thread::sleep_for(std::chrono::milliseconds(5));
            res.set_content(body_, "text/plain");
        });
        // One request per connection: the client's idle connection must not hold the stop up.
        server_.set_keep_alive_max_count(1);
        // The system picks a free port. Binding happens before the thread starts, so Root()
        // already has the number when the constructor returns.
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!server_.is_running() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~SettingsHost() {
        // Must come first: a stalled handler loops until it sees this flag, and the join below
        // would otherwise wait for it for ever.
        stopping_ = true;
        server_.stop();
        thread_.join();
    }
    std::string Root() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }
    int requests() const { return requests_; }

private:
    std::string body_;
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
    std::atomic<int> requests_{0};
    std::atomic<bool> stopping_{false};
};

class Cadence : public ::testing::Test {
protected:
    fern::Engine engine;
    // Bound before the constructor body runs, so the engine must have its fake video ads as soon
    // as it is built.
    fern::FakeVideoAds& ads = static_cast<fern::FakeVideoAds&>(*engine.services.videoAds);
    Advertising* advertising = nullptr;

    Cadence() {
        engine.services.FillMissingWithFakes();
        Advertising::Register(engine.types);
    }
    // The address is static and would otherwise make the next test download.
    ~Cadence() override { Advertising::settingsAddress.clear(); }

    /// Creates the advertising object, with the settings address given, and lets its download end.
    void Start(const std::string& address = {}, double timeout = 5) {
        Advertising::settingsAddress = address;
        fern::GameObject* o = engine.CreateObject("Advertising");
        advertising = o->AddComponent<Advertising>();
        advertising->settingsTimeoutSeconds = timeout;
        engine.Frame(0.02);
        // The request runs in real time while each frame adds 0.02 seconds of game time, hence the
        // short sleeps. Ten real seconds are the limit, and without a request the loop is skipped.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (advertising->settingsRequest() && !advertising->settingsRequest()->isDone() &&
               std::chrono::steady_clock::now() < until) {
            engine.Frame(0.02);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    /// The ends of level (1-based) at which an interstitial was shown, of the first `ends`.
    std::vector<int> EndsWithAnAd(int ends) {
        ads.SetReady("video", true);
        std::vector<int> shown;
        // Ends are numbered from 1 within this call, not within the run. An end is listed when the
        // fake's record of shows has grown.
        for (int end = 1; end <= ends; ++end) {
            const std::size_t before = ads.Shows().size();
            Advertising::ShowInterstitial();
            if (ads.Shows().size() > before) shown.push_back(end);
        }
        return shown;
    }
};

TEST_F(Cadence, WithoutASettingsAddressNothingIsDownloadedAndEveryThirdEndShowsAnAd) {
    Start();
    EXPECT_EQ(advertising->settingsRequest(), nullptr);
    EXPECT_EQ(engine.http.PendingCount(), 0u);
    EXPECT_EQ(EndsWithAnAd(9), (std::vector<int>{3, 6, 9}));
    EXPECT_EQ(Advertising::adsShown, 3);
    EXPECT_EQ(ads.Shows(), std::vector<std::string>(3, "video"));
}

TEST_F(Cadence, AnEndWithNoAdReadyStillCounts) {
    Start();
    Advertising::ShowInterstitial();
    Advertising::ShowInterstitial();
    Advertising::ShowInterstitial();  // the third: nothing ready, nothing shown
    EXPECT_EQ(Advertising::adsShown, 0);
    // The counter begins at 1 and rises at each end, ad or no ad, so three ends leave 4.
    EXPECT_EQ(Advertising::interShowCounter, 4);
    EXPECT_EQ(EndsWithAnAd(3), (std::vector<int>{3})) << "the 6th end of the run";
}

TEST_F(Cadence, ARemoteShowAdEveryFiveMakesTheFifthAndTenthEndsShowAnAd) {
    SettingsHost host("ShowAdEvery 5");
    // Only the root is given, yet the host answers a single path, so the one counted request shows
    // that the file name was added to the address.
    Start(host.Root());
    ASSERT_TRUE(advertising->settingsRequest()->ok()) << advertising->settingsRequest()->error();
    EXPECT_EQ(host.requests(), 1);
    EXPECT_EQ(Advertising::showEvery, 5);
    EXPECT_EQ(advertising->showInterstitialEvery, 5);
    EXPECT_EQ(EndsWithAnAd(10), (std::vector<int>{5, 10}));
}

class UnreadableFile : public Cadence, public ::testing::WithParamInterface<const char*> {};

TEST_P(UnreadableFile, KeepsTheCadenceAtThree) {
    SettingsHost host(GetParam());
    Start(host.Root() + "fernfizz_settings.txt");
    // The download itself succeeds, so the cadence of three comes from refusing the text and not
    // from a failed request.
    ASSERT_TRUE(advertising->settingsRequest()->ok()) << advertising->settingsRequest()->error();
    EXPECT_EQ(host.requests(), 1);
    EXPECT_EQ(Advertising::showEvery, 3);
}

INSTANTIATE_TEST_SUITE_P(Files, UnreadableFile, ::testing::Values("ShowAdEvery five", "ShowAdEvery 0", ""));

TEST_F(Cadence, AHostThatDoesNotAnswerInTimeKeepsThreeAndHoldsNothingUp) {
    SettingsHost host("ShowAdEvery 2", /*stall=*/true);
    // The request gives up after 0.3 seconds, far inside the ten that Start allows. The host's
    // text says 2, so a cadence of 3 shows that no late answer was used.
    Start(host.Root(), 0.3);
    ASSERT_TRUE(advertising->settingsRequest()->isDone());
    EXPECT_FALSE(advertising->settingsRequest()->ok());
    EXPECT_EQ(Advertising::showEvery, 3);
}

TEST_F(Cadence, AStoppedHostKeepsThree) {
    std::string address;
    {
        // The inner scope destroys the host, which leaves an address where it no longer listens.
        SettingsHost host("ShowAdEvery 2");
        address = host.Root();
    }
    Start(address);
    ASSERT_TRUE(advertising->settingsRequest()->isDone());
    EXPECT_FALSE(advertising->settingsRequest()->ok());
    EXPECT_EQ(Advertising::showEvery, 3);
}

}  // namespace
}  // namespace fizz
