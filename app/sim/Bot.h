// Bot: a player for `fernfizz-sim play`. A bot looks at the board as it stands when the game
// takes a chain and names the chain to draw; the session draws it through the pointer. Bots
// register themselves by name (one file each under bots/), so a new bot is one new file.
// Not here: playing a level (Play) or drawing (Session).
// Depends on: app/sim (Session), game/board.
#pragma once

#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "app/sim/Scenario.h"

namespace fizz {
class LevelManager;
}

namespace fizz::sim {

class Session;

/// A bot's move as the play goes on with it.
struct Move {
    std::vector<Cell> cells;  ///< the chain; empty when the bot sees none
    /// The bot drew the chain on the session itself and then waited as WaitForChain does;
    /// `ready` is what that wait answered.
    bool drawn = false;
    bool ready = false;
    /// The play goes on in a copy of this process (`copy`), which played the chain ahead and
    /// sends the finished play's line through `lineFrom`.
    int lineFrom = -1;
    int copy = -1;
    /// This process is such a copy: its finished play goes to `lineTo`, and it ends there.
    int lineTo = -1;
};

class Bot {
public:
    virtual ~Bot() = default;
    /// The chain to draw now, or empty when the bot sees none. Random choices come from `rng`
    /// only, never from the game's random source; the bot may run the session's game only
    /// in a copy of the process (see Lookahead), never the session itself.
    virtual std::vector<Cell> Choose(Session& session, std::mt19937& rng) = 0;
    /// The move to make now: by default Choose's chain, for the play to draw. A bot that plays
    /// chains ahead may play one on the session itself, or go on in the copy that played it.
    virtual Move Decide(Session& session, std::mt19937& rng) { return Move{.cells = Choose(session, rng)}; }
};

using BotFactory = std::function<std::unique_ptr<Bot>()>;

/// Registers a bot under `name`; the bots' own files call it through a static BotRegistration.
void RegisterBot(const std::string& name, BotFactory factory);
/// A new bot of that name, or null.
std::unique_ptr<Bot> MakeBot(const std::string& name);
/// The registered names, sorted.
std::vector<std::string> BotNames();

struct BotRegistration {
    BotRegistration(const std::string& name, BotFactory factory) { RegisterBot(name, std::move(factory)); }
};

/// A chain the board offers now and what drawing it would do at once, before any cascade.
struct Candidate {
    std::vector<Cell> cells;
    int goal = 0;   ///< goal units it takes off at once (block layers, cages, pieces asked for, ...)
    int score = 0;  ///< points it scores at once
};

/// Legal chains of 3 to `maxLength` pieces on the board as it stands, as the game's chain input
/// takes them: one colour, each step to one of the eight cells around the last, no piece twice,
/// no ingredient. The walk stops after `budget` steps, so a board of one colour still answers
/// quickly; the order follows the board alone.
std::vector<Candidate> Candidates(const LevelManager& lm, int maxLength = 12, int budget = 20000);

/// Goal units still to reach: block layers, cages or bombs left, pieces or ingredients still
/// asked for, or the points still missing on a score level.
int GoalLeft(const LevelManager& lm);

}  // namespace fizz::sim
