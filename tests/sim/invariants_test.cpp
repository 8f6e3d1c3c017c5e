// The board checker after every move of 500 random legal chains on each shipped level, drawn
// through the game's own pointer input. The sanitizer build, several times slower, plays a fixed
// sample that meets every kind of cell, goal and limit, so its time does not grow with the level set.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "app/sim/RandomChain.h"
#include "app/sim/Session.h"
#include "game/board/LevelManager.h"
#include "game/board/Square.h"
#include "game/match/Item.h"
#include "game/resolve/BoardInvariants.h"

using namespace fizz;

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

// Plain, blocks, items, ingredients, a timed score level, cages, bombs, a timed cages level, a
// three-star score level; then double blocks, blocks under cages, a bombs level with holes, solid
// and growing blocks, ingredients beside growing blocks, bombs among cages.
constexpr int kSanitizerSample[] = {1, 3, 4, 5, 6, 7, 8, 10, 11, 22, 27, 40, 45, 58, 59};

std::vector<std::filesystem::path> ShippedLevels() {
    std::vector<std::filesystem::path> out;
    for (const auto& entry :
         std::filesystem::directory_iterator(std::filesystem::path(FIZZ_ASSET_DIR) / "Levels")) {
        if (entry.path().extension() != ".txt") continue;
        const int number = std::atoi(entry.path().stem().string().c_str());
        if (kSanitized && std::find(std::begin(kSanitizerSample), std::end(kSanitizerSample), number) ==
                              std::end(kSanitizerSample))
            continue;
        out.push_back(entry.path());
    }
    std::sort(out.begin(), out.end());
    return out;
}

std::string Read(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// "(col,row):colour" for each cell of a chain, as the board holds it now.
std::string Describe(const LevelManager& lm, const std::vector<std::pair<int, int>>& chain) {
    std::string out;
    for (auto [col, row] : chain) {
        const Square* cell = lm.GetSquare(col, row);
        const Item* piece = cell ? cell->item.get() : nullptr;
        out += '(';
        out += std::to_string(col);
        out += ',';
        out += std::to_string(row);
        out += "):";
        out += piece ? std::to_string(piece->COLOR) : std::string("-");
        out += ' ';
    }
    return out;
}

struct LongRun : ::testing::TestWithParam<std::filesystem::path> {};

}  // namespace

TEST_P(LongRun, BoardStaysSoundThroughFiveHundredChains) {
    const std::filesystem::path file = GetParam();
    const int number = std::stoi(file.stem().string());
    const std::string text = Read(file);
    sim::Session session(static_cast<std::uint64_t>(number) * 7919);
    auto started = session.StartLevel(text, number);
    ASSERT_TRUE(started.ok()) << started.error().message;
    std::mt19937 rng(static_cast<std::uint32_t>(number));
    int moves = 0, movesThisStart = 0, starts = 1;
    auto restart = [&] {
        ASSERT_TRUE(session.WaitForRest());
        auto again = session.StartLevel(text, number);
        ASSERT_TRUE(again.ok()) << again.error().message;
        movesThisStart = 0;
        ++starts;
    };
    while (moves < 500) {
        ASSERT_TRUE(session.WaitForChain()) << "move " << moves;
        // The level is over when it ends, or once its moves (or, on a timed level, about its
        // time) are used up: play it again from the start.
        const LevelManager& lm = session.lm();
        const bool limitUsed = lm.limitType == LIMIT::MOVES ? lm.Limit < 1 : movesThisStart >= 40;
        if (session.LevelEnded() || limitUsed) {
            restart();
            continue;
        }
        auto chain = sim::RandomChain(lm, rng);
        if (chain.empty()) {
            // No chain on the board: the hint finder has it reshuffled; wait for that.
            for (int tries = 0; tries < 100 && chain.empty(); ++tries) {
                session.RunFrames(10);
                ASSERT_TRUE(session.WaitForChain());
                if (session.LevelEnded()) break;
                chain = sim::RandomChain(session.lm(), rng);
            }
            if (chain.empty()) {
                restart();  // a board the growing blocks have closed
                continue;
            }
        }
        const int before = lm.moveID;
        session.DrawChain(chain);
        if (lm.moveID == before && session.LevelEnded()) {
            restart();  // the time ran out while the chain was drawn
            continue;
        }
        if (lm.moveID == before) {
            // The hint finder knows a fixed set of shapes: a board it finds none on is
            // reshuffled, also while a chain is being drawn.
            ASSERT_EQ(lm.gameStatus(), GameState::RegenLevel)
                << "move " << moves << ": the chain " << Describe(lm, chain) << " was not taken (limit " << lm.Limit
                << ", " << movesThisStart << " moves since the start)";
            continue;
        }
        ASSERT_EQ(lm.moveID, before + 1);
        ASSERT_TRUE(session.WaitForRest()) << "move " << moves;
        const auto faults = BoardInvariants::Check(lm, true);
        ASSERT_TRUE(faults.empty()) << "move " << moves << ": " << faults.front();
        ++moves;
        ++movesThisStart;
    }
    RecordProperty("levelStarts", starts);
}

INSTANTIATE_TEST_SUITE_P(EveryLevel, LongRun, ::testing::ValuesIn(ShippedLevels()),
                         [](const ::testing::TestParamInfo<std::filesystem::path>& info) {
                             return "Level" + info.param.stem().string();
                         });
