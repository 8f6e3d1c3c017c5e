// RewardedAdsType: what a rewarded video started from a popup pays out.
// Not here: showing videos or granting rewards (the player store does that).
// Depends on: engine/scene/Registry.h (names for scene files).
#pragma once

#include <utility>
#include <vector>

#include "engine/scene/Registry.h"

namespace fizz {

enum class RewardedAdsType : int {
    GetLifes = 0,  ///< all lives back
    GetGems = 1,   ///< a few gems
    GetGoOn = 2,   ///< continue the failed level
};

}  // namespace fizz

namespace fern {
template <>
struct EnumNames<fizz::RewardedAdsType> {
    static const std::vector<std::pair<fizz::RewardedAdsType, const char*>>& Get() {
        static const std::vector<std::pair<fizz::RewardedAdsType, const char*>> names = {
            {fizz::RewardedAdsType::GetLifes, "GetLifes"},
            {fizz::RewardedAdsType::GetGems, "GetGems"},
            {fizz::RewardedAdsType::GetGoOn, "GetGoOn"},
        };
        return names;
    }
};
}  // namespace fern
