// ShopItemIDs: what one line of a purchase result shows — gems or one kind of boost. The row
// objects of the shop's result panel are named after these values.
// Not here: the grants themselves (ShopReward) or the rows (ShopCallbackView).
// Depends on: engine/scene/Registry.h (names for scene files), game/match/BoostType.h.
#pragma once

#include <utility>
#include <vector>

#include "engine/scene/Registry.h"
#include "game/match/BoostType.h"

namespace fizz {

enum class ShopItemIDs : int {
    gems = 0,
    ExtraMoves = 1,
    Stripes = 2,
    ExtraTime = 3,
    Bomb = 4,
    Colorful_bomb = 5,
    Shovel = 6,
    Energy = 7,
    None = 8,
};

/// The value's name ("gems", "ExtraMoves" … "None"); empty for values outside the type.
const char* NameOf(ShopItemIDs v);
/// The boost a row stands for; BoostType::None for gems and None.
BoostType BoostOf(ShopItemIDs v);
}  // namespace fizz

namespace fern {
template <>
struct EnumNames<fizz::ShopItemIDs> {
    static const std::vector<std::pair<fizz::ShopItemIDs, const char*>>& Get();
};
}  // namespace fern
