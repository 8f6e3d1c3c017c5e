/*
 * Puts both tutorial classes into the type registry by calling their own Register functions.
 */
#include "game/GameTypes.h"
#include "game/ui/tutorial/HandTutorial.h"
#include "game/ui/tutorial/TutorialManager.h"

namespace fizz {

void RegisterTutorialTypes(fern::TypeRegistry& types) {
    TutorialManager::Register(types);
    HandTutorial::Register(types);
}

}  // namespace fizz
