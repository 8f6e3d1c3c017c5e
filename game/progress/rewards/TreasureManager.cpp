/*
 * Drives a treasure chest that opens again after a wait or a finished video. Start reads the
 * stored timer and locks the chest button while the wait runs. The prize methods grant and show
 * one item, TreasureEnd begins the next wait once no free play is left, and OnTimeOver unlocks the
 * chest, with refilled_ limiting it to one refill per wait. CheckRewardedAds gives a play outside
 * the timer, and Update decides whether the video button is shown.
 */
#include "game/progress/rewards/TreasureManager.h"

#include "game/progress/InitScript.h"
#include "game/services/GameNotification.h"

namespace fizz {

using Tidemark::Notifications::GameNotification;

void TreasureManager::Start() {
    ReadTimer(EXPIRATION_TIME_KEY);
    if (!IsBonusReady()) {
        if (fern::Button* b = chestButton.get()) b->interactable = false;
        if (fern::MiniGameController* c = Controller()) {
            c->SetFreePlays(0);
            c->SetStartOnEnable(true);
        }
        TimeCount(expirationTimer.get());
    }
}

void TreasureManager::Update() {
    // This override replaces the base class's update, so that has to be called explicitly.
    BonusGames::Update();
    if (fern::GameObject* video = videoButton.get()) {
        InitScript* store = InitScript::Instance;
        const fern::MiniGameController* c = Controller();
        // Offered once this chest's play is over and no free one is left.
        const bool offer = store && c && !c->playing() && c->GetFreePlays() == 0 && c->spins == 0 &&
                           store->GetRewardedVideoReady();
        // Compared first, so SetActive is called only when the offer appears or disappears, not on
        // every frame.
        if (video->activeSelf() != offer) video->SetActive(offer);
    }
}

void TreasureManager::ShowPrize(const std::string& what) {
    ShowPrizeImage();
    ShowPopup(what);
}

void TreasureManager::AddGem() {
    AddRewardGems(1);
    ShowPrize("Gem");
}

void TreasureManager::AddBomb() {
    AddReward(BoostType::Bomb, 1);
    ShowPrize("Bomb");
}

void TreasureManager::AddColorfullBomb() {
    AddReward(BoostType::Colorful_bomb, 1);
    ShowPrize("Colorful Bomb");
}

void TreasureManager::TreasureEnd() {
    fern::MiniGameController* c = Controller();
    if (!c) return;
    // With a free play left the round is not over: the timer, the reminder and the chest button
    // stay untouched.
    if (c->GetFreePlays() > 0) {
        c->SetStartOnEnable(false);
        return;
    }
    SetTimer(kHours, EXPIRATION_TIME_KEY);
    // Reset together with the new timer, so that OnTimeOver gives one play when this wait ends.
    // Left at true, it would block every later refill.
    refilled_ = false;
    // Coming back cancels everything, so this only fires for a player who stays away.
    GameNotification::ClearNotifications();
    // The delay is in seconds: 6 * 3600 = 21600, the same wait as kHours. The two values are
    // written separately, so a change to one needs the same change to the other.
    GameNotification::ScheduleNotification(21600, "Treasure", "Treasure is ready ! Open chest !",
                                           fern::Color::white(), fern::NotificationIcon::Event);
    if (fern::Button* b = chestButton.get()) b->interactable = false;
    c->SetStartOnEnable(true);
    IsBonusReady();
    TimeCount(expirationTimer.get());
}

void TreasureManager::CheckRewardedAds() {
    fern::MiniGameController* c = Controller();
    if (!c) return;
    // The rewarded mark and the single free play are set before the next play is prepared.
    // OnTimeOver takes the mark off again.
    c->SetRewardedPlay(true);
    c->SetFreePlays(1);
    c->PrepareNextPlay();
}

void TreasureManager::ShowVideo() {
    InitScript* store = InitScript::Instance;
    if (!store || !store->GetRewardedVideoReady()) return;
    // The result arrives through a callback, and the chest may be gone by then. The callback
    // therefore holds a Ref and asks it again, doing nothing when it yields null; a result other
    // than Finished gives no chest.
    fern::Ref<TreasureManager> self(this);
    engine().services.videoAds->Show(store->rewardedVideoZone, [self](fern::AdResult result) {
        if (result == fern::AdResult::Finished)
            if (TreasureManager* chest = self.get()) chest->CheckRewardedAds();
    });
}

void TreasureManager::OnTimeOver() {
    if (fern::Button* b = chestButton.get()) b->interactable = true;
    // Every frame while the chest is ready: the label is written only when it differs.
    if (fern::Text* t = expirationTimer.get(); t && t->text != readyText) t->text = readyText;
    fern::MiniGameController* c = Controller();
    if (!c) return;
    c->SetRewardedPlay(false);
    // The wait is over: the chest may be opened again (once, not on every check).
    if (!refilled_ && !c->playing()) {
        // Raises the count to at least 1 without lowering it: 0 becomes 1, 2 stays 2. The flag is
        // set only here, so a wait that ends during a play is refilled by a later call, once that
        // play is over.
        c->SetFreePlays(std::max(c->GetFreePlays(), 1));
        refilled_ = true;
    }
}

void TreasureManager::Register(fern::TypeRegistry& types) {
    auto b = types.Register<TreasureManager>("TreasureManager");
    Fields(b)
        .Field("chestButton", &TreasureManager::chestButton)
        .Field("videoButton", &TreasureManager::videoButton)
        .Method("AddGem", &TreasureManager::AddGem)
        .Method("AddBomb", &TreasureManager::AddBomb)
        .Method("AddColorfullBomb", &TreasureManager::AddColorfullBomb)
        .Method("TreasureEnd", &TreasureManager::TreasureEnd)
        .Method("CheckRewardedAds", &TreasureManager::CheckRewardedAds)
        .Method("ShowVideo", &TreasureManager::ShowVideo)
        .Method("OnTimeOver", &TreasureManager::OnTimeOver);
}

}  // namespace fizz
