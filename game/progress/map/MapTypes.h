// MapTypes: how the map's character goes to a chosen level and how a marker shows its stars.
// Not here: the map itself (LevelsMap).
// Depends on: engine/scene/Registry.h (names for scene files).
#pragma once

#include <utility>
#include <vector>

#include "engine/scene/Registry.h"

namespace fizz {

enum class TranslationType : int {
    Teleportation = 0,  ///< the character appears on the chosen level
    Walk = 1,           ///< the character walks there along the path
};

enum class StarsType : int {
    Separated = 0,
    Solid = 1,  ///< one picture per star count
};

}  // namespace fizz

namespace fern {
template <>
struct EnumNames<fizz::TranslationType> {
    static const std::vector<std::pair<fizz::TranslationType, const char*>>& Get() {
        static const std::vector<std::pair<fizz::TranslationType, const char*>> names = {
            {fizz::TranslationType::Teleportation, "Teleportation"},
            {fizz::TranslationType::Walk, "Walk"},
        };
        return names;
    }
};
template <>
struct EnumNames<fizz::StarsType> {
    static const std::vector<std::pair<fizz::StarsType, const char*>>& Get() {
        static const std::vector<std::pair<fizz::StarsType, const char*>> names = {
            {fizz::StarsType::Separated, "Separated"},
            {fizz::StarsType::Solid, "Solid"},
        };
        return names;
    }
};
}  // namespace fern
