#include "game/GameTypes.h"
#include "game/board/LevelManager.h"
#include "game/match/Item.h"
#include "game/resolve/AnimatorHelper.h"
#include "game/resolve/AutoHide.h"
#include "game/resolve/Cage.h"
#include "game/resolve/FixturePiece.h"
#include "game/resolve/Flower.h"
#include "game/resolve/ItemAnimEvents.h"

namespace fizz {

namespace {

// The board controller is registered with the board; its resolution settings join that entry.
// The registry hands out entries read-only, though it owns them as plain mutable records.
void RegisterLevelManagerSettings(fern::TypeRegistry& types) {
    const fern::ClassInfo* info = types.Find(typeid(LevelManager));
    if (!info) return;
    fern::ClassBuilder<LevelManager>(const_cast<fern::ClassInfo&>(*info))
        .Field("scoreForItem", &LevelManager::scoreForItem)
        .Field("scoreForBlock", &LevelManager::scoreForBlock)
        .Field("scoreForWireBlock", &LevelManager::scoreForWireBlock)
        .Field("scoreForSolidBlock", &LevelManager::scoreForSolidBlock)
        .Field("scoreForThrivingBlock", &LevelManager::scoreForThrivingBlock)
        .Field("scoresColors", &LevelManager::scoresColors)
        .Field("stripesEffect", &LevelManager::stripesEffect)
        .Field("gratzWords", &LevelManager::gratzWords);
}

}  // namespace

void RegisterResolveTypes(fern::TypeRegistry& types) {
    RegisterLevelManagerSettings(types);
    ItemAnimEvents::Register(types);
    Cage::Register(types);
    AutoHide::Register(types);
    FixturePiece::Register(types);
    // timed bombs, ingredients and flowers
    AnimatorHelper::Register(types);
    Flower::Register(types);
    if (const fern::ClassInfo* item = types.Find(typeid(Item)))
        fern::ClassBuilder<Item>(const_cast<fern::ClassInfo&>(*item)).Method("BombTick", &Item::BombTick);
}

}  // namespace fizz
