// SetupScene: the start scene's one job — loading the game's main scene when it starts.
// Not here: what the main scene does on loading (the board controller and the player store).
// Depends on: the engine (scenes).
#pragma once

#include <string>

#include "engine/engine/Engine.h"

namespace fizz {

class SetupScene : public fern::Cloneable<SetupScene> {
public:
    std::string sceneToLoad = "game";

    static void Register(fern::TypeRegistry& types);

protected:
    void Start() override;
};

}  // namespace fizz
