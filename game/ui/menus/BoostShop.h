// BoostShop: the shop of one boost — its picture, what it does and three packs with their
// counts and prices, written when a boost is chosen; a pack's buy button reads them back.
// Not here: spending the gems and filling the stock (AnimationManager::BuyBoost), opening the
// shop from an empty boost slot (the boost buttons).
// Depends on: the engine's interface, game/match/BoostType, game/ui/menus/AnimationManager.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "engine/engine/Engine.h"
#include "game/match/BoostType.h"

namespace fern {
class Image;
class Text;
}  // namespace fern

namespace fizz {

/// What the shop sells of one boost: picture, description, three packs.
struct BoostProduct {
    fern::SpriteRef icon = nullptr;
    std::string description;
    std::vector<int> count;      ///< three packs
    std::vector<int> GemPrices;  ///< their prices
};

class BoostShop : public fern::Cloneable<BoostShop> {
public:
    fern::Ref<fern::Image> icon;
    fern::Ref<fern::Text> description;
    BoostType boostType = BoostType::None;
    /// Indexed by the BoostType value, set on the scene.
    std::vector<BoostProduct> boostProducts;

    /// Shows the shop for `type` with its picture, description, counts ("x3") and prices.
    void SetBoost(BoostType type);
    /// `button` is the path of a pack under the popup ("Image/BuyBoost2"): its "Count" and
    /// "Price" texts say what is bought for how much.
    void BuyBoost(const std::string& button);

    static void Register(fern::TypeRegistry& types);
};

}  // namespace fizz

namespace fern {
template <>
struct FieldCodec<fizz::BoostProduct> {
    /// {"icon": "sprites/...", "description": "...", "count": [1, 3, 5], "GemPrices": [5, 12, 18]}
    static Result<void> Read(const Json& j, fizz::BoostProduct& v, LoadContext& ctx);
};
}  // namespace fern
