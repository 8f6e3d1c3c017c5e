/*
 * Adds the sound and music players to the type registry in one call.
 */
#include "game/GameTypes.h"
#include "game/common/MusicBase.h"
#include "game/common/SoundBase.h"

namespace fizz {

void RegisterCommonTypes(fern::TypeRegistry& types) {
    SoundBase::Register(types);
    MusicBase::Register(types);
}

}  // namespace fizz
