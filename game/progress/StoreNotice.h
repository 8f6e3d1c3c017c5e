// StoreNotice: a band at the top of the window telling the player, once at start, what went
// wrong with the saved progress (a damaged store replaced by its backup, a data folder that
// cannot be written). It hides itself after a few seconds and survives scene changes.
// Not here: finding out what went wrong (the engine's preference store does).
// Depends on: the engine (resources, interface text).
#pragma once

#include <string>
#include <string_view>

#include "engine/engine/Engine.h"
#include "engine/ui/UI.h"

namespace fizz {

class StoreNotice : public fern::Cloneable<StoreNotice> {
public:
    static constexpr const char* kPrefab = "Prefabs/Common/StoreNotice";
    fern::Ref<fern::Text> label;  ///< where the sentence goes, set with the prefab

    /// Shows `sentence` in a new notice from kPrefab, kept across scene loads; null (and a log
    /// line) when the prefab cannot be built.
    static fern::GameObject* Show(fern::Engine& engine, std::string_view sentence);
    /// The sentence on at most two lines of about `width` characters, broken at a space.
    static std::string Wrapped(std::string_view sentence, std::size_t width = 34);
    static void Register(fern::TypeRegistry& types);
};

}  // namespace fizz
