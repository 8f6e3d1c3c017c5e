/*
 * Adds the advertising types and the purchase dialog to a type registry by calling each class's
 * own Register; a type without a line here is not registered by this function.
 */
#include "game/GameTypes.h"
#include "game/progress/ads/AdRewardedVideoButton.h"
#include "game/progress/ads/AdRewardedVideoButtonLimit.h"
#include "game/progress/ads/RewardedVideoItemOnFail.h"
#include "game/services/Advertising.h"
#include "game/services/PurchaseDialog.h"

namespace fizz {

void RegisterServicesTypes(fern::TypeRegistry& types) {
    Advertising::Register(types);
    AdRewardedVideoButton::Register(types);
    AdRewardedVideoButtonLimit::Register(types);
    RewardedVideoItemOnFail::Register(types);
    PurchaseDialog::Register(types);
}

}  // namespace fizz
