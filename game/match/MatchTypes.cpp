#include "game/GameTypes.h"
#include "game/match/Line.h"
#include "game/match/TipsManager.h"

namespace fizz {

void RegisterMatchTypes(fern::TypeRegistry& types) {
    Line::Register(types);
    TipsManager::Register(types);
}

}  // namespace fizz
