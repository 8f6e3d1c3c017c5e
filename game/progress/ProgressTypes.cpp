#include "game/GameTypes.h"
#include "game/progress/InitScript.h"
#include "game/progress/LIFESAddCounter.h"

namespace fizz {

void RegisterProgressTypes(fern::TypeRegistry& types) {
    InitScript::Register(types);
    LIFESAddCounter::Register(types);
}

}  // namespace fizz
