// DailyRewardMenu: opens the daily calendar (the scene "DailyReward", on top of the game) when
// the player arrives on the map with a reward to claim, once level 1 has a star.
// Not here: the calendar's days and claims (the engine's DailyRewards), the grants
// (DailyRewardGrant), the calendar's look (DailyCalendar).
// Depends on: the engine (scenes, rewards), game/board/LevelManager.h (the map-state event),
// game/progress/map/StoreMapProgressManager.h.
#pragma once

#include <memory>
#include <string>

#include "engine/engine/Engine.h"
#include "engine/services/Rewards.h"
#include "game/progress/map/StoreMapProgressManager.h"

namespace fizz {

class DailyRewardMenu : public fern::Cloneable<DailyRewardMenu> {
public:
    static thread_local std::unique_ptr<StoreMapProgressManager> storeMapProgressManager;
    /// The scene that was active when the calendar opened.
    static thread_local int callScene;
    static constexpr const char* dailyRewardSceneName = "DailyReward";

    /// Loads the calendar on top when level 1 has a star and a reward can be claimed.
    static void Open();
    /// Makes the remembered scene active again and unloads the calendar, at the end of the frame.
    static void Close();
    /// Loads the calendar on top whatever can be claimed (the map's calendar button).
    static void Show();
    /// True while the calendar scene is loaded and not closing.
    static bool IsOpen();
    /// The game's calendar component, or null.
    static fern::DailyRewards* Calendar();

    /// Leaves the map-state event also when the engine goes without disabling it.
    ~DailyRewardMenu() override;
    static void Register(fern::TypeRegistry& types);

protected:
    void Awake() override;
    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    // What buttons bind to.
    void OpenBound() { Open(); }
    void CloseBound() { Close(); }
    void ShowBound() { Show(); }
    fern::Routine OpenSoon();
    fern::Routine UnloadAtEndOfFrame();
    fern::SignalToken mapToken_ = 0;
    bool closing_ = false;
    static thread_local DailyRewardMenu* instance_;
};

}  // namespace fizz
