// Buttons, toggles and scroll views: what the pointer presses and drags.
#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/ui/UiDetail.h"

namespace fern {

using uidetail::Mul;

// ---- Selectable ----

bool Selectable::IsInteractable() const {
    if (!interactable) return false;
    const std::uint64_t version = engine().structureVersion();
    // The groups above are collected once per structure version. Only the pointers are kept:
    // `interactable` and `ignoreParentGroups` are read afresh on each call, but enabled() is not,
    // so the cache relies on the version changing when a group is enabled, disabled, added,
    // removed or moved.
    if (groupsVersion_ != version) {
        groupCount_ = 0;
        groupsVersion_ = version;
        for (const Transform* t = transform(); t && groupCount_ <= kKeptGroups; t = t->parent()) {
            const CanvasGroup* g = FirstWithRole<CanvasGroup>(*t->gameObject(), UiRole::Group);
            if (!g || !g->enabled()) continue;
            // One group more than fits is counted but not stored. A count of kKeptGroups + 1 ends
            // the walk and marks the cache as overflowed, which sends the check to the uncached
            // walk at the end.
            if (groupCount_ < kKeptGroups) groups_[static_cast<std::size_t>(groupCount_)] = g;
            ++groupCount_;
        }
    }
    if (groupCount_ <= kKeptGroups) {
        for (int i = 0; i < groupCount_; ++i) {
            const CanvasGroup* g = groups_[static_cast<std::size_t>(i)];
            if (!g->interactable) return false;
            // Tested after the group's own flag: a group that ignores its parents still blocks
            // what is below it.
            if (g->ignoreParentGroups) break;
        }
        return true;
    }
    // Too many groups to keep: the same rules are applied in the same order straight from the
    // hierarchy, on each call.
    for (const Transform* t = transform(); t; t = t->parent()) {
        const CanvasGroup* g = FirstWithRole<CanvasGroup>(*t->gameObject(), UiRole::Group);
        if (!g || !g->enabled()) continue;
        if (!g->interactable) return false;
        if (g->ignoreParentGroups) break;
    }
    return true;
}

void Selectable::Awake() {
    // A graphic that was assigned beforehand is kept; only an empty reference falls back to the
    // one on this object.
    if (!targetGraphic) targetGraphic = GetComponent<Graphic>();
}

void Selectable::OnEnable() {
    // The list that UpdateTints walks holds plain pointers, so OnDisable has to take this one out
    // again.
    engine().Module<UiSystem>().selectables_.push_back(this);
    tintSnap_ = true;
    // Drawn right from the first frame in the colour of its state.
    if (transition == Transition::ColorTint) AdvanceTint(IsInteractable() ? normalColor : disabledColor, 0);
    // AdvanceTint has just used up the flag. Setting it again lets the first UpdateTints jump too,
    // so a widget that appears under the pointer is highlighted at once instead of fading in.
    tintSnap_ = true;
}

void Selectable::OnDisable() {
    std::erase(engine().Module<UiSystem>().selectables_, this);
}

void Selectable::AdvanceTint(Color target, float dt) {
    // A zero duration must end up here as well, since the other branch divides by it.
    if (tintSnap_ || fadeDuration <= 0) {
        // tintElapsed_ may keep its old value: with both ends equal, the blend gives the same
        // colour whatever the time.
        tintFrom_ = tintNow_ = tintTo_ = target;
        tintSnap_ = false;
        tintAtEnd_ = false;
    } else {
        if (!(target == tintTo_)) {
            // A target that changes in mid-fade starts from the colour now showing, so nothing
            // jumps. With a fadeDuration of 0.1 and frames of 0.05, t is 0.5, then 1; the blend is
            // worked out for both and skipped from the third frame on.
            tintFrom_ = tintNow_;
            tintTo_ = target;
            tintElapsed_ = 0;
            tintAtEnd_ = false;
        }
        tintElapsed_ += dt;
        const float t = tintElapsed_ / fadeDuration;
        // A fade that is through works out the very same colour on every later frame.
        const bool atEnd = t >= 1;
        if (!(atEnd && tintAtEnd_)) tintNow_ = Color::Lerp(tintFrom_, tintTo_, t);
        tintAtEnd_ = atEnd;
    }
    // Written even when the fade is over, so a targetGraphic swapped in later gets the colour too.
    if (Graphic* g = targetGraphic.get()) g->tint_ = tintNow_;
}

namespace {

template <typename T>
void SelectableFields(ClassBuilder<T>& b) {
    b.Field("interactable", &T::interactable)
        .Field("transition", &T::transition)
        .Field("targetGraphic", &T::targetGraphic)
        .Field("normalColor", &T::normalColor)
        .Field("highlightedColor", &T::highlightedColor)
        .Field("pressedColor", &T::pressedColor)
        .Field("disabledColor", &T::disabledColor)
        .Field("fadeDuration", &T::fadeDuration)
        .Method("SetInteractable", &T::SetInteractable);
}

void InvokeAll(const Component& owner, std::vector<MethodBinding> bindings, const MethodArg* dynamicArg) {
    // A copy: a handler may change the list it was called from.
    for (MethodBinding& b : bindings) {
        // Only a binding with no argument of its own receives the caller's value; a stored
        // argument wins. The change is made to the copy, so the next call can fill in a new value.
        if (dynamicArg && std::holds_alternative<std::monostate>(b.arg)) b.arg = *dynamicArg;
        // A binding that fails is logged and the ones after it still run.
        if (!b.Invoke())
            owner.engine().log.Warning(
                "'" + owner.name() + "': no method '" +
                (b.component.empty() ? b.method : b.component + "." + b.method) + "' on " +
                (b.target ? "'" + b.target->name + "'" : std::string("a missing object")));
    }
}

}  // namespace

// ---- Button ----

void Button::Click() {
    // OnClick does not check anything itself. The pointer path asks IsInteractable before calling
    // it, and a click from code has to pass the same gate here.
    if (isActiveAndEnabled() && IsInteractable()) OnClick();
}

void Button::OnClick() {
    InvokeAll(*this, onClick, nullptr);
    onClicked.Emit();
}

void Button::Register(TypeRegistry& types) {
    auto b = types.Register<Button>("Button");
    SelectableFields(b);
    b.Field("onClick", &Button::onClick).Method("Click", &Button::Click);
}

// ---- Toggle ----

std::vector<Toggle*> ToggleGroup::ActiveToggles() const {
    std::vector<Toggle*> out;
    // Searches the engine's toggles on each call, as the group keeps no member list that could go
    // stale.
    for (Toggle* t : engine().FindObjectsOfType<Toggle>())
        if (t->group == this && t->isOn) out.push_back(t);
    return out;
}

void ToggleGroup::SetAllTogglesOff() {
    // The list is a separate vector, so toggles going off cannot disturb the loop. allowSwitchOff
    // is not consulted: it only limits clicks.
    for (Toggle* t : ActiveToggles())
        t->SetIsOn(false);
}

void ToggleGroup::Register(TypeRegistry& types) {
    types.Register<ToggleGroup>("ToggleGroup").Field("allowSwitchOff", &ToggleGroup::allowSwitchOff);
}

void Toggle::SetIsOnWithoutNotify(bool on) {
    isOn = on;
    // Updates the graphic now rather than at the next draw.
    BeforeDraw();
}

void Toggle::SetIsOn(bool on) {
    // Setting the present state again notifies nobody.
    if (on == isOn) return;
    SetIsOnWithoutNotify(on);
    // The others go off first, and each notifies before this one does: with A on, turning B on
    // sends false from A, then true from B. isOn is already set, so the group's list includes this
    // toggle and it must be skipped. Calls with false do not enter this block, so they go no
    // deeper.
    if (on)
        if (ToggleGroup* g = group.get())
            for (Toggle* other : g->ActiveToggles())
                if (other != this) other->SetIsOn(false);
    // Names the bool alternative outright, so the value cannot be converted into another type the
    // argument may hold.
    const MethodArg value{std::in_place_type<bool>, isOn};
    InvokeAll(*this, onValueChanged, &value);
    onToggled.Emit(isOn);
}

void Toggle::OnClick() {
    const ToggleGroup* g = group.get();
    // In such a group a click cannot turn off the toggle that is on; SetIsOn(false) from code
    // still can.
    if (isOn && g && !g->allowSwitchOff) return;
    SetIsOn(!isOn);
}

void Toggle::BeforeDraw() {
    // The graphic is hidden through its alpha, so its object stays active.
    if (Graphic* g = graphic.get()) g->SetAlphaMultiplier(isOn ? 1.0f : 0.0f);
}

void Toggle::Register(TypeRegistry& types) {
    auto b = types.Register<Toggle>("Toggle");
    SelectableFields(b);
    b.Field("isOn", &Toggle::isOn)
        .Field("graphic", &Toggle::graphic)
        .Field("group", &Toggle::group)
        .Field("onValueChanged", &Toggle::onValueChanged)
        .Method("SetIsOn", &Toggle::SetIsOn);
}

// ---- ScrollRect ----

namespace {

// Slack in content-space units, so that rounding at a bound does not count as being past it and
// keep the spring running.
constexpr float kFitEpsilon = 1e-3f;

// A critically damped spring towards `target` that arrives in about `smoothTime` seconds.
float SmoothDamp(float current, float target, float& speed, float smoothTime, float dt) {
    // Keeps the division below finite when the smoothing time is zero or negative.
    smoothTime = std::max(1e-4f, smoothTime);
    const float omega = 2.0f / smoothTime;
    const float x = omega * dt;
    const float decay = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    const float change = current - target;
    const float temp = (speed + omega * change) * dt;
    speed = (speed - omega * temp) * decay;
    float out = target + (change + temp) * decay;
    // True when the result has reached or passed the target from the side it started on.
    if ((target - current > 0) == (out > target)) {  // never overshoot
        out = target;
        speed = 0;
    }
    return out;
}

// How far past a bound the content shows when pulled `over` beyond it: less and less.
float RubberBand(float over, float viewSize) {
    // Starts at 0.55 of the pull and flattens out towards viewSize without reaching it. For a view
    // of 400, a pull of 100 shows about 48 and a pull of 1000 about 232. The sign of `over` is
    // kept.
    if (viewSize <= 0) return 0;
    return (1.0f - 1.0f / (std::fabs(over) * 0.55f / viewSize + 1.0f)) * viewSize * (over < 0 ? -1.0f : 1.0f);
}

float& AxisOf(Vector2& v, int axis) {
    return axis == 0 ? v.x : v.y;
}
float AxisOf(const Vector2& v, int axis) {
    return axis == 0 ? v.x : v.y;
}

}  // namespace

// Gives both boxes in the space of the content's parent, so that a difference between them can be
// added straight to anchoredPosition. Returns false without content or a parent, or when a corner
// cannot be mapped into that space; the boxes must not be used then.
bool ScrollRect::ComputeBounds(Bounds& view, Bounds& cb) const {
    const RectTransform* c = content.get();
    if (!c || !c->transform()->parent()) return false;
    const UiPlacement parent = ResolvePlacement(*c->transform()->parent()->gameObject());
    const GameObject& viewObject = viewport ? *viewport->gameObject() : *gameObject();
    auto boundsIn = [&](const UiPlacement& p, Bounds& b) {
        // All four corners are mapped because rotation can make any of them the extreme one; the
        // result is the upright box around them.
        const Rect& r = p.rect;
        const Vector3 corners[4] = {{r.x, r.y, 0},
                                    {r.x, r.y + r.height, 0},
                                    {r.x + r.width, r.y + r.height, 0},
                                    {r.x + r.width, r.y, 0}};
        b.min = {std::numeric_limits<float>::max(), std::numeric_limits<float>::max()};
        b.max = {std::numeric_limits<float>::lowest(), std::numeric_limits<float>::lowest()};
        for (const Vector3& corner : corners) {
            const auto local = uidetail::ToLocal(parent.world, p.world.Apply(corner).xy());
            if (!local) return false;
            b.min = {std::min(b.min.x, local->x), std::min(b.min.y, local->y)};
            b.max = {std::max(b.max.x, local->x), std::max(b.max.y, local->y)};
        }
        return true;
    };
    if (!boundsIn(ResolvePlacement(viewObject), view) || !boundsIn(ResolvePlacement(*c->gameObject()), cb))
        return false;
    // Content smaller than the view is treated as view-sized around its pivot, so it rests there.
    for (int axis = 0; axis < 2; ++axis) {
        // With a view 400 high and content 100 high the excess is 300. A pivot y of 1 puts it all
        // below, so the content rests at the top; 0.5 puts 150 on each side.
        const float excess = AxisOf(view.size(), axis) - AxisOf(cb.size(), axis);
        if (excess > 0) {
            AxisOf(cb.min, axis) -= excess * AxisOf(c->pivot, axis);
            AxisOf(cb.max, axis) += excess * (1 - AxisOf(c->pivot, axis));
        }
    }
    return true;
}

// The correction that brings the content back to cover the view after a move by `delta`. For a
// view from 0 to 400 and content from -100 to 500, a delta of 150 puts the low edge at 50, so the
// offset is -50. One side per axis is enough because ComputeBounds makes the content box at least
// as large as the view.
Vector2 ScrollRect::OffsetToFit(const Bounds& view, const Bounds& cb, Vector2 delta) const {
    Vector2 offset;
    if (movementType == MovementType::Unrestricted) return offset;
    const Vector2 low = cb.min + delta, high = cb.max + delta;
    for (int axis = 0; axis < 2; ++axis) {
        if (!(axis == 0 ? horizontal : vertical)) continue;
        if (AxisOf(low, axis) > AxisOf(view.min, axis) + kFitEpsilon)
            AxisOf(offset, axis) = AxisOf(view.min, axis) - AxisOf(low, axis);
        else if (AxisOf(high, axis) < AxisOf(view.max, axis) - kFitEpsilon)
            AxisOf(offset, axis) = AxisOf(view.max, axis) - AxisOf(high, axis);
    }
    return offset;
}

// Goes from screen to canvas world to the content's parent, the same space as ComputeBounds, so
// pointer travel equals content travel at any canvas scale.
std::optional<Vector2> ScrollRect::PointerInContentParent(Vector2 screen) const {
    const RectTransform* c = content.get();
    if (!c || !c->transform()->parent()) return std::nullopt;
    const UiPlacement parent = ResolvePlacement(*c->transform()->parent()->gameObject());
    if (!parent.canvas) return std::nullopt;
    const auto world = uidetail::ScreenToCanvasWorld(*parent.canvas, screen);
    if (!world) return std::nullopt;
    return uidetail::ToLocal(parent.world, *world);
}

void ScrollRect::MoveContentTo(Vector2 anchored) {
    RectTransform* c = content.get();
    if (!c) return;
    // A locked axis keeps its value whatever the caller worked out for it.
    if (horizontal) c->anchoredPosition.x = anchored.x;
    if (vertical) c->anchoredPosition.y = anchored.y;
}

void ScrollRect::BeginDrag(Vector2 screen) {
    const auto pointer = PointerInContentParent(screen);
    // dragging_ stays false when the pointer cannot be mapped, and the Drag calls that follow then
    // do nothing. A mapped pointer also proves that `content` is set.
    if (!pointer) return;
    dragging_ = true;
    pointerStart_ = *pointer;
    contentStart_ = content->anchoredPosition;
    // Catching gliding content stops it.
    velocity = {};
}

void ScrollRect::Drag(Vector2 screen) {
    if (!dragging_ || !content) return;
    const auto pointer = PointerInContentParent(screen);
    Bounds view, cb;
    if (!pointer || !ComputeBounds(view, cb)) return;
    const Vector2 current = content->anchoredPosition;
    // Measured from the start of the drag and not from the last frame, so neither rounding errors
    // nor the rubber band add up.
    Vector2 target = contentStart_ + (*pointer - pointerStart_);
    // The boxes describe the content where it is now, so the move to test is from there to the
    // target.
    const Vector2 offset = OffsetToFit(view, cb, target - current);
    // Puts the target on the bound; only Elastic then gives part of the pull back. Pulled 100 past
    // a view of 400, the offset is -100 and the content shows about 48 beyond the bound.
    target += offset;
    if (movementType == MovementType::Elastic)
        for (int axis = 0; axis < 2; ++axis)
            if (AxisOf(offset, axis) != 0)
                AxisOf(target, axis) += RubberBand(-AxisOf(offset, axis), AxisOf(view.size(), axis));
    MoveContentTo(target);
}

void ScrollRect::EndDrag() {
    // The velocity stays, and LateUpdate carries the content on with it.
    dragging_ = false;
}

void ScrollRect::OnDisable() {
    dragging_ = false;
    velocity = {};
}

void ScrollRect::LateUpdate() {
    RectTransform* c = content.get();
    const float dt = static_cast<float>(engine().time.unscaledDeltaTime);
    Bounds view, cb;
    // The dt test also guards the division that measures the drag speed.
    if (!c || dt <= 0 || !ComputeBounds(view, cb)) return;
    Vector2 pos = c->anchoredPosition;
    const Vector2 offset = OffsetToFit(view, cb, {});
    if (!dragging_ && (offset != Vector2{} || velocity != Vector2{})) {
        for (int axis = 0; axis < 2; ++axis) {
            float& v = AxisOf(velocity, axis);
            // Clearing the speed here lets the content come to rest; otherwise a locked axis would
            // keep this block running.
            if (!(axis == 0 ? horizontal : vertical)) {
                v = 0;
                continue;
            }
            float& p = AxisOf(pos, axis);
            // Past a bound the spring takes over, with inertia on or off, and aims at the bound
            // itself, which is p plus the offset.
            if (movementType == MovementType::Elastic && AxisOf(offset, axis) != 0) {
                p = SmoothDamp(p, p + AxisOf(offset, axis), v, elasticity, dt);
                if (std::fabs(v) < 1) v = 0;
            } else if (inertia) {
                // The power of dt makes the slowdown independent of the frame rate: at a rate of
                // 0.135 a speed of 1000 falls to 135 after one second, in one step or in sixty.
                // Speeds below 1 are then cut to zero, as the decay alone would not get there.
                v *= std::pow(decelerationRate, dt);
                if (std::fabs(v) < 1) v = 0;
                p += v * dt;
            } else {
                v = 0;
            }
        }
        // The boxes predate this frame's move, so the move is passed as the delta.
        if (movementType == MovementType::Clamped) pos += OffsetToFit(view, cb, pos - c->anchoredPosition);
        MoveContentTo(pos);
    }
    const Vector2 now = c->anchoredPosition;
    if (dragging_ && inertia && hasLast_) {
        const Vector2 measured = (now - lastContentPos_) / dt;
        // Follows the measured speed gradually, so one uneven frame does not decide the fling: at
        // dt 0.02 it takes in a fifth of the difference. The cap of 1 keeps frames longer than 0.1
        // s from overshooting.
        velocity = velocity + (measured - velocity) * std::min(1.0f, dt * 10);
    }
    // Compares positions, so moves made by other code are reported too. The first frame has
    // nothing to compare with and stays silent.
    if (hasLast_ && now != lastContentPos_) onValueChanged.Emit(normalizedPosition());
    lastContentPos_ = now;
    hasLast_ = true;
    // The content, and whatever a handler touched, may have moved since the boxes were taken.
    if (verticalScrollbar && ComputeBounds(view, cb)) UpdateScrollbar(view, cb);
}

void ScrollRect::UpdateScrollbar(const Bounds& view, const Bounds& cb) {
    RectTransform* bar = verticalScrollbar.get();
    const float contentHeight = cb.size().y, viewHeight = view.size().y;
    const bool fits = contentHeight <= viewHeight + kFitEpsilon;
    // Without the permanent setting the bar needs both vertical scrolling and content taller than
    // the view.
    const bool shown = verticalScrollbarVisibility == ScrollbarVisibility::Permanent || (vertical && !fits);
    if (bar->gameObject()->activeSelf() != shown) bar->gameObject()->SetActive(shown);
    Transform* handleObject = bar->transform()->Find("Handle");
    auto* handle = handleObject ? handleObject->gameObject()->GetComponent<RectTransform>() : nullptr;
    if (!shown || !handle) return;
    // A handle never shrinks below a tenth of the track, so it stays easy to see.
    const float share = fits ? 1.0f : std::clamp(viewHeight / contentHeight, 0.1f, 1.0f);
    // An elastic pull takes the position outside 0 to 1; the clamp keeps the handle on its track.
    const float at = std::clamp(normalizedPosition().y, 0.0f, 1.0f);
    // A view of 400 over content of 1600 gives a share of 0.25: at position 1 the handle spans
    // 0.75 to 1 of the track, at 0 it spans 0 to 0.25.
    handle->anchorMin = {0, (1 - share) * at};
    handle->anchorMax = {1, (1 - share) * at + share};
    // With no size or offset of its own, the handle fills exactly the span between its anchors.
    handle->sizeDelta = {0, 0};
    handle->anchoredPosition = {0, 0};
}

Vector2 ScrollRect::normalizedPosition() const {
    Bounds view, cb;
    if (!ComputeBounds(view, cb)) return {};
    Vector2 out;
    for (int axis = 0; axis < 2; ++axis) {
        const float hidden = AxisOf(cb.size(), axis) - AxisOf(view.size(), axis);
        const float past = AxisOf(view.min, axis) - AxisOf(cb.min, axis);
        // 0 means the low edges meet, 1 the high edges. Content from -600 to 400 in a view from 0
        // to 400 hides 600 and is 600 past, so it gives 1. The value is not clamped. Content that
        // fits has nothing to divide by and gives 1 or 0 by whether it sits below the view's low
        // edge.
        AxisOf(out, axis) = hidden > kFitEpsilon ? past / hidden : (past > kFitEpsilon ? 1.0f : 0.0f);
    }
    return out;
}

// The inverse of normalizedPosition, applied as a shift: with 600 hidden, 0.5 wants the low edge
// 300 below the view's, so content at 600 below moves up by 300. Axes with nothing hidden are left
// alone.
void ScrollRect::SetNormalizedPosition(Vector2 value) {
    RectTransform* c = content.get();
    Bounds view, cb;
    if (!c || !ComputeBounds(view, cb)) return;
    for (int axis = 0; axis < 2; ++axis) {
        const float hidden = AxisOf(cb.size(), axis) - AxisOf(view.size(), axis);
        if (hidden <= kFitEpsilon) continue;
        const float wantMin = AxisOf(view.min, axis) - AxisOf(value, axis) * hidden;
        AxisOf(c->anchoredPosition, axis) += wantMin - AxisOf(cb.min, axis);
    }
}

void ScrollRect::SetHorizontalNormalizedPosition(float value) {
    // The other axis is given its present value, so it stays where it is.
    SetNormalizedPosition({value, normalizedPosition().y});
}

void ScrollRect::SetVerticalNormalizedPosition(float value) {
    SetNormalizedPosition({normalizedPosition().x, value});
}

void ScrollRect::Register(TypeRegistry& types) {
    types.Register<ScrollRect>("ScrollRect")
        .Field("content", &ScrollRect::content)
        .Field("viewport", &ScrollRect::viewport)
        .Field("horizontal", &ScrollRect::horizontal)
        .Field("vertical", &ScrollRect::vertical)
        .Field("movementType", &ScrollRect::movementType)
        .Field("elasticity", &ScrollRect::elasticity)
        .Field("inertia", &ScrollRect::inertia)
        .Field("decelerationRate", &ScrollRect::decelerationRate)
        .Field("verticalScrollbar", &ScrollRect::verticalScrollbar)
        .Field("verticalScrollbarVisibility", &ScrollRect::verticalScrollbarVisibility)
        .Method("StopMovement", &ScrollRect::StopMovement)
        .Method("SetHorizontalNormalizedPosition", &ScrollRect::SetHorizontalNormalizedPosition)
        .Method("SetVerticalNormalizedPosition", &ScrollRect::SetVerticalNormalizedPosition);
}

}  // namespace fern
