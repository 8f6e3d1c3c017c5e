#include "game/play/ProgressBarScript.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "game/board/LevelManager.h"

namespace fizz {

thread_local ProgressBarScript* ProgressBarScript::Instance = nullptr;

namespace {

float Clamp01(float v) {
    return std::clamp(v, 0.0f, 1.0f);
}

}  // namespace

void ProgressBarScript::OnEnable() {
    Instance = this;
    if (fern::Image* own = GetComponent<fern::Image>()) slider = own;
    maxWidth = 1;
    UpdateDisplay(0);
    PrepareStars();
    // The panel is shown before the level file is read, so the markers move again once the
    // board of the new level exists.
    levelLoaded_ = LevelManager::OnLevelLoaded.Connect([this] { PrepareStars(); });
}

void ProgressBarScript::OnDisable() {
    LevelManager::OnLevelLoaded.Disconnect(levelLoaded_);
    levelLoaded_ = 0;
}

ProgressBarScript::ProgressBarScript(const ProgressBarScript& o)
    : Cloneable(o),
      slider(o.slider),
      maxWidth(o.maxWidth),
      stars(o.stars),
      pivot(o.pivot),
      angles(o.angles) {}

ProgressBarScript::~ProgressBarScript() {
    if (levelLoaded_) LevelManager::OnLevelLoaded.Disconnect(levelLoaded_);
    if (Instance == this) Instance = nullptr;
}

void ProgressBarScript::UpdateDisplay(float x) {
    if (fern::Image* s = slider.get()) s->fillAmount = Clamp01(maxWidth - maxWidth * x);
}

void ProgressBarScript::ResetBar() {
    UpdateDisplay(0);
}

void ProgressBarScript::AddValue(float x) {
    fern::Image* s = slider.get();
    if (!s || maxWidth <= 0) return;
    // The image covers what is not yet earned, so the share shown is what it leaves open.
    const float shown = 1.0f - s->fillAmount / maxWidth;
    UpdateDisplay(shown + x);
}

bool ProgressBarScript::IsFull() {
    fern::Image* s = slider.get();
    // Full means nothing is covered any more.
    if (!s || s->fillAmount > 0) return false;
    ResetBar();
    return true;
}

float ProgressBarScript::MarkerX(int threshold, int star3) {
    if (star3 <= 0) return kHalfWidth;
    // The whole percent, as the markers have always been placed; 64 bits hold any threshold's
    // hundredfold.
    const std::int64_t percent = static_cast<std::int64_t>(threshold) * 100 / star3;
    return static_cast<float>(percent) * (2 * kHalfWidth) / 100.0f - kHalfWidth;
}

void ProgressBarScript::PrepareStars() {
    if (LevelManager* lm = LevelManager::THIS) {
        const int thresholds[2] = {lm->star1, lm->star2};
        for (std::size_t i = 0; i < 2 && i < stars.size(); ++i)
            if (fern::GameObject* marker = stars[i].get()) {
                const float x = MarkerX(thresholds[i], lm->star3);
                // An interface marker is placed through its rectangle; the layout moves its transform.
                if (auto* rect = marker->GetComponent<fern::RectTransform>()) {
                    rect->anchoredPosition = fern::Vector2(x, rect->anchoredPosition.y);
                } else {
                    fern::Transform* t = marker->transform();
                    t->localPosition = fern::Vector3(x, t->localPosition.y, t->localPosition.z);
                }
            }
    }
    for (const auto& marker : stars)
        if (fern::GameObject* m = marker.get(); m && m->transform()->childCount() > 0)
            m->transform()->GetChild(0)->gameObject()->SetActive(false);
}

fern::Vector3 ProgressBarScript::RotatePointAroundPivot(fern::Vector3 point, fern::Vector3 pivotPoint,
                                                        fern::Vector3 by) {
    const double r = by.z * 3.14159265358979323846 / 180.0;
    const float dx = point.x - pivotPoint.x, dy = point.y - pivotPoint.y;
    const float c = static_cast<float>(std::cos(r)), s = static_cast<float>(std::sin(r));
    return fern::Vector3(pivotPoint.x + c * dx - s * dy, pivotPoint.y + s * dx + c * dy, point.z);
}

void ProgressBarScript::Register(fern::TypeRegistry& types) {
    types.Register<ProgressBarScript>("ProgressBarScript")
        .Field("slider", &ProgressBarScript::slider)
        .Field("maxWidth", &ProgressBarScript::maxWidth)
        .Field("stars", &ProgressBarScript::stars)
        .Field("pivot", &ProgressBarScript::pivot)
        .Field("angles", &ProgressBarScript::angles)
        .Method("ResetBar", &ProgressBarScript::ResetBar);
}

}  // namespace fizz
