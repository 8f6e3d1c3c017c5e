// LevelManager: scoring and stars. Points with their floating numbers, the stars earned on the
// score bar, and the end-of-level bonus that turns the moves left into striped pieces before
// the level is declared won.
#include <algorithm>

#include "game/board/LevelManager.h"
#include "game/common/SoundBase.h"
#include "game/match/Item.h"
#include "game/play/ProgressBarScript.h"
#include "game/progress/InitScript.h"
#include "game/progress/PrefKeys.h"
#include "game/resolve/Flower.h"

namespace fizz {

namespace {

fern::GameObject* FindDescendant(fern::GameObject* root, std::string_view name) {
    if (!root) return nullptr;
    if (root->name == name) return root;
    for (fern::Transform* child : root->transform()->children())
        if (fern::GameObject* found = FindDescendant(child->gameObject(), name)) return found;
    return nullptr;
}

}  // namespace

// ---- points ----

void LevelManager::PopupScore(int value, fern::Vector3 pos, int color) {
    Score += value;
    UpdateBar();
    CheckStars();
    if (!showPopupScores || !popupScore) return;

    fern::GameObject* canvas = engine().Find("CanvasScore");
    fern::GameObject* number =
        engine().resources.Instantiate(popupScore, canvas ? canvas->transform() : nullptr);
    if (!number) return;
    number->transform()->SetPosition(pos);
    if (auto* text = number->GetComponentInChildren<fern::Text>(true)) {
        text->text = std::to_string(value);
        if (color >= 0 && color < static_cast<int>(scoresColors.size())) {
            text->color = scoresColors[static_cast<std::size_t>(color)];
            if (color < static_cast<int>(scoresColorsOutline.size()))
                text->outlineColor = scoresColorsOutline[static_cast<std::size_t>(color)];
        }
    }
    const float s = 1.0f / 1.5f;
    number->transform()->localScale = fern::Vector3(s, s, s);
    engine().Destroy(number, 1.4);
}

void LevelManager::UpdateBar() {
    ProgressBarScript* bar = ProgressBarScript::Instance;
    if (!bar) return;
    // A level without a third threshold has nothing left to earn.
    bar->UpdateDisplay(star3 > 0 ? static_cast<float>(Score) / static_cast<float>(star3) : 1.0f);
}

void LevelManager::CheckStars() {
    if (Score >= star1 && stars < 1) stars = 1;
    if (Score >= star2 && stars < 2) stars = 2;
    if (Score >= star3 && stars < 3) stars = 3;

    const int thresholds[3] = {star1, star2, star3};
    fern::Ref<fern::GameObject>* effects[3] = {&star1Anim, &star2Anim, &star3Anim};
    for (int k = 0; k < 3; ++k) {
        if (Score < thresholds[k]) continue;
        fern::GameObject* effect = effects[k]->get();
        if (!effect) continue;
        if (!effect->activeSelf())
            if (SoundBase* sound = SoundBase::Instance; sound && sound->getStarIngr)
                sound->PlaySound(sound->getStarIngr);
        effect->SetActive(true);
    }
}

// ---- the end of a won level ----

fern::Routine LevelManager::PreWinAnimationsCor() {
    if (InitScript* store = InitScript::Instance; store && !store->losingLifeEveryGame) store->AddLife(1);

    if (SoundBase* sound = SoundBase::Instance; sound && sound->complete.size() > 1)
        sound->PlaySound(sound->complete[1]);
    fern::Ref<fern::GameObject> banner;
    if (fern::GameObject* level = Level.get())
        if (fern::Transform* t = level->transform()->Find("Canvas/PreCompleteBanner"))
            banner = t->gameObject();
    if (banner) banner->SetActive(true);
    co_await fern::WaitSeconds(3);

    if (banner) banner->SetActive(false);
    const fern::GameObject* limit = FindDescendant(Level.get(), "Limit");
    const fern::Vector3 limitPos = limit ? InterfaceInWorld(*limit) : fern::Vector3();
    co_await fern::WaitSeconds(1);

    const bool moves = limitType == LIMIT::MOVES;
    const int n = moves ? std::clamp(Limit, 0, kMaxBonusFlowers) : kTimeBonusFlowers;
    // Each flower picks its own plain piece when it sets off; a board with fewer plain pieces
    // than flowers sends only as many.
    const int sent = std::min<int>(n, static_cast<int>(GetRandomItems(n).size()));
    for (int i = 0; i < sent; ++i) {
        if (moves) --Limit;
        if (fern::GameObject* o = GetFlowerFromPool()) {
            Flower* f = o->GetComponent<Flower>();
            if (fern::SpriteRenderer* image = f ? f->spriteRenderer.get() : nullptr)
                image->sortingLayerName = "UI";
            if (f) f->StartFly(limitPos, false);
        }
        co_await fern::WaitSeconds(0.5);
    }

    Limit = 0;
    while (CheckFlowerStillFly())
        co_await fern::WaitSeconds(0.3);

    // A special that survives being set off (a cage holds it) is not tried again, or the bonus
    // would never end.
    std::vector<fern::Ref<Item>> tried;
    auto nextSpecial = [this, &tried]() -> Item* {
        for (Item* piece : GetAllExtraItems())
            if (std::none_of(tried.begin(), tried.end(),
                             [piece](const fern::Ref<Item>& t) { return t.get() == piece; }))
                return piece;
        return nullptr;
    };
    while (Item* special = nextSpecial()) {
        tried.emplace_back(special);
        special->DestroyItem(false, "", false, true);
        DragBlocked(true);
        co_await fern::WaitSeconds(0.1);
        StartRoutine(FallingDown());
        co_await fern::WaitSeconds(1);
        while (DragBlocked())
            co_await fern::WaitFixedStep();
    }
    co_await fern::WaitSeconds(1);
    while (DragBlocked())
        co_await fern::WaitSeconds(0.2);

    fern::PlayerPrefs& prefs = engine().prefs;
    if (prefs.GetInt(PrefKeys::LevelStarsKey(currentLevel)) < stars) {
        if (InitScript* store = InitScript::Instance)
            store->SaveLevelStarsCount(currentLevel, stars);
        else
            prefs.SetInt(PrefKeys::LevelStarsKey(currentLevel), stars);
    }
    if (prefs.GetInt(PrefKeys::ScoreKey(currentLevel)) < Score)
        prefs.SetInt(PrefKeys::ScoreKey(currentLevel), Score);
    // A won level must survive the app being closed on the completion popup.
    if (auto r = prefs.Save(); !r.ok()) engine().log.Error(r.error().message);

    if (fern::GameObject* map = LevelsMap.get()) {
        map->SetActive(false);
        map->SetActive(true);
    }
    gameStatus(GameState::Win);
}

}  // namespace fizz
