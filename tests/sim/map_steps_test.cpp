// Scripted sessions on the level map: the tapMap step scrolls to a marker and taps it.
#include <gtest/gtest.h>

#include <string>

#include <nlohmann/json.hpp>

#include "app/sim/Replay.h"
#include "engine/io/DateTime.h"
#include "app/sim/Scenario.h"

using namespace fizz;

namespace {

using Json = nlohmann::json;

// A returning player with stars on the levels before `open`, started as the game starts; the
// rewards of reaching a tenth level and of today's calendar are taken, so no window covers the map.
Json ReturningPlayer(int open) {
    Json store = {{"Lifes", 5},
                  {"LastAwardedLevel", open / 10 * 10},
                  {"LastRewardTime", fern::Clock{}.Now().ToStampText()}};
    for (int level = 1; level < open; ++level)
        store["Level." + std::string(level < 10 ? "00" : "0") + std::to_string(level) + ".StarsCount"] = 2;
    return {{"start", "app"}, {"seed", 4}, {"store", store}};
}

sim::ReplayOutcome Play(const Json& scenario) {
    auto parsed = sim::ParseScenario(scenario.dump(), {});
    if (!parsed.ok()) return {2, {}, parsed.error().message};
    return sim::Replay(*parsed);
}

struct MapTap {
    const char* name;
    int open;  // the highest open level
    int tapped;
    Json popups;
    int openLevel;  // 0: as before the tap
};

class TapMap : public ::testing::TestWithParam<MapTap> {};

TEST_P(TapMap, TapsTheMarkerWhereverTheMapWasScrolled) {
    const MapTap& t = GetParam();
    Json s = ReturningPlayer(t.open);
    s["steps"] = Json::array({{{"tapMap", t.tapped}}});
    const sim::ReplayOutcome out = Play(s);
    ASSERT_EQ(out.exitCode, 0) << out.error;
    const Json end = Json::parse(out.output);
    EXPECT_EQ(end["gameStatus"], "Map");
    EXPECT_EQ(end["popups"], t.popups);
    if (t.openLevel > 0) {
        EXPECT_EQ(end["openLevel"], t.openLevel);
    } else {
        // Nothing opened: the same as with no tap at all.
        s["steps"] = Json::array();
        const sim::ReplayOutcome untouched = Play(s);
        ASSERT_EQ(untouched.exitCode, 0) << untouched.error;
        EXPECT_EQ(end["openLevel"], Json::parse(untouched.output)["openLevel"]);
        EXPECT_EQ(end["prefs"], Json::parse(untouched.output)["prefs"]);
    }
}

INSTANTIATE_TEST_SUITE_P(Map, TapMap,
                         ::testing::Values(MapTap{"TheLastOpenLevel", 3, 3, Json::array({"MenuPlay"}), 3},
                                           // The view stands on level 10; level 1 is far below it.
                                           MapTap{"AnEarlyLevelFarBelowTheView", 10, 1,
                                                  Json::array({"MenuPlay"}), 1},
                                           MapTap{"ALockedLevelOpensNothing", 3, 5, Json::array(), 0}),
                         [](const ::testing::TestParamInfo<MapTap>& info) { return info.param.name; });

TEST(TapMap, ThePlayPopupOfTheTappedLevelPlaysIt) {
    Json s = ReturningPlayer(4);
    s["steps"] = Json::array({{{"tapMap", 2}}, {{"button", "MenuPlay.Play"}}});
    const sim::ReplayOutcome out = Play(s);
    ASSERT_EQ(out.exitCode, 0) << out.error;
    const Json end = Json::parse(out.output);
    EXPECT_EQ(end["gameStatus"], "Playing");
    EXPECT_EQ(end["prefs"]["OpenLevel"], 2);
    EXPECT_EQ(end["store"]["Lifes"], 4) << "Play spent a life";
}

struct Refused {
    const char* name;
    Json scenario;
    const char* message;  ///< a part of the error
};

class TapMapErrors : public ::testing::TestWithParam<Refused> {};

TEST_P(TapMapErrors, StopTheSessionWithExitTwoAndNameTheStep) {
    const sim::ReplayOutcome out = Play(GetParam().scenario);
    EXPECT_EQ(out.exitCode, 2) << out.output;
    EXPECT_NE(out.error.find(GetParam().message), std::string::npos) << out.error;
}

Json With(Json s, const char* steps) {
    s["steps"] = Json::parse(steps);
    return s;
}

INSTANTIATE_TEST_SUITE_P(
    Map, TapMapErrors,
    ::testing::Values(
        Refused{"ALevelTheMapDoesNotHave", With(ReturningPlayer(2), R"([{"tapMap": 9999}])"),
                R"(step 0 {"tapMap":9999}: the map has no level 9999 (it has levels 1 to )"},
        Refused{"NoMapShownDuringALevel",
                With(ReturningPlayer(2), R"([{"tapMap": 1}, {"button": "Play"}, {"tapMap": 1}])"),
                R"(step 2 {"tapMap":1}: the map is not shown)"},
        Refused{"NotALevelNumber", With(ReturningPlayer(2), R"([{"tapMap": "two"}])"),
                "expected a level number"},
        Refused{"LevelZero", With(ReturningPlayer(2), R"([{"tapMap": 0}])"), "expected a level number"}),
    [](const ::testing::TestParamInfo<Refused>& info) { return info.param.name; });

}  // namespace
