// Session: one game run headless on the virtual clock, for the playtester and its tests. It
// starts either a level as if Play had been pressed (the goal banner skipped) or the app as a
// player starts it; it can replace the first fill by starting pieces, draw chains through the
// game's own pointer input, press interface objects and buttons, tap cells, press keys, wait
// for the game, and describe the end state as JSON.
// Not here: reading scenarios (Scenario), the step kinds (Steps), choosing moves (RandomChain).
// Depends on: the engine's runner, the game (scenes "start" and "game", LevelManager, the
// popups' AnimationManager, StartingPieces), JSON.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/sim/Scenario.h"
#include "engine/testing/Runner.h"
#include "game/match/BoostType.h"
#include "game/resolve/StartingPieces.h"

namespace fern {
class Button;
class HouseVideoAds;
enum class HouseVideoScript;
}

namespace fizz {
class LevelManager;
class DesktopPurchases;
}

namespace fizz::sim {

using Cell = std::pair<int, int>;

/// The game waits for the player: no popup opening or closing, no level being prepared, built,
/// won or lost, no move resolving. What a step waits for before it is played.
bool GameSettled(const fern::Engine& engine);

class Session {
public:
    /// A fresh game on seed `seed`. With an empty `dataDir` the preference store lives in
    /// memory only; otherwise it is opened in that folder. `lean` plays on a lean engine: the
    /// same game, with nothing worked out only to be shown (fern::Engine::lean).
    explicit Session(std::uint64_t seed, const std::filesystem::path& dataDir = {}, bool lean = false);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    /// The device facts the game reads (screen size, memory, safe area); call before the start.
    void SetDevice(const DeviceFacts& facts);
    /// Writes preference keys before the start. A store that does not name "Lauched" is a
    /// returning player's: it also gets what a first run writes, for the keys it does not name,
    /// and the promo offer counts as shown on that first run.
    void WriteStore(const std::vector<std::pair<std::string, nlohmann::json>>& store);
    /// The wall clock (the date-times the game reads) stands at this UTC date-time.
    void SetClock(fern::DateTime utc);
    /// Moves the wall clock and the real-time clock on by `seconds` (game time stays), then
    /// runs one frame.
    void Advance(double seconds);
    /// How the desktop store's dialog is answered (Buy, Cancel, or Buy with a store that fails).
    void SetPurchaseAnswer(PurchaseAnswer answer);
    /// The desktop store the session buys from; null when a test put another store in its place.
    DesktopPurchases* store() const;
    /// True while the store's dialog waits for an answer.
    bool DialogWaiting() const;
    /// Answers the store's dialog through its buttons, as the session was told to.
    fern::Result<void> AnswerDialog();
    /// Makes `levelText` the file of level `levelNumber` for this session (it hides a shipped
    /// level of that number).
    fern::Result<void> ProvideLevel(const std::string& levelText, int levelNumber);

    /// Loads the game scene (once) and starts the level given by its text, numbered
    /// `levelNumber`, with `pieces` in place of the first fill when given. The error names the
    /// level or the pieces and their problem.
    fern::Result<void> StartLevel(const std::string& levelText, int levelNumber,
                                  const std::optional<StartingPieces>& pieces = std::nullopt);
    /// Starts the app as the game program does (the start scene); `pieces` go on the first
    /// board built. Frames run until the game is settled (see Settle).
    fern::Result<void> StartApp(const std::optional<StartingPieces>& pieces = std::nullopt);

    /// Runs frames until the board accepts a chain (Playing, DragBlocked clear, at the end of
    /// two frames in a row, so that new pieces have chosen their colours) or the level has
    /// ended. False when neither happened within `maxSeconds` of game time.
    bool WaitForChain(double maxSeconds = 120);
    /// Draws a chain with the pointer: press on the first cell, move through the others,
    /// release, one frame each.
    void DrawChain(const std::vector<Cell>& cells);
    /// Runs frames until the board is at rest and no popup opens or closes; a level that ended
    /// is followed to Win or GameOver. False when that did not happen within `maxSeconds` of
    /// game time.
    bool WaitForRest(double maxSeconds = 120);
    /// Runs frames until the game waits for the player: no popup opening or closing, no level
    /// being prepared, built, won or lost, no move resolving. False after `maxSeconds`.
    bool Settle(double maxSeconds = 120);
    /// Waits in real time, without running frames, while a download is on the wire, then runs
    /// the frame that takes its result in; repeats until no download is left (downloads started
    /// by a result included). The virtual clock only moves by those frames, so a session with
    /// downloads plays the same whatever the network's speed. False after `realSeconds`.
    bool WaitForDownloads(double realSeconds = 30);
    /// True when Settle would stop now.
    bool Settled() const;
    /// Runs frames for `seconds` of game time (of real time while the game clock stands still).
    void Wait(double seconds);
    /// Runs `n` frames of the virtual clock.
    void RunFrames(int n) { runner_.Frames(n); }
    /// True once the level has ended or is ending (the end-of-level states).
    bool LevelEnded() const;

    /// A press and release on the centre of an interface object, by its path.
    fern::Result<void> Press(const std::string& path);
    /// A press on the active button bound to `operation` ("Play"), under the active object
    /// `under` when given ("MenuPlay"). Exactly one such button must exist, and it must click.
    fern::Result<void> PressButton(const std::string& under, const std::string& operation);
    /// A press on the shown boost button of that kind: the level's strip during play, the
    /// pre-play popup's slot on the map. Exactly one must be shown, and it must click.
    fern::Result<void> PressBoost(BoostType type);
    /// A press and release on a board cell.
    fern::Result<void> TapCell(Cell cell);
    /// A press and release on level `number`'s marker of the shown map, the map first scrolled
    /// to it. A locked marker takes the tap too (and opens nothing).
    fern::Result<void> TapMapLevel(int number);
    /// A press on the purchase button in view that carries this store product identifier (the
    /// shop must be open); the store's dialog that it opens is answered.
    fern::Result<void> Buy(const std::string& productId);
    /// The back key (Escape), pressed and released.
    void PressBack();
    /// The error left by starting pieces that did not fit the first board, if any.
    const std::optional<std::string>& piecesError() const { return piecesError_; }

    /// Plays the desktop's house videos, ending as told: `all` for every placement not named in
    /// `placements`. Call before the start. Without it the session keeps the engine's test fake.
    void SetVideos(fern::HouseVideoScript all, std::map<std::string, fern::HouseVideoScript> placements = {});
    /// The settings address the game downloads from at start; call before the start.
    void SetSettingsAddress(const std::string& address);
    /// With a settings address: waits (in real time, the game clock still) until the game has its
    /// answer or the download has timed out.
    void AwaitSettings();
    /// The house videos of SetVideos, or null.
    fern::HouseVideoAds* videos() const;

    /// The end state: play state, counters, goals, every cell, popups, store and scenes.
    nlohmann::ordered_json Describe() const;

    /// The board controller; the session must have started the game scene.
    LevelManager& lm() const;
    /// The board controller, or null before the game scene exists.
    LevelManager* board() const;
    fern::Engine& engine() { return runner_.engine; }
    fern::Runner& runner() { return runner_; }
    /// Frames run so far.
    std::int64_t frames() const { return runner_.engine.time.frameCount; }

private:
    bool StepUntil(const std::function<bool()>& done, double maxSeconds);
    fern::Result<void> PressAt(fern::Vector2 screen);
    // A press on the centre of the button; an error unless it clicks.
    fern::Result<void> Click(fern::Button* button);
    void DescribeGame(nlohmann::ordered_json& j) const;
    nlohmann::ordered_json DescribeShop() const;
    fern::Runner runner_;
    bool sceneLoaded_ = false;
    fern::SignalToken piecesToken_ = 0;
    std::optional<std::string> piecesError_;
    PurchaseAnswer answer_ = PurchaseAnswer::Complete;
};

}  // namespace fizz::sim
