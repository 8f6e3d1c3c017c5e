// FixturePiece: finishes a starting piece placed from rows of tokens once the piece has
// started (a new piece chooses its own colour when it starts), then removes itself.
// Not here: reading the rows (StartingPieces).
// Depends on: the engine, game/match/Item.
#pragma once

#include "engine/engine/Engine.h"
#include "game/board/BoardTypes.h"

namespace fizz {

class FixturePiece : public fern::Cloneable<FixturePiece> {
public:
    ItemsTypes type = ItemsTypes::NONE;  ///< NONE, BOMB or INGREDIENT: the kinds finished here
    int color = 0;                       ///< the plain colour, or the ingredient's index

    static void Register(fern::TypeRegistry& types);

protected:
    void Start() override;
};

}  // namespace fizz
