// ShopItem: one line of a purchase result — what was granted and how many.
// Not here: the grants (ShopReward), the panel that lists them (ShopCallbackView).
// Depends on: ShopItemIDs.
#pragma once

#include "game/progress/shop/ShopItemIDs.h"

namespace fizz {

/// One line of a purchase result: what was granted and how many.
struct ShopItem {
    ShopItem() = default;
    explicit ShopItem(ShopItemIDs id) : mItemID(id) {}
    ShopItem(ShopItemIDs id, int count) : mItemID(id), mCount(count) {}
    ShopItemIDs mItemID = ShopItemIDs::None;
    int mCount = 0;
};

}  // namespace fizz
