// BoostType: the boosts a player can own, buy and take into a level.
// Not here: what a boost does on the board, the boost buttons, the stock itself (the
// player store keeps the stock under each value's name).
// Depends on: engine/scene/Registry.h (names for scene files).
#pragma once

#include <utility>
#include <vector>

#include "engine/scene/Registry.h"

namespace fizz {

enum class BoostType : int {
    ExtraMoves = 0,
    Stripes = 1,
    ExtraTime = 2,
    Bomb = 3,
    Colorful_bomb = 4,
    Shovel = 5,
    Energy = 6,
    None = 7,
};

/// The value's name ("ExtraMoves" … "None"); also the preference key of its stock.
/// Empty for values outside the type.
const char* NameOf(BoostType v);

}  // namespace fizz

namespace fern {
template <>
struct EnumNames<fizz::BoostType> {
    static const std::vector<std::pair<fizz::BoostType, const char*>>& Get();
};
}  // namespace fern
