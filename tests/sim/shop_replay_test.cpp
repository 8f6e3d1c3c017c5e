// Scripted sessions of the shop: the wall clock a session starts at and moves on, purchases
// answered as the scenario says, the buy step and the shop as the output reports it.
#include <gtest/gtest.h>

#include <string>

#include <nlohmann/json.hpp>

#include "app/sim/Replay.h"
#include "app/sim/Scenario.h"

using namespace fizz;
using Json = nlohmann::json;

namespace {

sim::ReplayOutcome Play(const Json& scenario) {
    auto parsed = sim::ParseScenario(scenario.dump(), {});
    if (!parsed.ok()) return {2, {}, parsed.error().message};
    return sim::Replay(*parsed);
}

// A returning player on the map with a few gems, today's calendar prize taken.
Json OnTheMap(Json steps) {
    const fern::DateTime now = fern::DateTime(2025, 1, 1, 12, 0, 0, fern::DateTimeKind::Utc).ToLocalTime();
    return {{"start", "app"},
            {"seed", 5},
            {"store", {{"Level.001.StarsCount", 3}, {"Gems", 5}, {"LastRewardTime", now.ToStampText()}}},
            {"steps", steps}};
}

TEST(ShopReplay, ANewPlayersFirstStartOpensThePromoWindowWhoseEndIsFortyEightHoursOnTheClock) {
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
    const Json open = {{"press", "LevelsMap/MapButtons/PromoButton"}};
    // Ten hours on: the same calendar day, so the daily prize stays taken.
    sim::ReplayOutcome out = Play(OnTheMap({{{"advance", 10 * 3600}}, open}));
    ASSERT_EQ(out.exitCode, 0) << out.error;
    EXPECT_EQ(Json::parse(out.output)["shop"]["promoWindow"], true);

    out = Play(OnTheMap({open, {{"key", "back"}}, {{"advance", 48 * 3600}}, {{"wait", 1.5}}, open}));
    EXPECT_EQ(out.exitCode, 2);
    EXPECT_NE(out.error.find("step 4"), std::string::npos) << out.error;
    EXPECT_NE(out.error.find("is not shown"), std::string::npos) << out.error;
}

TEST(ShopReplay, ABuyStepPaysThroughTheStoresDialogAsThePurchasesKeySays) {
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
    const sim::ReplayOutcome out = Play(OnTheMap({{{"button", "BuyGems"}}, {{"buy", "pack_bombs"}}}));
    EXPECT_EQ(out.exitCode, 2);
    EXPECT_NE(out.error.find(R"(no purchase button in view carries "pack_bombs")"), std::string::npos) << out.error;
    EXPECT_NE(out.error.find("gems_100, gems_250, gems_600, gems_1500, bundle_garden"), std::string::npos)
        << out.error;
}

}  // namespace
