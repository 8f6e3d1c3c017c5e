// PrePlay: the goal banner shown while a level is prepared; it shows the one panel that names
// the level's goal.
// Not here: opening or closing the banner (the play states and its AnimationManager), the goal
// counts themselves.
// Depends on: the engine, game/board (LevelManager).
#pragma once

#include "engine/engine/Engine.h"

namespace fizz {

class PrePlay : public fern::Cloneable<PrePlay> {
public:
    /// The six goal pictures.
    fern::Ref<fern::GameObject> blocksObject, ingrObject, cage, items, bomb, scoreTargetObject;

    /// Hides every panel and shows the one for the level's goal.
    void InitTargets();

    static void Register(fern::TypeRegistry& types);

protected:
    void OnEnable() override;
};

}  // namespace fizz
