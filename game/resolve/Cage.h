// Cage: the strength counter on a cage object. Each frame its text shows the cage strength of
// its cell as it was after the previous frame's updates (written again only when the cell says
// that value moved).
// Not here: damage to the cage (the cell does that).
// Depends on: the engine (interface text), game/board/Square.
#pragma once

#include "engine/engine/Engine.h"

namespace fern {
class Text;
}

namespace fizz {

class Square;

class Cage : public fern::Cloneable<Cage> {
public:
    fern::Ref<fern::Text> HP;  ///< the counter's text, set with the cage's template
    fern::Ref<Square> square;  ///< the cell, taken from the parent object when the cage starts

    /// The cell's strength moved: the counter shows it at its next Update.
    void StrengthMoved() { PauseHook(fern::FrameHook::Update, false); }

    static void Register(fern::TypeRegistry& types);

protected:
    void Start() override;
    void Update() override;
};

}  // namespace fizz
