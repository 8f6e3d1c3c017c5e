/*
 * Grants a bundle of gems and boosts in one call, by one of two routes: through the ShopReward on
 * the same object when there is one, otherwise straight into the player store. Both routes cover
 * the same seven amounts, so a new kind of item needs an entry in each.
 */
#include "game/progress/shop/PackageShop.h"

#include "game/progress/InitScript.h"
#include "game/progress/shop/ShopReward.h"

namespace fizz {

void PackageShop::UnlockPackage() {
    // On a product row the grants go through the row's reward, so the result panel lists them;
    // amounts of 0 are no row of it.
    if (ShopReward* reward = GetComponent<ShopReward>()) {
        // Pairs each amount with the ShopReward method that grants it; the order here is the order
        // in which the grants are made.
        const std::pair<int, void (ShopReward::*)(int)> grants[] = {
            {GemnsNumber, &ShopReward::AddGems},
            {BoostExtraMovesNumber, &ShopReward::AddExtraMovesBoost},
            {BoostStripesNumber, &ShopReward::AddStripesBoost},
            {BoostExtraTimeNumber, &ShopReward::AddExtraTimeBoost},
            {BoostBombNumber, &ShopReward::AddBombBoost},
            {BoostColorfulBombNumber, &ShopReward::AddColorfulBombBoost},
            {BoostShovelNumber, &ShopReward::AddShovelBoost},
        };
        // With 50 gems, 2 bombs and the rest at 0, this calls AddGems(50), then AddBombBoost(2),
        // and nothing else.
        for (const auto& [count, grant] : grants)
            if (count != 0) (reward->*grant)(count);
        // Without this return the direct grants below would follow as well.
        return;
    }
    InitScript* store = InitScript::Instance;
    if (!store) return;
    // On this route amounts of 0 are passed on too, since no result rows depend on them.
    store->AddGems(GemnsNumber);
    store->AddBoost(BoostType::ExtraMoves, BoostExtraMovesNumber);
    store->AddBoost(BoostType::Stripes, BoostStripesNumber);
    store->AddBoost(BoostType::ExtraTime, BoostExtraTimeNumber);
    store->AddBoost(BoostType::Bomb, BoostBombNumber);
    store->AddBoost(BoostType::Colorful_bomb, BoostColorfulBombNumber);
    store->AddBoost(BoostType::Shovel, BoostShovelNumber);
}

void PackageShop::Register(fern::TypeRegistry& types) {
    types.Register<PackageShop>("PackageShop")
        .Field("GemnsNumber", &PackageShop::GemnsNumber)
        .Field("BoostExtraMovesNumber", &PackageShop::BoostExtraMovesNumber)
        .Field("BoostStripesNumber", &PackageShop::BoostStripesNumber)
        .Field("BoostExtraTimeNumber", &PackageShop::BoostExtraTimeNumber)
        .Field("BoostBombNumber", &PackageShop::BoostBombNumber)
        .Field("BoostColorfulBombNumber", &PackageShop::BoostColorfulBombNumber)
        .Field("BoostShovelNumber", &PackageShop::BoostShovelNumber)
        .Method("UnlockPackage", &PackageShop::UnlockPackage);
}

}  // namespace fizz
