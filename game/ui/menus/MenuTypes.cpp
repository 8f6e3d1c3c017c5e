/*
 * Enters the menu components in the type registry through one call, by passing the registry to
 * each component's own Register function.
 */
#include "game/GameTypes.h"
#include "game/ui/menus/AnimationManager.h"
#include "game/ui/menus/BoostShop.h"
#include "game/ui/menus/ButtonPress.h"
#include "game/ui/menus/GUIEvents.h"
#include "game/ui/menus/LifeShop.h"
#include "game/ui/menus/PreFailed.h"
#include "game/ui/menus/PrePlay.h"
#include "game/ui/menus/RewardIcon.h"
#include "game/ui/menus/SetupScene.h"
#include "game/ui/menus/Tutorial.h"

namespace fizz {

// A component whose Register is not called here, such as HandTutorial, has to be entered
// separately.
void RegisterMenuTypes(fern::TypeRegistry& types) {
    AnimationManager::Register(types);
    PrePlay::Register(types);
    PreFailed::Register(types);
    LifeShop::Register(types);
    BoostShop::Register(types);
    RewardIcon::Register(types);
    GUIEvents::Register(types);
    Tutorial::Register(types);
    ButtonPress::Register(types);
    SetupScene::Register(types);
}

}  // namespace fizz
