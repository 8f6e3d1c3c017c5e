// Flower: the small flying object thrown by a lit chain piece; it hovers until the move has
// ended, then flies to a random plain piece and turns it into a striped piece.
// Not here: when a flower is thrown (the resolution routine) or the pool it comes from
// (LevelManager::GetFlowerFromPool).
// Depends on: the engine, game/board (LevelManager), game/match/Item.
#pragma once

#include "engine/engine/Engine.h"

namespace fizz {

class Item;

class Flower : public fern::Cloneable<Flower> {
public:
    fern::Ref<Item> item;  ///< the piece the flower flies to
    bool isFlying = false;
    fern::Ref<fern::ParticleSystem> particleSystem;  ///< the trail
    fern::Ref<fern::SpriteRenderer> spriteRenderer;  ///< shown while the flower is in use

    /// Takes the flower into use and starts FlyCor from `pos1` (5 units/s, 50 with `directFly`).
    void StartFly(fern::Vector3 pos1, bool directFly);
    /// The landing: the flower is free again and its target becomes striped.
    void AnimCallBack();
    /// True while the flower is in use (its object shown and its sprite drawn).
    bool InUse() const;

    static void Register(fern::TypeRegistry& types);

protected:
    void Awake() override;
    void Start() override;
    void Update() override;

private:
    fern::Routine FlyCor(fern::Vector3 pos1, bool directFly);
    void Free();
};

}  // namespace fizz
