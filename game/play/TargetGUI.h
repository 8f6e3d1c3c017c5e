// TargetGUI: one goal tile, on the level's goal panel or on the pre-play popup — the goal's
// picture, the counter of what is collected ("3/10", or the amount asked for on the popup) and
// the check shown once the goal is met.
// Not here: building the tiles (LevelManager::CreateCollectableTarget) or counting the goal (the
// goal counters under the tile write its texts and call Done()).
// Depends on: the engine's interface (Image).
#pragma once

#include <vector>

#include "engine/engine/Engine.h"

namespace fern {
class Image;
}  // namespace fern

namespace fizz {

class TargetGUI : public fern::Cloneable<TargetGUI> {
public:
    fern::SpriteRef star = nullptr;  ///< picture of a SCORE goal
    fern::SpriteRef bomb = nullptr;  ///< picture of a BOMBS goal
    // The pictures of the goals shown with a board piece or layer, kept with the tile so that
    // a tile needs no board template to be drawn.
    fern::SpriteRef block = nullptr;       ///< picture of a BLOCKS goal
    fern::SpriteRef cage = nullptr;        ///< picture of a CAGES goal
    std::vector<fern::SpriteRef> colours;  ///< pictures of the piece colours (ITEMS goals)

    fern::Ref<fern::GameObject> bigBack;      ///< background on the pre-play popup
    fern::Ref<fern::GameObject> small;        ///< background on the level panel
    fern::Ref<fern::GameObject> check;        ///< shown once the goal is met
    fern::Ref<fern::GameObject> text;         ///< the progress counter ("CountIngr" or its renamed form)
    fern::Ref<fern::GameObject> textForMenu;  ///< the amount asked for, on the popup ("CountIngrForMenu")
    fern::Ref<fern::Image> image;             ///< the goal's picture (child "Image")

    /// The goal is met: the progress is hidden and the check shown (a goal counter sends this).
    void Done();
    /// The goal's picture.
    void SetSprite(fern::SpriteRef sprite);
    /// The popup's look (true: big background and the amount asked for) or the panel's (false:
    /// small background and the progress).
    void SetBack(bool show);

    static void Register(fern::TypeRegistry& types);

protected:
    /// Shown again (a new level, the popup opened again): the tile starts unchecked.
    void OnEnable() override;

private:
    bool forDialog_ = false;
};

}  // namespace fizz
