// TenLevelReward: every tenth level reached on the map fills the lives and shows its window, once
// per level.
// Not here: what counts as reached (LevelsMap).
// Depends on: the engine, game/progress/InitScript.h, game/progress/map/LevelsMap.h.
#pragma once

#include "engine/engine/Engine.h"

namespace fizz {

class TenLevelReward : public fern::Cloneable<TenLevelReward> {
public:
    static thread_local TenLevelReward* instance;
    fern::Ref<fern::GameObject> Level10RewardWindow;

    /// Once the map exists: a last reached level that is a multiple of 10 and not yet
    /// rewarded is written to "LastAwardedLevel", shows the window and restores every life.
    void CheckReward();
    /// True while a check waits for the map.
    bool checking() const { return checking_ > 0; }
    /// Leaves the map-state event also when the engine goes without disabling it.
    ~TenLevelReward() override;
    static void Register(fern::TypeRegistry& types);

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    fern::Routine CheckRoutine();
    fern::SignalToken mapToken_ = 0;
    int checking_ = 0;  // checks waiting for the map
};

}  // namespace fizz
