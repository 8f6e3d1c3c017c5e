/*
 * Puts the daily reward scene over the running game and takes it away again. The static entry
 * points act through one instance, registered in Awake, and have no effect without it. Start and
 * the map-state event both lead to Open, which checks progress and claimability before Show loads
 * the scene. Close hands over to a routine that makes the scene remembered in callScene active
 * again and unloads the calendar.
 */
#include "game/progress/rewards/DailyRewardMenu.h"

#include "game/board/LevelManager.h"

namespace fizz {

thread_local std::unique_ptr<StoreMapProgressManager> DailyRewardMenu::storeMapProgressManager;
thread_local int DailyRewardMenu::callScene = -1;
thread_local DailyRewardMenu* DailyRewardMenu::instance_ = nullptr;

void DailyRewardMenu::Awake() {
    instance_ = this;
    storeMapProgressManager = std::make_unique<StoreMapProgressManager>(engine().prefs);
}

DailyRewardMenu::~DailyRewardMenu() {
    if (mapToken_) LevelManager::OnMapState.Disconnect(mapToken_);
    // Only the registered instance clears the shared state, so a menu destroyed after a newer one
    // has awoken leaves the newer one's pointer and progress manager in place. OnDestroy makes the
    // same test, so whichever of the two runs second finds nothing to do.
    if (instance_ == this) {
        instance_ = nullptr;
        storeMapProgressManager.reset();
    }
}

void DailyRewardMenu::OnDestroy() {
    if (instance_ == this) {
        instance_ = nullptr;
        storeMapProgressManager.reset();
    }
}

void DailyRewardMenu::Start() {
    StartRoutine(OpenSoon());
}

fern::Routine DailyRewardMenu::OpenSoon() {
    // Two frames: the map and the store have settled by then.
    co_await fern::WaitFrame();
    co_await fern::WaitFrame();
    Open();
}

void DailyRewardMenu::OnEnable() {
    mapToken_ = LevelManager::OnMapState.Connect([] { Open(); });
}

void DailyRewardMenu::OnDisable() {
    LevelManager::OnMapState.Disconnect(mapToken_);
    mapToken_ = 0;
}

fern::DailyRewards* DailyRewardMenu::Calendar() {
    return instance_ ? instance_->gameObject()->GetComponent<fern::DailyRewards>() : nullptr;
}

bool DailyRewardMenu::IsOpen() {
    return instance_ && !instance_->closing_ && instance_->engine().FindScene(dailyRewardSceneName) >= 0;
}

void DailyRewardMenu::Open() {
    if (!instance_ || !storeMapProgressManager) return;
    if (storeMapProgressManager->LoadLevelStarsCount(1) < 1) return;
    const fern::DailyRewards* calendar = Calendar();
    if (!calendar || !calendar->CanClaim()) return;
    Show();
}

void DailyRewardMenu::Show() {
    // IsOpen is already false while closing_ is set, although the scene is still loaded, so
    // closing_ needs its own test; without it a second calendar could be loaded before the first
    // is gone.
    if (!instance_ || instance_->closing_ || IsOpen()) return;
    fern::Engine& e = instance_->engine();
    // Read before the load, because SetActiveScene below replaces the active scene with the
    // calendar.
    callScene = e.activeScene();
    auto loaded = e.resources.LoadScene(dailyRewardSceneName, true);
    if (!loaded.ok()) {
        e.log.Error(loaded.error().message);
        return;
    }
    e.SetActiveScene(*loaded);
}

void DailyRewardMenu::Close() {
    if (!instance_ || instance_->closing_ || !IsOpen()) return;
    // Close is pressed on the calendar itself: it goes once the press is over.
    instance_->closing_ = true;
    instance_->StartRoutine(instance_->UnloadAtEndOfFrame());
}

fern::Routine DailyRewardMenu::UnloadAtEndOfFrame() {
    co_await fern::WaitEndOfFrame();
    // Cleared before the lookup, so that the early return below cannot leave the menu in its
    // closing state, in which Show and Close do nothing.
    closing_ = false;
    fern::Engine& e = engine();
    const int scene = e.FindScene(dailyRewardSceneName);
    if (scene < 0) co_return;
    // The switch comes before the unload so that the calendar is not the active scene when it
    // goes; it is skipped if the earlier scene has itself been unloaded meanwhile.
    if (e.IsSceneLoaded(callScene)) e.SetActiveScene(callScene);
    e.UnloadScene(scene);
}

void DailyRewardMenu::Register(fern::TypeRegistry& types) {
    types.Register<DailyRewardMenu>("DailyRewardMenu")
        .Method("Open", &DailyRewardMenu::OpenBound)
        .Method("Close", &DailyRewardMenu::CloseBound)
        .Method("Show", &DailyRewardMenu::ShowBound);
}

}  // namespace fizz
