#include "game/GameTypes.h"

namespace fizz {

void RegisterBoardTypes(fern::TypeRegistry& /*types*/) {}

}  // namespace fizz
