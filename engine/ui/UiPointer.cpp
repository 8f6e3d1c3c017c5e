// The pointer over the interface: hits, presses, clicks, drags handed to scroll views, and the
// colour states they leave on the selectables.
#include <algorithm>

#include "engine/ui/UiDetail.h"

namespace fern {

// Both loops run backwards, so the last canvas in the list and its last drawn graphic are tested
// first and the first match is the topmost one. It only reads the layouts, so they must have been
// laid out before the call. With nothing under the point the Hit comes back empty.
UiSystem::Hit UiSystem::HitTest(Vector2 screen) const {
    for (std::size_t li = screenLayoutCount_; li-- > 0;) {
        const Layout& layout = screenLayouts_[li];
        for (auto it = layout.drawn.rbegin(); it != layout.drawn.rend(); ++it) {
            const Node& n = layout.nodes[static_cast<std::size_t>(it->node)];
            if (!n.raycast || !it->graphic->raycastTarget) continue;
            // Takes the hit without any rect test, so nothing drawn before it is reached.
            if (it->graphic->coverWindow) return {n.object, layout.canvas};
            const Rect& r = n.placement.rect;
            // Written as a negated test so that a NaN size is skipped along with zero and negative
            // ones.
            if (!(r.width > 0 && r.height > 0)) continue;
            const auto local = uidetail::ToLocal(n.placement.world, screen);
            if (local && r.Contains(*local)) return {n.object, layout.canvas};
        }
    }
    return {};
}

// Lays the canvases out itself because callers come at any time, while a lean engine may have
// skipped the layout this frame. The press and hover state is left alone.
GameObject* UiSystem::Raycast(Vector2 screen) {
    LayOutScreenCanvases();
    return HitTest(screen).object;
}

bool UiSystem::IsPointerOverGameObject() {
    return Raycast(engine_.input.mousePosition()) != nullptr;
}

// Null again as soon as a press turns into a scroll drag, because HandlePointer clears pressed_
// then.
GameObject* UiSystem::pressedObject() const {
    const Selectable* s = pressed_.get();
    return s ? s->gameObject() : nullptr;
}

GameObject* UiSystem::hoveredObject() const {
    const Selectable* s = hovered_.get();
    return s ? s->gameObject() : nullptr;
}

namespace {

// The first active and enabled T (the class with `role`) on the object or above it, up to the
// canvas it was hit on.
template <typename T>
T* FirstAbove(GameObject* object, const Canvas* canvas, UiRole role) {
    // The cast below relies on the caller passing the role that belongs to T.
    for (Transform* t = object ? object->transform() : nullptr; t; t = t->parent()) {
        GameObject* go = t->gameObject();
        for (const auto& c : go->components())
            if (RoleOf(*c) == role && c->isActiveAndEnabled()) return static_cast<T*>(c.get());
        // Comes after the component loop, so the canvas object itself still counts. Without a
        // canvas the walk goes on to the root.
        if (canvas && go == canvas->gameObject()) break;
    }
    return nullptr;
}

}  // namespace

Selectable* UiSystem::SelectableAbove(GameObject* object, const Canvas* canvas) {
    return FirstAbove<Selectable>(object, canvas, UiRole::Selectable);
}

ScrollRect* UiSystem::ScrollRectAbove(GameObject* object, const Canvas* canvas) {
    return FirstAbove<ScrollRect>(object, canvas, UiRole::ScrollRect);
}

// Ends the gesture without a click. HandlePointer must therefore take what it needs from pressed_
// before calling this.
void UiSystem::CancelPress() {
    if (dragging_)
        if (ScrollRect* s = scroll_.get()) s->EndDrag();
    pressing_ = false;
    dragging_ = false;
    pressed_ = nullptr;
    scroll_ = nullptr;
}

void UiSystem::HandlePointer() {
    const Input& input = engine_.input;
    const float dt = static_cast<float>(engine_.time.unscaledDeltaTime);
    if (!pointerEnabled()) {
        CancelPress();
        hovered_ = under_ = nullptr;
        // under_ has just been dropped, so the first frame with the pointer enabled again has to
        // look even if the pointer does not move.
        hitPending_ = true;
        UpdateTints(dt);
        return;
    }
    const Vector2 pointer = input.mousePosition();
    const bool held = input.GetMouseButton();
    // What lies under the pointer is looked up when the pointer does something (a press or
    // release always does); in between the last answer stands. A lean engine lays the
    // interface out only then.
    const bool look = input.pointerEvents() || hitPending_;
    if (look || !engine_.lean()) LayOutScreenCanvases();
    Hit hit;
    if (look) {
        hit = HitTest(pointer);
        under_ = SelectableAbove(hit.object, hit.canvas);
        hitPending_ = false;
    }
    // No hover while the button is held, so widgets the pointer slides across are not highlighted.
    hovered_ = held ? nullptr : under_;

    if (input.GetMouseButtonDown()) {
        // Drops a press whose release was missed, so its scroll view is not left dragging.
        CancelPress();
        pressing_ = hit.object != nullptr;
        pressPosition_ = pointer;
        pressed_ = under_;
        // Kept beside pressed_: a press on a button inside a scroll view can still become either a
        // click or a drag.
        scroll_ = ScrollRectAbove(hit.object, hit.canvas);
    }
    if (pressing_ && held) {
        ScrollRect* s = scroll_.get();
        if (s && !s->isActiveAndEnabled()) s = nullptr;
        // The distance must exceed the threshold: with 10, a move of exactly 10 is still a press
        // and 10.5 starts a drag. Without an active scroll view the press stays a press however
        // far it moves.
        if (!dragging_ && s && Vector2::Distance(pointer, pressPosition_) > dragThreshold) {
            // The drag takes the gesture from the press point, so the content follows the finger.
            dragging_ = true;
            pressed_ = nullptr;
            s->BeginDrag(pressPosition_);
        }
        if (dragging_ && s) s->Drag(pointer);
    }
    if (input.GetMouseButtonUp() && pressing_) {
        // A click needs the release over the selectable that was pressed; sliding off and back
        // again still counts.
        Ref<Selectable> clicked = !dragging_ && pressed_ && pressed_ == under_ ? pressed_ : nullptr;
        CancelPress();
        // The press is already cleared here, so a handler sees no gesture in progress.
        // Interactability is asked at release, not at press.
        if (Selectable* s = clicked.get(); s && s->IsInteractable()) s->OnClick();
    } else if (pressing_ && !held) {
        CancelPress();  // the release never came (focus lost)
    }
    UpdateTints(dt);
}

void UiSystem::UpdateTints(float dt) {
    if (engine_.lean()) return;  // tints only show
    const Selectable* pressed = pressed_.get();
    const Selectable* hovered = hovered_.get();
    // Sliding off a held widget takes its pressed colour away, and sliding back restores it.
    const bool pressedIsUnder = pressed && pressed == under_.get();
    for (Selectable* s : selectables_) {
        if (s->transition != Transition::ColorTint) continue;
        const Color* target = &s->normalColor;
        if (!s->IsInteractable())
            target = &s->disabledColor;
        else if (pressedIsUnder && pressed == s)
            target = &s->pressedColor;
        else if (hovered == s)
            target = &s->highlightedColor;
        s->AdvanceTint(*target, dt);
    }
}

// ---- EventSystem ----

bool EventSystem::IsPointerOverGameObject() const {
    return engine().Module<UiSystem>().IsPointerOverGameObject();
}

GameObject* EventSystem::currentSelectedGameObject() const {
    // What is being pressed stands for the selection, so this is null between presses.
    return engine().Module<UiSystem>().pressedObject();
}

void EventSystem::Awake() {
    ++engine().Module<UiSystem>().eventSystemsAwake_;
}

void EventSystem::OnDestroy() {
    --engine().Module<UiSystem>().eventSystemsAwake_;
}

void EventSystem::OnEnable() {
    UiSystem& ui = engine().Module<UiSystem>();
    ++ui.eventSystemsEnabled_;
    // Copied only on enabling: a later change of pixelDragThreshold waits for the next enable, and
    // the last EventSystem enabled decides.
    ui.dragThreshold = pixelDragThreshold;
}

void EventSystem::OnDisable() {
    --engine().Module<UiSystem>().eventSystemsEnabled_;
}

void EventSystem::Register(TypeRegistry& types) {
    types.Register<EventSystem>("EventSystem").Field("pixelDragThreshold", &EventSystem::pixelDragThreshold);
}

}  // namespace fern
