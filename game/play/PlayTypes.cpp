/*
 * Registers the play classes and adds the goal, limit, play-state and chain-input members of
 * LevelManager to its existing class entry. RegisterPlayTypes lets EventsListener and TargetGUI
 * register themselves, then asks ExtendLevelManager twice for a builder over that one entry.
 * LevelManager must already be registered by then, because the entry is looked up and checked, not
 * created.
 */
#include "game/GameTypes.h"
#include "game/board/LevelManager.h"
#include "game/play/EventsListener.h"
#include "game/play/TargetGUI.h"

namespace fizz {

namespace {

// LevelManager's scene fields come from several subsystems; each adds its own to the one class
// entry, after the board has registered the class.
fern::ClassBuilder<LevelManager> ExtendLevelManager(fern::TypeRegistry& types) {
    // The registry hands out a read-only entry, so the cast below is what lets the builder add to
    // it in place.
    const fern::ClassInfo* info = types.Find(typeid(LevelManager));
    fern::Check(info != nullptr, "LevelManager is registered before its play-state fields");
    return fern::ClassBuilder<LevelManager>(const_cast<fern::ClassInfo&>(*info));
}

}  // namespace

void RegisterPlayTypes(fern::TypeRegistry& types) {
    EventsListener::Register(types);
    TargetGUI::Register(types);
    // goals and limits
    ExtendLevelManager(types)
        .Field("FailedCost", &LevelManager::FailedCost)
        .Field("ExtraFailedMoves", &LevelManager::ExtraFailedMoves)
        .Field("ExtraFailedSecs", &LevelManager::ExtraFailedSecs)
        .Field("targetTile", &LevelManager::targetTile)
        .Field("gemsProducts", &LevelManager::gemsProducts);
    // A second builder over the same entry: these names join those added above. They are plain
    // strings, so renaming a C++ member does not change the registered name.
    ExtendLevelManager(types)
        // play states
        .Field("triggerOnMapStateDelegate", &LevelManager::triggerOnMapStateDelegate)
        .Field("Level", &LevelManager::Level)
        .Field("LevelsMap", &LevelManager::LevelsMap)
        .Field("FacebookEnable", &LevelManager::FacebookEnable)
        .Field("blocksObject", &LevelManager::blocksObject)
        .Field("ingrObject", &LevelManager::ingrObject)
        .Field("scoreTargetObject", &LevelManager::scoreTargetObject)
        .Field("cageTargetObject", &LevelManager::cageTargetObject)
        .Field("bombTargetObject", &LevelManager::bombTargetObject)
        .Field("star1Anim", &LevelManager::star1Anim)
        .Field("star2Anim", &LevelManager::star2Anim)
        .Field("star3Anim", &LevelManager::star3Anim)
        .Field("flower", &LevelManager::flower)
        // chain input
        .Field("extraItemEvery", &LevelManager::extraItemEvery)
        .Field("line", &LevelManager::line)
        .Method("MenuPlayEvent", &LevelManager::MenuPlayEvent)
        .Method("EnableMap", &LevelManager::EnableMap);
}

}  // namespace fizz
