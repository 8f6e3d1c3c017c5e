// CameraSizeBasedOnResolution: a developer's aid — F4 sizes the main camera as the map does
// and F5 as the board does, for the window's current shape, to check a layout by hand after
// resizing the window.
// Not here: the sizing the game does itself (LevelManager::SetupGameCamera, EnableMap).
// Depends on: the engine (keys, camera, screen).
#pragma once

#include "engine/engine/Engine.h"

namespace fizz {

class CameraSizeBasedOnResolution : public fern::Cloneable<CameraSizeBasedOnResolution> {
public:
    float baseSizeForMap = 18;
    float baseAspectForMap = 1.78f;
    float baseSizeForGame = 12;
    float baseAspectForGame = 1.78f;
    /// Below this height-to-width ratio (tablet shapes) the board's base size grows by 3.
    float lowerTabletAspect = 1.35f;

    /// The window's height over its width, rounded to two decimals (0 without a window).
    float Aspect() const;
    /// The map camera's size for the current window.
    float MapSize() const;
    /// The board camera's size for the current window.
    float GameSize() const;

    static void Register(fern::TypeRegistry& types);

protected:
    void Update() override;
};

}  // namespace fizz
