/*
 * Checks the engine's service classes: the address check and its openers, the fake ads, purchases
 * and notifications, the analytics writers and the Services set that holds one of each. The fakes
 * are driven directly: a test sets their public fields, calls the service, then reads back what
 * was recorded or handed to a callback. With completeAtOnce off, a Show or Buy waits until
 * Complete is called, which lets a test change the outcome in between. The desktop opener and
 * JSON-lines tests use the real file system instead, inside a TempDir, and the opener tests also
 * start a real child process.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/services/Services.h"

namespace fern {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// A temporary folder for one test, removed again at the end.
class TempDir {
public:
    // FERN_TEST_TMP, when set, replaces the system's temporary folder as the root. The process id
    // in the name keeps two test processes running at the same time out of each other's folder,
    // but two TempDirs with the same name in one process would share one.
    explicit TempDir(const std::string& name) {
        const char* root = std::getenv("FERN_TEST_TMP");
        path_ = fs::path(root ? root : fs::temp_directory_path().string()) /
                ("services_" + name + "_" + std::to_string(::getpid()));
        // Clears what an earlier process with the same id may have left behind. A path that does
        // not exist is no error for remove_all, so the usual first run passes straight through.
        fs::remove_all(path_);
        fs::create_directories(path_);
    }
    ~TempDir() {
        // The error_code overload reports a failed removal through ec instead of throwing; an
        // exception leaving a destructor would end the whole test program.
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

// A file that cannot be opened yields an empty list, the same as an empty file, so callers compare
// contents or size to notice it. The newline ending the last line adds no extra entry: "a\nb\n"
// gives two lines.
std::vector<std::string> ReadLines(const fs::path& p) {
    std::ifstream in(p);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// ---- Address check and openers ----

TEST(UrlSafety, OnlyPlainWebAndStoreAddressesPass) {
    struct Case {
        std::string url;
        bool safe;
    };
    // Each refused entry breaks one rule of an address that otherwise passes. Port 8080 is
    // accepted, while an empty port and the six digits of 123456 are not. The scheme and the id
    // key are matched with their case, so HTTPS and ID fail. The long entry is 21 characters of
    // prefix plus kMaxUrlLength letters, so it is over the limit whatever the constant is.
    const std::vector<Case> cases = {
        {"https://fern.example", true},
        {"https://fern.example/", true},
        {"https://fern.example/games/fizz?from=menu&x=1#top", true},
        {"http://fern.example:8080/x", true},
        {"https://sub-domain.fern.example/a%20b", true},
        {"market://details?id=com.fern.fizz", true},
        {"market://details?id=com.fern_fizz2", true},
        {"", false},
        {"fern.example", false},
        {"ftp://fern.example/file", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"HTTPS://fern.example", false},
        {"https://", false},
        {"https:///path", false},
        {"https://:80/", false},
        {"https://fern.example:/", false},
        {"https://fern.example:123456/", false},
        {"https://user@evil.example/", false},
        {"https://-fern.example/", false},
        {"https://fern.example/a b", false},
        {"https://fern.example/\n", false},
        {"https://fern.example/\t", false},
        {"https://fern.example/\x7f", false},
        {"https://fern.ex\xc3\xa4mple/", false},
        {" https://fern.example", false},
        {"https://fern.example/" + std::string(IUrlOpener::kMaxUrlLength, 'a'), false},
        {"market://details?id=", false},
        {"market://details?id=com.fern;reboot", false},
        // Store pages carry the referrer of a cross-promotion, percent-escaped.
        {"market://details?id=com.fern&referrer=utm_source%3Dcom.fizz%26utm_medium%3Dcrosspromotion", true},
        {"market://details?id=com.fern&referrer=x", true},
        {"market://details?id=com.fern&referrer=", false},
        {"market://details?id=com.fern&referrer=a&b=c", false},
        {"market://details?id=com.fern&referrer=a=b", false},
        {"market://details?id=com.fern&other=x", false},
        {"market://details?id=&referrer=x", false},
        {"market://details?id=com-fern", false},
        {"market://search?q=fern", false},
        {"market://details?ID=com.fern", false},
    };
    for (const auto& c : cases) {
        // The comparison below prints just two booleans on failure; the trace adds the address
        // they belong to.
        SCOPED_TRACE(c.url);
        EXPECT_EQ(IUrlOpener::IsSafeUrl(c.url), c.safe);
    }
}

TEST(UrlSafety, FakeOpenerRecordsOnlyAddressesThatPassTheCheck) {
    FakeUrlOpener opener;
    EXPECT_TRUE(opener.Open("market://details?id=com.fern.fizz").ok());
    // A refusal comes back as an error value whose message quotes the address, and the refused
    // address must not show up in Opened() afterwards.
    const auto refused = opener.Open("file:///etc/passwd");
    ASSERT_FALSE(refused.ok());
    EXPECT_NE(refused.error().message.find("file:///etc/passwd"), std::string::npos);
    EXPECT_EQ(opener.Opened(), std::vector<std::string>{"market://details?id=com.fern.fizz"});
}

// The opener is a script that writes how many arguments it got and the first one.
class DesktopUrlOpenerTest : public ::testing::Test {
protected:
    // The script writes its report to args.tmp and then renames it to the output path. A rename
    // within one folder happens in one step, so once WaitForArgs sees the file it is complete;
    // writing args.txt directly could be read half finished.
    void SetUp() override {
        std::ofstream script(program);
        script << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > '" << (dir.path() / "args.tmp").string()
               << "'\nmv '" << (dir.path() / "args.tmp").string() << "' '" << output.string() << "'\n";
        // Closing flushes the script to disk and gives up the write handle before the file is made
        // executable and started.
        script.close();
        ASSERT_EQ(::chmod(program.c_str(), 0755), 0);
    }

    // The opener runs detached; waits (bounded) for its report.
    std::vector<std::string> WaitForArgs() const {
        // The steady clock is not moved by changes to the wall clock. When the ten seconds run
        // out, ReadLines finds no file and returns an empty list, so the comparison in the test
        // fails instead of the test hanging.
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (!fs::exists(output) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(2ms);
        return ReadLines(output);
    }

    // Has to stay above program and output, whose initialisers call dir.path(); members are built
    // in the order of declaration.
    TempDir dir{"opener"};
    fs::path program = dir.path() / "record-args";
    fs::path output = dir.path() / "args.txt";
};

TEST_F(DesktopUrlOpenerTest, PassesTheAddressAsOneArgumentWithoutAShell) {
    // Holds characters a shell would act on: ampersand, command substitution, semicolon, pipe,
    // backticks and both quotes. If a shell took part, the script would report another argument or
    // another count than "1" and the unchanged address.
    const std::string url = "https://fern.example/a?b=1&c=$(touch%20x);d|e`id`'\"";
    DesktopUrlOpener opener(program.string());
    const auto opened = opener.Open(url);
    ASSERT_TRUE(opened.ok()) << opened.error().message;
    EXPECT_EQ(WaitForArgs(), (std::vector<std::string>{"1", url}));
}

TEST_F(DesktopUrlOpenerTest, OpensTheStoresWebPageForAStoreAddress) {
    DesktopUrlOpener opener(program.string());
    // The market scheme is swapped for the store's https page while the query is carried over as
    // it stands: %3D stays escaped rather than being decoded to an equals sign.
    const auto opened = opener.Open("market://details?id=com.fern.fizz&referrer=utm_source%3Dcom.a");
    ASSERT_TRUE(opened.ok()) << opened.error().message;
    EXPECT_EQ(WaitForArgs(),
              (std::vector<std::string>{
                  "1", "https://play.google.com/store/apps/details?id=com.fern.fizz&referrer=utm_source%3Dcom.a"}));
}

TEST_F(DesktopUrlOpenerTest, RefusesAnUnsafeAddressBeforeStartingAnything) {
    // The program does not exist, so an opener that tried to start it first would report a start
    // failure. Seeing "refused" instead shows that the address check comes first.
    DesktopUrlOpener opener("/nonexistent/fern-opener");
    const auto opened = opener.Open("https://fern.example/a b");
    ASSERT_FALSE(opened.ok());
    EXPECT_NE(opened.error().message.find("refused"), std::string::npos) << opened.error().message;
}

TEST_F(DesktopUrlOpenerTest, ReportsAProgramThatCannotStart) {
    // The address is a good one, so the failure has to come from starting the program, and Open
    // itself must return it even though the opener runs detached.
    DesktopUrlOpener opener((dir.path() / "no-such-opener").string());
    const auto opened = opener.Open("https://fern.example/");
    ASSERT_FALSE(opened.ok());
    EXPECT_NE(opened.error().message.find("cannot start"), std::string::npos) << opened.error().message;
    EXPECT_NE(opened.error().message.find("no-such-opener"), std::string::npos) << opened.error().message;
}

// ---- Video ads ----

TEST(FakeVideoAds, ReadyPlacementCompletesAtOnceWithTheChosenResult) {
    FakeVideoAds ads;
    ads.Initialize("fern-game-1");
    ads.SetReady("rewardedVideo", true);
    // The outcome is chosen before Show, because with the default settings Show calls back before
    // it returns.
    ads.result = AdResult::Skipped;
    std::vector<AdResult> results;
    ads.Show("rewardedVideo", [&](AdResult r) { results.push_back(r); });
    EXPECT_EQ(results, std::vector<AdResult>{AdResult::Skipped});
    EXPECT_EQ(ads.Shows(), std::vector<std::string>{"rewardedVideo"});
    EXPECT_EQ(ads.GameId(), "fern-game-1");
    EXPECT_EQ(ads.WaitingCount(), 0u);
}

TEST(FakeVideoAds, PlacementThatIsNotReadyFailsAtOnce) {
    FakeVideoAds ads;
    ads.SetReady("video", true);
    ads.SetReady("video", false);
    // Turning this off proves that a placement which is not ready fails inside Show and does not
    // join the waiting ones. The attempt is still listed in Shows().
    ads.completeAtOnce = false;
    EXPECT_FALSE(ads.IsReady("video"));
    EXPECT_FALSE(ads.IsReady("never-set"));
    std::vector<AdResult> results;
    ads.Show("video", [&](AdResult r) { results.push_back(r); });
    EXPECT_EQ(results, std::vector<AdResult>{AdResult::Failed});
    EXPECT_EQ(ads.WaitingCount(), 0u);
    EXPECT_EQ(ads.Shows(), std::vector<std::string>{"video"});
}

TEST(FakeVideoAds, ShowWaitsForCompleteAndItsCallbackMayStartTheNext) {
    FakeVideoAds ads;
    ads.SetReady("video", true);
    ads.completeAtOnce = false;
    std::vector<AdResult> results;
    // The callback starts another Show while Complete is still delivering the first. The waiting
    // count is 1 before and 1 after: the finished show has left and the new one has joined. A fake
    // that cleared its queue after calling back would lose the second show.
    ads.Show("video", [&](AdResult r) {
        results.push_back(r);
        ads.Show("video", [&](AdResult again) { results.push_back(again); });
    });
    EXPECT_TRUE(results.empty());
    EXPECT_EQ(ads.WaitingCount(), 1u);

    EXPECT_TRUE(ads.Complete(AdResult::Finished));
    EXPECT_EQ(results, std::vector<AdResult>{AdResult::Finished});
    EXPECT_EQ(ads.WaitingCount(), 1u);

    // Set after the second Show is already waiting. Complete() without an argument must deliver
    // this value, so the result is read at completion and not when Show was called.
    ads.result = AdResult::Skipped;
    EXPECT_TRUE(ads.Complete());
    EXPECT_EQ(results, (std::vector<AdResult>{AdResult::Finished, AdResult::Skipped}));
    EXPECT_FALSE(ads.Complete());
    EXPECT_EQ(ads.Shows().size(), 2u);
}

// ---- Purchases ----

class FakePurchasesTest : public ::testing::Test {
protected:
    // Makes exactly these two product ids known to the store; the unknown-product test relies on
    // "coins_huge" not being among them.
    void SetUp() override { store.Initialize({"coins_small", "no_ads"}); }
    void Buy(const std::string& id) {
        store.Buy(id, [this](PurchaseResult r) { results.push_back(std::move(r)); });
    }
    FakePurchases store;
    std::vector<PurchaseResult> results;
};

TEST_F(FakePurchasesTest, SuccessfulBuyIsReportedAndRecorded) {
    Buy("coins_small");
    // ASSERT rather than EXPECT, because the lines below index results[0] and must not run on an
    // empty vector.
    ASSERT_EQ(results.size(), 1u);
    EXPECT_TRUE(results[0].ok);
    EXPECT_EQ(results[0].productId, "coins_small");
    EXPECT_TRUE(results[0].error.empty());
    EXPECT_EQ(store.Bought(), std::vector<std::string>{"coins_small"});
}

TEST_F(FakePurchasesTest, FailingStoreReportsItsErrorAndRecordsNoPurchase) {
    store.succeed = false;
    store.failError = "card declined";
    Buy("no_ads");
    ASSERT_EQ(results.size(), 1u);
    EXPECT_FALSE(results[0].ok);
    EXPECT_EQ(results[0].productId, "no_ads");
    EXPECT_EQ(results[0].error, "card declined");
    EXPECT_TRUE(store.Bought().empty());
    // Attempts() lists the failed buy as well, whereas Bought() holds successes alone.
    EXPECT_EQ(store.Attempts(), std::vector<std::string>{"no_ads"});
}

TEST_F(FakePurchasesTest, UnknownProductFailsEvenWhenTheStoreSucceeds) {
    Buy("coins_huge");
    ASSERT_EQ(results.size(), 1u);
    EXPECT_FALSE(results[0].ok);
    EXPECT_NE(results[0].error.find("unknown product coins_huge"), std::string::npos);
    EXPECT_TRUE(store.Bought().empty());
}

// Two buys wait in order and each Complete settles the oldest. The first succeeds; succeed is then
// switched off, so the second fails although it was requested while the store was still
// succeeding. A third Complete finds nothing waiting and returns false.
TEST_F(FakePurchasesTest, PurchaseOnDemandUsesTheOutcomeSetBeforeComplete) {
    store.completeAtOnce = false;
    Buy("coins_small");
    Buy("no_ads");
    EXPECT_TRUE(results.empty());
    EXPECT_EQ(store.WaitingCount(), 2u);

    EXPECT_TRUE(store.Complete());
    store.succeed = false;
    EXPECT_TRUE(store.Complete());
    EXPECT_FALSE(store.Complete());
    ASSERT_EQ(results.size(), 2u);
    EXPECT_TRUE(results[0].ok);
    EXPECT_EQ(results[0].productId, "coins_small");
    EXPECT_FALSE(results[1].ok);
    EXPECT_EQ(results[1].productId, "no_ads");
    EXPECT_EQ(store.Bought(), std::vector<std::string>{"coins_small"});
}

TEST_F(FakePurchasesTest, RestoreReportsEachRestorableProduct) {
    store.restorable = {"no_ads"};
    store.Restore([this](PurchaseResult r) { results.push_back(std::move(r)); });
    ASSERT_EQ(results.size(), 1u);
    EXPECT_TRUE(results[0].ok);
    EXPECT_EQ(results[0].productId, "no_ads");
}

// ---- Analytics ----

TEST(FakeAnalytics, ParamsWriteNumbersAndFlagsAsText) {
    FakeAnalytics analytics;
    // The values probe conversions that are easy to get wrong. The score does not fit in 32 bits,
    // the literal 0 could also convert to a null character pointer, and the literal "moves" could
    // convert to a flag instead of text.
    analytics.CustomEvent("LevelWin", AnalyticsParams({{"level", 12},
                                                       {"score", 1234567890123LL},
                                                       {"moves", 0},
                                                       {"ratio", 0.25},
                                                       {"mode", "moves"},
                                                       {"name", std::string("fern")},
                                                       {"first", true}}));
    ASSERT_EQ(analytics.Events().size(), 1u);
    EXPECT_EQ(analytics.Events()[0].name, "LevelWin");
    const std::map<std::string, std::string> expected = {
        {"level", "12"},   {"score", "1234567890123"}, {"moves", "0"},   {"ratio", "0.25"},
        {"mode", "moves"}, {"name", "fern"},           {"first", "true"}};
    EXPECT_EQ(analytics.Events()[0].params, expected);
}

TEST(JsonLinesAnalytics, AppendsOneParseableObjectPerLine) {
    TempDir dir("analytics");
    const fs::path file = dir.path() / "data" / "analytics.jsonl";
    fs::create_directories(file.parent_path());
    // The temporary stream is destroyed at the end of this statement, so the line is on disk
    // before the analytics object opens the file. It must still be the first line at the end.
    std::ofstream(file) << "{\"event\":\"earlier\"}\n";

    Log log;
    {
        JsonLinesAnalytics analytics(file, &log);
        analytics.CustomEvent("LevelStart", AnalyticsParams({{"level", 3}}));
        // The quote and line break in the name have to be escaped, or one event would spread over
        // two lines. The bytes ff fe are not valid UTF-8, which the JSON library's default output
        // mode rejects with an exception, so the writer has to cope with them itself.
        analytics.CustomEvent("He said \"hi\"\nthen left", {{"bad", "\xff\xfe"}, {"empty", ""}});
    }
    // A second writer on the same path must append and not truncate: one earlier line, two from
    // the first writer and this one make the four expected below.
    JsonLinesAnalytics(file, &log).CustomEvent("Quit", {});

    const auto lines = ReadLines(file);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "{\"event\":\"earlier\"}");
    const std::regex isoUtc(R"(\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}\.\d{3}Z)");
    std::vector<nlohmann::json> objects;
    // Starts at 1 because the line written by the test itself has neither a time nor params.
    for (std::size_t i = 1; i < lines.size(); ++i) {
        SCOPED_TRACE(lines[i]);
        // With exceptions switched off, unparseable text gives a discarded value, which the next
        // line turns into an ordinary test failure.
        auto j = nlohmann::json::parse(lines[i], nullptr, false);
        ASSERT_FALSE(j.is_discarded());
        ASSERT_TRUE(j.is_object());
        EXPECT_EQ(j.size(), 3u);
        EXPECT_TRUE(std::regex_match(j.value("time", std::string()), isoUtc));
        EXPECT_TRUE(j["params"].is_object());
        objects.push_back(j);
    }
    EXPECT_EQ(objects[0]["event"], "LevelStart");
    EXPECT_EQ(objects[0]["params"], (nlohmann::json{{"level", "3"}}));
    EXPECT_EQ(objects[1]["event"], "He said \"hi\"\nthen left");
    EXPECT_EQ(objects[1]["params"]["empty"], "");
    EXPECT_EQ(objects[2]["event"], "Quit");
    EXPECT_TRUE(objects[2]["params"].empty());
    EXPECT_TRUE(log.Lines().empty());
}

TEST(JsonLinesAnalytics, CreatesAMissingFolder) {
    TempDir dir("analytics_folder");
    const fs::path file = dir.path() / "not" / "yet" / "analytics.jsonl";
    JsonLinesAnalytics(file, nullptr).CustomEvent("Start", {});
    EXPECT_EQ(ReadLines(file).size(), 1u);
}

TEST(JsonLinesAnalytics, WriteErrorsAreLoggedOnceAndNeverStopTheGame) {
    TempDir dir("analytics_error");
    // A regular file stands where the folder should be, so neither creating the folder nor opening
    // the file can succeed. Unlike removed permissions, this also holds when the tests run as
    // root.
    std::ofstream(dir.path() / "plain-file") << "not a folder";
    const fs::path file = dir.path() / "plain-file" / "analytics.jsonl";
    Log log;
    JsonLinesAnalytics analytics(file, &log);
    analytics.CustomEvent("One", {});
    analytics.CustomEvent("Two", {});
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0].level, LogLevel::Warning);
    EXPECT_NE(log.Lines()[0].text.find(file.string()), std::string::npos) << log.Lines()[0].text;
    // A failing write with no log to report to must be tolerated too.
    JsonLinesAnalytics(file, nullptr).CustomEvent("Unlogged", {});
}

// ---- Notifications, device facts and the full set ----

TEST(ServicesNotifications, SchedulingAnIdAgainReplacesItAndCancelRemovesIt) {
    FakeNotifications notes;
    notes.Schedule("lives", "Lives are full", "Come back and play", 1800);
    notes.Schedule("daily", "Daily reward", "Your gift is waiting", 86400);
    // Same id as the first call, so the count stays at two and the title and the delay are those
    // of this call: 600 seconds, not 1800.
    notes.Schedule("lives", "Lives are full!", "Play now", 600);
    ASSERT_EQ(notes.Scheduled().size(), 2u);
    ASSERT_NE(notes.Find("lives"), nullptr);
    EXPECT_EQ(notes.Find("lives")->title, "Lives are full!");
    EXPECT_EQ(notes.Find("lives")->secondsFromNow, 600);

    notes.Cancel("lives");
    notes.Cancel("unknown");
    EXPECT_EQ(notes.Find("lives"), nullptr);
    EXPECT_NE(notes.Find("daily"), nullptr);
    notes.CancelAll();
    EXPECT_TRUE(notes.Scheduled().empty());
}

TEST(ServicesSet, FillMissingKeepsWhatIsSetAndFakesTheRest) {
    Services services;
    auto opener = std::make_unique<DesktopUrlOpener>();
    // The raw address is kept before ownership moves into the set, so the test can tell that the
    // very same object is still there afterwards.
    IUrlOpener* desktop = opener.get();
    services.urlOpener = std::move(opener);
    services.FillMissingWithFakes();

    EXPECT_EQ(services.urlOpener.get(), desktop);
    // dynamic_cast gives null both for an empty slot and for an object of another type, so one
    // check covers "filled" and "filled with the fake".
    EXPECT_NE(dynamic_cast<FakeVideoAds*>(services.videoAds.get()), nullptr);
    EXPECT_NE(dynamic_cast<FakePurchases*>(services.purchases.get()), nullptr);
    EXPECT_NE(dynamic_cast<FakeAnalytics*>(services.analytics.get()), nullptr);
    EXPECT_NE(dynamic_cast<FakeNotifications*>(services.notifications.get()), nullptr);
    EXPECT_NE(dynamic_cast<FakeDeviceInfo*>(services.deviceInfo.get()), nullptr);
}

TEST(ServicesSet, FakesAreAFullSetWhoseDeviceFactsTestsCanSet) {
    Services services = Services::Fakes();
    EXPECT_NE(dynamic_cast<FakeUrlOpener*>(services.urlOpener.get()), nullptr);
    auto* device = dynamic_cast<FakeDeviceInfo*>(services.deviceInfo.get());
    ASSERT_NE(device, nullptr);
    device->screenSize = {720, 1280};
    device->safeArea = {0, 40, 720, 1200};
    device->systemMemoryMB = 1024;
    device->dpi = 320;
    // The values were set on the concrete fake and are read here through the interface, the way
    // game code would see them.
    IDeviceInfo& info = *services.deviceInfo;
    EXPECT_EQ(info.ScreenSize(), Vector2(720, 1280));
    EXPECT_EQ(info.SafeArea(), (Rect{0, 40, 720, 1200}));
    EXPECT_EQ(info.SystemMemoryMB(), 1024);
    EXPECT_EQ(info.Dpi(), 320);
}

}  // namespace
}  // namespace fern
