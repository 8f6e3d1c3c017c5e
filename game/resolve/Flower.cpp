/*
 * Carries a flower from its throw to a random piece. StartFly takes the flower into use and starts
 * FlyCor, which waits until the board is no longer blocked, picks a target, sets its NextType and
 * flies there. AnimCallBack then frees the flower and calls ChangeType on the target. Free hides
 * the sprite, which is what makes InUse false again.
 */
#include "game/resolve/Flower.h"

#include <cmath>

#include "game/board/LevelManager.h"
#include "game/match/Item.h"

namespace fizz {

void Flower::Awake() {
    if (!spriteRenderer) spriteRenderer = GetComponent<fern::SpriteRenderer>();
    if (!particleSystem) particleSystem = GetComponentInChildren<fern::ParticleSystem>(true);
}

void Flower::Start() {
    if (fern::ParticleSystem* trail = particleSystem.get()) trail->Stop();
}

void Flower::Update() {
    if (!isFlying) return;
    transform()->Rotate(1000.0f * static_cast<float>(engine().time.deltaTime));
    fern::Vector3 p = transform()->position();
    // FlyCor writes positions whose z comes from the two end points, so z is put back to -15 on
    // each frame of the flight.
    p.z = -15;
    transform()->SetPosition(p);
}

bool Flower::InUse() const {
    const fern::SpriteRenderer* image = spriteRenderer.get();
    return gameObject()->activeInHierarchy() && image && image->enabled();
}

void Flower::StartFly(fern::Vector3 pos1, bool directFly) {
    isFlying = true;
    if (!gameObject()->activeSelf()) gameObject()->SetActive(true);
    if (fern::SpriteRenderer* image = spriteRenderer.get()) image->SetEnabled(true);
    StartRoutine(FlyCor(pos1, directFly));
}

void Flower::Free() {
    isFlying = false;
    item = nullptr;
    if (fern::ParticleSystem* trail = particleSystem.get()) trail->Stop();
    if (fern::SpriteRenderer* image = spriteRenderer.get()) image->SetEnabled(false);
}

fern::Routine Flower::FlyCor(fern::Vector3 pos1, bool directFly) {
    co_await fern::WaitFixedStep();
    transform()->SetPosition(pos1);
    co_await fern::WaitWhile([] { return LevelManager::THIS && LevelManager::THIS->DragBlocked(); });

    LevelManager* lm = LevelManager::THIS;
    // The target is picked after the wait, from the board as the move has left it. With no
    // candidate the flower is freed without a landing.
    const std::vector<Item*> found = lm ? lm->GetRandomItems(1) : std::vector<Item*>{};
    if (found.empty()) {
        Free();
        co_return;
    }
    item = found.front();
    fern::Ref<Item> target = item;
    target->NextType =
        engine().random.Range(0, 2) == 0 ? ItemsTypes::VERTICAL_STRIPPED : ItemsTypes::HORIZONTAL_STRIPPED;
    const fern::Vector3 end = target->transform()->position();

    const float speed = directFly ? 50.0f : 5.0f;
    const float d = fern::Vector3::Distance(pos1, end);
    if (fern::ParticleSystem* trail = particleSystem.get()) {
        trail->gravityModifier = 0.1f;
        trail->Play();
    }
    const double start = engine().time.time;
    float f = 0;
    while (f < 1) {
        co_await fern::WaitFixedStep();
        Item* piece = target.get();
        if (piece && piece->awaken) {
            // The player took the target into a chain: it stays plain and the flower picks anew.
            piece->NextType = ItemsTypes::NONE;
            // Starts a new flight from the current position, which waits for the board and picks
            // again. This routine must end here, or two of them would steer the same flower.
            StartFly(transform()->position(), directFly);
            co_return;
        }
        // The share of the path flown: 0.4 s at speed 5 over 4 units gives 0.5. With d at 0 and no
        // time passed, 0 / 0 is NaN, hence the test; the d <= 0 case then ends the flight in one
        // step.
        f = static_cast<float>(engine().time.time - start) * speed / d;
        if (std::isnan(f)) f = 0;
        // A target removed meanwhile (a line took it) still draws the flower to where it stood.
        if (d <= 0) f = 1;
        transform()->SetPosition(fern::Vector3::Lerp(pos1, end, f));
    }
    if (fern::ParticleSystem* trail = particleSystem.get()) trail->gravityModifier = 0;
    AnimCallBack();
}

void Flower::AnimCallBack() {
    // Read before Free, which clears item.
    Item* target = item.get();
    Free();
    if (target) target->ChangeType();
    // The move that threw the flower has long cleared DragBlocked; the flag now belongs to
    // whatever move is under way, so the landing leaves it alone.
}

void Flower::Register(fern::TypeRegistry& types) {
    types.Register<Flower>("Flower")
        .Field("isFlying", &Flower::isFlying)
        .Field("particleSystem", &Flower::particleSystem)
        .Field("spriteRenderer", &Flower::spriteRenderer)
        .Method("AnimCallBack", &Flower::AnimCallBack);
}

}  // namespace fizz
