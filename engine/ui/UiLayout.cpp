// Canvases, rectangles and the layout passes that place and draw them.
#include <algorithm>
#include <bit>
#include <cmath>

#include "engine/ui/UiDetail.h"

namespace fern {

using uidetail::Matrix;
using uidetail::Mul;

namespace {

// Word by word in line: these are a few dozen bytes, compared for every node on every pass.
template <std::size_t N>
bool SameWords(const std::array<std::uint32_t, N>& a, const std::array<std::uint32_t, N>& b) {
    // Comparing bits and not floats means that +0 and -0 differ, while a NaN equals the same NaN
    // and does not force a new layout on each pass.
    std::uint32_t diff = 0;
    for (std::size_t i = 0; i < N; ++i)
        diff |= a[i] ^ b[i];
    return diff == 0;
}

// bit_cast demands equal sizes, so a type whose size is not a multiple of four bytes does not
// compile here.
template <typename T>
auto Words(const T& v) {
    return std::bit_cast<std::array<std::uint32_t, sizeof(T) / 4>>(v);
}

}  // namespace

// ---- matrices ----

namespace uidetail {

Matrix Compose(const Matrix& q, const Matrix& m) {
    return Matrix::Compose(q, m);
}

Matrix LocalMatrix(const Transform& t, Vector2 xy) {
    const float r = t.localRotation * kDeg2Rad;
    // Most interface objects are not turned: sin(±0) is ±0 and cos(±0) is 1, no call needed.
    const float cs = r == 0 ? 1.0f : std::cos(r), sn = r == 0 ? r : std::sin(r);
    Matrix m;
    // (a, b) is where the local x axis lands and (c, d) the local y axis, scaled first and then
    // turned: 90 degrees with scale (2, 1) gives a = 0, b = 2, c = -1, d = 0.
    m.a = cs * t.localScale.x;
    m.b = sn * t.localScale.x;
    m.c = -sn * t.localScale.y;
    m.d = cs * t.localScale.y;
    m.tx = xy.x;
    m.ty = xy.y;
    m.tz = t.localPosition.z;
    m.sz = t.localScale.z;
    return m;
}

std::optional<Vector2> ToLocal(const Matrix& m, Vector2 p) {
    const float det = m.a * m.d - m.b * m.c;
    // A matrix that flattens an axis, such as one with a zero scale, cannot be inverted. A uniform
    // scale below one millionth counts as flat too.
    if (std::fabs(det) < 1e-12f) return std::nullopt;
    const float x = p.x - m.tx, y = p.y - m.ty;
    // The inverse of the 2 by 2 part, applied after the translation is taken off: with a = d = 2
    // and tx = 10, world x = 30 becomes (2 * 20) / 4 = 10.
    return Vector2{(m.d * x - m.c * y) / det, (-m.b * x + m.a * y) / det};
}

Vector2 ScaleOf(const Matrix& m) {
    const float det = m.a * m.d - m.b * m.c;
    const float sx = std::sqrt(m.a * m.a + m.b * m.b);
    // The determinant carries the sign, so a mirror on either axis shows up in y: scale (-2, 3)
    // reads as (2, -3), and AngleOf supplies the matching 180 degrees. An x axis of zero length
    // makes both results 0 and avoids the division.
    return {sx, sx > 0 ? det / sx : 0};
}

float AngleOf(const Matrix& m) {
    return std::atan2(m.b, m.a) * kRad2Deg;
}

UiPlacement ScreenCanvasPlacement(const Canvas& canvas, Rect area, int screenHeight) {
    UiPlacement p;
    p.canvas = &canvas;
    const float sf = canvas.ComputeScaleFactor({area.width, area.height});
    const Vector2 size{area.width / sf, area.height / sf};
    // The rectangle is in canvas units around its centre: a 1920 by 1080 area at factor 2 becomes
    // 960 by 540 starting at (-480, -270), and the world matrix scales it back to pixels.
    p.rect = {-size.x * 0.5f, -size.y * 0.5f, size.x, size.y};
    p.world.a = p.world.d = sf;
    // Canvas-world space has its origin at the bottom-left of the window.
    p.world.tx = area.x + area.width * 0.5f;
    // The area is measured from the top of the window: in one 1080 high, an area at y = 100 with
    // height 800 has its centre at 1080 - 500 = 580.
    p.world.ty = static_cast<float>(screenHeight) - (area.y + area.height * 0.5f);
    return p;
}

UiPlacement CanvasPlacement(const Canvas& canvas) {
    if (canvas.renderMode == RenderMode::ScreenSpaceOverlay) {
        const Graphics& g = canvas.engine().graphics;
        return ScreenCanvasPlacement(canvas, g.GameArea(), g.screen.height);
    }
    UiPlacement p;
    p.canvas = &canvas;
    const RectTransform* rt = FirstWithRole<RectTransform>(*canvas.gameObject(), UiRole::Layout);
    // A world canvas without a RectTransform takes its reference resolution as its size and is
    // centred on its Transform.
    const Vector2 size = rt ? rt->sizeDelta : canvas.referenceResolution;
    const Vector2 pivot = rt ? rt->pivot : Vector2{0.5f, 0.5f};
    p.rect = {-pivot.x * size.x, -pivot.y * size.y, size.x, size.y};
    // A world canvas stands where its Transform puts it; anchors and anchoredPosition play no part
    // for a root.
    p.world = canvas.transform()->LocalToWorld();
    return p;
}

void DriveScreenCanvas(Canvas& canvas, const UiPlacement& p) {
    const float sf = p.world.a;
    // With ScaleWithScreenSize the field is an output and reports the computed factor. With a
    // constant pixel size it is the input and stays as it is.
    if (canvas.uiScaleMode == ScaleMode::ScaleWithScreenSize) canvas.scaleFactor = sf;
    Transform& t = *canvas.transform();
    // Only a root can be placed without knowing what its parents do to it.
    if (!t.parent()) {
        t.localPosition = {p.world.tx, p.world.ty, t.localPosition.z};
        t.localScale = {sf, sf, 1};
        t.localRotation = 0;
    }
    if (RectTransform* rt = FirstWithRole<RectTransform>(*canvas.gameObject(), UiRole::Layout)) {
        rt->sizeDelta = {p.rect.width, p.rect.height};
        // The pivot must agree with the centred rectangle that ScreenCanvasPlacement hands out.
        rt->pivot = {0.5f, 0.5f};
    }
}

std::optional<Vector2> ScreenToCanvasWorld(const Canvas& canvas, Vector2 screen) {
    // On a screen canvas the canvas-world space already is window pixels from the bottom-left.
    if (canvas.renderMode == RenderMode::ScreenSpaceOverlay) return screen;
    const Camera* cam = Camera::main(canvas.engine());
    if (!cam) return std::nullopt;
    return cam->ScreenToWorldPoint(screen).xy();
}

Vector2 CanvasWorldToScreen(const Canvas& canvas, Vector3 world) {
    if (canvas.renderMode == RenderMode::ScreenSpaceOverlay) return world.xy();
    const Camera* cam = Camera::main(canvas.engine());
    // Without a main camera the point's x, y come back unconverted, where ScreenToCanvasWorld
    // gives none.
    return cam ? cam->WorldToScreenPoint(world) : world.xy();
}

}  // namespace uidetail

// ---- placement ----

UiPlacement UiLayoutAccess::PlaceChild(const UiPlacement& parent, GameObject& object, RectTransform* rt,
                                       bool commit) {
    Transform& t = *object.transform();
    UiPlacement p;
    p.canvas = parent.canvas;
    // An object without a RectTransform passes its parent's rectangle on to its children and only
    // adds its own matrix. Nothing is written, whatever `commit` says.
    if (!rt) {
        p.rect = parent.rect;
        p.world = uidetail::Compose(parent.world, uidetail::LocalMatrix(t, t.localPosition.xy()));
        return p;
    }
    const Rect& pr = parent.rect;
    const Vector2 parentMin{pr.x, pr.y}, parentSize{pr.width, pr.height};
    // Anchors are fractions of the parent's rectangle, which itself starts at minus pivot times
    // size and not at zero.
    const Vector2 anchorLow = parentMin + Mul(rt->anchorMin, parentSize);
    const Vector2 anchorHigh = parentMin + Mul(rt->anchorMax, parentSize);
    // sizeDelta is what the object adds to the span between its anchors: stretched over a parent
    // 100 wide with a delta of -20 it is 80 wide, and with both anchors on one point the delta is
    // the size itself.
    const Vector2 size = anchorHigh - anchorLow + rt->sizeDelta;
    const Vector2 anchorPoint = anchorLow + Mul(anchorHigh - anchorLow, rt->pivot);
    Vector2 anchored = rt->anchoredPosition;
    // Code that moved the Transform since the last commit is heeded here: with x written as 40,
    // now at 55, an anchored x of 10 becomes 25. Before the first commit there is nothing to
    // compare with, so the Transform's x, y are ignored.
    if (rt->synced_) anchored += t.localPosition.xy() - rt->lastWritten_;
    const Vector2 local = anchorPoint + anchored;
    // The rectangle is given relative to the pivot, which makes the pivot the local origin that
    // rotation and scale turn about.
    p.rect = {-rt->pivot.x * size.x, -rt->pivot.y * size.y, size.x, size.y};
    p.world = uidetail::Compose(parent.world, uidetail::LocalMatrix(t, local));
    if (commit) {
        rt->anchoredPosition = anchored;
        t.localPosition.Set(&Vector3::x, local.x);
        t.localPosition.Set(&Vector3::y, local.y);
        // Must equal what was just written to the Transform; otherwise the same move would be
        // added again on the next pass.
        rt->lastWritten_ = local;
        rt->synced_ = true;
    }
    return p;
}

std::array<std::uint32_t, 21> UiLayoutAccess::Inputs(const Transform& t, const RectTransform* rt,
                                                     const CanvasGroup* group, const Canvas* nested) {
    // Slots of missing parts stay 0. That a part is missing is not recorded here; Visit compares
    // the component pointers for that.
    std::array<std::uint32_t, 21> in{};
    std::size_t k = 0;
    auto put = [&](float f) { in[k++] = std::bit_cast<std::uint32_t>(f); };
    auto put2 = [&](Vector2 v) {
        put(v.x);
        put(v.y);
    };
    // The slots must keep the order that SameInputs reads: 0 to 6 from the Transform, 7 to 18 from
    // the RectTransform, 19 the group's alpha and 20 the flags. Add an input in both places.
    put(t.localPosition.x);
    put(t.localPosition.y);
    put(t.localPosition.z);
    put(t.localRotation);
    put(t.localScale.x);
    put(t.localScale.y);
    put(t.localScale.z);
    if (rt) {
        put2(rt->anchorMin);
        put2(rt->anchorMax);
        put2(rt->pivot);
        put2(rt->anchoredPosition);
        put2(rt->sizeDelta);
        put2(rt->lastWritten_);
    }
    // The group's alpha has a fixed slot, also when there was no RectTransform to fill the ones
    // before it.
    k = 19;
    if (group) put(group->alpha);
    in[20] = (rt && rt->synced_ ? 1u : 0u) | (group && group->ignoreParentGroups ? 2u : 0u) |
             (group && group->blocksRaycasts ? 4u : 0u) | (nested && nested->raycasterEnabled ? 8u : 0u);
    return in;
}

bool UiLayoutAccess::Settled(const Transform& t, const RectTransform* rt) {
    if (!rt) return true;
    // Adding the zero move of the next pass to -0 gives +0, which has other bits. An infinite
    // position minus itself gives NaN, which is why the Transform's x, y must be finite as well.
    auto steady = [](float f) { return !std::isnan(f) && !(f == 0 && std::signbit(f)); };
    return std::isfinite(t.localPosition.x) && std::isfinite(t.localPosition.y) &&
           steady(rt->anchoredPosition.x) && steady(rt->anchoredPosition.y);
}

UiPlacement ResolvePlacement(const GameObject& object) {
    // The climb ends at a root canvas. A nested canvas is placed like any other child.
    if (const Canvas* c = FirstWithRole<Canvas>(object, UiRole::Canvas); c && c->isRootCanvas())
        return uidetail::CanvasPlacement(*c);
    const Transform* parent = object.transform()->parent();
    // Each call works its way through the ancestors again and uses no cached node, so it also sees
    // moves that no pass has committed yet. With no canvas above, the chain starts from a default
    // UiPlacement.
    const UiPlacement up = parent ? ResolvePlacement(*parent->gameObject()) : UiPlacement{};
    // Nothing is committed, so the object is not changed.
    auto& mutableObject = const_cast<GameObject&>(object);
    return UiLayoutAccess::PlaceChild(up, mutableObject, FirstWithRole<RectTransform>(object, UiRole::Layout),
                                      false);
}

// ---- Canvas ----

float Canvas::ComputeScaleFactor(Vector2 area) const {
    if (uiScaleMode == ScaleMode::ConstantPixelSize) return scaleFactor > 0 ? scaleFactor : 1;
    // Keeps zero and negative sizes away from the divisions and logarithms in Fit.
    if (area.x <= 0 || area.y <= 0 || referenceResolution.x <= 0 || referenceResolution.y <= 0) return 1;
    const std::array<float, 5> from{area.x, area.y, referenceResolution.x, referenceResolution.y,
                                    matchWidthOrHeight};
    // The cached factor holds as long as all five inputs keep their bits. A factor that is not
    // above zero never counts as cached.
    if (fitted_ > 0 && SameWords(Words(from), Words(fittedFrom_))) return fitted_;
    fittedFrom_ = from;
    fitted_ = Fit(area);
    return fitted_;
}

float Canvas::Fit(Vector2 area) const {
    // Blending the logarithms lets opposite ratios cancel out: twice the reference width and half
    // its height at match 0.5 average 1 and -1 to 0, a factor of 1, where a plain average would
    // give 1.25.
    const float logWidth = std::log2(area.x / referenceResolution.x);
    const float logHeight = std::log2(area.y / referenceResolution.y);
    return std::exp2(Mathf::Lerp(logWidth, logHeight, matchWidthOrHeight));
}

Vector2 Canvas::size() const {
    const Rect r = uidetail::CanvasPlacement(*this).rect;
    return {r.width, r.height};
}

bool Canvas::isRootCanvas() const {
    // Costs a climb to the top of the hierarchy, which LayOutScreenCanvases avoids repeating for
    // screen canvases by keeping its list of roots.
    for (const Transform* t = transform()->parent(); t; t = t->parent())
        if (FirstWithRole<Canvas>(*t->gameObject(), UiRole::Canvas)) return false;
    return true;
}

void Canvas::Collect(const View& view, std::vector<DrawCommand>& out) const {
    // Screen canvases are drawn by DrawOverlays and nested ones along with their root, so drawing
    // either here would show it twice.
    if (renderMode != RenderMode::WorldSpace || !isRootCanvas()) return;
    engine().Module<UiSystem>().DrawWorldCanvas(*this, view, out);
}

void Canvas::OnEnable() {
    Renderer::OnEnable();
    UiSystem& ui = engine().Module<UiSystem>();
    ui.canvases_.push_back(this);
    ui.rootsKnown_ = false;
    // Placed at once, so children moved to world positions before the first frame land right.
    if (renderMode == RenderMode::ScreenSpaceOverlay && isRootCanvas())
        uidetail::DriveScreenCanvas(*this, uidetail::CanvasPlacement(*this));
}

void Canvas::OnDisable() {
    Renderer::OnDisable();
    UiSystem& ui = engine().Module<UiSystem>();
    std::erase(ui.canvases_, this);
    // The root lists may still hold this canvas; clearing the flag has them rebuilt from canvases_
    // before they are read again.
    ui.rootsKnown_ = false;
}

// ---- RectTransform ----

void RectTransform::Awake() {
    // A root canvas is not placed by its anchors, so its own RectTransform commits nothing here.
    if (const Canvas* c = FirstWithRole<Canvas>(*gameObject(), UiRole::Canvas); c && c->isRootCanvas()) return;
    const Transform* parent = transform()->parent();
    const UiPlacement up = parent ? ResolvePlacement(*parent->gameObject()) : UiPlacement{};
    // Committing at once gives the Transform its laid-out x, y and marks it synced, so a move made
    // before the first pass is taken as a move and not overwritten.
    UiLayoutAccess::PlaceChild(up, *gameObject(), this, true);
}

Rect RectTransform::rect() const {
    return ResolvePlacement(*gameObject()).rect;
}

std::array<Vector3, 4> RectTransform::GetWorldCorners() const {
    const UiPlacement p = ResolvePlacement(*gameObject());
    const Rect& r = p.rect;
    // In the canvas's own directions the order is bottom-left, top-left, top-right, bottom-right.
    return {p.world.Apply({r.x, r.y, 0}), p.world.Apply({r.x, r.y + r.height, 0}),
            p.world.Apply({r.x + r.width, r.y + r.height, 0}), p.world.Apply({r.x + r.width, r.y, 0})};
}

Rect RectTransform::GetScreenRect() const {
    const UiPlacement p = ResolvePlacement(*gameObject());
    const Rect& r = p.rect;
    const Vector3 corners[4] = {
        {r.x, r.y, 0}, {r.x, r.y + r.height, 0}, {r.x + r.width, r.y + r.height, 0}, {r.x + r.width, r.y, 0}};
    // The limits start inside out, so the first corner replaces both. The result is the upright
    // box around the corners, larger than the object when it is turned.
    Vector2 low{1e30f, 1e30f}, high{-1e30f, -1e30f};
    for (const Vector3& c : corners) {
        const Vector3 w = p.world.Apply(c);
        const Vector2 s = p.canvas ? uidetail::CanvasWorldToScreen(*p.canvas, w) : w.xy();
        low = {std::min(low.x, s.x), std::min(low.y, s.y)};
        high = {std::max(high.x, s.x), std::max(high.y, s.y)};
    }
    return {low.x, low.y, high.x - low.x, high.y - low.y};
}

std::optional<Vector2> RectTransform::ScreenPointToLocal(Vector2 screen) const {
    const UiPlacement p = ResolvePlacement(*gameObject());
    // There are three ways to get none: no canvas above, a world canvas without a main camera, and
    // a matrix that cannot be inverted.
    if (!p.canvas) return std::nullopt;
    const auto world = uidetail::ScreenToCanvasWorld(*p.canvas, screen);
    if (!world) return std::nullopt;
    return uidetail::ToLocal(p.world, *world);
}

bool RectTransform::ContainsScreenPoint(Vector2 screen) const {
    const auto local = ScreenPointToLocal(screen);
    if (!local) return false;
    const Rect r = rect();
    // Testing in local space keeps the answer exact for a turned or scaled rectangle, where
    // GetScreenRect would include the empty corners of its box.
    return r.width > 0 && r.height > 0 && r.Contains(*local);
}

void RectTransform::SetSizeWithCurrentAnchors(Axis axis, float size) {
    const Transform* parent = transform()->parent();
    const Rect pr = parent ? ResolvePlacement(*parent->gameObject()).rect : Rect{};
    // Solves PlaceChild's size formula for sizeDelta: in a parent 400 wide with anchors at 0.25
    // and 0.75 the span is 200, so a width of 300 needs a delta of 100. anchoredPosition stays, so
    // the object grows around its pivot.
    if (axis == Axis::Horizontal)
        sizeDelta.x = size - pr.width * (anchorMax.x - anchorMin.x);
    else
        sizeDelta.y = size - pr.height * (anchorMax.y - anchorMin.y);
}

Vector2 RectTransform::offsetMin() const {
    // The distance from the lower anchor to the lower-left corner: an anchored x of 10 with delta
    // 100 and pivot 0.5 gives -40, and offsetMax gives 60 from the upper anchor.
    return anchoredPosition - Mul(sizeDelta, pivot);
}

Vector2 RectTransform::offsetMax() const {
    return anchoredPosition + Mul(sizeDelta, Vector2{1, 1} - pivot);
}

void RectTransform::SetOffsetMin(Vector2 v) {
    // Taken before either field changes, because offsetMin reads both of them.
    const Vector2 shift = v - offsetMin();
    sizeDelta -= shift;
    // Moves the pivot by just enough to hold the opposite corner still: with pivot 0.5, a shift of
    // 10 takes 10 off the size and moves the position by 5, leaving offsetMax as it was.
    anchoredPosition += Mul(shift, Vector2{1, 1} - pivot);
}

void RectTransform::SetOffsetMax(Vector2 v) {
    const Vector2 shift = v - offsetMax();
    sizeDelta += shift;
    // The counterpart of SetOffsetMin: the size grows by the shift, and the pivot's share of it in
    // the position keeps offsetMin in place.
    anchoredPosition += Mul(shift, pivot);
}

// ---- the layout passes ----

UiSystem::UiSystem(Engine& engine) : engine_(engine) {
    // Both callbacks hold `this`, so the system must stay at its address for as long as the engine
    // may call them.
    engine.graphics.overlays.push_back([this](std::vector<DrawCommand>& out) { DrawOverlays(out); });
    engine.frameStartHooks.push_back([this] { HandlePointer(); });
}

void UiSystem::LayOutScreenCanvases() {
    // Whether a screen canvas has a canvas above it changes only with its own object and those
    // above it, which are watched from here on; world canvases are asked again should they turn
    // to the screen.
    if (!rootsKnown_ || rootsVersion_ != engine_.watchedVersion()) {
        rootCanvases_.clear();
        otherCanvases_.clear();
        for (Canvas* c : canvases_) {
            if (c->renderMode != RenderMode::ScreenSpaceOverlay) {
                otherCanvases_.push_back(c);
                continue;
            }
            for (Transform* t = c->transform(); t; t = t->parent())
                engine_.Watch(*t->gameObject());
            if (c->isRootCanvas()) rootCanvases_.push_back(c);
        }
        rootsVersion_ = engine_.watchedVersion();
        rootsKnown_ = true;
    }
    sortedCanvases_.clear();
    // renderMode is a plain field that can change without the lists being rebuilt, so it is
    // checked on every pass.
    for (Canvas* c : rootCanvases_)
        if (c->renderMode == RenderMode::ScreenSpaceOverlay) sortedCanvases_.push_back(c);
    for (Canvas* c : otherCanvases_)
        if (c->renderMode == RenderMode::ScreenSpaceOverlay && c->isRootCanvas()) sortedCanvases_.push_back(c);
    // A handful of canvases, nearly always in order already.
    auto before = [](const Canvas* a, const Canvas* b) {
        if (a->sortingOrder != b->sortingOrder) return a->sortingOrder < b->sortingOrder;
        // Canvases with equal sortingOrder fall back on their serial, so their order does not
        // change from frame to frame.
        return a->serial() < b->serial();
    };
    for (std::size_t i = 1; i < sortedCanvases_.size(); ++i)
        for (std::size_t j = i; j > 0 && before(sortedCanvases_[j], sortedCanvases_[j - 1]); --j)
            std::swap(sortedCanvases_[j], sortedCanvases_[j - 1]);
    // The list only grows. Slots past the count keep the layouts of canvases that are not shown
    // now, ready should they return.
    if (screenLayouts_.size() < sortedCanvases_.size()) screenLayouts_.resize(sortedCanvases_.size());
    screenLayoutCount_ = sortedCanvases_.size();
    const Graphics& g = engine_.graphics;
    const Rect area = g.GameArea();
    for (std::size_t i = 0; i < sortedCanvases_.size(); ++i) {
        Canvas& c = *sortedCanvases_[i];
        // A canvas keeps its cached layout when the drawing order shifts.
        for (std::size_t j = i + 1; j < screenLayouts_.size() && screenLayouts_[i].canvas != &c; ++j)
            if (screenLayouts_[j].canvas == &c) std::swap(screenLayouts_[i], screenLayouts_[j]);
        // If no later slot held this canvas, the slot still carries another one's layout; LayOut
        // notices that and starts it afresh.
        Layout& layout = screenLayouts_[i];
        // The canvas's placement follows from these alone: while they stay, the last one stands.
        const ScreenKey key{std::bit_cast<std::uint32_t>(area.x),
                            std::bit_cast<std::uint32_t>(area.y),
                            std::bit_cast<std::uint32_t>(area.width),
                            std::bit_cast<std::uint32_t>(area.height),
                            static_cast<std::uint32_t>(g.screen.height),
                            static_cast<std::uint32_t>(c.uiScaleMode),
                            std::bit_cast<std::uint32_t>(c.scaleFactor),
                            std::bit_cast<std::uint32_t>(c.referenceResolution.x),
                            std::bit_cast<std::uint32_t>(c.referenceResolution.y),
                            std::bit_cast<std::uint32_t>(c.matchWidthOrHeight)};
        const bool samePlacement = layout.walked && layout.canvas == &c && layout.canvasSerial == c.serial() &&
                                   SameWords(key, layout.screenKey);
        const UiPlacement placement =
            samePlacement ? layout.top.placement : uidetail::ScreenCanvasPlacement(c, area, g.screen.height);
        // The key holds scaleFactor as it was before DriveScreenCanvas. When that writes a new
        // factor, the next pass misses once, computes the same placement, and SameBits in LayOut
        // still spares the nodes.
        layout.screenKey = key;
        // Runs even when the placement stands, so outside changes to a driven Transform are
        // undone. It comes before LayOut because the canvas's own node records these values as its
        // inputs.
        uidetail::DriveScreenCanvas(c, placement);
        LayOut(layout, c, placement, samePlacement);
    }
}

namespace {

bool SameBits(const UiPlacement& a, const UiPlacement& b) {
    return SameWords(Words(a.rect), Words(b.rect)) && SameWords(Words(a.world), Words(b.world)) &&
           a.canvas == b.canvas;
}

}  // namespace

inline bool UiSystem::Refresh(Node& n, const Node& up, bool upChanged, bool isRoot) {
    // A node is skipped only if nothing it inherits has changed, it is not pinned and its own
    // inputs have the same bits. Returning false lets its children be skipped in turn.
    if (!upChanged && !n.pinned &&
        UiLayoutAccess::SameInputs(*n.object->transform(), n.rt, n.group, n.nested, n.seen))
        return false;
    return Place(n, up, isRoot);
}

bool UiSystem::Place(Node& n, const Node& up, bool isRoot) {
    const Transform& t = *n.object->transform();
    // The canvas's own object takes the canvas placement as it is; sending it through PlaceChild
    // would apply its transform twice.
    const UiPlacement placement =
        isRoot ? up.placement : UiLayoutAccess::PlaceChild(up.placement, *n.object, n.rt, true);
    bool canvasRaycast = up.canvasRaycast, groupBlocks = up.groupBlocks;
    float alpha = up.alpha;
    // A nested canvas can only switch raycasts off for what lies below it, not back on when a
    // canvas above has them off.
    if (n.nested) canvasRaycast = canvasRaycast && n.nested->raycasterEnabled;
    if (const CanvasGroup* g = n.group) {
        // Groups multiply on the way down, 0.5 inside 0.5 giving 0.25, unless the inner one
        // ignores its parents and starts again from its own alpha. Such a group also lifts a
        // parent group's raycast setting, but not a canvas's.
        alpha = g->ignoreParentGroups ? g->alpha : alpha * g->alpha;
        groupBlocks = (g->ignoreParentGroups || groupBlocks) && g->blocksRaycasts;
    }
    // Compared before the old values are overwritten. A pinned node reports a change each time, so
    // its children are placed again as well.
    const bool same = !n.pinned && SameBits(placement, n.placement) &&
                      std::bit_cast<std::uint32_t>(alpha) == std::bit_cast<std::uint32_t>(n.alpha) &&
                      canvasRaycast == n.canvasRaycast && groupBlocks == n.groupBlocks;
    n.placement = placement;
    n.alpha = alpha;
    n.canvasRaycast = canvasRaycast;
    n.groupBlocks = groupBlocks;
    n.raycast = canvasRaycast && groupBlocks;
    // Read after PlaceChild has committed. Taken earlier, the record would miss the position just
    // written, and the next pass would see a change that nobody made.
    n.seen = UiLayoutAccess::Inputs(t, n.rt, n.group, n.nested);
    // A node whose next placement would write other bits stays pinned and is placed again until it
    // settles. The canvas's own node commits nothing and needs no pin.
    n.pinned = !isRoot && !UiLayoutAccess::Settled(t, n.rt);
    return !same;
}

void UiSystem::LayOut(Layout& layout, const Canvas& canvas, const UiPlacement& placement, bool samePlacement) {
    // The serial is checked as well as the address, since a new canvas may be created where a
    // destroyed one lay.
    const bool known = layout.walked && layout.canvas == &canvas && layout.canvasSerial == canvas.serial();
    // What the canvas hands its own object: its placement, full alpha, its raycaster.
    Node& top = layout.top;
    const bool topChanged = !known || !(samePlacement || SameBits(placement, top.placement)) ||
                            canvas.raycasterEnabled != top.canvasRaycast;
    top.placement = placement;
    // A CanvasGroup on the canvas's own object is not applied here but in Place, when the root
    // node is refreshed.
    top.alpha = 1;
    top.canvasRaycast = canvas.raycasterEnabled;
    top.groupBlocks = true;
    layout.canvas = &canvas;
    layout.canvasSerial = canvas.serial();
    if (known && layout.version == engine_.watchedVersion()) {
        Node* nodes = layout.nodes.data();
        // Parents stand before their children in the list, so up.changed already belongs to this
        // pass when a child reads it.
        for (std::size_t i = 0, count = layout.nodes.size(); i < count; ++i) {
            Node& n = nodes[i];
            const bool isRoot = n.parent < 0;
            const Node& up = isRoot ? top : nodes[n.parent];
            n.changed = Refresh(n, up, isRoot ? topChanged : up.changed, isRoot);
        }
        return;
    }
    // The structure changed: walk the tree again; a node found where it was, under the same
    // parent and with the same parts, is refreshed from the cache like above.
    if (!known) layout.nodes.clear();
    // The old nodes move to before_ for lookup, and the layout takes over that vector's storage in
    // exchange.
    std::swap(before_, layout.nodes);
    layout.nodes.clear();
    layout.drawn.clear();
    // Noted before the walk, so a change counted while it runs brings another walk on the next
    // pass.
    layout.version = engine_.watchedVersion();
    layout.walked = true;
    Walk walk{layout, before_, topChanged};
    Visit(walk, *canvas.gameObject(), -1);
}

void UiSystem::Visit(Walk& walk, GameObject& object, int parent) {
    Layout& layout = walk.layout;
    const bool isRoot = parent < 0;
    engine_.Watch(object);  // its changes, and those of its children, walk the tree again
    // Remembered so that the graphics added for this object can be taken back if its nested canvas
    // turns out to be disabled.
    const std::size_t drawnBefore = layout.drawn.size();
    const int index = static_cast<int>(layout.nodes.size());
    RectTransform* rt = nullptr;
    const CanvasGroup* group = nullptr;
    const Canvas* nested = nullptr;
    for (const auto& comp : object.components()) {
        Component* c = comp.get();
        switch (RoleOf(*c)) {
            case UiRole::Layout:
                rt = static_cast<RectTransform*>(c);
                break;
            case UiRole::Group:
                // The first enabled group counts; a disabled one leaves alpha and raycasts as they
                // are inherited.
                if (c->enabled() && !group) group = static_cast<const CanvasGroup*>(c);
                break;
            case UiRole::Graphic:
                // Graphics are listed in component order, an object's own before those of its
                // children, and Emit keeps that order.
                if (c->enabled()) layout.drawn.push_back({index, static_cast<const Graphic*>(c)});
                break;
            case UiRole::Canvas:
                // The canvas being laid out is already represented by layout.top and must not be
                // counted as nested in itself.
                if (!isRoot && !nested) nested = static_cast<const Canvas*>(c);
                break;
            default:
                break;
        }
    }
    // A disabled nested canvas hides its whole subtree. Its node has not been added yet, so the
    // next sibling gets the same index. The object stays watched, so enabling the canvas brings a
    // new walk.
    if (nested && !nested->enabled()) {
        layout.drawn.resize(drawnBefore);
        return;
    }
    const auto at = static_cast<std::size_t>(index);
    // The lookup goes by position in the list: when an object is inserted at index 3, nodes 0 to 2
    // are still found, while the ones pushed back are built anew.
    const bool cached = at < walk.before.size() && walk.before[at].object == &object &&
                        walk.before[at].parent == parent && walk.before[at].rt == rt &&
                        walk.before[at].group == group && walk.before[at].nested == nested;
    Node n{};
    if (cached) {
        n = walk.before[at];
    } else {
        n.object = &object;
        n.parent = parent;
        n.rt = rt;
        n.group = group;
        n.nested = nested;
        // A fresh node has no recorded inputs to compare. Pinning it makes Refresh place it and
        // report a change to its children.
        n.pinned = true;
    }
    const Node& up = isRoot ? layout.top : layout.nodes[static_cast<std::size_t>(parent)];
    n.changed = Refresh(n, up, isRoot ? walk.topChanged : up.changed, isRoot);
    // Added before the children are visited, because they look their parent up by index. It may
    // move the vector's storage, so `up` must not be used after this line.
    layout.nodes.push_back(n);
    const Transform& t = *object.transform();
    for (int i = 0; i < t.childCount(); ++i) {
        GameObject& child = *t.GetChild(i)->gameObject();
        // Inactive children get no node and draw nothing, and neither does anything below them.
        if (child.activeInHierarchy()) Visit(walk, child, index);
    }
}

void UiSystem::Emit(const Layout& layout, bool worldSpace, const Renderer::View* view,
                    std::vector<DrawCommand>& out) const {
    const Screen& s = engine_.graphics.screen;
    UiDrawContext ctx;
    ctx.worldSpace = worldSpace;
    ctx.view = view;
    ctx.screenSize = {static_cast<float>(s.width), static_cast<float>(s.height)};
    // All graphics take the sorting of the canvas being laid out; a nested canvas's own
    // sortingOrder is not consulted.
    ctx.sortingOrder = layout.canvas->sortingOrder;
    ctx.layerOrder = engine_.graphics.sortingLayers.Order(layout.canvas->sortingLayerName);
    for (const Drawn& d : layout.drawn) {
        const Node& n = layout.nodes[static_cast<std::size_t>(d.node)];
        ctx.rect = n.placement.rect;
        ctx.world = n.placement.world;
        ctx.alpha = n.alpha;
        // Only a pointer is lent for the length of the call; Graphic::Place copies the name into
        // the command.
        ctx.objectName = &n.object->name;
        d.graphic->Emit(ctx, out);
    }
}

void UiSystem::PrepareDraw() {
    for (Selectable* s : selectables_)
        s->BeforeDraw();
}

void UiSystem::DrawOverlays(std::vector<DrawCommand>& out) {
    // Comes before the layout so that what the selectables change in BeforeDraw is laid out and
    // drawn in the same frame.
    PrepareDraw();
    LayOutScreenCanvases();
    // Goes by the count and not the vector's size: the slots beyond it may refer to canvases that
    // are hidden or destroyed.
    for (std::size_t i = 0; i < screenLayoutCount_; ++i)
        Emit(screenLayouts_[i], false, nullptr, out);
}

void UiSystem::DrawWorldCanvas(const Canvas& canvas, const Renderer::View& view,
                               std::vector<DrawCommand>& out) {
    PrepareDraw();
    // World canvases share one cached layout. A canvas drawn again for another view finds its
    // nodes there, while a different canvas starts with a full walk.
    LayOut(worldLayout_, canvas, uidetail::CanvasPlacement(canvas));
    Emit(worldLayout_, true, &view, out);
}

// ---- registration ----

void Canvas::Register(TypeRegistry& types) {
    // scaleFactor is registered although, on a root screen canvas with ScaleWithScreenSize,
    // DriveScreenCanvas overwrites it on each pass.
    types.Register<Canvas>("Canvas")
        .Field("renderMode", &Canvas::renderMode)
        .Field("uiScaleMode", &Canvas::uiScaleMode)
        .Field("referenceResolution", &Canvas::referenceResolution)
        .Field("matchWidthOrHeight", &Canvas::matchWidthOrHeight)
        .Field("scaleFactor", &Canvas::scaleFactor)
        .Field("raycasterEnabled", &Canvas::raycasterEnabled)
        .Field("sortingLayerName", &Canvas::sortingLayerName)
        .Field("sortingOrder", &Canvas::sortingOrder)
        .Field("maskInteraction", &Canvas::maskInteraction);
}

void CanvasGroup::Register(TypeRegistry& types) {
    types.Register<CanvasGroup>("CanvasGroup")
        .Field("alpha", &CanvasGroup::alpha)
        .Field("interactable", &CanvasGroup::interactable)
        .Field("blocksRaycasts", &CanvasGroup::blocksRaycasts)
        .Field("ignoreParentGroups", &CanvasGroup::ignoreParentGroups);
}

void RectTransform::Register(TypeRegistry& types) {
    // Only the layout settings are registered. lastWritten_ and synced_ are bookkeeping that
    // PlaceChild maintains itself.
    types.Register<RectTransform>("RectTransform")
        .Field("anchorMin", &RectTransform::anchorMin)
        .Field("anchorMax", &RectTransform::anchorMax)
        .Field("pivot", &RectTransform::pivot)
        .Field("anchoredPosition", &RectTransform::anchoredPosition)
        .Field("sizeDelta", &RectTransform::sizeDelta);
}

}  // namespace fern
