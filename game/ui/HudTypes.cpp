#include "game/GameTypes.h"
#include "game/ui/BestScoreCounter.h"
#include "game/ui/GemsCounter.h"
#include "game/ui/LevelCounter.h"
#include "game/ui/LifesCounter.h"
#include "game/ui/LimitCounter.h"
#include "game/ui/ScoreCounter.h"

namespace fizz {

void RegisterHudTypes(fern::TypeRegistry& types) {
    LimitCounter::Register(types);
    ScoreCounter::Register(types);
    BestScoreCounter::Register(types);
    LevelCounter::Register(types);
    GemsCounter::Register(types);
    LifesCounter::Register(types);
}

}  // namespace fizz
