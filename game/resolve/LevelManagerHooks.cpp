// LevelManager: the calls the resolution makes into goals, scoring, timed bombs, ingredients and
// flowers. Each does only what is true today; the work that fills them in replaces these bodies.
#include "game/board/LevelManager.h"
#include "game/match/Item.h"

namespace fizz {

}  // namespace fizz
