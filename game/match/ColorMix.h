// ColorMix: the colour-mix effect of the pre-game boost. Its animation recolours a third of the
// pieces (StartAction), bursts (Explosion) and, at its end, starts play (OnFinish).
// Not here: choosing or spending the boost (LevelManager::SetPreBoosts), the recolouring itself
// (LevelManager::SetColorToRandomItems).
// Depends on: the engine, game/board (LevelManager), game/common (SoundBase).
#pragma once

#include "engine/engine/Engine.h"

namespace fizz {

class ColorMix : public fern::Cloneable<ColorMix> {
public:
    /// A third of the pieces take one colour, one after another.
    void StartAction();
    /// The burst in the middle of the swirl.
    void Explosion();
    /// Play begins; the mix leaves with a last burst.
    void OnFinish();

    static void Register(fern::TypeRegistry& types);

protected:
    void OnEnable() override;

private:
    void Burst(const char* prefab);
};

}  // namespace fizz
