/*
 * Plays a scenario on a session of its own and folds every way it can end into one ReplayOutcome.
 * ReplayFile reads and parses the file, Replay sets up the session, and PlayScenario starts the
 * game and hands over to PlaySteps for a scripted scenario or to PlayMoves for a list of chains.
 * Each stage returns early on failure, so later stages can rely on what the earlier ones set up.
 */
#include "app/sim/Replay.h"

#include <fstream>
#include <sstream>

#include "app/sim/Session.h"
#include "app/sim/Steps.h"
#include "engine/io/Files.h"
#include "engine/io/DateTime.h"
#include "game/board/LevelManager.h"
#include "game/services/crosspromotion/CPModel.h"

namespace fizz::sim {

namespace {

ReplayOutcome Malformed(std::string message) {
    return {2, {}, std::move(message)};
}

// The game names the level by its resource; the scenario's author knows it by its source.
std::string InSourceTerms(const Scenario& s, std::string message) {
    // With level number 12, a message "Levels/12: no goal" comes back as the level's source
    // followed by ": no goal"; a message that does not begin with the resource name is left alone.
    const std::string resource = "Levels/" + std::to_string(s.levelNumber);
    if (s.hasLevel() && message.rfind(resource, 0) == 0) message = s.levelSource + message.substr(resource.size());
    return message;
}

ReplayOutcome PlayMoves(const Scenario& scenario, Session& session, const ReplayHooks& hooks) {
    const LevelManager& lm = session.lm();
    // Every cell of every move is checked before the first chain is drawn, so a bad cell in a late
    // move gives exit code 2 with nothing played.
    for (std::size_t i = 0; i < scenario.moves.size(); ++i)
        for (std::size_t k = 0; k < scenario.moves[i].size(); ++k) {
            const auto [col, row] = scenario.moves[i][k];
            if (!lm.GetSquare(col, row))
                return Malformed("\"moves\"[" + std::to_string(i) + "][" + std::to_string(k) + "]: [" +
                                 std::to_string(col) + ", " + std::to_string(row) + "] is off the board");
        }
    for (std::size_t i = 0; i < scenario.moves.size(); ++i) {
        if (hooks.beforeStep) hooks.beforeStep(i);
        if (!session.WaitForChain())
            return {1, {}, "move " + std::to_string(i) + ": the board never accepted a chain"};
        // A level that has ended by now leaves the remaining moves unplayed; that is not an error,
        // and the final waits below still run.
        if (session.LevelEnded()) break;
        session.DrawChain(scenario.moves[i]);
    }
    // The last move ends (or the level does), then everything settles.
    if (!session.WaitForChain() || !session.WaitForRest())
        return {1, {}, "the board did not come to rest after the last move"};
    return {0, session.Describe().dump() + "\n", {}};
}

ReplayOutcome PlaySteps(const Scenario& scenario, Session& session, const ReplayHooks& hooks) {
    for (std::size_t i = 0; i < scenario.steps.size(); ++i) {
        if (hooks.beforeStep) hooks.beforeStep(i);
        const Step& step = scenario.steps[i];
        const StepKind* kind = FindStepKind(step.kind);
        const std::string name = DescribeStep(i, step);
        // Only kinds marked settleFirst wait here for the game to rest; the others run at once.
        if (kind->settleFirst && !session.Settle()) return {1, {}, name + ": the game never came to rest before it"};
        if (auto r = kind->run(session, step.value); !r.ok()) return Malformed(name + ": " + r.error().message);
        // Checked after each step, because a problem with the starting pieces can come to light
        // during the play and not just at the start.
        if (session.piecesError()) return Malformed(*session.piecesError());
    }
    // The board is looked up after settling, since the steps may leave the game without one; then
    // there is no board to wait for.
    if (!session.Settle() || (session.board() && !session.WaitForRest()))
        return {1, {}, "the game did not come to rest after the last step"};
    return {0, session.Describe().dump() + "\n", {}};
}

ReplayOutcome PlayScenario(const Scenario& scenario, const std::optional<StartingPieces>& pieces, Session& session,
                   const ReplayHooks& hooks) {
    // Store, videos and settings address are set ahead of both kinds of start, so the game finds
    // them in place.
    if (!scenario.store.empty()) session.WriteStore(scenario.store);
    if (scenario.videos) session.SetVideos(*scenario.videos, scenario.videoPlacements);
    session.SetSettingsAddress(scenario.settingsUrl);
    if (scenario.start == Scenario::Start::App) {
        if (scenario.hasLevel())
            if (auto r = session.ProvideLevel(scenario.levelText, scenario.levelNumber); !r.ok())
                return Malformed(r.error().message);
        if (auto started = session.StartApp(pieces); !started.ok()) return {1, {}, started.error().message};
        if (session.piecesError()) return Malformed(*session.piecesError());
    } else if (auto started = session.StartLevel(scenario.levelText, scenario.levelNumber, pieces); !started.ok()) {
        return Malformed(InSourceTerms(scenario, started.error().message));
    }
    if (!session.board()) return {1, {}, "the game scene did not start"};
    session.AwaitSettings();
    return scenario.scripted ? PlaySteps(scenario, session, hooks) : PlayMoves(scenario, session, hooks);
}

}  // namespace

ReplayOutcome Replay(const Scenario& scenario, const std::filesystem::path& dataDir, const ReplayHooks& hooks,
                     bool lean) {
    std::optional<StartingPieces> pieces;
    if (scenario.pieces) {
        auto parsed = StartingPieces::Parse(*scenario.pieces);
        if (!parsed.ok()) return Malformed("\"pieces\": " + parsed.error().message);
        pieces = std::move(*parsed);
    }
    // The catalogue's address is the program's setting, read when the game scene starts.
    CPModel::DefaultConfigFileUrl = scenario.promoUrl;
    // The address is a static setting, so it must be cleared on every way out. Declared before the
    // session, this guard is destroyed after it, and the address stays set for the session's whole
    // life.
    struct ClearPromo {
        ~ClearPromo() { CPModel::DefaultConfigFileUrl.clear(); }
    } clearPromo;
    Session session(scenario.seed, dataDir, lean);
    if (scenario.device) session.SetDevice(*scenario.device);
    if (scenario.clock) session.SetClock(*scenario.clock);
    session.SetPurchaseAnswer(scenario.purchases);
    // The started hook sees the device, clock and purchase answer already set, but not yet the
    // scenario's store. The finished hook also runs for failed plays, though not for pieces that
    // fail to parse above, as no session exists then.
    if (hooks.started) hooks.started(session);
    ReplayOutcome out = PlayScenario(scenario, pieces, session, hooks);
    if (hooks.finished) hooks.finished(session, out);
    return out;
}

fern::Result<Scenario> ReadScenarioFile(const std::filesystem::path& file) {
    auto text = fern::ReadInputFile(file, fern::kMaxInputFileBytes);
    if (!text.ok()) return fern::Error{text.error().message};
    auto scenario = ParseScenario(*text, file.parent_path());
    if (!scenario.ok()) return fern::Error{file.string() + ": " + scenario.error().message};
    return scenario;
}

ReplayOutcome ReplayFile(const std::filesystem::path& file, const std::filesystem::path& dataDir, bool lean,
                         const ReplayHooks& hooks) {
    auto scenario = ReadScenarioFile(file);
    if (!scenario.ok()) return Malformed(scenario.error().message);
    ReplayOutcome out = Replay(*scenario, dataDir, hooks, lean);
    // Only scenario errors get the file name. Those from ReadScenarioFile have already returned
    // above, so the name is not put in front twice.
    if (out.exitCode == 2) out.error = file.string() + ": " + out.error;
    return out;
}

}  // namespace fizz::sim
