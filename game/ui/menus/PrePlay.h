// PrePlay: the goal banner shown while a level is prepared; it shows the one panel that names
// the level's goal.
// Not here: opening or closing the banner (the play states and its AnimationManager), the goal
// counts themselves.
// Depends on: the engine, game/board (LevelManager).
#pragma once

#include <vector>

#include "engine/engine/Engine.h"

namespace fizz {

class PrePlay : public fern::Cloneable<PrePlay> {
public:
    /// The six goal pictures.
    fern::Ref<fern::GameObject> blocksObject, ingrObject, cage, items, bomb, scoreTargetObject;
    /// Pictures of the piece colours, for the slots of an ITEMS goal ("Items/Item1" ...).
    std::vector<fern::SpriteRef> colours;

    /// Hides every panel and shows the one for the level's goal, each picture with the amount
    /// it asks for.
    void InitTargets();

    static void Register(fern::TypeRegistry& types);

protected:
    void OnEnable() override;

private:
    /// The amounts under the pictures (and the pictures of the collect and colour slots).
    void ShowAmounts();
};

}  // namespace fizz
