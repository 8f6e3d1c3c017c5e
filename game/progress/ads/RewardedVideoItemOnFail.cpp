/*
 * Picks one of two icons from the level's limit type each time the object is enabled, and hides
 * the whole object when there is no board controller to ask.
 */
#include "game/progress/ads/RewardedVideoItemOnFail.h"

#include "game/board/LevelManager.h"

namespace fizz {

void RewardedVideoItemOnFail::OnEnable() {
    const LevelManager* lm = LevelManager::THIS;
    if (!lm) {
        gameObject()->SetActive(false);
        return;
    }
    // Any limit other than MOVES shows the time icon.
    const bool onMoves = lm->limitType == LIMIT::MOVES;
    if (fern::GameObject* m = moves.get()) m->SetActive(onMoves);
    if (fern::GameObject* t = time.get()) t->SetActive(!onMoves);
}

void RewardedVideoItemOnFail::Register(fern::TypeRegistry& types) {
    types.Register<RewardedVideoItemOnFail>("RewardedVideoItemOnFail")
        .Field("moves", &RewardedVideoItemOnFail::moves)
        .Field("time", &RewardedVideoItemOnFail::time);
}

}  // namespace fizz
