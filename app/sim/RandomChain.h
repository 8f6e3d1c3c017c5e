// RandomChain: a random legal chain on the board as it stands — pieces of one colour, each
// step to one of the eight cells around the last, no piece twice, no ingredient — for bots and
// the long-run tests.
// Not here: drawing it (Session) or judging how good it is.
// Depends on: game/board (LevelManager, Square), game/match/Item.
#pragma once

#include <random>
#include <utility>
#include <vector>

namespace fizz {
class LevelManager;
}

namespace fizz::sim {

/// A chain of 3 to `maxLength` cells, or empty when the board offers none. Draws only from
/// `rng`, never from the game's random source.
std::vector<std::pair<int, int>> RandomChain(const LevelManager& lm, std::mt19937& rng, int maxLength = 8);

}  // namespace fizz::sim
