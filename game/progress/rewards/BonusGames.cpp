/*
 * Runs the wait for a free play from one stored time, expirationTime. SetTimer moves it forward
 * and saves it, and ReadTimer restores it. While enabled, Update compares it with the clock:
 * during the wait it writes the countdown, and afterwards TimeOver reaches OnTimeOver on each
 * check until the time is moved forward again. The remaining methods show the prize and pass
 * rewards to InitScript.
 */
#include "game/progress/rewards/BonusGames.h"

#include <cstdio>

#include "game/progress/InitScript.h"

namespace fizz {

void BonusGames::SetTimer(float hours, const std::string& key) {
    expirationTime = engine().clock.UtcNow().AddHours(hours);
    fern::PlayerPrefs& prefs = engine().prefs;
    prefs.SetString(key, expirationTime.ToStampText());
    // A failed save is just logged; the new time still holds in memory for this run.
    if (auto r = prefs.Save(); !r.ok()) engine().log.Error(r.error().message);
}

void BonusGames::ReadTimer(const std::string& key) {
    const fern::PlayerPrefs& prefs = engine().prefs;
    // A missing key or unreadable stamp leaves expirationTime as it was; its starting value, the
    // smallest date-time, counts as long passed.
    if (!prefs.HasKey(key)) return;
    auto stamp = fern::DateTime::ParseStampText(prefs.GetString(key));
    if (!stamp.ok()) {
        engine().log.Warning("\"" + key + "\": " + stamp.error().message + "; the bonus is ready");
        return;
    }
    expirationTime = *stamp;
}

std::string BonusGames::CountdownText(fern::TimeSpan left) {
    char text[64];
    // Days are tested first, so 1 day and 30 minutes reads "1d 0h" with the minutes dropped. Below
    // a day, zero hours picks the short form: 45 minutes 10 seconds reads "45m 10s".
    if (left.Days() > 0)
        std::snprintf(text, sizeof text, "%dd %dh", left.Days(), left.Hours());
    else if (left.Hours() <= 0)
        std::snprintf(text, sizeof text, "%dm %ds", static_cast<int>(left.TotalMinutes()), left.Seconds());
    else
        std::snprintf(text, sizeof text, "%dh %dm %ds", left.Hours(), left.Minutes(), left.Seconds());
    return text;
}

void BonusGames::TimeCount(fern::Text* expirationText) {
    if (expirationText) expirationText->text = CountdownText(expirationTimeSpan);
}

bool BonusGames::IsBonusReady() {
    // A UTC stamp is compared with UTC now; one of another kind is taken as written.
    expirationTimeSpan = TimeLeft();
    // Exactly zero left still counts as waiting. The span is stored before this test because
    // TimeCount prints it afterwards.
    if (expirationTimeSpan.TotalSeconds() < 0) {
        TimeOver.Emit();
        return true;
    }
    return false;
}

fern::TimeSpan BonusGames::TimeLeft() const {
    return expirationTime - engine().clock.UtcNow();
}

std::string BonusGames::LabelText() const {
    const fern::TimeSpan left = TimeLeft();
    return left.TotalSeconds() < 0 ? readyText : CountdownText(left);
}

void BonusGames::OnEnable() {
    // The token is kept so OnDisable can remove this very connection; without that, each re-enable
    // would add another OnTimeOver call.
    timeOverToken_ = TimeOver.Connect([this] { OnTimeOver(); });
}

void BonusGames::OnDisable() {
    TimeOver.Disconnect(timeOverToken_);
}

void BonusGames::ShowPrizeImage() {
    const fern::MiniGameController* c = Controller();
    // A negative or too large prize index leaves the reward picture unchanged.
    if (c && c->lastPrize() >= 0 && c->lastPrize() < static_cast<int>(c->prizes.size()))
        SetRewardImage(c->prizes[static_cast<std::size_t>(c->lastPrize())].sprite);
}

void BonusGames::Update() {
    if (!IsBonusReady()) TimeCount(expirationTimer.get());
}

void BonusGames::ShowPopup(const std::string& rewardName) {
    fern::GameObject* popup = winPopup.get();
    if (!popup) return;
    popup->SetActive(true);
    if (fern::Text* t = popup->GetComponentInChildren<fern::Text>(true)) t->text = "You won : " + rewardName;
}

void BonusGames::ShowPopup(int number, const std::string& rewardName) {
    // No space is put between the two: 3 and " gems" give "3 gems".
    ShowPopup(std::to_string(number) + rewardName);
}

void BonusGames::Open() {
    if (fern::GameObject* p = popup.get()) p->SetActive(true);
}

void BonusGames::ClosePopup() {
    // The local popup is winPopup and hides the member of the same name, which Open shows.
    if (fern::GameObject* popup = winPopup.get()) popup->SetActive(false);
}

void BonusGames::AddReward(BoostType boostType, int count) {
    // Without an InitScript instance nothing is granted.
    if (InitScript* store = InitScript::Instance) store->AddBoost(boostType, count);
}

void BonusGames::AddRewardGems(int count) {
    if (InitScript* store = InitScript::Instance) store->AddGems(count);
}

void BonusGames::SetRewardImage(fern::SpriteRef sprite) {
    if (fern::Image* img = rewardImage.get()) {
        img->sprite = sprite;
        // A null sprite hides the picture's object, and a later real one shows it again.
        img->gameObject()->SetActive(sprite != nullptr);
    }
}

// Reuses found_ while it still sits on the current controller object; pointing controller at
// another object triggers a new search. A failed search is repeated on the next call.
fern::MiniGameController* BonusGames::Controller() const {
    fern::GameObject* go = controller.get();
    if (!go) return nullptr;
    // Components are only ever added behind the others, so the first one found stays the first
    // while it lives on the same object.
    if (fern::MiniGameController* known = found_.get(); known && known->gameObject() == go) return known;
    fern::MiniGameController* c = go->GetComponent<fern::MiniGameController>();
    found_ = c;
    return c;
}

}  // namespace fizz
