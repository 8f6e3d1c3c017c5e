// MovesTime: the picture beside the limit counter, a footprint for a moves limit and a clock for
// a time limit, chosen one frame after it is shown (the level is loaded by then).
// Not here: the count itself (LimitCounter).
// Depends on: the engine (interface image), game/board/LevelManager.h.
#pragma once

#include <vector>

#include "engine/engine/Engine.h"
#include "engine/ui/UI.h"

namespace fizz {

class MovesTime : public fern::Cloneable<MovesTime> {
public:
    /// 0 the moves picture, 1 the time picture.
    std::vector<fern::SpriteRef> sprites;
    /// The image it sets; its own Image when not set with the scene.
    fern::Ref<fern::Image> image;

    static void Register(fern::TypeRegistry& types);

protected:
    void Awake() override;
    void OnEnable() override;

private:
    fern::Routine ShowNextFrame();
};

}  // namespace fizz
