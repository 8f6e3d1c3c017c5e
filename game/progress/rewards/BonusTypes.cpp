/*
 * Registers the bonus and notification components in one call by passing the same registry to the
 * Register method of each type.
 */
#include "game/GameTypes.h"
#include "game/progress/rewards/DailyCalendar.h"
#include "game/progress/rewards/DailyRewardGrant.h"
#include "game/progress/rewards/DailyRewardMenu.h"
#include "game/progress/rewards/FortuneWheelManager.h"
#include "game/progress/rewards/TenLevelReward.h"
#include "game/progress/rewards/TreasureManager.h"
#include "game/services/GameNotification.h"
#include "game/services/NotificationTest.h"

namespace fizz {

// A type added to this group needs its own line here, since the list is written out by hand. The
// last two come from another namespace, hence their full names.
void RegisterBonusTypes(fern::TypeRegistry& types) {
    FortuneWheelManager::Register(types);
    TreasureManager::Register(types);
    TenLevelReward::Register(types);
    DailyRewardMenu::Register(types);
    DailyRewardGrant::Register(types);
    DailyCalendar::Register(types);
    Tidemark::Notifications::NotificationMain::Register(types);
    Tidemark::Notifications::NotificationTest::Register(types);
}

}  // namespace fizz
