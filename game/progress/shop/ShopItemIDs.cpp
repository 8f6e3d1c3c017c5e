/*
 * Ties each purchase-result id to its name and to the boost it stands for. NameOf searches the
 * single table that EnumNames holds, and the result panel compares those names with its row
 * objects' names, so a spelling changed here has to change in the scene too.
 */
#include "game/progress/shop/ShopItemIDs.h"

namespace fern {

const std::vector<std::pair<fizz::ShopItemIDs, const char*>>& EnumNames<fizz::ShopItemIDs>::Get() {
    using fizz::ShopItemIDs;
    // Built on the first call and kept until the program ends, so the returned reference and name
    // pointers stay valid.
    static const std::vector<std::pair<ShopItemIDs, const char*>> names = {
        {ShopItemIDs::gems, "gems"},
        {ShopItemIDs::ExtraMoves, "ExtraMoves"},
        {ShopItemIDs::Stripes, "Stripes"},
        {ShopItemIDs::ExtraTime, "ExtraTime"},
        {ShopItemIDs::Bomb, "Bomb"},
        {ShopItemIDs::Colorful_bomb, "Colorful_bomb"},
        {ShopItemIDs::Shovel, "Shovel"},
        {ShopItemIDs::Energy, "Energy"},
        {ShopItemIDs::None, "None"},
    };
    return names;
}

}  // namespace fern

namespace fizz {

const char* NameOf(ShopItemIDs v) {
    for (const auto& [value, name] : fern::EnumNames<ShopItemIDs>::Get())
        if (value == v) return name;
    return "";
}

BoostType BoostOf(ShopItemIDs v) {
    switch (v) {
        case ShopItemIDs::ExtraMoves: return BoostType::ExtraMoves;
        case ShopItemIDs::Stripes: return BoostType::Stripes;
        case ShopItemIDs::ExtraTime: return BoostType::ExtraTime;
        case ShopItemIDs::Bomb: return BoostType::Bomb;
        case ShopItemIDs::Colorful_bomb: return BoostType::Colorful_bomb;
        case ShopItemIDs::Shovel: return BoostType::Shovel;
        case ShopItemIDs::Energy: return BoostType::Energy;
        // Also catches numbers outside the enum, such as a cast 9.
        default: return BoostType::None;
    }
}

}  // namespace fizz
