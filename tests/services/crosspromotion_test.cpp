/*
 * Runs the whole app in a simulated session against a local promo server and follows the cross
 * promotion from download to tap. The catalogue address is set before the app starts; the app then
 * fetches the catalogue and the icon of the game to show, and the map's widget shows that game.
 * Tests press buttons or let time pass, and read the widget, the confirmation window, the opened
 * addresses, the analytics events, the log and the server's request counts. The server has to be
 * given its content before the session starts.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "PromoServer.h"
#include "app/sim/Session.h"
#include "engine/ui/UI.h"
#include "game/services/AppIdentity.h"
#include "game/services/crosspromotion/CPController.h"
#include "game/services/crosspromotion/CPNotification.h"

namespace fizz::testing {
namespace {

namespace fs = std::filesystem;

// The folder name joins the test's name and the process id, so tests running side by side do not
// share one. An unset or empty FERN_TEST_TMP falls back to the system's temporary folder. It needs
// a running test, since the name comes from current_test_info.
fs::path FreshFolder() {
    const char* base = std::getenv("FERN_TEST_TMP");
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    fs::path p = fs::path(base && *base ? base : fs::temp_directory_path().string()) /
                 ("promo-" + std::string(info->name()) + "-" + std::to_string(::getpid()));
    // Clears what an earlier run with the same process id may have left; a folder that does not
    // exist is no error.
    fs::remove_all(p);
    fs::create_directories(p);
    return p;
}

// This game advertises Alpha and Beta; `flags` go into this game's entry.
std::string CatalogueJson(const std::string& host, const std::string& flags = "",
                          const std::string& alphaIcon = "alpha.png") {
    // host becomes HostingUrl and must end in a slash. flags follow the advertisement list inside
    // this game's entry, so they begin with a comma when given. The refresh rate of 30 is what
    // Refresh later waits for.
    return R"({"HostingUrl": ")" + host + R"(", "IconsPath": "icons/", "Games": [
        {"Name": "Fern Fizz", "PlayStoreBundle": ")" +
           std::string(kApplicationIdentifier) + R"(", "WidgetRefreshRate": 30,
         "AdvertisedGamesAndroid": [{"format": 0, "gameName": "Alpha"}, {"format": 0, "gameName": "Beta"}])" +
           flags + R"(},
        {"Name": "Alpha", "PlayStoreBundle": "com.example.alpha", "IconName": ")" +
           alphaIcon + R"(", "Description": "Slide the blocks"},
        {"Name": "Beta", "PlayStoreBundle": "com.example.beta", "IconName": "beta.png"}]})";
}

class CrossPromotionTest : public ::testing::Test {
protected:
    void TearDown() override {
        // The address is static and would otherwise carry over into the next test.
        CPModel::DefaultConfigFileUrl.clear();
        // The session goes before its data folder is deleted, so the app is no longer using the
        // files.
        session.reset();
        fs::remove_all(dataDir);
    }

    /// Serves the catalogue and icons, then starts the app of a returning player on the map.
    void StartWith(const std::string& catalogue, const std::string& url = "") {
        server.Serve("/games.json", catalogue);
        server.Serve("/icons/alpha.png", PngHead(128, 128));
        server.Serve("/icons/beta.png", PngHead(96, 96));
        Start(url.empty() ? server.Url("/games.json") : url);
    }
    // Starts the app with the address as given and adds nothing to the server, so a caller that
    // skips StartWith has to serve its own files. A failed assertion here leaves this helper only;
    // the calling test runs on.
    void Start(const std::string& url) {
        // Has to come before StartApp, as the app asks for its catalogue while starting.
        CPModel::DefaultConfigFileUrl = url;
        session = std::make_unique<sim::Session>(3, dataDir);
        // A returning player on the map; today's daily reward is taken, so its calendar stays shut.
        session->WriteStore({{"Level.001.StarsCount", 3}, {"LastRewardTime", fern::Clock{}.Now().ToStampText()}});
        auto started = session->StartApp();
        ASSERT_TRUE(started.ok()) << started.error().message;
        // Lets the downloads and queued actions finish, so a test can look at the widget straight
        // away.
        ASSERT_TRUE(session->Settle());
    }

    fern::Engine& engine() { return session->engine(); }
    CPApplication& app() { return *CrossPromotion(); }
    CPWidget& widget() { return *engine().FindObjectOfType<CPWidget>(true); }
    CPConfirmationWindow& window() { return *app().view()->confirmationWindow; }
    /// The name of the game the map's widget shows; empty when it is hidden.
    std::string Shown() {
        // Each call also checks that the picture belongs to the game named, so a widget with the
        // right name and an old icon fails.
        CPWidget& w = widget();
        if (!w.widget->activeInHierarchy()) return "";
        EXPECT_EQ(w.image->sprite, w.shownGame()->IconAsSprite);
        return w.shownGame()->Name;
    }
    bool WindowShown() { return window().window->activeInHierarchy(); }
    void Press(const std::string& path) {
        auto r = session->Press(path);
        ASSERT_TRUE(r.ok()) << r.error().message;
        ASSERT_TRUE(session->Settle());
    }
    void TapWidget() { Press("LevelsMap/CPWidget/Frame"); }
    void Refresh() {
        // Waits for the interval the model took from the catalogue, so the widget moves on by one
        // game.
        session->Wait(app().model()->WidgetRefreshRate);
        ASSERT_TRUE(session->Settle());
    }
    // Turns each parameter of a CrossPromotion event into one "key=value" text, in the order
    // logged; events of other names are skipped. The cast relies on the session having installed
    // the fake analytics.
    std::vector<std::string> CrossPromotionEvents() {
        std::vector<std::string> out;
        for (const auto& e : static_cast<fern::FakeAnalytics&>(*engine().services.analytics).Events())
            if (e.name == "CrossPromotion")
                for (const auto& [k, v] : e.params) out.push_back(k + "=" + v);
        return out;
    }
    // Refers to the opener's own list, so it grows with later taps and is valid only while the
    // session lives.
    const std::vector<std::string>& Opened() {
        return static_cast<fern::FakeUrlOpener&>(*engine().services.urlOpener).Opened();
    }

    // Declared first and so destroyed last: the server is still there when the session shuts down.
    PromoServer server;
    fs::path dataDir = FreshFolder();
    std::unique_ptr<sim::Session> session;
};

TEST_F(CrossPromotionTest, ShowsAThenAfterCancelBThenAfterTheIntervalAAgain) {
    StartWith(CatalogueJson(server.Url("/")));
    EXPECT_EQ(Shown(), "Alpha");
    TapWidget();
    ASSERT_TRUE(WindowShown());
    EXPECT_EQ(window().title->text, "Alpha");
    EXPECT_EQ(window().description->text, "Slide the blocks");
    EXPECT_EQ(window().okButtonLabel->text, "OK");
    EXPECT_EQ(window().cancelButtonLabel->text, "Cancel");
    Press("CrossPromotion/Window/CPConfirmationWindow/Panel/Cancel");
    EXPECT_FALSE(WindowShown());
    // Cancelling closes the window and also moves the widget on to the next game.
    EXPECT_EQ(Shown(), "Beta");
    // With two games the rotation wraps, so the step after Beta is Alpha again.
    Refresh();
    EXPECT_EQ(Shown(), "Alpha");
    // Each icon came once: the second showing of A uses the sprite made the first time.
    EXPECT_EQ(server.Requests("/icons/alpha.png"), 1);
    EXPECT_EQ(server.Requests("/icons/beta.png"), 1);
    EXPECT_TRUE(Opened().empty());
    EXPECT_EQ(CrossPromotionEvents(),
              (std::vector<std::string>{"window=callFromWidget", "window=showed", "window=canceled"}));
}

TEST_F(CrossPromotionTest, ConfirmingOpensTheStorePageOfTheGameInTheWindow) {
    StartWith(CatalogueJson(server.Url("/")));
    TapWidget();
    Press("CrossPromotion/Window/CPConfirmationWindow/Panel/OK");
    EXPECT_FALSE(WindowShown());
    EXPECT_EQ(Opened(), std::vector<std::string>{"market://details?id=com.example.alpha&referrer=utm_source%3D"
                                                 "com.fernfizz.game%26utm_medium%3Dcrosspromotion"});
    // Confirming moves the widget on, just as cancelling does.
    EXPECT_EQ(Shown(), "Beta");
    EXPECT_EQ(CrossPromotionEvents(),
              (std::vector<std::string>{"window=callFromWidget", "window=showed", "window=confirmed"}));
}

TEST_F(CrossPromotionTest, AWindowLeftOpenPastARotationStillOpensItsOwnGame) {
    StartWith(CatalogueJson(server.Url("/")));
    TapWidget();
    // The rotation goes on behind the open window: the widget turns to Beta while the window still
    // belongs to Alpha, and OK must follow the window.
    Refresh();
    ASSERT_EQ(Shown(), "Beta");
    Press("CrossPromotion/Window/CPConfirmationWindow/Panel/OK");
    ASSERT_EQ(Opened().size(), 1u);
    // The closing & makes the whole bundle name match, not just the start of a longer one.
    EXPECT_NE(Opened()[0].find("id=com.example.alpha&"), std::string::npos) << Opened()[0];
}

TEST_F(CrossPromotionTest, DirectToStoreOpensTheShownGameWithTheReferrerAndMovesOn) {
    StartWith(CatalogueJson(server.Url("/"), R"(, "ShowDirectlyFromWidgetAndroid": true)"));
    ASSERT_EQ(Shown(), "Alpha");
    TapWidget();
    EXPECT_FALSE(WindowShown());
    EXPECT_EQ(Opened(), std::vector<std::string>{"market://details?id=com.example.alpha&referrer=utm_source%3D"
                                                 "com.fernfizz.game%26utm_medium%3Dcrosspromotion"});
    EXPECT_EQ(Shown(), "Beta");
    // The first tap already moved the widget, so this one has to open Beta without a refresh in
    // between.
    TapWidget();
    ASSERT_EQ(Opened().size(), 2u);
    EXPECT_NE(Opened()[1].find("id=com.example.beta&"), std::string::npos);
    // One event per tap and none from the window, which this mode skips.
    EXPECT_EQ(CrossPromotionEvents(), (std::vector<std::string>{"widget=store opened", "widget=store opened"}));
}

TEST_F(CrossPromotionTest, OnlyTheFirstGameIsEverShownWhenTheCatalogueSaysSo) {
    StartWith(CatalogueJson(server.Url("/"), R"(, "AdvertiseOnlyFirstGameAndroid": true)"));
    EXPECT_EQ(Shown(), "Alpha");
    TapWidget();
    Press("CrossPromotion/Window/CPConfirmationWindow/Panel/Cancel");
    // With the whole list in use, Cancel would have moved on to Beta.
    EXPECT_EQ(Shown(), "Alpha");
    Refresh();
    EXPECT_EQ(Shown(), "Alpha");
    // A game that is never shown costs no download either.
    EXPECT_EQ(server.Requests("/icons/beta.png"), 0);
}

TEST_F(CrossPromotionTest, TheControllerRunsOneQueuedActionPerFrame) {
    StartWith(CatalogueJson(server.Url("/")));
    CPController& controller = *app().controller();
    // Both requests go straight to the controller in the same frame; the call itself only queues
    // them, so the current game is still Alpha.
    controller.OnNotification(CPNotification::AdvertiseWidgetRefreshRequest, nullptr, {});
    controller.OnNotification(CPNotification::AdvertiseWidgetRefreshRequest, nullptr, {});
    EXPECT_EQ(app().model()->currentGame->Name, "Alpha");
    // One frame takes one action: Alpha turns to Beta and one request stays queued. Settling runs
    // the second, which wraps round to Alpha.
    session->RunFrames(1);
    EXPECT_EQ(app().model()->currentGame->Name, "Beta");
    EXPECT_EQ(controller.queue.size(), 1u);
    ASSERT_TRUE(session->Settle());
    EXPECT_EQ(app().model()->currentGame->Name, "Alpha");
    EXPECT_TRUE(controller.queue.empty());
}

TEST_F(CrossPromotionTest, EveryEventIsLoggedWithItsTargetAndUnknownOnesSaySo) {
    StartWith(CatalogueJson(server.Url("/")));
    TapWidget();
    // A name no handler knows must end up in the log and not disappear silently.
    widget().Notify("crosspromition.advertise.nonsense");
    const auto& events = app().Events();
    auto has = [&](const std::string& event, const std::string& target) {
        // The log also holds the events of startup, so the pair is looked for anywhere in it.
        return std::any_of(events.begin(), events.end(),
                           [&](const auto& r) { return r.event == event && r.target == target; });
    };
    EXPECT_TRUE(has(CPNotification::SceneStart, "CrossPromotion"));
    EXPECT_TRUE(has(CPNotification::AdvertiseLoaded, "Model"));
    EXPECT_TRUE(has(CPNotification::AdvertiseWidgetClicked, "CPWidget"));
    EXPECT_TRUE(has(CPNotification::AdvertiseWindowShowed, "CPConfirmationWindow"));
    EXPECT_TRUE(session->runner().LogContains("Unhandled event: crosspromition.advertise.nonsense"));
}

TEST_F(CrossPromotionTest, TheCatalogueIsSavedAsResultTxtAndNothingElseIsWritten) {
    // Alpha's icon name climbs out of the icons folder. It has to be refused before a request is
    // made, and no file may be written for it.
    StartWith(CatalogueJson(server.Url("/"), "", "../../prefs.json"));
    ASSERT_TRUE(fs::exists(dataDir / "result.txt"));
    EXPECT_EQ(server.Requests("/icons/beta.png"), 0);  // A is first, and its icon was refused
    std::vector<std::string> written;
    // The player's store, and files whose names start the same way, belong to the session and are
    // left out of the comparison.
    for (const auto& e : fs::directory_iterator(dataDir))
        if (!e.path().filename().string().starts_with("prefs.json")) written.push_back(e.path().filename().string());
    EXPECT_EQ(written, std::vector<std::string>{"result.txt"});
    EXPECT_EQ(server.AllRequests(), 1);  // the catalogue; the icon's address left its folder
    EXPECT_TRUE(session->runner().LogContains("Assets download error: the icon name '../../prefs.json'"));
    // Without its icon the game is not shown at all, and the widget stays hidden.
    EXPECT_EQ(Shown(), "");
}

TEST_F(CrossPromotionTest, NothingIsShownWhenTheCatalogueCannotBeUsed) {
    struct Case {
        const char* what;
        std::string catalogue;  // empty: the catalogue's address is used as is
        std::string path;
        const char* logged;
    };
    // The rows fail at successive stages: the catalogue's content, its download, the icon's
    // download and the icon's decoding. The slow path holds its answer for up to 5 seconds, which
    // is longer than the request is allowed to take. huge.png starts with a valid head, so it is
    // its size that gets it refused.
    const Case cases[] = {
        {"an advertised name that matches nothing",
         R"({"Games": [{"PlayStoreBundle": ")" + std::string(kApplicationIdentifier) +
             R"(", "AdvertisedGamesAndroid": [{"gameName": "Gamma"}]}]})",
         "/games.json", "Datafile parse error: no game named 'Gamma'"},
        {"no catalogue there", "", "/missing.json", "Datafile download error: "},
        {"a catalogue past reqTimeout", "", "/slow/games.json", "Datafile download error: "},
        {"an icon of 50 MB", CatalogueJson(server.Url("/"), "", "huge.png"), "/games.json", "Assets download error: "},
        {"an icon that is not an image", CatalogueJson(server.Url("/"), "", "text.png"), "/games.json",
         "DownloadGraphicalAsset error: text.png: not a PNG or JPEG"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        server.Serve("/icons/text.png", "<html>not a picture</html>");
        // Rows without a catalogue leave the one served before them in place; their path does not
        // point at it.
        if (!c.catalogue.empty()) server.Serve("/games.json", c.catalogue);
        Start(server.Url(c.path));
        // The failure arrives only when the request ends, so the log is read after the downloads
        // are over.
        ASSERT_TRUE(session->WaitForDownloads());
        EXPECT_TRUE(session->runner().LogContains(c.logged));
        EXPECT_EQ(Shown(), "");
        EXPECT_FALSE(WindowShown());
        // Ended here because the assignment in Start builds the new session before it releases the
        // old one, and the two would share the data folder.
        session.reset();
    }
}

TEST_F(CrossPromotionTest, WithoutAnAddressNothingIsRequestedAndTheMapIsAsBefore) {
    // The catalogue is there to be fetched, so a request count of 0 comes from the empty address
    // and not from a lack of content.
    server.Serve("/games.json", CatalogueJson(server.Url("/")));
    Start("");
    EXPECT_EQ(engine().http.PendingCount(), 0u);
    EXPECT_EQ(server.AllRequests(), 0);
    EXPECT_FALSE(widget().widget->activeSelf());
    EXPECT_FALSE(fs::exists(dataDir / "result.txt"));
}

}  // namespace
}  // namespace fizz::testing
