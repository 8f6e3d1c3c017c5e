// Replay: `fernfizz-sim replay` — plays a scenario's chains on a fresh game and reports the
// board at rest afterwards as one line of JSON.
// Not here: reading the command line (Main.cpp).
// Depends on: app/sim (Scenario, Session).
#pragma once

#include <filesystem>
#include <string>

#include <functional>

#include "app/sim/Scenario.h"

namespace fizz::sim {

class Session;


/// What a replay gives back: the JSON line on success (exit 0); otherwise the message and the
/// exit code, 2 for a malformed scenario, 1 for a board that never came to rest.
struct ReplayOutcome {
    int exitCode = 0;
    std::string output;
    std::string error;
};

/// What a player of the scenario in a window hooks in: called once the session exists (before
/// the game starts), and before each move or step with its index.
struct ReplayHooks {
    std::function<void(Session&)> started;
    std::function<void(std::size_t)> beforeStep;
    /// Called when the play is over with its outcome, while the session still exists.
    std::function<void(Session&, const ReplayOutcome&)> finished;
};

/// Plays `scenario`; the preference store lives in `dataDir`, or in memory when it is empty.
/// `lean` plays it on a lean engine, with the same output.
ReplayOutcome Replay(const Scenario& scenario, const std::filesystem::path& dataDir = {},
                     const ReplayHooks& hooks = {}, bool lean = false);
/// Reads a scenario file: a scenario, a recording (cut short or not) or one line of
/// `fernfizz-sim play` output. The error names the file.
fern::Result<Scenario> ReadScenarioFile(const std::filesystem::path& file);
/// Reads the scenario file and plays it.
ReplayOutcome ReplayFile(const std::filesystem::path& file, const std::filesystem::path& dataDir = {},
                         bool lean = false, const ReplayHooks& hooks = {});

}  // namespace fizz::sim
