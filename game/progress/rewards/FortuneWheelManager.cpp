/*
 * Runs a prize wheel on top of a mini-game controller and a stored wait timer. Start reads the
 * timer and hides the free-spin signs while the wait lasts; OnTimeOver brings them back with one
 * free play. FreeSpin and PaidSpin start the controller and lock the buttons, the prize methods
 * grant and show what was won, and WheelEnd unlocks the buttons and begins a new wait if the old
 * one was over.
 */
#include "game/progress/rewards/FortuneWheelManager.h"

#include "game/progress/InitScript.h"

namespace fizz {

void FortuneWheelManager::Start() {
    ReadTimer(EXPIRATION_TIME_KEY);
    if (!IsBonusReady()) {
        if (fern::GameObject* badge = freeSpinImg.get()) badge->SetActive(false);
        if (fern::GameObject* marker = iconIndicator.get()) marker->SetActive(false);
        if (fern::MiniGameController* c = Controller()) c->SetFreePlays(0);
        TimeCount(expirationTimer.get());
    }
}

void FortuneWheelManager::SetButtonsInteractable(bool interactable) {
    if (fern::Button* b = paidButton.get()) b->interactable = interactable;
    if (fern::Button* b = closeButton.get()) b->interactable = interactable;
}

void FortuneWheelManager::FreeSpin() {
    fern::MiniGameController* c = Controller();
    // The badge and the buttons change only after StartGame has accepted, so a refused spin leaves
    // them as they were.
    if (!c || !c->StartGame()) return;
    if (fern::GameObject* badge = freeSpinImg.get()) badge->SetActive(false);
    SetButtonsInteractable(false);
}

void FortuneWheelManager::PaidSpin() {
    fern::MiniGameController* c = Controller();
    // A running spin is ruled out before the gems are looked at, so a press during it neither
    // opens the shop nor buys anything.
    if (!c || c->playing()) return;
    if (InitScript::Gems < kSpinPrice) {
        openShop.Invoke();
        return;
    }
    // The spin is added first so that StartGame has one to use, and the gems are taken only once
    // the start has succeeded. A player with exactly 3 gems gets this far, since 3 < 3 is false;
    // with 2 the shop binding is invoked instead.
    c->AddSpins(1);
    if (!c->StartGame()) return;
    if (InitScript* store = InitScript::Instance) store->SpendGems(kSpinPrice);
    SetButtonsInteractable(false);
}

void FortuneWheelManager::OneMoreSpeen() {
    // The extra spin costs no gems: it is added to the controller and then started through
    // FreeSpin.
    if (fern::MiniGameController* c = Controller()) c->AddSpins(1);
    FreeSpin();
}

void FortuneWheelManager::ShowPrize(int number, const std::string& what) {
    // The buttons are unlocked here as well as in WheelEnd, so they work again from whichever
    // comes first. The reward itself has already been granted by the caller.
    SetButtonsInteractable(true);
    ShowPrizeImage();
    ShowPopup(number, what);
}

void FortuneWheelManager::AddGems(int number) {
    AddRewardGems(number);
    ShowPrize(number, " Gems");
}

void FortuneWheelManager::AddBomb(int number) {
    AddReward(BoostType::Bomb, number);
    ShowPrize(number, " Bombs");
}

void FortuneWheelManager::AddColorfulBomb(int number) {
    AddReward(BoostType::Colorful_bomb, number);
    ShowPrize(number, " Colorful Bombs");
}

void FortuneWheelManager::WheelEnd() {
    SetButtonsInteractable(true);
    // The timer had run out, so the spin just used was the free one.
    if (!IsBonusReady()) return;
    // The check above has to see the old timer, because this call replaces it. A paid spin 5 hours
    // into the wait returns at that check, and the remaining 7 hours run on unchanged.
    SetTimer(kFreeSpinHours, EXPIRATION_TIME_KEY);
    if (fern::MiniGameController* c = Controller()) c->SetFreePlays(0);
    if (fern::GameObject* badge = freeSpinImg.get()) badge->SetActive(false);
    if (fern::GameObject* marker = iconIndicator.get()) marker->SetActive(false);
    IsBonusReady();
    TimeCount(expirationTimer.get());
}

void FortuneWheelManager::OnTimeOver() {
    // This runs repeatedly while the wheel is ready, so the free plays are set to 1 and not added
    // to, which would pile them up.
    fern::MiniGameController* c = Controller();
    // Not while a spin runs: the free play it took is not given back.
    if (c && !c->playing()) c->SetFreePlays(1);
    // A missing controller counts as not playing, so the badge still appears then. During a spin
    // it is left alone, which keeps it hidden after FreeSpin.
    if (fern::GameObject* badge = freeSpinImg.get(); badge && !(c && c->playing())) badge->SetActive(true);
    // Every frame while the wheel is ready: the label is written only when it differs.
    if (fern::Text* t = expirationTimer.get(); t && t->text != readyText) t->text = readyText;
    if (fern::GameObject* marker = iconIndicator.get()) marker->SetActive(true);
}

void FortuneWheelManager::Register(fern::TypeRegistry& types) {
    auto b = types.Register<FortuneWheelManager>("FortuneWheelManager");
    Fields(b)
        .Field("paidButton", &FortuneWheelManager::paidButton)
        .Field("closeButton", &FortuneWheelManager::closeButton)
        .Field("freeSpinImg", &FortuneWheelManager::freeSpinImg)
        .Field("iconIndicator", &FortuneWheelManager::iconIndicator)
        .Field("openShop", &FortuneWheelManager::openShop)
        .Method("FreeSpin", &FortuneWheelManager::FreeSpin)
        .Method("PaidSpin", &FortuneWheelManager::PaidSpin)
        .Method("OneMoreSpeen", &FortuneWheelManager::OneMoreSpeen)
        .Method("AddGems", &FortuneWheelManager::AddGems)
        .Method("AddBomb", &FortuneWheelManager::AddBomb)
        .Method("AddColorfulBomb", &FortuneWheelManager::AddColorfulBomb)
        .Method("WheelEnd", &FortuneWheelManager::WheelEnd)
        .Method("OnTimeOver", &FortuneWheelManager::OnTimeOver);
}

}  // namespace fizz
