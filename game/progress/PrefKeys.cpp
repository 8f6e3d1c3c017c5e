#include "game/progress/PrefKeys.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <cstdlib>

namespace fizz {

std::string PrefKeys::LevelStarsKey(int level) {
    // Zero-padded to three digits; a sign goes before the padding, as the key form has always done.
    // Put together by hand: the map reads every level's key each time it refreshes.
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, std::llabs(static_cast<long long>(level))).ptr;
    const std::size_t length = static_cast<std::size_t>(end - digits);
    std::string key = "Level.";
    key.reserve(key.size() + 1 + std::max<std::size_t>(3, length) + 11);
    if (level < 0) key += '-';
    if (length < 3) key.append(3 - length, '0');
    key.append(digits, length);
    key += ".StarsCount";
    return key;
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
