#include "app/sim/Replay.h"

#include <cctype>
#include <fstream>
#include <sstream>

#include "app/sim/Session.h"
#include "game/board/LevelManager.h"

namespace fizz::sim {

namespace {

// The level's number: that of its file ("Levels/7.txt" plays as level 7), else one past
// every shipped level.
int LevelNumber(const Scenario& s) {
    const std::string stem = std::filesystem::path(s.levelSource).stem().string();
    if (!stem.empty() && stem.size() < 6 && std::all_of(stem.begin(), stem.end(), [](char c) {
            return std::isdigit(static_cast<unsigned char>(c));
        }))
        return std::max(1, std::stoi(stem));
    return 1000;
}

ReplayOutcome Malformed(std::string message) {
    return {2, {}, std::move(message)};
}

}  // namespace

ReplayOutcome Replay(const Scenario& scenario, const std::filesystem::path& dataDir) {
    std::optional<StartingPieces> pieces;
    if (scenario.pieces) {
        auto parsed = StartingPieces::Parse(*scenario.pieces);
        if (!parsed.ok()) return Malformed("\"pieces\": " + parsed.error().message);
        pieces = std::move(*parsed);
    }
    Session session(scenario.seed, dataDir);
    const int number = LevelNumber(scenario);
    if (auto started = session.StartLevel(scenario.levelText, number, pieces); !started.ok()) {
        // The game names the level by its resource; the scenario's author knows it by its source.
        std::string message = started.error().message;
        const std::string resource = "Levels/" + std::to_string(number);
        if (message.rfind(resource, 0) == 0) message = scenario.levelSource + message.substr(resource.size());
        return Malformed(message);
    }
    const LevelManager& lm = session.lm();
    for (std::size_t i = 0; i < scenario.moves.size(); ++i)
        for (std::size_t k = 0; k < scenario.moves[i].size(); ++k) {
            const auto [col, row] = scenario.moves[i][k];
            if (!lm.GetSquare(col, row))
                return Malformed("\"moves\"[" + std::to_string(i) + "][" + std::to_string(k) + "]: [" +
                                 std::to_string(col) + ", " + std::to_string(row) + "] is off the board");
        }

    for (std::size_t i = 0; i < scenario.moves.size(); ++i) {
        if (!session.WaitForChain())
            return {1, {}, "move " + std::to_string(i) + ": the board never accepted a chain"};
        if (session.LevelEnded()) break;
        session.DrawChain(scenario.moves[i]);
    }
    // The last move ends (or the level does), then everything settles.
    if (!session.WaitForChain() || !session.WaitForRest())
        return {1, {}, "the board did not come to rest after the last move"};
    return {0, session.Describe().dump() + "\n", {}};
}

ReplayOutcome ReplayFile(const std::filesystem::path& file, const std::filesystem::path& dataDir) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return Malformed(file.string() + ": cannot be read");
    std::ostringstream text;
    text << in.rdbuf();
    auto scenario = ParseScenario(text.str(), file.parent_path());
    if (!scenario.ok()) return Malformed(file.string() + ": " + scenario.error().message);
    ReplayOutcome out = Replay(*scenario, dataDir);
    if (out.exitCode == 2) out.error = file.string() + ": " + out.error;
    return out;
}

}  // namespace fizz::sim
