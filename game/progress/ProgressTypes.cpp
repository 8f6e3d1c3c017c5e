/*
 * Passes one type registry to the Register function of each component listed here, and each adds
 * itself under its own name. The components under ads/ have Register functions too, but they are
 * not called from this function.
 */
#include "game/GameTypes.h"
#include "game/progress/InitScript.h"
#include "game/progress/LIFESAddCounter.h"
#include "game/progress/LoadFirstLevelIfNoProgress.h"
#include "game/progress/map/LevelsMap.h"
#include "game/progress/map/MapCamera.h"
#include "game/progress/map/MapLevel.h"
#include "game/progress/map/Path.h"
#include "game/progress/map/WaypointsMover.h"
#include "game/progress/StoreNotice.h"

namespace fizz {

void RegisterProgressTypes(fern::TypeRegistry& types) {
    InitScript::Register(types);
    LIFESAddCounter::Register(types);
    LoadFirstLevelIfNoProgress::Register(types);
    LevelsMap::Register(types);
    MapLevel::Register(types);
    MapCamera::Register(types);
    Path::Register(types);
    WaypointsMover::Register(types);
    StoreNotice::Register(types);
}

}  // namespace fizz
