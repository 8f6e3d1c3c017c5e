/*
 * Compares the link between pieces and cells from both ends and reports where the two disagree.
 * Check walks the pieces first and the cells second, and collects a text for each fault instead of
 * stopping at the first. AtRest asks whether anything is still moving or pending, and stops at the
 * first sign of it.
 */
#include "game/resolve/BoardInvariants.h"

#include <map>

#include "game/board/LevelManager.h"
#include "game/board/Square.h"
#include "game/match/Item.h"

namespace fizz {

namespace {

std::string At(const Square* cell) {
    if (!cell) return "(no cell)";
    std::string at = "(";  // appended: GCC 12 misreads "(" + std::to_string(...) as an overflow
    at += std::to_string(cell->col);
    at += ", ";
    at += std::to_string(cell->row);
    at += ")";
    return at;
}

// Searches by tag and not through the cells, so a piece that no cell holds is found too.
std::vector<const Item*> Pieces(const LevelManager& lm) {
    std::vector<const Item*> out;
    for (fern::GameObject* go : lm.engine().FindGameObjectsWithTag("Item"))
        if (const Item* piece = go->GetComponent<Item>()) out.push_back(piece);
    return out;
}

// A piece on its way out has given up its cell while its exit still plays, so Check must not
// report it as unheld.
bool Leaving(const Item& piece) {
    return piece.destroying || piece.leaving();
}

}  // namespace

std::vector<std::string> BoardInvariants::Check(const LevelManager& lm, bool moveEnded) {
    std::vector<std::string> faults;
    std::map<const Square*, const Item*> claimed;
    for (const Item* piece : Pieces(lm)) {
        if (Leaving(*piece)) continue;
        const Square* own = piece->square.get();
        if (!own) {
            faults.push_back("a piece has no cell");
            continue;
        }
        if (own->item.get() != piece)
            faults.push_back("the piece of cell " + At(own) + " is not held by that cell");
        // emplace keeps the first entry, so a false fresh means an earlier piece already named
        // this cell.
        if (auto [it, fresh] = claimed.emplace(own, piece); !fresh)
            faults.push_back("two pieces claim cell " + At(own));
    }
    std::map<const Item*, const Square*> holders;
    for (const Square* cell : lm.GetSquares()) {
        const Item* piece = cell->item.get();
        if (!piece) continue;
        if (!cell->CanGoInto()) faults.push_back("a piece stands on the blocked or missing cell " + At(cell));
        if (Leaving(*piece)) faults.push_back("cell " + At(cell) + " still holds a piece that is leaving");
        // Here the piece is the key: it->second is the cell that was seen first, and the message
        // can name both.
        if (auto [it, fresh] = holders.emplace(piece, cell); !fresh)
            faults.push_back("cells " + At(it->second) + " and " + At(cell) + " hold the same piece");
    }
    if (moveEnded && lm.DragBlocked()) faults.push_back("the board is still blocked after the move");
    return faults;
}

bool BoardInvariants::AtRest(const LevelManager& lm) {
    const GameState state = lm.gameStatus();
    if (state == GameState::PreWinAnimations || state == GameState::PreFailedBomb ||
        state == GameState::RegenLevel)
        return false;
    if (lm.DragBlocked() || lm.ingredientFly) return false;
    for (const Item* piece : Pieces(lm)) {
        if (Leaving(*piece) || piece->falling) return false;
        const Square* own = piece->square.get();
        if (!own) return false;
        // A resting piece stands at its cell's position shifted by -0.2 in z. The tolerance of
        // 0.001 absorbs rounding, while a piece 0.01 away still counts as moving.
        const fern::Vector3 rest = own->transform()->position() + fern::Vector3(0, 0, -0.2f);
        if (fern::Vector3::Distance(piece->transform()->position(), rest) > 1e-3f) return false;
    }
    return true;
}

}  // namespace fizz
