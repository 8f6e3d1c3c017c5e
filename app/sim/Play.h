// Play: `fernfizz-sim play` — plays levels with a bot through the same session code as a
// replay (pointer input, full timing, the board checker after every move) and writes one JSON
// line per play. Plays are numbered across the levels in the order given; play i of a level
// gets a seed made from the run's seed, the level's number and i, so a play's line is the
// same whichever process or shard plays it.
// Not here: the bots (Bot, bots/), reading the lines back (Report).
// Depends on: app/sim (Session, Bot, Scenario), game/board, JSON.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/base/Base.h"

namespace fizz::sim {

struct PlayOptions {
    std::vector<std::filesystem::path> levels;
    std::string bot = "greedy";
    int plays = 1;              ///< plays per level
    std::uint64_t seed = 1;     ///< the run's seed
    int jobs = 1;               ///< processes playing at once
    int shard = 1, shards = 1;  ///< this run plays the plays numbered shard - 1, shard - 1 + shards, ...
    bool progress = false;      ///< a progress line on standard error
    bool lean = true;           ///< plays on lean engines (Session's `lean`): the same lines, sooner
};

/// The seed of play `index` of level `levelNumber` in a run seeded with `runSeed`: below 2^31.
std::uint64_t PlaySeed(std::uint64_t runSeed, int levelNumber, int index);

/// One play of a level's text, numbered `levelNumber`, by the named bot on `seed`: the play's
/// line as a JSON object (see the README), or the error (unknown bot, a level that does not
/// load, a board the checker finds broken, a game that stops answering). `lean` plays it on a
/// lean engine, with the same line.
fern::Result<nlohmann::ordered_json> PlayOnce(const std::string& levelText, const std::string& levelSource,
                                              int levelNumber, const std::string& bot, std::uint64_t seed,
                                              int index = 0, bool lean = false);

/// Runs every play of the options and hands each line (without its newline) to `out` in play
/// order, whatever the number of jobs. The error names the play that failed.
fern::Result<void> RunPlays(const PlayOptions& options, const std::function<void(const std::string&)>& out);

/// `fernfizz-sim play ...` from the arguments after "play"; returns the exit status.
int PlayMain(const std::vector<std::string>& args);

}  // namespace fizz::sim
