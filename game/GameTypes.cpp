#include "game/GameTypes.h"

namespace fizz {

void RegisterGameTypes(fern::TypeRegistry& types) {
    RegisterCommonTypes(types);
    RegisterBoardTypes(types);
    RegisterProgressTypes(types);
    RegisterShopTypes(types);
    RegisterMatchTypes(types);
    RegisterPlayTypes(types);  // after the board: it adds fields to LevelManager
    RegisterResolveTypes(types);
    RegisterHudTypes(types);  // after the board: scoring adds fields to LevelManager
    RegisterTutorialTypes(types);
    RegisterMenuTypes(types);
    RegisterBonusTypes(types);
    RegisterServicesTypes(types);
    RegisterCrossPromotionTypes(types);
    RegisterDeviceTypes(types);
}

}  // namespace fizz
