/*
 * Holds the table that pairs boost values with their names; NameOf searches the same table that
 * the registry gets through EnumNames.
 */
#include "game/match/BoostType.h"

namespace fern {

const std::vector<std::pair<fizz::BoostType, const char*>>& EnumNames<fizz::BoostType>::Get() {
    using fizz::BoostType;
    // Built once, on first use. A value added to the enum needs a row here, or NameOf returns an
    // empty text for it.
    static const std::vector<std::pair<BoostType, const char*>> names = {
        {BoostType::ExtraMoves, "ExtraMoves"},
        {BoostType::Stripes, "Stripes"},
        {BoostType::ExtraTime, "ExtraTime"},
        {BoostType::Bomb, "Bomb"},
        {BoostType::Colorful_bomb, "Colorful_bomb"},
        {BoostType::Shovel, "Shovel"},
        {BoostType::Energy, "Energy"},
        {BoostType::None, "None"},
    };
    return names;
}

}  // namespace fern

namespace fizz {

const char* NameOf(BoostType v) {
    for (const auto& [value, name] : fern::EnumNames<BoostType>::Get())
        if (value == v) return name;
    return "";
}

}  // namespace fizz
