// AnimatorHelper: generic animations of scene objects that call back when they end; today the
// flight, shake and burst of a timed bomb that went off.
// Not here: deciding that a bomb fails (Item::BombTick) or what the failure leads to (the
// callback given by the caller).
// Depends on: the engine, game/board (LevelManager), game/match/Item.
#pragma once

#include <functional>

#include "engine/engine/Engine.h"

namespace fizz {

class AnimatorHelper : public fern::Cloneable<AnimatorHelper> {
public:
    /// The scene's helper; set when it is enabled.
    static thread_local AnimatorHelper* Instance;

    /// The callback of the animation that ended last.
    std::function<void()> callbackFct;

    /// Starts BombFailedCor on this helper.
    void BombFailed(fern::GameObject* obj, fern::Vector3 startPos, fern::Vector3 endPos, float speed,
                    std::function<void()> myCallback);
    /// The bomb flies from `startPos` to `endPos` at `speed` units per second while doubling its
    /// size, shakes for 1 s, bursts for 1 s, and is removed with every other spent bomb; then
    /// the resolution runs once more and `myCallback` is invoked. Advances on fixed steps.
    fern::Routine BombFailedCor(fern::Ref<fern::GameObject> obj, fern::Vector3 startPos, fern::Vector3 endPos,
                                float speed, std::function<void()> myCallback);

    /// The helper of this engine's scene, created on the board controller when the scene has none.
    static AnimatorHelper* Get(fern::Engine& engine);

    static void Register(fern::TypeRegistry& types);

protected:
    void OnEnable() override;
    void OnDestroy() override;
};

}  // namespace fizz
