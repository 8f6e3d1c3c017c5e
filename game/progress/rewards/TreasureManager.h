// TreasureManager: the treasure chest around the map — one chest opened every 6 hours, or again
// after a watched video; the prizes (a gem, a bomb, a colour bomb) and the chest's reminder.
// Not here: the chests themselves and the draw (the engine's ChestGame on `controller`).
// Depends on: BonusGames, game/progress/InitScript.h, game/services/GameNotification.h.
#pragma once

#include "game/progress/rewards/BonusGames.h"

namespace fizz {

class TreasureManager : public fern::Cloneable<TreasureManager, BonusGames> {
public:
    static constexpr const char* EXPIRATION_TIME_KEY = "expirationTime";
    static constexpr float kHours = 6;

    /// The map's chest button: clickable while a chest may be opened.
    fern::Ref<fern::Button> chestButton;
    /// The button that offers a video for one more chest (shown while a video is ready).
    fern::Ref<fern::GameObject> videoButton;

    void AddGem();
    void AddBomb();
    void AddColorfullBomb();
    /// After a chest: with no free play left the next is 6 hours away, with a reminder then.
    void TreasureEnd();
    /// After a watched video: one more chest.
    void CheckRewardedAds();
    /// Shows a rewarded video when one is ready; a finished one gives one more chest.
    void ShowVideo();
    void OnTimeOver() override;

    static void Register(fern::TypeRegistry& types);

protected:
    void Start() override;
    void Update() override;

private:
    void ShowPrize(const std::string& what);
    // The free play of the current wait was given back once its time passed.
    bool refilled_ = false;
};

}  // namespace fizz
