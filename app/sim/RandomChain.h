// RandomChain: a random legal chain on the board as it stands — pieces of one colour, each
// step to one of the eight cells around the last, no piece twice, no ingredient — for bots and
// the long-run tests.
// Not here: drawing it (Session) or judging how good it is.
// Depends on: game/board (LevelManager, Square), game/match/Item.
#pragma once

#include <array>
#include <random>
#include <utility>
#include <vector>

namespace fizz {
class Item;
class LevelManager;
}

namespace fizz::sim {

/// A piece a chain may hold: any piece but an ingredient.
bool Chainable(const Item* piece);

/// The pieces that may extend `path` (not empty): on one of the eight cells around its last
/// piece, of its first piece's colour, not in it yet; in row, then column order. Fills `out`
/// and returns how many there are.
int NextPieces(const LevelManager& lm, const std::vector<const Item*>& path, std::array<const Item*, 8>& out);

/// A chain of 3 to `maxLength` cells, or empty when the board offers none. Draws only from
/// `rng`, never from the game's random source.
std::vector<std::pair<int, int>> RandomChain(const LevelManager& lm, std::mt19937& rng, int maxLength = 8);

}  // namespace fizz::sim
