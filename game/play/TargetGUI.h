// TargetGUI: one goal tile of the level panel or of the pre-play popup — the goal's picture and
// the count still wanted, which drops as each collected picture lands on the tile.
// Not here: building the tiles (LevelManager::CreateCollectableTarget) or counting the goal.
// Depends on: the engine's interface (Image, Text), game/board (LevelManager).
#pragma once

#include <vector>

#include "engine/engine/Engine.h"

namespace fern {
class Image;
class Text;
}  // namespace fern

namespace fizz {

class TargetGUI : public fern::Cloneable<TargetGUI> {
public:
    fern::Ref<fern::Image> image;          ///< the goal's picture (child "Image")
    fern::Ref<fern::Text> countText;       ///< the count (child "CountIngr")
    fern::Ref<fern::Image> back;           ///< the tile's background
    fern::SpriteRef dialogBack = nullptr;  ///< background on the pre-play popup
    fern::SpriteRef panelBack = nullptr;   ///< background on the level panel
    fern::SpriteRef star = nullptr;        ///< picture of a SCORE goal
    fern::SpriteRef bomb = nullptr;        ///< picture of a BOMBS goal
    fern::SpriteRef block = nullptr;       ///< picture of a BLOCKS goal
    fern::SpriteRef cage = nullptr;        ///< picture of a CAGES goal
    std::vector<fern::SpriteRef> colours;  ///< pictures of the piece colours (ITEMS goals)
    int entry = 0;                         ///< goal entry shown
    int total = 0;                         ///< the entry's count when the tile was made (shown on the popup)
    bool forDialog = false;
    int pending = 0;  ///< pictures on their way to this tile, already counted

    /// The background for the popup (true) or the level panel (false).
    void SetBack(bool ForDialog);
    /// A picture set off towards this tile / arrived on it (messages from the flight).
    void FlightStarted() { ++pending; }
    void FlightLanded() {
        if (pending > 0) --pending;
    }
    /// The number the tile shows: what is still wanted plus what is still in the air.
    int ShownCount() const;
    /// The goal is met: the count is hidden (a goal counter sends this).
    void Done();

    static void Register(fern::TypeRegistry& types);

protected:
    /// Shown again, the tile shows its count again.
    void OnEnable() override;
    void Update() override;
};

}  // namespace fizz
