// ProgressBarScript: the score bar of the level panel with its three star markers. The bar's
// image covers the part of the bar not yet earned, so its fill shrinks from 1 to 0 as the score
// rises to the third star's threshold.
// Not here: the score and the stars themselves (LevelManager's scoring).
// Depends on: the engine (interface image), game/board/LevelManager.h.
#pragma once

#include <vector>

#include "engine/engine/Engine.h"
#include "engine/ui/UI.h"

namespace fizz {

class ProgressBarScript : public fern::Cloneable<ProgressBarScript> {
public:
    /// The bar of the level panel shown last; null when there is none.
    static thread_local ProgressBarScript* Instance;

    /// Half the bar's length in its local units: the bar spans -kHalfWidth to kHalfWidth.
    static constexpr float kHalfWidth = 266;

    fern::Ref<fern::Image> slider;  ///< the covering image; its own Image when not set
    float maxWidth = 1;
    /// The star markers; 0 and 1 are placed at their thresholds, 2 stays at the bar's end.
    std::vector<fern::Ref<fern::GameObject>> stars;
    fern::Vector3 pivot;
    fern::Vector3 angles;

    /// Covers the bar for a share x of the third star (0 empty, 1 full).
    void UpdateDisplay(float x);
    /// UpdateDisplay(0).
    void ResetBar();
    /// Adds x to the share shown.
    void AddValue(float x);
    /// True when the whole bar is earned (nothing covered); the bar is then reset as well.
    bool IsFull();
    /// Places markers 0 and 1 at the level's first and second thresholds and hides the
    /// "reached" look (first child) of all three.
    void PrepareStars();
    /// The local x of a marker for a threshold of a level whose third star needs star3.
    static float MarkerX(int threshold, int star3);
    /// `point` turned about `pivotPoint` by the Euler angles `by` (degrees; only z in 2D).
    static fern::Vector3 RotatePointAroundPivot(fern::Vector3 point, fern::Vector3 pivotPoint,
                                                fern::Vector3 by);

    ProgressBarScript() = default;
    ProgressBarScript(const ProgressBarScript& o);
    ProgressBarScript& operator=(const ProgressBarScript&) = delete;
    /// Leaves the level event and the Instance slot (an engine torn down runs no OnDisable).
    ~ProgressBarScript() override;

    static void Register(fern::TypeRegistry& types);

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    fern::SignalToken levelLoaded_{};
};

}  // namespace fizz
