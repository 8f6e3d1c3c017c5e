/*
 * Finds a random chain by a depth-first walk over neighbouring pieces of one colour. RandomChain
 * shuffles the starts and draws a length, and a Walker extends each start through NextPieces until
 * one gives three pieces or more. The board is only read.
 */
#include "app/sim/RandomChain.h"

#include <algorithm>

#include "game/board/LevelManager.h"
#include "game/board/Square.h"
#include "game/match/Item.h"

namespace fizz::sim {

bool Chainable(const Item* piece) {
    return piece && piece->CurrentType != ItemsTypes::INGREDIENT;
}

int NextPieces(const LevelManager& lm, const std::vector<const Item*>& path, std::array<const Item*, 8>& out) {
    const Square* at = path.back()->square.get();
    int n = 0;
    for (int dr = -1; dr <= 1; ++dr)
        for (int dc = -1; dc <= 1; ++dc) {
            const Square* s = lm.GetSquare(at->col + dc, at->row + dr);
            const Item* piece = s ? s->item.get() : nullptr;
            if (!Chainable(piece) || piece->COLOR != path.front()->COLOR) continue;
            // Also drops the piece in the middle (dr and dc both 0), so at most eight pieces reach
            // `out`.
            if (std::find(path.begin(), path.end(), piece) != path.end()) continue;
            out[n++] = piece;
        }
    return n;
}

namespace {

struct Walker {
    const LevelManager& lm;
    std::mt19937& rng;
    int want;
    std::vector<const Item*> path;

    // Depth first with the neighbours in random order; stops at `want` pieces.
    bool Extend() {
        if (static_cast<int>(path.size()) >= want) return true;
        std::array<const Item*, 8> next;
        const int n = NextPieces(lm, path, next);
        std::shuffle(next.begin(), next.begin() + n, rng);
        for (int i = 0; i < n; ++i) {
            path.push_back(next[i]);
            if (Extend()) return true;
            path.pop_back();
        }
        // A dead end is good enough from three pieces on: wanting 6 and stuck at 4 gives 4, while
        // stuck at 2 steps back and tries another neighbour.
        return path.size() >= 3;
    }
};

}  // namespace

std::vector<std::pair<int, int>> RandomChain(const LevelManager& lm, std::mt19937& rng, int maxLength) {
    std::vector<const Item*> starts;
    for (const Item* piece : lm.GetItems())
        if (Chainable(piece)) starts.push_back(piece);
    std::shuffle(starts.begin(), starts.end(), rng);
    // A `maxLength` below 3 still asks for 3.
    const int want = std::uniform_int_distribution<int>(3, std::max(3, maxLength))(rng);
    for (const Item* start : starts) {
        Walker walk{lm, rng, want, {start}};
        if (!walk.Extend() || walk.path.size() < 3) continue;
        std::vector<std::pair<int, int>> cells;
        for (const Item* piece : walk.path)
            cells.emplace_back(piece->square->col, piece->square->row);
        return cells;
    }
    // Every start and every way on from it was tried, so no chain of three exists.
    return {};
}

}  // namespace fizz::sim
