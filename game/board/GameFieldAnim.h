// GameFieldAnim: sits on GameField and receives the end of the board's appear animation.
// Not here: the animation itself (LevelManager::AnimateField builds and plays it).
// Depends on: the engine, game/board/LevelManager.
#pragma once

#include "engine/engine/Engine.h"

namespace fizz {

class GameFieldAnim : public fern::Cloneable<GameFieldAnim> {
public:
    /// The board has slid into place: boosts bought before the level come next.
    void EndAnimGamField();

    static void Register(fern::TypeRegistry& types);
};

}  // namespace fizz
