#include "game/progress/PrefKeys.h"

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

}  // namespace fizz
