// ShowcaseTouch: shows where the pointer presses on the showcase scene — a marker follows the
// pointer while it is held, and each press is logged with its screen and world position.
// What it is for: checking by hand (or with xdotool) that mouse and touch reach the game.
// What it does not do: no chain or board input; that is the game's own.
// Depends on: engine/engine (input, camera).
#pragma once

#include "engine/engine/Engine.h"

namespace fizz::app {

class ShowcaseTouch : public fern::Cloneable<ShowcaseTouch> {
public:
    /// The object moved to the pointer; hidden until the first press.
    fern::Ref<fern::GameObject> marker;
    /// Presses seen so far.
    int presses = 0;
    static void Register(fern::TypeRegistry& types);

protected:
    void Start() override;
    void Update() override;
};

}  // namespace fizz::app
