// Scripted sessions: the new scenario keys and step kinds, what they report, and the errors of
// a step that cannot be done (exit 2, the step named) or of a malformed one.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

#include "app/sim/Replay.h"
#include "app/sim/Scenario.h"

using namespace fizz;

namespace {

using Json = nlohmann::json;

// Level 1 made easy: fourteen pieces of the two top rows in one chain win it.
Json EasyStart() {
    // Eight rows of seven cells, matching SIZE 7/8 in the level text below.
    std::string grid;
    for (int r = 0; r < 8; ++r)
        grid += "11 11 11 11 11 11 11\n";
    Json s;
    s["start"] = "app";
    // The third star is put at 100000, out of reach, so that the winning chain earns two stars and
    // no more. LosingStart searches this text for its LIMIT and STARS parts, so a change here has
    // to be carried over there.
    s["levelText"] = "MODE 0\nSIZE 7/8\nLIMIT 0/20\nCOLOR LIMIT 4\nSTARS 100/300/100000\n" + grid;
    s["levelNumber"] = 1;
    s["seed"] = 3;
    // A new player who has seen the promo offer's shop already (a first start opens it after 3 s).
    s["store"] = {{"PromoOfferFirstTime", 1}};
    // The two top rows hold fourteen pieces of kind 0, and the six rows below hold none, so the
    // chain's colour ends where the chain does.
    Json pieces = Json::array({"0 0 0 0 0 0 0", "0 0 0 0 0 0 0"});
    for (int r = 0; r < 6; ++r)
        pieces.push_back("1 2 3 1 2 3 1");
    s["pieces"] = pieces;
    return s;
}

// Level 1 lost at once: three seconds to score far too much.
Json LosingStart() {
    // Without the fixed pieces the board is filled from the seed. Nobody plays it, so its content
    // does not matter.
    Json s = EasyStart();
    s.erase("pieces");
    std::string text = s["levelText"];
    // The counts 10 and 20 are the lengths of the searched texts. If EasyStart no longer contained
    // one of them, find would return npos and replace would throw instead of leaving an easy level
    // in place.
    text.replace(text.find("LIMIT 0/20"), 10, "LIMIT 1/3");
    text.replace(text.find("STARS 100/300/100000"), 20, "STARS 9000/9500/9900");
    s["levelText"] = text;
    return s;
}

// Snakes through the two top rows: [0, 0] to [6, 0] going right, then [6, 1] back to [0, 1].
// Turning at the right edge keeps each cell next to the one before it, and a chain needs
// neighbours. Cells are [col, row].
Json WinningChain() {
    Json chain = Json::array();
    for (int c = 0; c < 7; ++c)
        chain.push_back({c, 0});
    for (int c = 6; c >= 0; --c)
        chain.push_back({c, 1});
    return {{"chain", chain}};
}

// Takes the same path as a scenario file, by way of text and parser. A scenario that cannot be
// parsed comes back with exit code 2, like a step that cannot be done, and the error text tells
// the two apart.
sim::ReplayOutcome Play(const Json& scenario) {
    auto parsed = sim::ParseScenario(scenario.dump(), {});
    if (!parsed.ok()) return {2, {}, parsed.error().message};
    return sim::Replay(*parsed);
}

TEST(Steps, AnAppStartReachesLevelTwosPopupAndReportsTheStarsOfLevelOne) {
    Json s = EasyStart();
    // The Next button belongs to the popup of a won level, so this step also proves that the chain
    // won.
    s["steps"] = Json::array({WinningChain(), {{"button", "MenuComplete.Next"}}});
    const sim::ReplayOutcome out = Play(s);
    ASSERT_EQ(out.exitCode, 0) << out.error;
    const Json end = Json::parse(out.output);
    EXPECT_EQ(end["gameStatus"], "Map");
    EXPECT_EQ(end["popups"], Json::array({"MenuPlay"}));
    EXPECT_EQ(end["openLevel"], 2);
    // Two stars: the score passed 300 and stayed below 100000. The report keys stars by plain
    // level number, while the stored key below pads it to three digits.
    EXPECT_EQ(end["store"]["stars"], Json::parse(R"({"1": 2})"));
    EXPECT_EQ(end["prefs"]["Level.001.StarsCount"], 2);
    EXPECT_EQ(end["prefs"]["Score1"], end["Score"]);
}

TEST(Steps, AStoreIsWrittenBeforeTheStartAndAReturningPlayerLandsOnTheMap) {
    Json s = EasyStart();
    // Replaces the store of EasyStart as a whole, so the promo offer's mark is gone here too.
    s["store"] = {{"Gems", 3}, {"Lifes", 0}, {"Level.001.StarsCount", 2}};
    // With no steps, the output describes the session as the start left it.
    s["steps"] = Json::array();
    const sim::ReplayOutcome out = Play(s);
    ASSERT_EQ(out.exitCode, 0) << out.error;
    const Json end = Json::parse(out.output);
    EXPECT_EQ(end["gameStatus"], "Map") << "stars on level 1: not a new player";
    // Compares the complete object, so a key added to the reported store has to be added here.
    // Boosts the scenario does not mention are reported as 0, and OpenLevel stays 0 although level
    // 1 has its stars.
    EXPECT_EQ(end["store"], Json::parse(R"({"Gems": 3, "Lifes": 0, "OpenLevel": 0, "boosts": {"ExtraMoves": 0,
        "Stripes": 0, "ExtraTime": 0, "Bomb": 0, "Colorful_bomb": 0, "Shovel": 0, "Energy": 0}, "stars": {"1": 2}})"));
    EXPECT_EQ(end["prefs"]["Music"], 1) << "the keys the store does not name are a first run's";
}

TEST(Steps, PressTapKeyAndWaitDriveThePopupsAndTheBoard) {
    // The tap comes before the pause, while the board still takes touches. The last step names an
    // operation without its popup, which works as long as a single shown button is bound to Play.
    Json s = EasyStart();
    s["steps"] = Json::array({{{"tap", {0, 0}}},
                              {{"press", "Level/Canvas/HUD/Pause"}},
                              {{"wait", 0.5}},
                              {{"button", "MenuPause.SoundOff"}},
                              {{"button", "Play"}}});
    const sim::ReplayOutcome out = Play(s);
    ASSERT_EQ(out.exitCode, 0) << out.error;
    const Json end = Json::parse(out.output);
    EXPECT_EQ(end["gameStatus"], "Playing") << "resumed";
    EXPECT_EQ(end["moveID"], 0) << "a tap is no chain";
    EXPECT_EQ(end["prefs"]["Sound"], 0) << "the sound switch was pressed";
}

TEST(Steps, ALostLevelContinuedByAVideoWatchedToTheEndPlaysOnWithTheExtraMoves) {
    // The outcome depends on the fixture file as much as on the game: its level, its steps and its
    // answer to the video are fixed there.
    const sim::ReplayOutcome out =
        sim::ReplayFile(std::filesystem::path(FIZZ_SIM_FIXTURES) / "videos" / "continue_by_video.json");
    ASSERT_EQ(out.exitCode, 0) << out.error;
    const Json end = Json::parse(out.output);
    EXPECT_EQ(end["state"], "Playing");
    EXPECT_EQ(end["Limit"], 5);
    EXPECT_EQ(end["popups"], Json::array());
    // The rewarded video is counted by itself: adsShown stays 0 in the same run.
    EXPECT_EQ(end["videosShown"], Json({{"rewardedVideo", 1}}));
    EXPECT_EQ(end["adsShown"], 0) << "the loss was the first end of a level";
    EXPECT_EQ(end["showEvery"], 3);
}

TEST(Steps, ABombPressedAndTappedOnACornerLeavesTheDamageOfItsRepeatedVisits) {
    // Cage 25 on the corner, a two-layer solid block and a two-layer block beside it.
    const sim::ReplayOutcome out =
        sim::ReplayFile(std::filesystem::path(FIZZ_SIM_FIXTURES) / "boosts" / "corner_bomb.json");
    ASSERT_EQ(out.exitCode, 0) << out.error;
    const Json end = Json::parse(out.output);
    // The output lists cells by row and then column, the reverse of the [col, row] order in a
    // scenario. cells[0][1] is thus the cell to the right of the corner and cells[1][0] the one
    // below it.
    const Json& cells = end["cells"];
    EXPECT_EQ(cells[0][0]["type"], "WIREBLOCK");
    // The cage starts at 25, and 25 - 4 * 5 = 5. A blast that visited the cell once would leave
    // 20.
    EXPECT_EQ(cells[0][0]["cageHP"], 5) << "four visits of 5 each";
    EXPECT_NE(cells[0][0]["item"], nullptr) << "the caged piece stays";
    EXPECT_EQ(cells[0][1]["type"], "EMPTY") << "two visits: both layers of the solid block";
    EXPECT_EQ(cells[0][1]["layers"], 0);
    EXPECT_EQ(cells[1][0]["type"], "BLOCK") << "its piece went once: one of two layers";
    // The solid block beside it lost both its layers to two visits. This one loses a layer when
    // its piece goes, and the piece can go only once.
    EXPECT_EQ(cells[1][0]["layers"], 1);
    EXPECT_EQ(cells[1][1]["item"]["type"], "CHOCOBOMB") << "a colour bomb in the blast stays";
    // The boost is used up by the tap although it costs no move, which is why moveID and Limit are
    // checked as well.
    EXPECT_EQ(end["store"]["boosts"]["Bomb"], 0);
    EXPECT_EQ(end["moveID"], 0) << "a boost is not a move";
    EXPECT_EQ(end["Limit"], 20);
}

TEST(Steps, ABoostStepPressesThePrePlaySlotOnTheMapAndTheStripInPlay) {
    Json s = EasyStart();
    s["store"] = {{"Stripes", 2}, {"ExtraMoves", 1}};
    // The order matters. Stripes is a boost of the popup before a level, so its step stands
    // between Next and Play, while ExtraMoves belongs to the strip shown during play and has to
    // come after Play.
    s["steps"] = Json::array({WinningChain(),
                              {{"button", "MenuComplete.Next"}},
                              {{"boost", "Stripes"}},
                              {{"button", "MenuPlay.Play"}},
                              {{"boost", "ExtraMoves"}},
                              {{"wait", 1}}});  // the two pieces take their stripes
    const sim::ReplayOutcome out = Play(s);
    ASSERT_EQ(out.exitCode, 0) << out.error;
    const Json end = Json::parse(out.output);
    EXPECT_EQ(end["gameStatus"], "Playing");
    EXPECT_EQ(end["openLevel"], 2);
    // One of two Stripes is left and the single ExtraMoves is gone, so neither boost was charged
    // twice.
    EXPECT_EQ(end["store"]["boosts"]["Stripes"], 1) << "spent when level 2 began";
    EXPECT_EQ(end["store"]["boosts"]["ExtraMoves"], 0) << "spent when pressed";
    // Counts the striped pieces over the whole board, because the cells that receive them are not
    // fixed by the scenario.
    int striped = 0;
    for (const Json& row : end["cells"])
        for (const Json& cell : row)
            if (!cell["item"].is_null()) {
                // Cells without a piece report a null item, which has no type to look up, hence
                // the test above.
                const std::string kind = cell["item"]["type"];
                // Each comparison gives 0 or 1. A piece has a single type, so it adds at most one.
                striped += kind == "HORIZONTAL_STRIPPED" || kind == "VERTICAL_STRIPPED";
            }
    EXPECT_EQ(striped, 2);
}

// One refused session. The name does three jobs: it labels the test, it picks the level in the
// test body, and it has to be unique and made of letters, digits or underscores, because
// GoogleTest builds the test's name from it.
struct Refused {
    const char* name;
    Json steps;
    // Kept to the telling part, so that wording around it may change. The first case spells out
    // more and so covers the form "step 0", the step as written, then the reason.
    const char* message;  ///< a part of the error
};

// Empty on purpose: it carries the parameter and ties the test body to the list of cases below.
class StepErrors : public ::testing::TestWithParam<Refused> {};

TEST_P(StepErrors, AStepThatCannotBeDoneStopsTheSessionWithExitTwoAndNamesIt) {
    // SeveralButtons is the case that needs a lost level. It is recognised by its name, so
    // renaming it in the list without changing this line would run it on the easy level, where no
    // Again button appears.
    Json s = std::string(GetParam().name) == "SeveralButtons" ? LosingStart() : EasyStart();
    // A single life, so that losing the level leaves none and Again leads to the lives shop. The
    // other cases do not depend on it.
    s["store"] = {{"Lifes", 1}};
    s["steps"] = GetParam().steps;
    const sim::ReplayOutcome out = Play(s);
    // Prints the output on a mismatch: a session that unexpectedly went through has no error to
    // show.
    EXPECT_EQ(out.exitCode, 2) << out.output;
    EXPECT_NE(out.error.find(GetParam().message), std::string::npos) << out.error;
}

// The step lists are parsed while GoogleTest sets up its tests, so a typo in one of these Json
// texts stops the whole program before a test has run. The function at the end turns the name
// field into the readable suffix of each test.
INSTANTIATE_TEST_SUITE_P(
    Refused, StepErrors,
    ::testing::Values(
        Refused{"NoSuchPopup", Json::parse(R"([{"button": "MenuFailed.Again"}])"),
                R"(step 0 {"button":"MenuFailed.Again"}: no object "MenuFailed" is shown)"},
        Refused{"NoButtonForTheOperation", Json::parse(R"([{"button": "BuyLife"}])"),
                "no shown button is bound to BuyLife"},
        Refused{"NoSuchObject", Json::parse(R"([{"press": "CanvasGlobal/Nothing"}])"),
                R"(no object "CanvasGlobal/Nothing")"},
        Refused{"HiddenObject", Json::parse(R"([{"press": "CanvasGlobal/MenuPlay/Image/Play"}])"),
                "is not shown"},
        Refused{"OffTheBoard", Json::parse(R"([{"chain": [[0, 0], [9, 9]]}])"), "[9, 9] is off the board"},
        Refused{"NoCell", Json::parse(R"([{"tap": [7, 0]}])"), "no board cell [7, 0]"},
        Refused{"PiecesThatDoNotFit", Json::parse(R"([{"pieces": ["0 1"]}])"), "the pieces have 1 rows"},
        Refused{"NoPreGameSlotInPlay", Json::parse(R"([{"boost": "Stripes"}])"),
                "no shown boost button is a Stripes"},
        Refused{"BuyWithTheShopClosed", Json::parse(R"([{"buy": "gems_100"}])"), "the shop is not open"},
        // The last life lost, Again opens the lives shop over the failure popup: both have a
        // button bound to CloseMenu.
        Refused{"SeveralButtons",
                Json::parse(R"([{"wait": 4}, {"button": "Again"}, {"button": "CloseMenu"}])"),
                "2 shown buttons are bound to CloseMenu"}),
    [](const ::testing::TestParamInfo<Refused>& info) { return info.param.name; });

// The counterpart of the SeveralButtons case: the same level, life and steps, except that the last
// one says LiveShop.CloseMenu instead of CloseMenu.
TEST(Steps, NamingThePopupSettlesWhichButton) {
    Json s = LosingStart();
    s["store"] = {{"Lifes", 1}};
    // The level lasts three seconds, so a wait of four ends it and gives the failure popup time to
    // appear.
    s["steps"] = Json::parse(R"([{"wait": 4}, {"button": "Again"}, {"button": "LiveShop.CloseMenu"}])");
    const sim::ReplayOutcome out = Play(s);
    ASSERT_EQ(out.exitCode, 0) << out.error;
    const Json end = Json::parse(out.output);
    // The lives shop was closed and the failure popup beneath it stayed. Had the press reached the
    // wrong button, MenuFailed would have gone instead.
    EXPECT_EQ(end["popups"], Json::array({"MenuFailed"})) << "no life left: Again opened the lives shop";
    EXPECT_EQ(end["gameStatus"], "GameOver");
}

// Stops at the parser, with no session started. That separates these errors of form from those of
// StepErrors, whose scenarios parse well and fail in play.
TEST(Steps, MalformedScenariosAreRefused) {
    struct Case {
        const char* json;
        const char* reason;
    };
    // Apart from its one mistake each text is kept complete, with a seed and a start, so that
    // another complaint cannot come first. The two clock cases differ: month 13 has the right form
    // but is no date, while "1 January" does not have the form at all.
    const Case cases[] = {
        {R"({"start": "app", "seed": 1, "moves": [], "steps": []})", "not both"},
        {R"({"start": "later", "seed": 1, "steps": []})", "\"start\": expected"},
        {R"({"start": "app", "seed": 1, "steps": [{"fly": 1}]})", "unknown step \"fly\""},
        {R"({"start": "app", "seed": 1, "steps": [{"wait": 1, "key": "back"}]})", "one key"},
        {R"({"start": "app", "seed": 1, "steps": [{"key": "home"}]})", "\"back\""},
        {R"({"start": "app", "seed": 1, "steps": [{"button": "A.B.C"}]})", "\"Popup.Operation\""},
        {R"({"start": "app", "seed": 1, "steps": [{"tap": [1]}]})", "a cell is [col, row]"},
        {R"({"start": "app", "seed": 1, "steps": [{"boost": "Rocket"}]})",
         "expected the name of a boost: ExtraMoves"},
        {R"({"start": "app", "seed": 1, "steps": [{"wait": -1}]})", "seconds"},
        {R"({"start": "app", "seed": 1, "steps": [{"pieces": "0 1"}]})", "a list of rows"},
        {R"({"start": "app", "seed": 1, "steps": [{"pieces": ["0 1", 2]}]})", "[1]: a row is a string"},
        {R"({"start": "app", "seed": 1, "steps": [{"pieces": ["0 X"]}]})", "token 'X'"},
        {R"({"start": "app", "seed": 1, "store": {"Gems": [1]}, "steps": []})", "\"store\".\"Gems\""},
        {R"({"start": "app", "seed": 1, "videos": "watch", "steps": []})", "\"videos\": expected \"finish\""},
        {R"({"start": "app", "seed": 1, "videos": {"rewardedVideo": 1}, "steps": []})",
         "\"videos\".\"rewardedVideo\": expected"},
        {R"({"start": "app", "seed": 1, "settingsUrl": 8080, "steps": []})", "\"settingsUrl\""},
        {R"({"start": "app", "seed": 1, "levelNumber": 3, "steps": []})", "\"levelNumber\" needs"},
        {R"({"seed": 1, "steps": []})", "exactly one of"},
        {R"({"start": "app", "seed": 1, "clock": "2025-13-01T00:00:00Z", "steps": []})", "\"clock\": "},
        {R"({"start": "app", "seed": 1, "clock": "1 January", "steps": []})", "a UTC date-time"},
        {R"({"start": "app", "seed": 1, "purchases": "maybe", "steps": []})", "\"complete\", \"cancel\" or \"fail\""},
        {R"({"start": "app", "seed": 1, "steps": [{"advance": -1}]})", "seconds of wall clock"},
        {R"({"start": "app", "seed": 1, "steps": [{"buy": 3}]})", "\"buy\": expected a non-empty text"},
    };
    for (const Case& c : cases) {
        auto parsed = sim::ParseScenario(c.json, {});
        // The text is printed because the cases share one loop. An accepted text ends the test, as
        // there is no error to inspect, while a wrong reason lets the later cases run.
        ASSERT_FALSE(parsed.ok()) << c.json;
        EXPECT_NE(parsed.error().message.find(c.reason), std::string::npos) << parsed.error().message;
    }
}

}  // namespace
