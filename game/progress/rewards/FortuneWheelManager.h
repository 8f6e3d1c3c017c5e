// FortuneWheelManager: the prize wheel around the map — one free spin every 12 hours, paid spins
// for 3 gems, the prizes granted (gems, bombs, colour bombs) and the free-spin badge and map marker.
// Not here: the spinning and the draw (the engine's PrizeWheel on `controller`).
// Depends on: BonusGames, game/progress/InitScript.h; the shop only through a binding.
#pragma once

#include "game/progress/rewards/BonusGames.h"

namespace fizz {

class FortuneWheelManager : public fern::Cloneable<FortuneWheelManager, BonusGames> {
public:
    static constexpr const char* EXPIRATION_TIME_KEY = "wheelExpirationTime";
    static constexpr int kSpinPrice = 3;
    static constexpr float kFreeSpinHours = 12;

    fern::Ref<fern::Button> paidButton;
    fern::Ref<fern::Button> closeButton;
    fern::Ref<fern::GameObject> freeSpinImg;    ///< the free-spin badge
    fern::Ref<fern::GameObject> iconIndicator;  ///< the map's marker that a free spin waits
    /// How the shop is opened when a paid spin finds too few gems (bound with the scene).
    fern::MethodBinding openShop;

    void FreeSpin();
    /// With fewer than 3 gems opens the shop; otherwise a bought spin for 3 gems.
    void PaidSpin();
    void OneMoreSpeen();
    void AddGems(int number);
    void AddBomb(int number);
    void AddColorfulBomb(int number);
    /// After a spin: when it was the free one, the next is 12 hours away.
    void WheelEnd();
    void OnTimeOver() override;

    static void Register(fern::TypeRegistry& types);

protected:
    void Start() override;

private:
    void SetButtonsInteractable(bool interactable);
    void ShowPrize(int number, const std::string& what);
};

}  // namespace fizz
