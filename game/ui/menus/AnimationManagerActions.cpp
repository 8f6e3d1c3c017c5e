// AnimationManager: the operations bound to the popups' buttons.
#include "engine/anim/Animation.h"
#include "engine/ui/UI.h"
#include "game/board/LevelManager.h"
#include "game/common/SoundBase.h"
#include "game/progress/InitScript.h"
#include "game/progress/PrefKeys.h"
#include "game/progress/shop/Shop.h"
#include "game/ui/menus/AnimationManager.h"
#include "game/ui/menus/MenuCommon.h"

namespace fizz {

namespace {

// Gems the pre-game-over popup asks to play on.
constexpr int kPreGameOverCost = 12;

// The text of the object at `path` under `root`, or empty.
std::string TextAt(fern::GameObject* root, const std::string& path) {
    // Each step passes null on, so an empty path, a missing object or one without a Text component
    // ends in an empty string.
    fern::Transform* t = root && !path.empty() ? root->transform()->Find(path) : nullptr;
    const auto* text = t ? t->gameObject()->GetComponent<fern::Text>() : nullptr;
    return text ? text->text : std::string();
}

}  // namespace

// One button handler for several popups: the object's name decides what play means, and other
// names only get the click sound.
void AnimationManager::Play() {
    PlaySoundButton();
    LevelManager* lm = LevelManager::THIS;
    if (!lm) return;
    if (Is("MenuPreGameOver")) {
        // Exactly 12 gems are enough; with 11 the shop opens and this popup stays up.
        if (InitScript::Gems >= kPreGameOverCost) {
            if (InitScript* store = InitScript::Instance) store->SpendGems(kPreGameOverCost);
            lm->gameStatus(GameState::WaitAfterClose);
            // Hide is used instead of CloseMenu, because for this popup CloseMenu would call
            // ShowGameOver although the player has just paid to go on.
            Hide();
        } else {
            BuyGems();
        }
    } else if (Is("MenuFailed")) {
        lm->gameStatus(GameState::Map);
    } else if (Is("MenuPlay")) {
        // At least one life is needed to start; without one the life shop is offered and the state
        // does not change.
        if (InitScript::Lifes >= 1) {
            lm->gameStatus(GameState::PrepareGame);
            CloseMenu();
        } else {
            BuyLifeShop();
        }
    } else if (Is("MenuPause")) {
        // CloseMenu comes first because it can move a paused game to WaitAfterClose; Playing is
        // set afterwards so that it is the final state.
        CloseMenu();
        lm->gameStatus(GameState::Playing);
    }
}

void AnimationManager::Again() {
    if (InitScript::Lifes < 1) {
        BuyLifeShop();
        return;
    }
    PlaySoundButton();
    if (LevelManager* lm = LevelManager::THIS) lm->gameStatus(GameState::PrepareGame);
    // Must be set before CloseMenu; otherwise closing the failure popup would set Map over the
    // PrepareGame chosen above.
    keepGaming = true;
    CloseMenu();
}

// The real work is in CloseMenu, which for MenuComplete stores and offers the next level.
void AnimationManager::Next() {
    PlaySoundButton();
    CloseMenu();
}

void AnimationManager::BackToMap() {
    engine().time.timeScale = 1;
    // GameOver replaces a Pause state before CloseMenu runs, so CloseMenu does not take this for a
    // return to play.
    if (LevelManager* lm = LevelManager::THIS) lm->gameStatus(GameState::GameOver);
    CloseMenu();
}

void AnimationManager::PlayTutorial() {
    PlaySoundButton();
    if (LevelManager* lm = LevelManager::THIS) lm->gameStatus(GameState::Playing);
}

void AnimationManager::BuyGems() {
    PlaySoundButton();
    OpenShopScene();
}

void AnimationManager::OpenShopScene() {
    // The shop scene goes on top of the game; a game without it has the gem shop popup.
    if (!engine().resources.Locate(std::string("scenes/") + Shop::kScene, {".json"}).empty()) {
        Shop::Open(engine(), false);
        return;
    }
    ShowPopup(engine(), "GemsShop");
}

void AnimationManager::BuyLifeShop() {
    PlaySoundButton();
    InitScript* store = InitScript::Instance;
    // The life shop is shown only below the cap: with a cap of 5 and 5 lives, nothing opens.
    if (store && InitScript::Lifes < store->CapOfLife) ShowPopup(engine(), "LiveShop");
}

void AnimationManager::BuyLife(const std::string& button) {
    PlaySoundButton();
    // The price is the number in the "Price" label itself, so changing that text changes what is
    // charged.
    const int price = menus::NumberIn(TextAt(gameObject(), button + "/Price"));
    InitScript* store = InitScript::Instance;
    if (store && InitScript::Gems >= price) {
        store->SpendGems(price);
        store->RestoreLifes();
        CloseMenu();
    } else {
        OpenShopScene();
    }
}

void AnimationManager::BuyFailed(const std::string& /*button*/) {
    LevelManager* lm = LevelManager::THIS;
    InitScript* store = InitScript::Instance;
    // The cost comes from LevelManager's FailedCost, the same value PriceKeepPlayCounter shows,
    // and not from the button.
    if (lm && store && InitScript::Gems >= lm->FailedCost) {
        store->SpendGems(lm->FailedCost);
        GoOnFailed();
    } else {
        OpenShopScene();
    }
}

// Does not take payment; BuyFailed does that first. The popup closes only when LevelManager runs
// the callback, with keepGaming set so that the map is not chosen.
void AnimationManager::GoOnFailed() {
    LevelManager* lm = LevelManager::THIS;
    if (!lm) return;
    lm->GoOnFailed([this] {
        // A popup that is not up (a video watched elsewhere) has nothing to close.
        if (!gameObject()->activeInHierarchy()) return;
        keepGaming = true;
        CloseMenu();
    });
}

// Lets the clip that WaitForGiveUp stopped run on to its end.
void AnimationManager::GiveUp() {
    if (fern::Animator* banner = GetComponent<fern::Animator>()) banner->speed = 1;
}

// Holds the clip at its current frame until GiveUp or a closing sets the speed back to 1.
void AnimationManager::WaitForGiveUp() {
    if (fern::Animator* banner = GetComponent<fern::Animator>()) banner->speed = 0;
    ShowVideoIfReady("Image/Video");
}

void AnimationManager::BuyBoost(BoostType boostType, int price, int count) {
    PlaySoundButton();
    InitScript* store = InitScript::Instance;
    if (store && InitScript::Gems >= price) {
        if (SoundBase* s = SoundBase::Instance) s->PlaySound(s->cash);
        store->SpendGems(price);
        store->BuyBoost(boostType, price, count);
        CloseMenu();
    } else {
        BuyGems();
    }
}

void AnimationManager::ShowAds() {
    InitScript* store = InitScript::Instance;
    if (!store) return;
    // The reward kind is set before the video is asked for; from a popup not named here, the
    // previous kind stays.
    if (Is("GemsShop"))
        store->currentReward = RewardedAdsType::GetGems;
    else if (Is("LiveShop"))
        store->currentReward = RewardedAdsType::GetLifes;
    else if (Is("MenuFailed"))
        store->currentReward = RewardedAdsType::GetGoOn;
    store->ShowRewardedAds();
    // MenuFailed stays open, because closing it here without keepGaming would send the game to the
    // map.
    if (!Is("MenuFailed")) CloseMenu();
}

void AnimationManager::GoRate() {
    if (InitScript* store = InitScript::Instance; store && !store->RateURL.empty())
        if (auto r = engine().services.urlOpener->Open(store->RateURL); !r.ok())
            engine().log.Error(r.error().message);
    // The rated mark is stored even when there is no address or opening it failed.
    engine().prefs.SetInt(PrefKeys::kRated, 1);
    if (auto r = engine().prefs.Save(); !r.ok()) engine().log.Error(r.error().message);
}

void AnimationManager::Info() {
    ShowPopup(engine(), "Tutorial");
    CloseMenu();
}

void AnimationManager::ShowInfo() {
    ShowPopup(engine(), "BoostInfo");
}

void AnimationManager::ShowGameOver() {
    if (SoundBase* s = SoundBase::Instance) s->PlaySound(menus::At(s->gameOver, 1));
    LevelManager* lm = LevelManager::THIS;
    fern::GameObject* level = lm ? lm->Level.get() : nullptr;
    // The banner belongs to the level's own canvas, so FindPopup, which searches "CanvasGlobal",
    // is not used here.
    if (fern::Transform* banner = level ? level->transform()->Find("Canvas/MenuGameOver") : nullptr)
        banner->gameObject()->SetActive(true);
}

}  // namespace fizz
