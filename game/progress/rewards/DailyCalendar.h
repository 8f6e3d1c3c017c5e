// DailyCalendar: the look of the "DailyReward" scene — one tile per day with its prize, the day
// to claim picked out, the days already claimed in this run of the calendar ticked off, and the
// claim and close buttons.
// Not here: the rule of which day may be claimed (the engine's DailyRewards).
// Depends on: the engine (interface, rewards), DailyRewardMenu.
#pragma once

#include <vector>

#include "engine/engine/Engine.h"
#include "engine/ui/UI.h"

namespace fizz {

class DailyCalendar : public fern::Cloneable<DailyCalendar> {
public:
    /// Day tiles in order; each has the children "Icon" (Image), "Amount" and "Day" (Text),
    /// "Today" (the frame of the day to claim) and "Check" (a claimed day).
    std::vector<fern::Ref<fern::GameObject>> tiles;
    fern::Ref<fern::Button> claimButton;

    /// Claims today's prize and closes the calendar.
    void Claim();
    /// Closes the calendar.
    void Close();
    /// Fills the tiles from the game's calendar.
    void Refresh();
    static void Register(fern::TypeRegistry& types);

protected:
    void Start() override;
};

}  // namespace fizz
