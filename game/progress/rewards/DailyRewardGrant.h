// DailyRewardGrant: turns a claimed day of the calendar into the player's stock — gems or a
// boost by the day's unit — and remembers the amount under "Reward".
// Not here: which day may be claimed (the engine's DailyRewards).
// Depends on: the engine (rewards), game/progress/InitScript.h.
#pragma once

#include <string>

#include "engine/engine/Engine.h"
#include "engine/services/Rewards.h"

namespace fizz {

class DailyRewardGrant : public fern::Cloneable<DailyRewardGrant> {
public:
    /// The calendar it listens to; its own object's when not set.
    fern::Ref<fern::DailyRewards> calendar;

    /// Grants `amount` of `unit` ("Gems", "Bomb", "Colorful Bomb", "Energy", "Extra Moves",
    /// "Extra Time", "Shovel", "Stripes") and writes the amount to "Reward"; false for an unknown unit.
    bool Grant(const std::string& unit, int amount);
    static void Register(fern::TypeRegistry& types);

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    fern::SignalToken token_ = 0;
};

}  // namespace fizz
