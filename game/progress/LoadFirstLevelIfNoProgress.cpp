/*
 * Start launches a coroutine that waits for two singletons, then looks once at the stored stars of
 * level 1 and either ends or opens that level. The level number is stored first, then the level is
 * loaded, and only then does the game state change.
 */
#include "game/progress/LoadFirstLevelIfNoProgress.h"

#include "game/board/LevelManager.h"
#include "game/progress/InitScript.h"
#include "game/progress/PrefKeys.h"

namespace fizz {

void LoadFirstLevelIfNoProgress::Awake() {
    // The start scene goes away when the game scene is loaded; this waits for that scene.
    if (!transform()->parent()) engine().DontDestroyOnLoad(gameObject());
}

void LoadFirstLevelIfNoProgress::Start() {
    StartRoutine(WaitAndLoad());
}

fern::Routine LoadFirstLevelIfNoProgress::WaitAndLoad() {
    co_await fern::WaitUntil([] { return InitScript::Instance != nullptr; });
    // Needed as well as the wait above, since LevelManager::THIS is used below without a null
    // test.
    co_await fern::WaitUntil([] { return LevelManager::THIS != nullptr; });
    fern::PlayerPrefs& prefs = engine().prefs;
    if (prefs.GetInt(PrefKeys::LevelStarsKey(1)) != 0) co_return;
    prefs.SetInt(PrefKeys::kOpenLevel, 1);
    if (auto r = prefs.Save(); !r.ok()) engine().log.Error(r.error().message);
    LevelManager* lm = LevelManager::THIS;
    if (auto r = lm->LoadLevel(); !r.ok()) engine().log.Error(r.error().message);
    InitScript::openLevel = 1;
    lm->gameStatus(GameState::PrepareGame);
}

void LoadFirstLevelIfNoProgress::Register(fern::TypeRegistry& types) {
    types.Register<LoadFirstLevelIfNoProgress>("LoadFirstLevelIfNoProgress");
}

}  // namespace fizz
