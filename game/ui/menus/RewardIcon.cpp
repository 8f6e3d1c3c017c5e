/*
 * Swaps the reward popup's icon for the sprite at a given index.
 */
#include "game/ui/menus/RewardIcon.h"

#include "engine/ui/UI.h"

namespace fizz {

void RewardIcon::SetIconSprite(int index) {
    // Compared as int, so a negative index never reaches the unsigned conversion below.
    if (index < 0 || index >= static_cast<int>(sprites.size())) return;
    if (fern::Image* image = icon.get()) image->sprite = sprites[static_cast<std::size_t>(index)];
}

void RewardIcon::Register(fern::TypeRegistry& types) {
    types.Register<RewardIcon>("RewardIcon")
        .Field("sprites", &RewardIcon::sprites)
        .Field("icon", &RewardIcon::icon)
        .Method("SetIconSprite", &RewardIcon::SetIconSprite);
}

}  // namespace fizz
