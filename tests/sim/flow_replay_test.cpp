// Scripted sessions of the menu flow, played from the fixtures in fixtures/flows: a new player
// goes straight into level 1, wins it, and the map opens level 2's pre-play popup; Play on it
// spends a life; a lost level offers a retry, which spends another life, and the map.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "app/sim/Replay.h"

using namespace fizz;

namespace {

const std::filesystem::path kFlows = std::filesystem::path(FIZZ_SIM_FIXTURES) / "flows";

struct Flow {
    const char* file;
    const char* gameStatus;
    const char* popups;  ///< the popups shown at the end, as JSON
    int lifes;
    int openLevel;
    const char* stars;  ///< the stars by level, as JSON
};

class FlowReplay : public ::testing::TestWithParam<Flow> {};

TEST_P(FlowReplay, EndsWhereTheFlowLeadsAndTheStoreSaysSo) {
    const Flow f = GetParam();
    const sim::ReplayOutcome out = sim::ReplayFile(kFlows / f.file);
    ASSERT_EQ(out.exitCode, 0) << out.error;
    const auto end = nlohmann::json::parse(out.output);
    EXPECT_EQ(end["gameStatus"], f.gameStatus);
    EXPECT_EQ(end["popups"], nlohmann::json::parse(f.popups));
    EXPECT_EQ(end["store"]["Lifes"], f.lifes);
    EXPECT_EQ(end["openLevel"], f.openLevel);
    EXPECT_EQ(end["store"]["OpenLevel"], f.openLevel);
    EXPECT_EQ(end["store"]["stars"], nlohmann::json::parse(f.stars));
    EXPECT_EQ(end["scenes"], nlohmann::json::parse(R"(["game"])")) << "the start scene has gone";
}

INSTANTIATE_TEST_SUITE_P(
    Flows, FlowReplay,
    ::testing::Values(
        // Won with two stars: the life taken at the start comes back, level 2's popup opens.
        Flow{"new_player_wins_level_one.json", "Map", R"(["MenuPlay"])", 5, 2, R"({"1": 2})"},
        // Play on level 2's popup spends a life and starts the level.
        Flow{"new_player_wins_and_plays_level_two.json", "Playing", "[]", 4, 2, R"({"1": 2})"},
        // Lost twice (a retry in between), then the map: two lives gone, no stars.
        Flow{"lost_level_retry_then_map.json", "Map", "[]", 3, 1, "{}"},
        // The back key opens the pause popup in play; on the pause popup it does nothing.
        Flow{"back_key_on_the_pause_popup.json", "Pause", R"(["MenuPause"])", 4, 1, "{}"},
        // A bombs level won (played as level 9), Next, the score level 10 played and reshuffled.
        Flow{"bombs_level_then_score_level_reshuffled.json", "Playing", "[]", 4, 10, R"({"9": 3})"}),
    [](const ::testing::TestParamInfo<Flow>& info) {
        std::string name = std::filesystem::path(info.param.file).stem().string();
        std::erase(name, '_');
        return name;
    });

// The score level after the bombs level keeps the bombs level's bomb settings; its board, given
// no chain, is reshuffled, and the reshuffle places no bomb.
TEST(FlowReplay, AScoreLevelReshuffledAfterABombsLevelHasNoBomb) {
    const std::filesystem::path file = kFlows / "bombs_level_then_score_level_reshuffled.json";
    const sim::ReplayOutcome out = sim::ReplayFile(file);
    ASSERT_EQ(out.exitCode, 0) << out.error;
    const auto end = nlohmann::json::parse(out.output);
    std::ifstream in(file);
    const auto scenario = nlohmann::json::parse(in);
    const auto& placed = scenario["steps"][4]["pieces"];
    int bombs = 0, moved = 0;
    for (std::size_t row = 0; row < end["cells"].size(); ++row) {
        std::istringstream tokens(placed[row].get<std::string>());
        for (const auto& cell : end["cells"][row]) {
            std::string token;
            tokens >> token;
            if (cell["item"].is_null()) continue;
            bombs += cell["item"]["type"] == "BOMB" ? 1 : 0;
            moved += std::to_string(cell["item"]["color"].get<int>()) != token ? 1 : 0;
        }
    }
    EXPECT_GT(moved, 10) << "the board without a chain was reshuffled";
    EXPECT_EQ(bombs, 0);
    EXPECT_EQ(end["goalPanel"],
              nlohmann::json::parse(R"([{"tile": "Score", "text": "0/3", "done": false}])"));
}

}  // namespace
