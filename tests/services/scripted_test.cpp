/*
 * Plays whole sessions of the game and checks what the player would see. The first tests hand a
 * JSON scenario to Play and look at the exit code, the error text or the JSON output. The
 * DeviceSession tests hold a sim::Session instead, give it device facts and a saved store before
 * the app starts, and then read the scene, the graphics settings and the prefs directly.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "PromoServer.h"
#include "app/sim/Replay.h"
#include "app/sim/Scenario.h"
#include "app/sim/Session.h"
#include "engine/ui/UI.h"
#include "game/board/LevelManager.h"
#include "game/services/AppIdentity.h"
#include "game/services/device/DeviceSettings.h"

namespace fizz::testing {
namespace {

using Json = nlohmann::json;

// A scenario that cannot be parsed gives exit code 2, no output and the parser's message, in the
// same form as a replay, so callers check both in one way.
sim::ReplayOutcome Play(const std::string& scenario) {
    auto s = sim::ParseScenario(scenario, {});
    if (!s.ok()) return {2, {}, s.error().message};
    return sim::Replay(*s);
}

TEST(ScriptedSessions, TheWidgetIsTappedAndCancelledThroughTheGamesOwnPointer) {
    PromoServer server;
    // The entry with this game's own bundle lists what it advertises, Alpha and then Beta; the
    // other two entries describe those games. Their icons have bare names here and are served
    // under /icons/.
    server.Serve("/games.json", R"({"Games": [{"PlayStoreBundle": ")" + std::string(kApplicationIdentifier) +
                                    R"(", "AdvertisedGamesAndroid": [{"gameName": "Alpha"}, {"gameName": "Beta"}]},
        {"Name": "Alpha", "PlayStoreBundle": "com.a", "IconName": "a.png"},
        {"Name": "Beta", "PlayStoreBundle": "com.b", "IconName": "b.png"}]})");
    server.Serve("/icons/a.png", PngHead(64, 64));
    server.Serve("/icons/b.png", PngHead(64, 64));
    // Today's daily reward is taken, so its calendar stays shut over the map.
    const std::string start = R"({"start": "app", "seed": 2, "store": {"Level.001.StarsCount": 3, "LastRewardTime": ")" +
                              fern::Clock{}.Now().ToStampText() + R"("}, "promoUrl": ")" + server.Url("/games.json") +
                              R"(", "steps": [)";
    auto tapped = Play(start + R"({"press": "LevelsMap/CPWidget/Frame"}]})");
    ASSERT_EQ(tapped.exitCode, 0) << tapped.error;
    EXPECT_EQ(Json::parse(tapped.output)["crossPromotion"], Json::parse(R"({"widget": "Alpha", "window": "Alpha"})"));

    // This is a new session from the same start, so Alpha comes up first again. Cancelling closes
    // the window and moves the widget on to Beta.
    auto cancelled = Play(start + R"({"press": "LevelsMap/CPWidget/Frame"}, {"button": "CPConfirmationWindow.Cancel"}]})");
    ASSERT_EQ(cancelled.exitCode, 0) << cancelled.error;
    EXPECT_EQ(Json::parse(cancelled.output)["crossPromotion"], Json::parse(R"({"widget": "Beta", "window": null})"));

    auto confirmed = Play(start + R"({"press": "LevelsMap/CPWidget/Frame"}, {"button": "CPConfirmationWindow.Confirm"}]})");
    ASSERT_EQ(confirmed.exitCode, 0) << confirmed.error;
    const Json out = Json::parse(confirmed.output);
    ASSERT_EQ(out["opened"].size(), 1u);
    // Finding the text at position 0 makes this a test of the beginning only; what follows
    // "referrer=" is left open.
    EXPECT_EQ(out["opened"][0].get<std::string>().rfind("market://details?id=com.a&referrer=", 0), 0u);
}

TEST(ScriptedSessions, AWrongDeviceOrCatalogueKeyIsNamed) {
    struct Case {
        const char* keys;
        const char* says;
    };
    // Each row is one bad key and a piece of the message it must cause. Wrong lengths, a zero
    // width, wrong types and an unknown key are all refused, and the message has to name the key.
    const Case cases[] = {
        {R"("device": {"screen": [1080]})", "\"device\".\"screen\""},
        {R"("device": {"screen": [0, 1920]})", "\"device\".\"screen\""},
        {R"("device": {"memoryMB": "lots"})", "\"device\".\"memoryMB\""},
        {R"("device": {"safeArea": [0, 0, 1080]})", "\"device\".\"safeArea\""},
        {R"("device": {"dpi": 400})", "unknown key \"dpi\""},
        {R"("device": [1080, 1920])", "\"device\": expected an object"},
        {R"("promoUrl": "")", "\"promoUrl\""},
        {R"("promoUrl": 7)", "\"promoUrl\""},
    };
    for (const Case& c : cases) {
        // The other keys are valid, so the error can only come from the one added at the end.
        auto r = Play(std::string(R"({"start": "app", "seed": 1, "steps": [], )") + c.keys + "}");
        EXPECT_EQ(r.exitCode, 2) << c.keys;
        EXPECT_NE(r.error.find(c.says), std::string::npos) << c.keys << ": " << r.error;
    }
}

class DeviceSession : public ::testing::Test {
protected:
    sim::Session session{4};
    fern::Engine& engine = session.engine();
    // Facts and store are written before StartApp so that the app starts with them in place. A
    // failed ASSERT leaves only this helper, and the calling test goes on.
    void StartReturning(const sim::DeviceFacts& facts) {
        session.SetDevice(facts);
        session.WriteStore({{"Level.001.StarsCount", 3}, {"LastRewardTime", fern::Clock{}.Now().ToStampText()}});
        auto started = session.StartApp();
        ASSERT_TRUE(started.ok()) << started.error().message;
    }
    // The lookups are not checked for null, so the map must be up before this is called.
    float LivesY() {
        return engine.Find("LevelsMap/MapButtons/Lives")->GetComponent<fern::RectTransform>()->anchoredPosition.y;
    }
};

TEST_F(DeviceSession, APhoneWithANotchRendersSmallerAndMovesTheTopPanelDown) {
    // The safe area is 120 short of the 1920 screen height, which counts as a notch and moves the
    // panel from -22 to -82. The size itself is in the table and gives 720x1280.
    StartReturning({.screen = fern::Vector2{1080, 1920}, .safeArea = fern::Rect{0, 0, 1080, 1800}});
    EXPECT_EQ(engine.graphics.renderingResolution, (fern::PixelSize{720, 1280}));
    EXPECT_EQ(LivesY(), -82);
}

TEST_F(DeviceSession, AScreenWithoutANotchKeepsTheTopPanelAndAnOddSizeKeepsItsResolution) {
    // This size has no table entry and no safe area is given, so both the resolution and the panel
    // stay as they were.
    StartReturning({.screen = fern::Vector2{1200, 1920}});
    EXPECT_EQ(engine.graphics.renderingResolution, fern::PixelSize{});
    EXPECT_EQ(LivesY(), -22);
}

TEST_F(DeviceSession, TheRatePromptOpensOnEnteringTheMapAndItsButtonOpensTheStore) {
    StartReturning({});
    EXPECT_FALSE(engine.Find("CanvasGlobal/Rate")->activeSelf());
    // The five minutes are the pure tests' business: here the map is entered again at once.
    engine.Find("CanvasGlobal")->GetComponent<Rate>()->minimumTimeFromStart = 0;
    // The app start has already entered the map once without a prompt; setting the status again is
    // a second entry, now with no minimum time.
    session.lm().gameStatus(GameState::Map);
    ASSERT_TRUE(session.Settle());
    ASSERT_TRUE(engine.Find("CanvasGlobal/Rate")->activeInHierarchy());
    auto pressed = session.PressButton("Rate", "RateGame");
    ASSERT_TRUE(pressed.ok()) << pressed.error().message;
    ASSERT_TRUE(session.Settle());
    EXPECT_FALSE(engine.Find("CanvasGlobal/Rate")->activeInHierarchy());
    EXPECT_EQ(engine.prefs.GetInt("Rated"), 1);
    // The single showing is counted on its own, apart from the "Rated" mark that the button
    // stores.
    EXPECT_EQ(engine.prefs.GetInt("rate_ShowCount"), 1);
    EXPECT_EQ(static_cast<fern::FakeUrlOpener&>(*engine.services.urlOpener).Opened(),
              std::vector<std::string>{"market://details?id=com.fernfizz.game"});
}

}  // namespace
}  // namespace fizz::testing
