/*
 * Plays the failure of a timed bomb as one routine on a helper found through Get. BombFailed
 * starts the routine, which goes through flight, shake and burst on fixed steps, then has the
 * board look for matches, removes spent bombs and calls back. The bomb is held by a Ref and looked
 * up again after each wait, since it may be destroyed while the routine sleeps.
 */
#include "game/resolve/AnimatorHelper.h"

#include <algorithm>

#include "game/board/LevelManager.h"
#include "game/match/Item.h"

namespace fizz {

thread_local AnimatorHelper* AnimatorHelper::Instance = nullptr;

namespace {

// Draws from the cube around the unit ball and rejects points outside the ball, which keeps the
// spread even: (0.9, 0.9, 0) has a squared length of 1.62 and is drawn again, (0.5, 0.5, 0.5) with
// 0.75 is kept.
fern::Vector3 InsideUnitSphere(fern::Random& random) {
    while (true) {
        const fern::Vector3 p(random.Range(-1.0f, 1.0f), random.Range(-1.0f, 1.0f),
                              random.Range(-1.0f, 1.0f));
        if (p.x * p.x + p.y * p.y + p.z * p.z <= 1.0f) return p;
    }
}

// Null when the object is gone or has no such child, so callers test the result before using it.
fern::GameObject* Glow(const fern::Ref<fern::GameObject>& obj) {
    fern::GameObject* o = obj.get();
    if (!o) return nullptr;
    fern::Transform* t = o->transform()->Find("BombSelection");
    return t ? t->gameObject() : nullptr;
}

void GlowOrder(const fern::Ref<fern::GameObject>& obj, int order) {
    if (fern::GameObject* glow = Glow(obj))
        for (auto* r : glow->GetComponentsInChildren<fern::SpriteRenderer>(true))
            r->sortingOrder = order;
}

}  // namespace

void AnimatorHelper::OnEnable() {
    Instance = this;
}

void AnimatorHelper::OnDestroy() {
    // Another helper may have taken the slot since; only the one that holds it clears it.
    if (Instance == this) Instance = nullptr;
}

// Tries the remembered helper, then a search of the scene, then a new component on the board's
// object. Comparing engines rejects a helper that belongs to another engine on the same thread.
// The result is null when there is no board or its object is inactive.
AnimatorHelper* AnimatorHelper::Get(fern::Engine& engine) {
    if (Instance && &Instance->engine() == &engine) return Instance;
    if (AnimatorHelper* found = engine.FindObjectOfType<AnimatorHelper>()) return Instance = found;
    LevelManager* lm = LevelManager::THIS;
    if (!lm || !lm->gameObject()->activeInHierarchy()) return nullptr;
    return Instance = lm->gameObject()->AddComponent<AnimatorHelper>();
}

void AnimatorHelper::BombFailed(fern::GameObject* obj, fern::Vector3 startPos, fern::Vector3 endPos,
                                float speed, std::function<void()> myCallback) {
    StartRoutine(BombFailedCor(obj, startPos, endPos, speed, std::move(myCallback)));
}

fern::Routine AnimatorHelper::BombFailedCor(fern::Ref<fern::GameObject> obj, fern::Vector3 startPos,
                                            fern::Vector3 endPos, float speed,
                                            std::function<void()> myCallback) {
    fern::Engine& eng = engine();
    const double start = eng.time.time;
    if (LevelManager* lm = LevelManager::THIS; lm && lm->gameStatus() == GameState::PreWinAnimations)
        speed = 10;
    GlowOrder(obj, 3);

    const float d = fern::Vector3::Distance(startPos, endPos);
    // A path of half a unit or less is skipped, which also keeps the division by d away from zero;
    // the bomb then shakes where it stands, at its own size.
    if (fern::GameObject* o = obj.get(); o && d > 0.5f) {
        const fern::Vector3 s0(o->transform()->localScale.x, o->transform()->localScale.y, 0);
        while (fern::GameObject* bomb = obj.get()) {
            // The share of the path covered: 2 s at speed 5 over 20 units gives 0.5, so the bomb
            // is halfway and 1.5 times its size.
            const float f = static_cast<float>(eng.time.time - start) * speed / d;
            const fern::Vector3 p = fern::Vector3::Lerp(startPos, endPos, f);
            bomb->transform()->SetPosition(fern::Vector3(p.x, p.y, 0));
            bomb->transform()->localScale = fern::Vector3::Lerp(s0, s0 * 2.0f, f);
            if (f >= 1) break;
            co_await fern::WaitFixedStep();
        }
    }

    if (fern::GameObject* o = obj.get()) {
        const double shakeStart = eng.time.time;
        const fern::Vector3 rest = o->transform()->position();
        // Loses 0.002 a step, so the shake is used up after about 15 steps.
        float intensity = 0.03f;
        while (eng.time.time - shakeStart < 1.0) {
            fern::GameObject* bomb = obj.get();
            if (!bomb) break;
            bomb->transform()->SetPosition(rest + InsideUnitSphere(eng.cosmetic) * intensity);
            bomb->transform()->SetRotation(eng.cosmetic.Range(-intensity, intensity) * 0.2f);
            // The shake dies down and stays still rather than swinging back up past zero.
            intensity = std::max(0.0f, intensity - 0.002f);
            co_await fern::WaitFixedStep();
        }
    }

    // Only the sprite is hidden here; the object has to stay, because the glow that grows next is
    // its child.
    if (fern::GameObject* o = obj.get())
        if (Item* piece = o->GetComponent<Item>())
            if (fern::SpriteRenderer* image = piece->sprRenderer.get()) image->SetEnabled(false);
    GlowOrder(obj, 5);
    const double burstStart = eng.time.time;
    while (eng.time.time - burstStart < 1.0) {
        co_await fern::WaitFixedStep();
        const auto dt = static_cast<float>(eng.time.deltaTime);
        if (fern::GameObject* glow = Glow(obj)) {
            fern::Transform* t = glow->transform();
            t->localScale = t->localScale + fern::Vector3(25 * dt, 25 * dt, 25 * dt);
            t->localPosition.Set(&fern::Vector3::z, t->localPosition.z + 150 * dt);
        }
    }

    if (fern::GameObject* glow = Glow(obj)) glow->SetActive(false);
    if (LevelManager* lm = LevelManager::THIS) {
        lm->FindMatches();
        for (Item* piece : lm->GetItems())
            if (piece->CurrentType == ItemsTypes::BOMB && piece->bombTimer < 1)
                eng.Destroy(piece->gameObject());
    }
    if (fern::GameObject* glow = Glow(obj)) eng.Destroy(glow);
    // Reached even when the bomb vanished on the way: the stages above skip their work for a lost
    // bomb but do not leave the routine. An empty callback is allowed.
    callbackFct = std::move(myCallback);
    if (callbackFct) callbackFct();
}

void AnimatorHelper::Register(fern::TypeRegistry& types) {
    types.Register<AnimatorHelper>("AnimatorHelper");
}

}  // namespace fizz
