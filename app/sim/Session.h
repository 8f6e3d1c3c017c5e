// Session: one game run headless on the virtual clock, for the playtester and its tests. It
// loads the game scene, starts a level as if Play had been pressed (the goal banner skipped),
// optionally replaces the first fill by starting pieces, draws chains through the game's own
// pointer input, waits for the board, and describes the end state as JSON.
// Not here: reading scenarios (Scenario) or choosing moves (RandomChain).
// Depends on: the engine's runner, the game (scene "game", LevelManager, StartingPieces), JSON.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/testing/Runner.h"
#include "game/resolve/StartingPieces.h"

namespace fizz {
class LevelManager;
}

namespace fizz::sim {

using Cell = std::pair<int, int>;

class Session {
public:
    /// A fresh game on seed `seed`. With an empty `dataDir` the preference store lives in
    /// memory only; otherwise it is opened in that folder.
    explicit Session(std::uint64_t seed, const std::filesystem::path& dataDir = {});
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    /// Loads the game scene (once) and starts the level given by its text, numbered
    /// `levelNumber`, with `pieces` in place of the first fill when given. The error names the
    /// level or the pieces and their problem.
    fern::Result<void> StartLevel(const std::string& levelText, int levelNumber,
                                  const std::optional<StartingPieces>& pieces = std::nullopt);
    /// Runs frames until the board accepts a chain (Playing, DragBlocked clear, at the end of
    /// two frames in a row, so that new pieces have chosen their colours) or the level has
    /// ended. False when neither happened within `maxSeconds` of game time.
    bool WaitForChain(double maxSeconds = 120);
    /// Draws a chain with the pointer: press on the first cell, move through the others,
    /// release, one frame each.
    void DrawChain(const std::vector<Cell>& cells);
    /// Runs frames until the board is at rest; a level that ended is followed to Win or
    /// GameOver. False when that did not happen within `maxSeconds` of game time.
    bool WaitForRest(double maxSeconds = 120);
    /// Runs `n` frames of the virtual clock.
    void RunFrames(int n) { runner_.Frames(n); }
    /// True once the level has ended or is ending (the end-of-level states).
    bool LevelEnded() const;

    /// The end state: play state, counters, goals and every cell.
    nlohmann::ordered_json Describe() const;

    LevelManager& lm() const;
    fern::Engine& engine() { return runner_.engine; }
    /// Frames run so far.
    std::int64_t frames() const { return runner_.engine.time.frameCount; }

private:
    bool StepUntil(const std::function<bool()>& done, double maxSeconds);
    fern::Runner runner_;
    std::filesystem::path levelRoot_;  // a private asset folder holding the level's text
    bool sceneLoaded_ = false;
};

}  // namespace fizz::sim
