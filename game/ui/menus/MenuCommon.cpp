/*
 * Gives the menus bounds-checked clip lookup and conversions between numbers and label text.
 */
#include "game/ui/menus/MenuCommon.h"

#include <cctype>
#include <charconv>
#include <cstdio>

#include "game/common/SoundBase.h"
#include "game/progress/map/LevelsMap.h"

namespace fizz::menus {

fern::ClipRef At(const std::vector<fern::ClipRef>& clips, std::size_t i) {
    return i < clips.size() ? clips[i] : nullptr;
}

void PlaySwish(std::size_t i) {
    if (SoundBase* s = SoundBase::Instance) s->PlaySound(At(s->swish, i));
}

std::string PriceText(float price) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", static_cast<double>(price));
    return buf;
}

// Drops the prefix first, then leading spaces, which from_chars would not skip itself: "x 3" with
// skip "x" reads 3, while " x3" reads 0. Parsing stops at the first character that is not part of
// the number, so "12 gems" reads 12; a value too large for int reads 0.
int NumberIn(const std::string& text, const std::string& skip) {
    std::string_view t(text);
    if (!skip.empty() && t.starts_with(skip)) t.remove_prefix(skip.size());
    while (!t.empty() && std::isspace(static_cast<unsigned char>(t.front()))) t.remove_prefix(1);
    int v = 0;
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    return ec == std::errc{} ? v : 0;
}

std::string Numbered(std::string_view prefix, int n, std::string_view suffix) {
    std::string out(prefix);
    out += std::to_string(n);
    out += suffix;
    return out;
}

int MapLevelCount() {
    return static_cast<int>(LevelsMap::GetMapLevels().size());
}

}  // namespace fizz::menus
