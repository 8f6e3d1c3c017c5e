// GUIEvents: the buttons outside the popups — settings (and any popup toggled the same way),
// pause during play, and the start button that loads the game; social buttons hide themselves
// because the game has no social feature.
// Not here: what the popups do once shown (AnimationManager).
// Depends on: the engine, game/board (LevelManager), game/common (SoundBase).
#pragma once

#include <string>

#include "engine/engine/Engine.h"

namespace fizz {

class GUIEvents : public fern::Cloneable<GUIEvents> {
public:
    /// Shows the popup `menu` (its name under "CanvasGlobal") when hidden, hides it when shown.
    void Settings(const std::string& menu);
    /// Shows "MenuPause" while the level is played.
    void Pause();
    /// Shows the child "Loading" and loads the game scene.
    void Play();

    static void Register(fern::TypeRegistry& types);

protected:
    void Update() override;
};

}  // namespace fizz
