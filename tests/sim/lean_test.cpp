// The lean engine cannot be told from the full one: every scenario under tests/ replays to the
// same bytes, and random chains on every shipped level, drawn on a full and a lean game side by
// side, leave the same board, counters, frame count and log after every move.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

#include <nlohmann/json.hpp>

#include "app/sim/RandomChain.h"
#include "app/sim/Replay.h"
#include "app/sim/Session.h"
#include "game/board/LevelManager.h"

using namespace fizz;

namespace {

std::string Read(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Every JSON file under tests/ that reads as a scenario: an object with a seed.
std::vector<std::filesystem::path> Scenarios() {
    std::vector<std::filesystem::path> out;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(FIZZ_TESTS_DIR)) {
        if (entry.path().extension() != ".json") continue;
        const auto json = nlohmann::json::parse(Read(entry.path()), nullptr, false);
        if (json.is_object() && json.contains("seed")) out.push_back(entry.path());
    }
    std::sort(out.begin(), out.end());
    return out;
}

std::vector<int> ShippedLevels() {
    std::vector<int> out;
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(FIZZ_ASSET_DIR) / "Levels"))
        if (entry.path().extension() == ".txt") out.push_back(std::stoi(entry.path().stem().string()));
    std::sort(out.begin(), out.end());
    return out;
}

// What a game shows from outside: the end state, how many frames it took and its log.
std::string State(sim::Session& s) {
    return s.Describe().dump() + " frames " + std::to_string(s.frames()) + " log " +
           std::to_string(s.engine().log.Lines().size());
}

// Random chains over all levels; a tenth of them under the sanitizers, whose work is memory.
#ifdef FERN_SANITIZED
constexpr int kChains = 1000;
#else
constexpr int kChains = 10000;
#endif

struct LeanRun : ::testing::TestWithParam<int> {};

// The state after every move of `chains` random chains drawn on a level, restarted when it ends.
// Each game keeps its singletons per thread, so a full and a lean game play side by side on
// two threads.
std::vector<std::string> Transcript(int number, int chains, bool lean) {
    const std::string text = Read(std::filesystem::path(FIZZ_ASSET_DIR) / "Levels" / (std::to_string(number) + ".txt"));
    std::vector<std::string> out;
    sim::Session session(static_cast<std::uint64_t>(number) * 104729, {}, lean);
    std::mt19937 rng(static_cast<std::uint32_t>(number));
    auto start = [&] {
        auto started = session.StartLevel(text, number);
        if (!started.ok()) out.push_back("start failed: " + started.error().message);
        return started.ok();
    };
    if (!start()) return out;
    int movesThisStart = 0, drawn = 0;
    for (int step = 0; drawn < chains && step < 4 * chains; ++step) {
        if (!session.WaitForChain()) {
            out.push_back("the board never took a chain");
            return out;
        }
        out.push_back(State(session));
        const LevelManager& lm = session.lm();
        const bool limitUsed = lm.limitType == LIMIT::MOVES ? lm.Limit < 1 : movesThisStart >= 40;
        if (session.LevelEnded() || limitUsed) {
            if (!session.WaitForRest()) {
                out.push_back("the board never came to rest");
                return out;
            }
            out.push_back(State(session));
            if (!start()) return out;
            movesThisStart = 0;
            continue;
        }
        const auto chain = sim::RandomChain(lm, rng);
        if (chain.empty()) {
            session.RunFrames(10);  // the board reshuffles itself
            continue;
        }
        session.DrawChain(chain);
        ++movesThisStart;
        ++drawn;
    }
    out.push_back("chains drawn " + std::to_string(drawn));
    return out;
}

}  // namespace

TEST(LeanMode, EveryScenarioUnderTheTestsReplaysToTheSameBytes) {
    const auto scenarios = Scenarios();
    ASSERT_FALSE(scenarios.empty());
    for (const auto& file : scenarios) {
        SCOPED_TRACE(file.string());
        const sim::ReplayOutcome full = sim::ReplayFile(file), lean = sim::ReplayFile(file, {}, true);
        EXPECT_EQ(full.exitCode, lean.exitCode);
        EXPECT_EQ(full.error, lean.error);
        EXPECT_EQ(full.output, lean.output);
    }
}

TEST_P(LeanRun, RandomChainsLeaveTheSameGameAfterEveryMove) {
    const int number = GetParam();
    const int chains = kChains / static_cast<int>(ShippedLevels().size()) + 1;
    std::vector<std::string> full, lean;
    std::thread a([&] { full = Transcript(number, chains, false); });
    std::thread b([&] { lean = Transcript(number, chains, true); });
    a.join();
    b.join();
    ASSERT_FALSE(full.empty());
    ASSERT_EQ(full.back(), "chains drawn " + std::to_string(chains));
    for (std::size_t i = 0; i < std::max(full.size(), lean.size()); ++i) {
        ASSERT_LT(i, lean.size()) << "the lean game stopped early";
        ASSERT_LT(i, full.size()) << "the lean game went on";
        // The first difference only: the games part there.
        ASSERT_EQ(full[i].substr(0, 200), lean[i].substr(0, 200)) << "state " << i;
        ASSERT_TRUE(full[i] == lean[i]) << "state " << i << " differs past its start";
    }
}

INSTANTIATE_TEST_SUITE_P(EveryLevel, LeanRun, ::testing::ValuesIn(ShippedLevels()),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return "Level" + std::to_string(info.param);
                         });
