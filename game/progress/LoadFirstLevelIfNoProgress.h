// LoadFirstLevelIfNoProgress: sends a brand-new player straight into level 1. It sits in the
// start scene and outlives it; once the game scene's player store and board controller exist,
// a game with no stars on level 1 opens that level and prepares it without the pre-play popup.
// Not here: the map's own progress (stars per level are read from the preference store).
// Depends on: the engine, game/board/LevelManager.h, game/progress/InitScript.h.
#pragma once

#include "engine/engine/Engine.h"

namespace fizz {

class LoadFirstLevelIfNoProgress : public fern::Cloneable<LoadFirstLevelIfNoProgress> {
public:
    static void Register(fern::TypeRegistry& types);

protected:
    void Awake() override;
    void Start() override;

private:
    fern::Routine WaitAndLoad();
};

}  // namespace fizz
