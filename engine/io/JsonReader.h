// JsonReader: the game's own JSON files (scenes, prefabs, animation controllers) read into
// nlohmann's tree several times faster than nlohmann's own parser, which reads a character at a
// time through a string it grows, and was the larger part of the playtester's start.
// What it does not do: no different tree and no looser grammar: it accepts exactly what
// nlohmann's parser accepts with comments allowed and gives the same tree (numbers with the same
// types, the last of repeated keys). It leaves malformed text, and nesting over 256 deep, to
// nlohmann's parser, so what is refused is refused by the same rules.
// Depends on: nlohmann-json.
#pragma once

#include <string_view>

#include <nlohmann/json.hpp>

namespace fern {

/// Parses `text` (`//` and `/* */` comments allowed, a UTF-8 byte order mark skipped) into
/// `out`; false, with `out` discarded, when it is not valid JSON.
bool ReadJson(std::string_view text, nlohmann::json& out);

}  // namespace fern
