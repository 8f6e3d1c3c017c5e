#include "game/GameTypes.h"

namespace fizz {

void RegisterCommonTypes(fern::TypeRegistry& /*types*/) {}

}  // namespace fizz
