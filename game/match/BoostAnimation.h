// BoostAnimation: the component of the bomb, shovel and energy effect objects. Their animation
// calls ShowEffect() when the boost strikes the cell and OnFinished() at its end, where the
// boost acts on the board and the board settles again.
// Not here: arming or spending the boost, creating the effect (LevelManager's boost state).
// Depends on: the engine, game/board (LevelManager, Square), game/match (BoostIcon, Item).
#pragma once

#include "engine/engine/Engine.h"
#include "engine/resources/Resources.h"
#include "game/match/BoostType.h"

namespace fizz {

class Square;

class BoostAnimation : public fern::Cloneable<BoostAnimation> {
public:
    fern::Ref<Square> square;        ///< the cell the boost was used on
    fern::Template appearingEffect;  ///< the flash left behind when the boost acts

    /// A firework at the effect, in the colour of the cell's piece.
    void ShowEffect();
    /// The boost acts: by the kind of the board's waiting boost (the argument is not consulted),
    /// then the board falls and refills and the effect object goes.
    void OnFinished(BoostType boostType);

    static void Register(fern::TypeRegistry& types);

private:
    void Blast(Square& centre);
    void Dig(Square& cell);
    void Strike(Square& cell);
};

}  // namespace fizz
