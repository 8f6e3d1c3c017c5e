// BonusGames: what the prize wheel and the treasure chest share — the free play's timer kept in
// the preference store, its countdown label, the prize popup and the reward grants.
// Not here: the plays themselves (the engine's mini-games) and what each feature does when its
// timer runs out (FortuneWheelManager, TreasureManager).
// Depends on: the engine (clock, preference store, interface, mini-games), game/progress/InitScript.h.
#pragma once

#include <string>

#include "engine/engine/Engine.h"
#include "engine/services/Rewards.h"
#include "engine/ui/UI.h"
#include "game/match/BoostType.h"

namespace fizz {

class BonusGames : public fern::Component {
public:
    static constexpr const char* readyText = "Ready";

    /// The object holding the mini-game (a PrizeWheel or a ChestGame).
    fern::Ref<fern::GameObject> controller;
    /// The prize popup; its first text child receives the message.
    fern::Ref<fern::GameObject> winPopup;
    fern::Ref<fern::Text> expirationTimer;
    fern::Ref<fern::Image> rewardImage;
    /// The feature's popup, shown by Open (the map's button).
    fern::Ref<fern::GameObject> popup;
    /// When the free play is next available (UTC); the smallest date-time when never stored.
    fern::DateTime expirationTime;
    /// expirationTime - now at the last check.
    fern::TimeSpan expirationTimeSpan;
    /// Raised on every check that finds the time passed.
    fern::InstanceSignal<> TimeOver;

    /// expirationTime = now (UTC) + hours, its stamp written under `key` and saved.
    void SetTimer(float hours, const std::string& key);
    /// Writes the countdown of expirationTimeSpan into `expirationText` (see CountdownText).
    void TimeCount(fern::Text* expirationText);
    /// "2d 5h" from a day on, "0m 59s" under an hour, "5h 3m 9s" in between.
    static std::string CountdownText(fern::TimeSpan left);
    /// Shows winPopup with "You won : " + rewardName.
    void ShowPopup(const std::string& rewardName);
    /// Shows winPopup with "You won : " + number + rewardName.
    void ShowPopup(int number, const std::string& rewardName);
    /// Hides winPopup.
    void ClosePopup();
    /// Shows the feature's popup.
    void Open();
    void AddReward(BoostType boostType, int count);
    void AddRewardGems(int count);
    void SetRewardImage(fern::SpriteRef sprite);
    /// The timer check: true (and TimeOver raised) once expirationTime has passed.
    bool IsBonusReady();
    /// The mini-game of `controller`, or null.
    fern::MiniGameController* Controller() const;
    /// What is left of the wait now (negative once it has passed); no event is raised.
    fern::TimeSpan TimeLeft() const;
    /// The label's text now: "Ready" or the countdown; no event is raised.
    std::string LabelText() const;
    /// What the feature does once its time has passed (connected to TimeOver while enabled).
    virtual void OnTimeOver() = 0;

protected:
    // The mini-game last found on `controller`: the timers ask for it several times a frame.
    mutable fern::Ref<fern::MiniGameController> found_;
    /// Reads expirationTime from `key` when stored.
    void ReadTimer(const std::string& key);
    /// The picture of the prize the last play landed on.
    void ShowPrizeImage();
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;
    template <typename T>
    static fern::ClassBuilder<T>& Fields(fern::ClassBuilder<T>& b) {
        return b.Field("controller", &BonusGames::controller)
            .Field("winPopup", &BonusGames::winPopup)
            .Field("expirationTimer", &BonusGames::expirationTimer)
            .Field("rewardImage", &BonusGames::rewardImage)
            .Field("popup", &BonusGames::popup)
            .Method("ClosePopup", &BonusGames::ClosePopup)
            .Method("Open", &BonusGames::Open);
    }

private:
    fern::SignalToken timeOverToken_ = 0;
};

}  // namespace fizz
