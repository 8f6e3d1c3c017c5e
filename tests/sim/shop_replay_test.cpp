// Scripted sessions of the shop: the wall clock a session starts at and moves on, purchases
// answered as the scenario says, the buy step and the shop as the output reports it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include <nlohmann/json.hpp>

#include "app/sim/RandomChain.h"
#include "app/sim/Replay.h"
#include "app/sim/Scenario.h"
#include "app/sim/Session.h"
#include "game/board/LevelManager.h"
#include "game/board/Square.h"
#include "game/match/Item.h"
#include "game/progress/shop/Shop.h"
#include "game/ui/tutorial/TutorialManager.h"

using namespace fizz;
using Json = nlohmann::json;

namespace {

// Sends the scenario through its text form, so the parser under test reads it. A parse error is
// folded into an outcome with exit code 2 and no output, which lets a test check exitCode and
// error alone whichever stage failed.
sim::ReplayOutcome Play(const Json& scenario) {
    auto parsed = sim::ParseScenario(scenario.dump(), {});
    if (!parsed.ok()) return {2, {}, parsed.error().message};
    return sim::Replay(*parsed);
}

// A returning player on the map with a few gems, today's calendar prize taken.
Json OnTheMap(Json steps) {
    // Noon UTC is converted to local time before it is stamped, so the stored prize time means the
    // same instant in whatever time zone the test runs.
    const fern::DateTime now = fern::DateTime(2025, 1, 1, 12, 0, 0, fern::DateTimeKind::Utc).ToLocalTime();
    return {{"start", "app"},
            {"seed", 5},
            {"store", {{"Level.001.StarsCount", 3}, {"Gems", 5}, {"LastRewardTime", now.ToStampText()}}},
            {"steps", steps}};
}

TEST(ShopReplay, ANewPlayersFirstStartOpensThePromoWindowWhoseEndIsFortyEightHoursOnTheClock) {
    // 3.5 seconds outlast the delay before the promo offer opens. The expected end is exactly 48
    // hours after the scenario's clock, 08:00 on 1 June to 08:00 on 3 June, with nothing added for
    // the seconds waited.
    Json s = {{"start", "app"}, {"seed", 2}, {"clock", "2025-06-01T08:00:00Z"}, {"steps", {{{"wait", 3.5}}}}};
    const sim::ReplayOutcome out = Play(s);
    ASSERT_EQ(out.exitCode, 0) << out.error;
    const Json end = Json::parse(out.output);
    EXPECT_EQ(end["shop"], Json::parse(R"({"open": true, "promoWindow": true, "result": null})"));
    auto due = fern::DateTime::FromParts(2025, 6, 3, 8, 0, 0, fern::DateTimeKind::Utc);
    ASSERT_TRUE(due.ok());
    EXPECT_EQ(end["prefs"]["PromoOfferExireTime"], due->ToStampText());
    EXPECT_EQ(end["prefs"]["PromoOfferFirstTime"], 1);
}

TEST(ShopReplay, ThePromoButtonOpensTheOfferUntilItsFortyEightHoursHavePassed) {
    // A list holding one pair becomes a Json object with one key. A list of such objects becomes
    // an array, which is what "steps" needs, so the number of braces matters here.
    const Json open = {{"press", "LevelsMap/MapButtons/PromoButton"}};
    // Ten hours on: the same calendar day, so the daily prize stays taken.
    sim::ReplayOutcome out = Play(OnTheMap({{{"advance", 10 * 3600}}, open}));
    ASSERT_EQ(out.exitCode, 0) << out.error;
    EXPECT_EQ(Json::parse(out.output)["shop"]["promoWindow"], true);

    // Steps count from 0: press, back, advance, wait, press. An error naming step 4 therefore also
    // shows that the same press worked as step 0, before the 48 hours went by.
    out = Play(OnTheMap({open, {{"key", "back"}}, {{"advance", 48 * 3600}}, {{"wait", 1.5}}, open}));
    EXPECT_EQ(out.exitCode, 2);
    EXPECT_NE(out.error.find("step 4"), std::string::npos) << out.error;
    EXPECT_NE(out.error.find("is not shown"), std::string::npos) << out.error;
}

TEST(ShopReplay, ABuyStepPaysThroughTheStoresDialogAsThePurchasesKeySays) {
    // The player starts with 5 gems, so a completed purchase of 600 ends at 605. A cancelled and a
    // failed one both leave 5 and show the same result window with no rows.
    struct Case {
        const char* purchases;
        int gems;
        const char* result;
    } cases[] = {
        {"complete", 605, R"({"title": "Success", "rows": {"gems": "+600"}})"},
        {"cancel", 5, R"({"title": "Failed", "rows": {}})"},
        {"fail", 5, R"({"title": "Failed", "rows": {}})"},
    };
    for (const Case& c : cases) {
        // BuyGems comes first because a buy step is refused while the shop is closed.
        Json s = OnTheMap({{{"button", "BuyGems"}}, {{"buy", "gems_600"}}});
        s["purchases"] = c.purchases;
        const sim::ReplayOutcome out = Play(s);
        ASSERT_EQ(out.exitCode, 0) << out.error;
        const Json end = Json::parse(out.output);
        EXPECT_EQ(end["store"]["Gems"], c.gems) << c.purchases;
        EXPECT_EQ(end["shop"]["open"], true) << c.purchases;
        EXPECT_EQ(end["shop"]["result"], Json::parse(c.result)) << c.purchases;
    }
}

TEST(ShopReplay, ABuyStepNamesTheProductsInViewWhenNoneCarriesItsIdentifier) {
    // The shop is open here, so the refusal concerns the product. The message must quote the
    // wanted identifier and list those in view in this order.
    const sim::ReplayOutcome out = Play(OnTheMap({{{"button", "BuyGems"}}, {{"buy", "pack_bombs"}}}));
    EXPECT_EQ(out.exitCode, 2);
    EXPECT_NE(out.error.find(R"(no purchase button in view carries "pack_bombs")"), std::string::npos) << out.error;
    EXPECT_NE(out.error.find("gems_100, gems_250, gems_600, gems_1500, bundle_garden"), std::string::npos)
        << out.error;
}

// The promo offer's shop opens over a brand-new player's first board while the tutorial shows
// the first chain: closing the shop must not take the tutorial away, a touch of the board does.
TEST(ShopReplay, ClosingThePromoOfferOverTheFirstBoardKeepsTheTutorial) {
    // Drives the session directly instead of through a scenario, because the state of the tutorial
    // object has to be read between the steps.
    sim::Session s(4);
    ASSERT_TRUE(s.StartApp().ok());
    const TutorialManager* tutorial = s.engine().FindObjectOfType<TutorialManager>(true);
    ASSERT_NE(tutorial, nullptr);
    // Long enough for the promo offer to open over the board.
    s.Wait(3.5);
    // Two windows are closed in turn: the first by its operation alone, with no parent named, the
    // second by Close under Shop. Settle comes before each press so that the button is looked up
    // once the previous change has finished.
    for (const auto& [under, op] : {std::pair<std::string, std::string>{"", "HideWindow"}, {"Shop", "Close"}}) {
        ASSERT_TRUE(s.Settle());
        auto pressed = s.PressButton(under, op);
        ASSERT_TRUE(pressed.ok()) << op << ": " << pressed.error().message;
    }
    ASSERT_TRUE(s.Settle());
    // With the shop gone the tutorial must still be pending: showed is false and its object
    // active. Both flip after the chain below.
    EXPECT_FALSE(Shop::isShopOpened);
    EXPECT_FALSE(tutorial->showed);
    EXPECT_TRUE(tutorial->tutorial->activeSelf());

    // RandomChain reads the board as it stands, so the session first waits until a chain is there
    // to pick.
    ASSERT_TRUE(s.WaitForChain());
    const LevelManager& lm = s.lm();
    // A fixed seed makes the same pick on each run for the same board.
    std::mt19937 rng(1);
    s.DrawChain(sim::RandomChain(lm, rng));
    EXPECT_TRUE(tutorial->showed);
    EXPECT_FALSE(tutorial->tutorial->activeSelf());
    ASSERT_TRUE(s.WaitForRest());
    EXPECT_EQ(lm.moveID, 1);
}

// The shop's video button: three videos, the shop left and opened again, a fourth refused.
Json ShopVideos() {
    // Reads the file afresh on each call, so a test may append steps to its copy. If the file
    // cannot be opened, the parse throws and the test fails.
    std::ifstream in(std::filesystem::path(FIZZ_SIM_FIXTURES) / "videos" / "shop_videos.json");
    return Json::parse(in);
}

TEST(ShopReplay, ThreeShopVideosADayGiveFiveGemsEachThenTheGreyButtonShowsTheStatement) {
    const sim::ReplayOutcome out = Play(ShopVideos());
    ASSERT_EQ(out.exitCode, 0) << out.error;
    const Json end = Json::parse(out.output);
    EXPECT_EQ(end["store"]["Gems"], 5 + 5 + 3 * 5) << "the calendar's first day, then three videos";
    EXPECT_EQ(end["videosShown"], Json({{"rewardedVideo", 3}}));
    EXPECT_EQ(end["prefs"]["AdRewardedVideoButtonShowCount"], 3);
    EXPECT_EQ(end["shop"]["video"], Json::parse(R"({"shown": true, "grey": true, "statement": true})"));
    EXPECT_EQ(end["shop"]["result"], nullptr);
}

TEST(ShopReplay, TheShopsVideoComesBackTwentyFourHoursAfterTheThirdWithTheCountFromZero) {
    const Json watch = {{"button", "ShopWindow.ShowRewardedVideo"}};
    // The first case stops a minute short of a day: the press finds the grey button and the count
    // stays at 3. The second advances the full day: a fourth video plays, the count restarts and
    // reads 1, and the gems go from 25 to 30.
    struct Case {
        int seconds;
        int videos;
        const char* button;
    } cases[] = {
        {24 * 3600 - 60, 3, R"({"shown": true, "grey": true, "statement": true})"},
        {24 * 3600, 4, R"({"shown": true, "grey": false, "statement": false})"},
    };
    for (const Case& c : cases) {
        Json s = ShopVideos();
        // The advance starts where the fixture's own steps end, so time those steps take after the
        // third video counts towards the 24 hours too.
        s["steps"].push_back({{"advance", c.seconds}});
        s["steps"].push_back(watch);
        const sim::ReplayOutcome out = Play(s);
        ASSERT_EQ(out.exitCode, 0) << out.error;
        const Json end = Json::parse(out.output);
        EXPECT_EQ(end["videosShown"]["rewardedVideo"], c.videos) << c.seconds;
        EXPECT_EQ(end["shop"]["video"], Json::parse(c.button)) << c.seconds;
        EXPECT_EQ(end["prefs"]["AdRewardedVideoButtonShowCount"], c.videos == 4 ? 1 : 3) << c.seconds;
        EXPECT_EQ(end["store"]["Gems"], c.videos == 4 ? 30 : 25) << c.seconds;
    }
}

}  // namespace
