// RewardIcon: the picture of what a watched video gave, on the reward popup.
// Not here: granting the reward (the player store) or the popup's fireworks.
// Depends on: the engine's interface.
#pragma once

#include <vector>

#include "engine/engine/Engine.h"

namespace fern {
class Image;
}

namespace fizz {

class RewardIcon : public fern::Cloneable<RewardIcon> {
public:
    std::vector<fern::SpriteRef> sprites;  ///< 0 the gem picture, 1 the life picture
    fern::Ref<fern::Image> icon;

    /// Shows picture `index` (an index off the list changes nothing).
    void SetIconSprite(int index);

    static void Register(fern::TypeRegistry& types);
};

}  // namespace fizz
