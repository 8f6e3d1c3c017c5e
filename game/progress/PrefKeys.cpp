#include "game/progress/PrefKeys.h"

#include <array>
#include <cstdio>
#include <cstdlib>

namespace fizz {

std::string PrefKeys::LevelStarsKey(int level) {
    // Zero-padded to three digits; a sign goes before the padding, as the key form has always done.
    char digits[16];
    std::snprintf(digits, sizeof digits, "%03lld", std::llabs(static_cast<long long>(level)));
    return std::string("Level.") + (level < 0 ? "-" : "") + digits + ".StarsCount";
}

std::string PrefKeys::ScoreKey(int level) {
    return "Score" + std::to_string(level);
}

const std::string& PrefKeys::BoostKey(BoostType type) {
    // The boost strip asks for each stock every frame: the names are made into keys once.
    static const std::array<std::string, 8> keys = [] {
        std::array<std::string, 8> made;
        for (int i = 0; i < 8; ++i)
            made[static_cast<std::size_t>(i)] = NameOf(static_cast<BoostType>(i));
        return made;
    }();
    static const std::string none;
    const int i = static_cast<int>(type);
    return i >= 0 && i < 8 ? keys[static_cast<std::size_t>(i)] : none;
}

}  // namespace fizz
