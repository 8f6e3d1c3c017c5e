/*
 * Enters the HUD component classes into the type registry, then extends the entry LevelManager
 * already has there with its scoring fields. LevelManager must therefore be registered before this
 * function runs; the counters bring their own names and fields through their Register methods.
 */
#include "game/GameTypes.h"
#include "game/board/LevelManager.h"
#include "game/play/ProgressBarScript.h"
#include "game/ui/BestScoreCounter.h"
#include "game/ui/CountIngrCounter.h"
#include "game/ui/CountIngrForMenuCounter.h"
#include "game/ui/CountStarCounter.h"
#include "game/ui/GemsCounter.h"
#include "game/ui/LabelKeepPlayCounter.h"
#include "game/ui/LevelCounter.h"
#include "game/ui/LifesCounter.h"
#include "game/ui/LimitCounter.h"
#include "game/ui/MovesTime.h"
#include "game/ui/PriceKeepPlayCounter.h"
#include "game/ui/ScoreCounter.h"
#include "game/ui/TargetBlocksCounter.h"
#include "game/ui/TargetBombsCounter.h"
#include "game/ui/TargetCagesCounter.h"
#include "game/ui/TargetDescription1Counter.h"

namespace fizz {

void RegisterHudTypes(fern::TypeRegistry& types) {
    // Each call registers one class under its string name. The counters also add the base fields
    // txt and parentGUI through CounterFields, while MovesTime, which is not a Counter, lists only
    // its own.
    LimitCounter::Register(types);
    ScoreCounter::Register(types);
    BestScoreCounter::Register(types);
    LevelCounter::Register(types);
    GemsCounter::Register(types);
    LifesCounter::Register(types);
    PriceKeepPlayCounter::Register(types);
    LabelKeepPlayCounter::Register(types);
    TargetDescription1Counter::Register(types);
    MovesTime::Register(types);
    CountStarCounter::Register(types);
    CountIngrCounter::Register(types);
    TargetBlocksCounter::Register(types);
    TargetCagesCounter::Register(types);
    TargetBombsCounter::Register(types);
    CountIngrForMenuCounter::Register(types);
    ProgressBarScript::Register(types);

    // Scoring's scene fields join the board controller's one class entry.
    const fern::ClassInfo* info = types.Find(typeid(LevelManager));
    // The lookup goes by C++ type, not by the registered name. The check must come before the
    // builder below, which dereferences the pointer.
    fern::Check(info != nullptr, "LevelManager is registered before its scoring fields");
    // Find hands back a const entry, so the cast is needed to add to it. Building on the existing
    // entry keeps the fields it already has and avoids registering the class a second time.
    fern::ClassBuilder<LevelManager>(const_cast<fern::ClassInfo&>(*info))
        .Field("showPopupScores", &LevelManager::showPopupScores)
        .Field("popupScore", &LevelManager::popupScore)
        .Field("scoresColorsOutline", &LevelManager::scoresColorsOutline)
        .Field("targetDiscriptions", &LevelManager::targetDiscriptions);
}

}  // namespace fizz
