// Internal to engine/ui: the matrix arithmetic and placement steps shared by the layout, the
// graphics and the widgets. Not for use outside engine/ui.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <optional>

#include "engine/ui/UI.h"

namespace fern {

/// Placement steps that need RectTransform's layout bookkeeping.
struct UiLayoutAccess {
    /// Places `object` inside `parent`. With `commit` the pending Transform move is folded into
    /// anchoredPosition and the result written to the Transform's local x, y.
    static UiPlacement PlaceChild(const UiPlacement& parent, GameObject& object, RectTransform* rt,
                                  bool commit);
    /// The bits of what PlaceChild and a layout node read from the object's own components.
    static std::array<std::uint32_t, 21> Inputs(const Transform& t, const RectTransform* rt,
                                                const CanvasGroup* group, const Canvas* nested);
    /// Inputs(t, rt, group, nested) == seen, read straight from the objects.
    static bool SameInputs(const Transform& t, const RectTransform* rt, const CanvasGroup* group,
                           const Canvas* nested, const std::array<std::uint32_t, 21>& seen);
    /// True when placing the object again, with nothing changed, would write the same bits: a
    /// committed -0 anchored position turns into +0, and what is not finite stays unsettled.
    static bool Settled(const Transform& t, const RectTransform* rt);
};

inline bool UiLayoutAccess::SameInputs(const Transform& t, const RectTransform* rt, const CanvasGroup* group,
                                       const Canvas* nested, const std::array<std::uint32_t, 21>& seen) {
    // Inputs() compared in place, two words at a time where they lie side by side: nearly every
    // node of nearly every pass comes out unchanged.
    auto pair = [](const void* p) {
        std::uint64_t v;
        std::memcpy(&v, p, sizeof v);
        return v;
    };
    auto word = [](float f) { return std::bit_cast<std::uint32_t>(f); };
    const Vector3& position = t.localPosition;
    const Vector3& scale = t.localScale;
    std::uint64_t diff = (pair(&position) ^ pair(&seen[0])) | (word(position.z) ^ seen[2]) |
                         (word(t.localRotation) ^ seen[3]) | (pair(&scale) ^ pair(&seen[4])) |
                         (word(scale.z) ^ seen[6]);
    if (rt)
        diff |= (pair(&rt->anchorMin) ^ pair(&seen[7])) | (pair(&rt->anchorMax) ^ pair(&seen[9])) |
                (pair(&rt->pivot) ^ pair(&seen[11])) | (pair(&rt->anchoredPosition) ^ pair(&seen[13])) |
                (pair(&rt->sizeDelta) ^ pair(&seen[15])) | (pair(&rt->lastWritten_) ^ pair(&seen[17]));
    if (group) diff |= word(group->alpha) ^ seen[19];
    const std::uint32_t flags = (rt && rt->synced_ ? 1u : 0u) | (group && group->ignoreParentGroups ? 2u : 0u) |
                                (group && group->blocksRaycasts ? 4u : 0u) |
                                (nested && nested->raycasterEnabled ? 8u : 0u);
    return (diff | (flags ^ seen[20])) == 0;
}

namespace uidetail {

using Matrix = Transform::Matrix;

/// parent × local, as Transform composes them.
Matrix Compose(const Matrix& parent, const Matrix& local);
/// The local matrix of a transform with its position's x, y replaced.
Matrix LocalMatrix(const Transform& t, Vector2 xy);
/// A canvas-world point in the matrix's local space; none when the matrix is degenerate.
std::optional<Vector2> ToLocal(const Matrix& m, Vector2 world);
/// Scale along the matrix's x and y axes (y negative when mirrored).
Vector2 ScaleOf(const Matrix& m);
/// Rotation of the matrix's x axis, degrees counter-clockwise.
float AngleOf(const Matrix& m);
/// Component-wise product.
inline Vector2 Mul(Vector2 a, Vector2 b) {
    return {a.x * b.x, a.y * b.y};
}

/// The placement of a root screen canvas over `area` (a window `screenHeight` pixels high).
UiPlacement ScreenCanvasPlacement(const Canvas& canvas, Rect area, int screenHeight);
/// The placement of a root canvas (the window for screen canvases), changing nothing.
UiPlacement CanvasPlacement(const Canvas& canvas);
/// Writes a screen canvas's scale, transform and rectangle size so they read as laid out.
void DriveScreenCanvas(Canvas& canvas, const UiPlacement& placement);
/// A screen pixel (bottom-left origin) in a root canvas's world space; none for a world canvas
/// without a main camera.
std::optional<Vector2> ScreenToCanvasWorld(const Canvas& canvas, Vector2 screen);
/// A canvas-world point as a screen pixel (bottom-left origin).
Vector2 CanvasWorldToScreen(const Canvas& canvas, Vector3 world);

}  // namespace uidetail
}  // namespace fern
