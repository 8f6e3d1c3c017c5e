#include "game/GameTypes.h"
#include "game/progress/InitScript.h"
#include "game/progress/LIFESAddCounter.h"
#include "game/progress/LoadFirstLevelIfNoProgress.h"

namespace fizz {

void RegisterProgressTypes(fern::TypeRegistry& types) {
    InitScript::Register(types);
    LIFESAddCounter::Register(types);
    LoadFirstLevelIfNoProgress::Register(types);
}

}  // namespace fizz
