/*
 * Chooses a sprite by the level's limit kind in a routine started on each enable.
 */
#include "game/ui/MovesTime.h"

#include "game/board/LevelManager.h"

namespace fizz {

void MovesTime::Awake() {
    if (!image) image = GetComponent<fern::Image>();
}

void MovesTime::OnEnable() {
    StartRoutine(ShowNextFrame());
}

fern::Routine MovesTime::ShowNextFrame() {
    // The level and image are looked up after this wait, so the limit kind read is the one in
    // force a frame later.
    co_await fern::WaitFrame();
    LevelManager* lm = LevelManager::THIS;
    fern::Image* img = image.get();
    if (!lm || !img) co_return;
    const std::size_t i = lm->limitType == LIMIT::TIME ? 1 : 0;
    // With too few sprites in the list the image keeps its present picture.
    if (i < sprites.size()) img->sprite = sprites[i];
}

void MovesTime::Register(fern::TypeRegistry& types) {
    types.Register<MovesTime>("MovesTime")
        .Field("sprites", &MovesTime::sprites)
        .Field("image", &MovesTime::image);
}

}  // namespace fizz
