// PreFailed: fills the continue offer of a lost level when it is shown — the price, the buy
// button's picture for a moves or a time limit, and the marks of the two goals.
// Not here: buying the continue (AnimationManager::BuyFailed) or opening the popup (the state).
// Depends on: the engine's interface, game/board (LevelManager).
#pragma once

#include <vector>

#include "engine/engine/Engine.h"

namespace fern {
class Image;
}

namespace fizz {

class PreFailed : public fern::Cloneable<PreFailed> {
public:
    std::vector<fern::SpriteRef> buyButtons;  ///< 0 the moves picture, 1 the time picture
    fern::Ref<fern::Image> buyButton;
    int FailedCost = 0;  ///< gems the continue costs, the level's

    static void Register(fern::TypeRegistry& types);

protected:
    void OnEnable() override;

private:
    void Mark(int pair, bool met);
};

}  // namespace fizz
