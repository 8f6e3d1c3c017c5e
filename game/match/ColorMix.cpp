/*
 * Runs a short recolouring effect in steps: a sound on enable, the recolouring, a burst, and a
 * finish that sets the level to Playing and destroys the object. Register exposes the last three
 * by name so that an animation can call them.
 */
#include "game/match/ColorMix.h"

#include "game/board/LevelManager.h"
#include "game/common/SoundBase.h"

namespace fizz {

namespace {

// Takes a member pointer instead of a clip, so the clip is read only once Instance is known to be
// non-null; without a SoundBase nothing plays.
void Play(fern::ClipRef SoundBase::*clip) {
    if (SoundBase* sound = SoundBase::Instance) sound->PlaySound(sound->*clip);
}

}  // namespace

void ColorMix::OnEnable() {
    Play(&SoundBase::boostBomb);
}

void ColorMix::StartAction() {
    if (LevelManager* lm = LevelManager::THIS) lm->SetColorToRandomItems();
    Play(&SoundBase::boostColorReplace);
}

void ColorMix::Explosion() {
    Burst("Prefabs/Effects/bomb_selection");
    Play(&SoundBase::explosion);
}

void ColorMix::OnFinish() {
    if (LevelManager* lm = LevelManager::THIS) lm->gameStatus(GameState::Playing);
    Burst("Prefabs/Effects/boom");
    engine().Destroy(gameObject());
}

void ColorMix::Burst(const char* prefab) {
    LevelManager* lm = LevelManager::THIS;
    if (fern::GameObject* burst = lm ? lm->CreateEffect(prefab, transform()->position()) : nullptr)
        engine().Destroy(burst, 0.5);
}

void ColorMix::Register(fern::TypeRegistry& types) {
    types.Register<ColorMix>("ColorMix")
        .Method("StartAction", &ColorMix::StartAction)
        .Method("Explosion", &ColorMix::Explosion)
        .Method("OnFinish", &ColorMix::OnFinish);
}

}  // namespace fizz
