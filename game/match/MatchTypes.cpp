/*
 * Registers the match types, then extends the existing LevelManager entry with its boost fields
 * and methods, which requires the board's own registration to have run first.
 */
#include "game/GameTypes.h"
#include "game/board/LevelManager.h"
#include "game/match/BoostAnimation.h"
#include "game/match/BoostIcon.h"
#include "game/match/ColorMix.h"
#include "game/match/Line.h"
#include "game/match/TipsManager.h"

namespace fizz {

void RegisterMatchTypes(fern::TypeRegistry& types) {
    Line::Register(types);
    TipsManager::Register(types);
    BoostIcon::Register(types);
    BoostAnimation::Register(types);
    ColorMix::Register(types);
    // The boost state of the board controller, registered after the board's own fields.
    const fern::ClassInfo* info = types.Find(typeid(LevelManager));
    fern::Check(info != nullptr, "LevelManager is registered before its boost fields");
    // Find hands out a const entry, so the const is cast away to add to the existing registration
    // instead of making a second one for the same class.
    fern::ClassBuilder<LevelManager>(const_cast<fern::ClassInfo&>(*info))
        .Field("emptyBoostIcon", &LevelManager::emptyBoostIcon)
        .Field("InGameBoosts", &LevelManager::InGameBoosts)
        .Field("enableInApps", &LevelManager::enableInApps)
        .Method("LockBoosts", &LevelManager::LockBoosts)
        .Method("UnLockBoosts", &LevelManager::UnLockBoosts)
        .Method("SetPreBoosts", &LevelManager::SetPreBoosts);
}

}  // namespace fizz
