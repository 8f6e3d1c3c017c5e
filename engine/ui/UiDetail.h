// Internal to engine/ui: the matrix arithmetic and placement steps shared by the layout, the
// graphics and the widgets. Not for use outside engine/ui.
#pragma once

#include <array>
#include <cstdint>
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
    /// True when placing the object again, with nothing changed, would write the same bits: a
    /// committed -0 anchored position turns into +0, and what is not finite stays unsettled.
    static bool Settled(const Transform& t, const RectTransform* rt);
};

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
