#include "game/progress/rewards/TenLevelReward.h"

#include "game/board/LevelManager.h"
#include "game/progress/InitScript.h"
#include "game/progress/PrefKeys.h"
#include "game/progress/map/LevelsMap.h"

namespace fizz {

thread_local TenLevelReward* TenLevelReward::instance = nullptr;

void TenLevelReward::Awake() {
    instance = this;
}

TenLevelReward::~TenLevelReward() {
    if (mapToken_) LevelManager::OnMapState.Disconnect(mapToken_);
    if (instance == this) instance = nullptr;
}

void TenLevelReward::OnDestroy() {
    if (instance == this) instance = nullptr;
}

// It sits with the map's buttons: each time the map is shown, and on every return to the map state.
void TenLevelReward::OnEnable() {
    mapToken_ = LevelManager::OnMapState.Connect([this] { CheckReward(); });
    CheckReward();
}

void TenLevelReward::OnDisable() {
    LevelManager::OnMapState.Disconnect(mapToken_);
    mapToken_ = 0;
}

void TenLevelReward::CheckReward() {
    StartRoutine(CheckRoutine());
}

fern::Routine TenLevelReward::CheckRoutine() {
    ++checking_;
    // The map exists once it is shown with its markers: before that no level counts as reached.
    auto onMap = [] {
        const LevelsMap* map = LevelsMap::_instance;
        return map && map->IsGenerated && map->gameObject()->activeInHierarchy();
    };
    while (!onMap())
        co_await fern::WaitFrame();
    // The locks as the store has them now (a level just won opens the next).
    LevelsMap::UpdateMapLevels();
    --checking_;
    const int level = LevelsMap::GetLastestReachedLevel();
    fern::PlayerPrefs& prefs = engine().prefs;
    if (level <= 0 || level % 10 != 0 || level == prefs.GetInt(PrefKeys::kLastAwardedLevel)) co_return;
    prefs.SetInt(PrefKeys::kLastAwardedLevel, level);
    if (auto r = prefs.Save(); !r.ok()) engine().log.Error(r.error().message);
    if (fern::GameObject* window = Level10RewardWindow.get()) window->SetActive(true);
    if (InitScript* store = InitScript::Instance) store->RestoreLifes();
}

void TenLevelReward::Register(fern::TypeRegistry& types) {
    types.Register<TenLevelReward>("TenLevelReward")
        .Field("Level10RewardWindow", &TenLevelReward::Level10RewardWindow)
        .Method("CheckReward", &TenLevelReward::CheckReward);
}

}  // namespace fizz
