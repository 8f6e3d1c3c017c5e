#include "game/GameTypes.h"

namespace fizz {

void RegisterGameTypes(fern::TypeRegistry& types) {
    RegisterCommonTypes(types);
    RegisterBoardTypes(types);
    RegisterProgressTypes(types);
}

}  // namespace fizz
