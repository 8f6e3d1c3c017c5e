// MenuCommon: small pieces the popups share — their sounds, price texts, the number of levels
// on the map and the resources they load.
// Not here: any popup's own behaviour (AnimationManager and the companions).
// Depends on: the engine, game/common/SoundBase.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/engine/Engine.h"

namespace fizz::menus {

/// The object shown after the last level has been won.
inline constexpr const char* kCongratulations = "Prefabs/Menus/Congratulations";

/// Entry `i` of a clip set, or null.
fern::ClipRef At(const std::vector<fern::ClipRef>& clips, std::size_t i);
/// Plays entry `i` of the sound bank's swish clips (0 opening, 1 closing).
void PlaySwish(std::size_t i);
/// A price as the shops show it: "0.99", "4.99".
std::string PriceText(float price);
/// The whole number in a text ("x3" reads 3 with `skip` "x"); 0 when there is none.
int NumberIn(const std::string& text, const std::string& skip = {});
/// prefix + n + suffix ("Image/Star" 2 "/Star"), built piece by piece (GCC 12 misreads a literal
/// followed by std::to_string as an overflow).
std::string Numbered(std::string_view prefix, int n, std::string_view suffix = {});
/// The number of levels on the map (its markers).
int MapLevelCount();

}  // namespace fizz::menus
