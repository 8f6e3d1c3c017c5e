// AnimationManager: the win popup's stars and score count, and the fireworks of the win and
// reward popups.
#include "engine/anim/Animation.h"
#include "engine/ui/UI.h"
#include "game/board/LevelManager.h"
#include "game/common/SoundBase.h"
#include "game/ui/menus/AnimationManager.h"
#include "game/ui/menus/MenuCommon.h"

namespace fizz {

namespace {

constexpr int kScoreStep = 500;
constexpr int kFireworkCycles = 10;
constexpr float kFireworkReach = 10;

// Starts the burst of a firework again: its particles or its clip.
void Restart(fern::GameObject* firework) {
    for (auto* particles : firework->GetComponentsInChildren<fern::ParticleSystem>()) particles->Play();
    if (auto* clip = firework->GetComponent<fern::Animation>()) clip->Play();
}

}  // namespace

// Lights the won stars one at a time, half a second apart; star i plays entry i - 1 of the star
// sounds. The pause after the last star also delays the fireworks, which then run as their own
// routine while this one ends. Without a level no star is lit, but the fireworks still start.
fern::Routine AnimationManager::StarsRoutine() {
    const LevelManager* lm = LevelManager::THIS;
    // Held to 0..3 because the count picks child names and clip entries.
    const int won = lm ? std::clamp(lm->stars, 0, 3) : 0;
    for (int i = 1; i <= won; ++i) {
        SetChildActive(menus::Numbered("Image/Star", i, "/Star"), true);
        if (SoundBase* s = SoundBase::Instance) s->PlaySound(menus::At(s->star, static_cast<std::size_t>(i - 1)));
        co_await fern::WaitSeconds(0.5);
    }
    StartRoutine(FireworksRoutine());
}

fern::Routine AnimationManager::ScoreRoutine() {
    fern::GameObject* score = Child("Image/Score");
    fern::Text* text = score ? score->GetComponent<fern::Text>() : nullptr;
    const LevelManager* lm = LevelManager::THIS;
    if (!text || !lm) co_return;
    const int final = lm->Score;
    // Counts up from 0 in steps of 500: a score of 1200 shows 0, 500 and 1000, with one wait after
    // each.
    for (int shown = 0; shown <= final; shown += kScoreStep) {
        text->text = std::to_string(shown);
        co_await fern::WaitSeconds(0.00001);
    }
    // The steps end on the exact score only when it is a multiple of 500, so 1200 is written here.
    text->text = std::to_string(final);
}

fern::Routine AnimationManager::FireworksRoutine() {
    if (!fireworkTemplate) co_return;
    fern::Transform* parent = transform();
    auto point = [this] {
        const fern::Vector2 p = engine().cosmetic.insideUnitCircle() * (kFireworkReach * fireworkUnit);
        return fern::Vector3(p.x, p.y, 0);
    };
    auto place = [&point](fern::GameObject* o) {
        if (auto* rect = o->GetComponent<fern::RectTransform>())
            rect->anchoredPosition = fern::Vector2(point().x, point().y);
        else
            o->transform()->localPosition = point();
        Restart(o);
    };
    fern::Ref<fern::GameObject> pair[2];
    for (auto& f : pair) {
        f = engine().resources.Instantiate(fireworkTemplate, parent);
        if (fern::GameObject* o = f.get()) {
            // Kept in the member list as well, so ClearFireworks can remove the firework while
            // this routine is still waiting.
            fireworks_.push_back(f);
            place(o);
        }
    }
    // Ten cycles of two half-second waits last about 10 seconds; the two fireworks take turns, so
    // each moves and bursts once a second.
    for (int cycle = 0; cycle < kFireworkCycles; ++cycle)
        for (auto& f : pair) {
            co_await fern::WaitSeconds(0.5);
            // Looked up again after the wait, as ClearFireworks may have destroyed the firework
            // meanwhile.
            if (fern::GameObject* o = f.get()) place(o);
        }
    for (auto& f : pair)
        if (fern::GameObject* o = f.get()) engine().Destroy(o, 1.0);
}

void AnimationManager::ClearFireworks() {
    for (auto& f : fireworks_)
        if (fern::GameObject* o = f.get()) engine().Destroy(o);
    fireworks_.clear();
}

}  // namespace fizz
