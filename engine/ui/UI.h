// UI: canvases that scale with the window, anchored rectangles, images, texts, buttons, toggles
// and scroll views, and the pointer events that drive them.
// What it is for: the HUD, menus, popups and the long level map, laid out in canvas units and
// drawn as the world's DrawCommands (screen canvases after the world, world canvases among it).
// What it does not do: no pixels, fonts or text shaping (the backend does those); no masks.
// Depends on: engine/render, engine/scene, engine/engine (modules, input, frame hooks).
//
// Coordinates. A screen canvas covers the game area (the whole window, or the centred portrait
// column of a wide window: see engine/render): its canvas units are screen pixels divided by the
// canvas scale factor, and its "world" space is screen pixels of the window with a bottom-left
// origin (as Input reports them). Fitted to the width (matchWidthOrHeight 0, the default) a
// canvas scales with the game area's short side, so a popup or panel made for 540x960 keeps its
// proportions and stays whole in a window of any shape. A world canvas lives at its object's transform; its world space is the
// game world. A RectTransform places its object inside the parent's rectangle; the layout writes
// the result into the Transform's local x and y, so Transform world positions of interface
// objects mean canvas-world points. Moving the Transform of such an object (a tween, SetPosition)
// shifts its anchoredPosition by the same amount at the next layout pass; localScale and
// localRotation apply about the pivot. Layout passes run at the start of each frame (pointer
// handling) and when drawing; RectTransform queries compute through the parents on demand.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/base/Math.h"
#include "engine/core/Signal.h"
#include "engine/engine/Engine.h"
#include "engine/render/Render.h"
#include "engine/scene/Registry.h"
#include "engine/scene/Scene.h"

namespace fern {

class Canvas;
class Graphic;
class Selectable;
class ScrollRect;
class RectTransform;
class EventSystem;

/// Registers every interface component class (fields and bindable methods) with `types`.
void RegisterUiTypes(TypeRegistry& types);

/// A Signal whose copies start without handlers: a copied component must not call the
/// listeners of its original.
template <typename... Args>
class InstanceSignal : public Signal<Args...> {
public:
    InstanceSignal() = default;
    InstanceSignal(const InstanceSignal&) : Signal<Args...>() {}
    InstanceSignal& operator=(const InstanceSignal&) { return *this; }
};

/// What an interface component is to the layout and the pointer, stored on the component
/// (Component::uiRoleCode) so they find it without casts.
enum class UiRole : std::uint8_t { Other, Layout, Group, Graphic, Canvas, Selectable, ScrollRect };

/// The role of a component (Other for classes outside the interface).
inline UiRole RoleOf(const Component& c) {
    return static_cast<UiRole>(c.uiRoleCode());
}

/// The first component of `object` with this role, as the class that has it; null when none.
template <typename T>
T* FirstWithRole(const GameObject& object, UiRole role) {
    for (const auto& c : object.components())
        if (RoleOf(*c) == role) return static_cast<T*>(c.get());
    return nullptr;
}

/// Base of the interface components.
class UiBehaviour : public Component {
public:
    using Role = UiRole;
    /// What the layout does with this component.
    Role uiRole() const { return RoleOf(*this); }

protected:
    explicit UiBehaviour(Role role = Role::Other) { uiRole_ = static_cast<std::uint8_t>(role); }
    UiBehaviour(const UiBehaviour&) = default;
};

// ---- Canvas ----

enum class RenderMode : std::uint8_t { ScreenSpaceOverlay, WorldSpace };
enum class ScaleMode : std::uint8_t { ConstantPixelSize, ScaleWithScreenSize };

/// The root of an interface tree. A screen canvas (ScreenSpaceOverlay) covers the window and
/// draws after the world, canvases by sortingOrder, then by creation; a world canvas draws at its
/// transform among the world sprites by sortingLayerName and sortingOrder. Only a canvas without
/// a Canvas above it draws its tree; a disabled Canvas hides its subtree.
class Canvas : public Cloneable<Canvas, Renderer> {
public:
    RenderMode renderMode = RenderMode::ScreenSpaceOverlay;
    /// Scaling of screen canvases: a fixed scaleFactor, or fitted to referenceResolution.
    ScaleMode uiScaleMode = ScaleMode::ScaleWithScreenSize;
    Vector2 referenceResolution{540, 960};
    /// 0 fits the width, 1 the height; between them the two scales blend logarithmically.
    float matchWidthOrHeight = 0;
    /// Screen pixels per canvas unit. Set in ConstantPixelSize mode; written by each layout pass
    /// in ScaleWithScreenSize mode.
    float scaleFactor = 1;
    /// Pointer hits reach this canvas's graphics (the game switches it off to block a screen).
    bool raycasterEnabled = true;

    Canvas() { uiRole_ = static_cast<std::uint8_t>(UiRole::Canvas); }
    Canvas(const Canvas&) = default;

    /// Screen pixels per canvas unit for a game area of this size in pixels.
    float ComputeScaleFactor(Vector2 area) const;
    /// Size of the canvas rectangle in canvas units (world canvases: their RectTransform size,
    /// or referenceResolution without one).
    Vector2 size() const;
    /// True when no Canvas sits above this one.
    bool isRootCanvas() const;
    /// World canvases: appends their commands (called by Graphics while sorting the world).
    void Collect(const View& view, std::vector<DrawCommand>& out) const override;
    /// Registers the class, its fields and methods (done by RegisterUiTypes).
    static void Register(TypeRegistry& types);

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    // The last fitted scale and the area, reference resolution and match it was fitted from:
    // every layout pass asks, and the window seldom changes.
    mutable std::array<float, 5> fittedFrom_{};
    mutable float fitted_ = 0;
    float Fit(Vector2 area) const;
};

/// Fades and locks a subtree: alpha multiplies every colour below; a non-interactable group makes
/// its selectables non-interactable (they draw disabled); without blocksRaycasts its graphics
/// are not hit. ignoreParentGroups starts afresh from this group.
class CanvasGroup : public Cloneable<CanvasGroup, UiBehaviour> {
public:
    float alpha = 1;
    bool interactable = true;
    bool blocksRaycasts = true;
    bool ignoreParentGroups = false;
    CanvasGroup() { uiRole_ = static_cast<std::uint8_t>(Role::Group); }
    CanvasGroup(const CanvasGroup&) = default;
    /// Registers the class, its fields and methods (done by RegisterUiTypes).
    static void Register(TypeRegistry& types);
};

// ---- RectTransform ----

enum class Axis : std::uint8_t { Horizontal, Vertical };

/// Places an object inside its parent's rectangle, in canvas units. The anchors are fractions of
/// the parent rectangle; sizeDelta is what the size adds to the anchors' span; anchoredPosition
/// is the pivot's offset from the anchor point the pivot selects. Objects under a canvas without
/// a RectTransform take their parent's rectangle (full-stretch containers).
class RectTransform : public Cloneable<RectTransform, UiBehaviour> {
public:
    Vector2 anchorMin{0.5f, 0.5f};
    Vector2 anchorMax{0.5f, 0.5f};
    Vector2 pivot{0.5f, 0.5f};
    Vector2 anchoredPosition;
    Vector2 sizeDelta{100, 100};

    /// The rectangle in local canvas units, relative to the pivot (x, y is the lower-left corner).
    Rect rect() const;
    /// The corners in canvas-world space: lower-left, upper-left, upper-right, lower-right.
    std::array<Vector3, 4> GetWorldCorners() const;
    /// The corners' bounds in screen pixels (bottom-left origin, as Input reports the pointer).
    Rect GetScreenRect() const;
    /// A screen pixel (bottom-left origin) in this rectangle's local units; none when the
    /// rectangle is degenerate or not on a drawn canvas.
    std::optional<Vector2> ScreenPointToLocal(Vector2 screen) const;
    /// True when the screen pixel (bottom-left origin) falls inside the rectangle.
    bool ContainsScreenPoint(Vector2 screen) const;
    /// Makes the size along `axis` equal `size` while keeping the anchors.
    void SetSizeWithCurrentAnchors(Axis axis, float size);
    /// Offsets of the lower-left and upper-right corners from their anchors.
    Vector2 offsetMin() const;
    Vector2 offsetMax() const;
    void SetOffsetMin(Vector2 v);
    void SetOffsetMax(Vector2 v);
    RectTransform() { uiRole_ = static_cast<std::uint8_t>(Role::Layout); }
    RectTransform(const RectTransform&) = default;
    /// Registers the class, its fields and methods (done by RegisterUiTypes).
    static void Register(TypeRegistry& types);

protected:
    void Awake() override;

private:
    friend struct UiLayoutAccess;
    Vector2 lastWritten_;  // the Transform x, y the last layout pass wrote
    bool synced_ = false;
};

/// Where an interface object is laid out: its rectangle (local canvas units, relative to its
/// pivot), its local-to-canvas-world matrix and the root canvas it is drawn on (null when none).
struct UiPlacement {
    Rect rect;
    Transform::Matrix world;
    const Canvas* canvas = nullptr;
};

/// Computes an object's placement through its parents; changes nothing.
UiPlacement ResolvePlacement(const GameObject& object);

// ---- Graphics ----

/// What a graphic needs to draw itself: its placement and how canvas-world maps to the screen.
struct UiDrawContext {
    Rect rect;
    Transform::Matrix world;
    float alpha = 1;  ///< product of the CanvasGroup alphas above
    bool worldSpace = false;
    const Renderer::View* view = nullptr;  ///< world canvases: the camera mapping
    Vector2 screenSize;                    ///< screen px
    const std::string* objectName = nullptr;
    int sortingOrder = 0;
    int layerOrder = 0;
};

/// Base of what an interface object draws. `color` is the designed colour; selectables tint it
/// and toggles fade it through their own multipliers.
class Graphic : public UiBehaviour {
public:
    Color color;
    /// Pointer hits stop at this graphic (even when it is fully transparent).
    bool raycastTarget = true;
    /// On a screen canvas, drawn and hit over the whole window rather than its rectangle: a popup's
    /// shade must also darken the garden at the sides of a wide window. Images honour it.
    bool coverWindow = false;

    /// The tint a Button or Toggle applies (white when none).
    Color tint() const { return tint_; }
    /// Extra alpha applied on top of colour and groups (a Toggle's graphic is faded with it).
    float alphaMultiplier() const { return alphaMultiplier_; }
    void SetAlphaMultiplier(float a) { alphaMultiplier_ = a; }
    /// Appends this graphic's commands. Phase: drawing.
    virtual void Emit(const UiDrawContext& ctx, std::vector<DrawCommand>& out) const = 0;

protected:
    Graphic() : UiBehaviour(Role::Graphic) {}
    Graphic(const Graphic&) = default;
    /// colour × tint × group alpha × alpha multiplier.
    Color FinalColor(const UiDrawContext& ctx) const;
    /// A command covering `local` (a rectangle in local canvas units), with the object's
    /// bookkeeping filled in; false when it would be empty or entirely off the screen.
    bool Place(const UiDrawContext& ctx, Rect local, DrawCommand& c) const;

private:
    friend class Selectable;
    friend struct UiLayoutAccess;
    Color tint_;
    float alphaMultiplier_ = 1;
};

enum class ImageType : std::uint8_t { Simple, Filled };
enum class FillMethod : std::uint8_t { Horizontal, Vertical, Radial360 };

/// A sprite stretched over the rectangle, or a plain colour panel without a sprite. Filled images
/// show `fillAmount` of themselves, cut from `fillOrigin` (horizontal: 0 left, 1 right; vertical:
/// 0 bottom, 1 top; radial: 0 bottom, 1 right, 2 top, 3 left); the backend does the cutting.
/// Scenes set the type under "imageType".
class Image : public Cloneable<Image, Graphic> {
public:
    SpriteRef sprite = nullptr;
    bool preserveAspect = false;  ///< fit the sprite's aspect inside the rectangle, centred
    ImageType type = ImageType::Simple;
    FillMethod fillMethod = FillMethod::Radial360;
    int fillOrigin = 0;
    float fillAmount = 1;  ///< drawn clamped to 0..1
    int sheetFrame = 0;    ///< tile of a sprite sheet

    void Emit(const UiDrawContext& ctx, std::vector<DrawCommand>& out) const override;
    /// Registers the class, its fields and methods (done by RegisterUiTypes).
    static void Register(TypeRegistry& types);
};

/// 0..8 from upper-left to lower-right, row by row.
enum class TextAnchor : std::uint8_t {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight,
};

/// A text box; the backend shapes and places the glyphs inside the rectangle. Sizes are canvas
/// units and scale with the canvas.
class Text : public Cloneable<Text, Graphic> {
public:
    std::string text;
    float fontSize = 24;
    TextAnchor alignment = TextAnchor::UpperLeft;
    bool bold = false;
    float lineSpacing = 1;
    Color outlineColor = Color::clear();
    float outlineWidth = 0;

    /// Width of the longest line, estimated from the glyph count (canvas units).
    float preferredWidth() const;
    /// Height of all lines (canvas units).
    float preferredHeight() const;
    /// Replaces the text (bindable).
    void SetText(std::string value) { text = std::move(value); }
    void Emit(const UiDrawContext& ctx, std::vector<DrawCommand>& out) const override;
    /// Registers the class, its fields and methods (done by RegisterUiTypes).
    static void Register(TypeRegistry& types);
};

// ---- Widgets ----

enum class Transition : std::uint8_t { None, ColorTint };

/// Base of what the pointer presses: interactable flag and the colour tint of a target graphic
/// (normal, highlighted while hovered, pressed while held over it, disabled), faded over
/// fadeDuration seconds of real time. Without a targetGraphic it takes a Graphic on its own
/// object when it wakes.
class Selectable : public UiBehaviour {
public:
    bool interactable = true;
    Transition transition = Transition::ColorTint;
    Ref<Graphic> targetGraphic;
    Color normalColor = Color::white();
    Color highlightedColor{0.96f, 0.96f, 0.96f, 1};
    Color pressedColor{0.78f, 0.78f, 0.78f, 1};
    Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};
    float fadeDuration = 0.1f;

    /// interactable, and every CanvasGroup above lets it interact.
    bool IsInteractable() const;
    /// Bindable setter of `interactable`.
    void SetInteractable(bool on) { interactable = on; }

protected:
    Selectable() : UiBehaviour(Role::Selectable) {}
    Selectable(const Selectable&) = default;
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    /// The pointer was released over this selectable while interactable.
    virtual void OnClick() = 0;
    /// Called before the canvases are laid out for drawing.
    virtual void BeforeDraw() {}

private:
    friend class UiSystem;
    void AdvanceTint(Color target, float dt);
    Color tintFrom_, tintNow_, tintTo_;
    float tintElapsed_ = 0;
    bool tintSnap_ = true;
    bool tintAtEnd_ = false;  // tintNow_ is the end of the fade from tintFrom_ to tintTo_
    // The enabled groups above, nearest first, as of groupsVersion_ (Engine::structureVersion);
    // the tint asks every frame.
    static constexpr int kKeptGroups = 4;
    mutable std::array<const CanvasGroup*, kKeptGroups> groups_{};
    mutable int groupCount_ = 0;  // kKeptGroups + 1: more than it keeps
    mutable std::uint64_t groupsVersion_ = ~std::uint64_t{0};
};

/// A button: a release over the same button that was pressed clicks it (when interactable).
class Button : public Cloneable<Button, Selectable> {
public:
    /// Calls set with the scene, in order.
    std::vector<MethodBinding> onClick;
    /// For code; emitted after the bindings.
    InstanceSignal<> onClicked;

    /// Clicks as the pointer would: nothing happens when not interactable.
    void Click();
    /// Registers the class, its fields and methods (done by RegisterUiTypes).
    static void Register(TypeRegistry& types);

protected:
    void OnClick() override;
};

class Toggle;

/// Makes its toggles exclusive: turning one on turns the others off.
class ToggleGroup : public Cloneable<ToggleGroup, UiBehaviour> {
public:
    /// A click may turn the last toggle that is on off.
    bool allowSwitchOff = false;
    /// The toggles of this group on active objects that are on.
    std::vector<Toggle*> ActiveToggles() const;
    bool AnyTogglesOn() const { return !ActiveToggles().empty(); }
    /// Turns every toggle of the group off (notifying each).
    void SetAllTogglesOff();
    /// Registers the class, its fields and methods (done by RegisterUiTypes).
    static void Register(TypeRegistry& types);
};

/// An on/off switch: a click flips it; `graphic` shows only while on.
class Toggle : public Cloneable<Toggle, Selectable> {
public:
    bool isOn = true;
    Ref<Graphic> graphic;
    Ref<ToggleGroup> group;
    /// Calls set with the scene; a binding without an argument receives the new value.
    std::vector<MethodBinding> onValueChanged;
    /// For code; emitted after the bindings with the new value.
    InstanceSignal<bool> onToggled;

    /// Sets the value; notifies and updates the group when it changes.
    void SetIsOn(bool on);
    /// Sets the value without notifying anyone (the group is left alone too).
    void SetIsOnWithoutNotify(bool on);
    /// Registers the class, its fields and methods (done by RegisterUiTypes).
    static void Register(TypeRegistry& types);

protected:
    void OnClick() override;
    void BeforeDraw() override;
};

enum class MovementType : std::uint8_t { Unrestricted, Elastic, Clamped };
/// When a scroll bar shows: always, or only while the content does not fit its view.
enum class ScrollbarVisibility : std::uint8_t { Permanent, AutoHide };

/// A scroll view: dragging moves `content` (a RectTransform) inside `viewport` (its own rectangle
/// when unset); after release it glides on (inertia, slowed by decelerationRate per second) and,
/// when Elastic, springs back inside within about `elasticity` seconds. Clamped never leaves the
/// bounds. Content smaller than the viewport stays at the side its pivot names. Motion uses real
/// time. An optional vertical scroll bar is a track whose child "Handle" is stretched to show
/// the visible share of the content and where it is; the scroll view updates it in LateUpdate.
class ScrollRect : public Cloneable<ScrollRect, UiBehaviour> {
public:
    Ref<RectTransform> content;
    Ref<RectTransform> viewport;
    bool horizontal = true;
    bool vertical = true;
    MovementType movementType = MovementType::Elastic;
    float elasticity = 0.1f;
    bool inertia = true;
    float decelerationRate = 0.135f;
    /// The vertical scroll bar's track (optional).
    Ref<RectTransform> verticalScrollbar;
    ScrollbarVisibility verticalScrollbarVisibility = ScrollbarVisibility::Permanent;
    /// Content speed in its parent's units per second.
    Vector2 velocity;
    ScrollRect() { uiRole_ = static_cast<std::uint8_t>(Role::ScrollRect); }
    ScrollRect(const ScrollRect&) = default;
    /// Emitted with the normalized position whenever the content moved this frame.
    InstanceSignal<Vector2> onValueChanged;

    /// 0 shows the left / bottom end of the content, 1 the right / top end.
    Vector2 normalizedPosition() const;
    void SetNormalizedPosition(Vector2 value);
    float horizontalNormalizedPosition() const { return normalizedPosition().x; }
    void SetHorizontalNormalizedPosition(float value);
    float verticalNormalizedPosition() const { return normalizedPosition().y; }
    void SetVerticalNormalizedPosition(float value);
    /// Stops the glide.
    void StopMovement() { velocity = {}; }
    /// True while the pointer drags it.
    bool isDragging() const { return dragging_; }
    /// Registers the class, its fields and methods (done by RegisterUiTypes).
    static void Register(TypeRegistry& types);

protected:
    void LateUpdate() override;
    void OnDisable() override;

private:
    friend class UiSystem;
    struct Bounds {
        Vector2 min, max;
        Vector2 size() const { return max - min; }
    };
    // Viewport and content bounds in the content's parent space; false without content.
    bool ComputeBounds(Bounds& view, Bounds& contentBounds) const;
    Vector2 OffsetToFit(const Bounds& view, const Bounds& contentBounds, Vector2 delta) const;
    std::optional<Vector2> PointerInContentParent(Vector2 screen) const;
    void MoveContentTo(Vector2 anchored);
    void UpdateScrollbar(const Bounds& view, const Bounds& contentBounds);
    void BeginDrag(Vector2 screen);
    void Drag(Vector2 screen);
    void EndDrag();
    Vector2 pointerStart_, contentStart_, lastContentPos_;
    bool dragging_ = false;
    bool hasLast_ = false;
};

/// Optional scene object for the pointer handling: while EventSystem components exist, the
/// interface answers the pointer only when one of them is enabled on an active object (the game
/// switches it off to lock the screen). Without any, the interface always answers.
class EventSystem : public Cloneable<EventSystem, UiBehaviour> {
public:
    /// Pointer travel in pixels that turns a press into a drag.
    float pixelDragThreshold = 10;
    /// See UiSystem::IsPointerOverGameObject.
    bool IsPointerOverGameObject() const;
    /// The object of the selectable being pressed, or null.
    GameObject* currentSelectedGameObject() const;
    /// Registers the class, its fields and methods (done by RegisterUiTypes).
    static void Register(TypeRegistry& types);

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
};

// ---- The module ----

/// The interface of one engine: lays out and draws the canvases, and turns the pointer into
/// presses, clicks and drags. Reached through engine.Module<UiSystem>(); created by the first
/// Canvas or Selectable enabled. Pointer handling runs in phase 1 of the frame, after input:
/// a press hits the topmost raycast target under the pointer (screen canvases by sorting order,
/// then the last drawn graphic; only active, enabled, raycaster-enabled canvases and graphics
/// whose groups block raycasts); releasing over the same selectable clicks it; moving beyond the
/// drag threshold hands the gesture to the nearest ScrollRect above the hit and cancels the click.
/// World canvases draw but are not hit by the pointer.
class UiSystem : public ModuleBase {
public:
    explicit UiSystem(Engine& engine);
    UiSystem(const UiSystem&) = delete;
    UiSystem& operator=(const UiSystem&) = delete;

    /// Pointer travel in pixels that turns a press into a drag.
    float dragThreshold = 10;

    /// True when the pointer is over a raycast target of a screen canvas (game code asks before
    /// treating a press as a press on the board).
    bool IsPointerOverGameObject();
    /// The object of the topmost raycast target under a screen pixel (bottom-left origin), or null.
    GameObject* Raycast(Vector2 screen);
    /// The object of the selectable being pressed, or null.
    GameObject* pressedObject() const;
    /// The object of the selectable under the pointer while it is not held, or null.
    GameObject* hoveredObject() const;
    /// True while a scroll view has the gesture.
    bool isDragging() const { return dragging_; }
    /// False while EventSystem objects exist and none is enabled.
    bool pointerEnabled() const { return eventSystemsAwake_ == 0 || eventSystemsEnabled_ > 0; }

    /// Appends the commands of the screen canvases (registered in Graphics::overlays).
    void DrawOverlays(std::vector<DrawCommand>& out);
    /// Appends the commands of one world canvas (called from Canvas::Collect).
    void DrawWorldCanvas(const Canvas& canvas, const Renderer::View& view, std::vector<DrawCommand>& out);

private:
    friend class Canvas;
    friend class Selectable;
    friend class EventSystem;
    /// The bits of everything a node's own placement is worked out from (its Transform, its
    /// RectTransform with the layout's bookkeeping, its group, its nested canvas's raycaster).
    using NodeInputs = std::array<std::uint32_t, 21>;
    /// The bits of the game area, the window height and the canvas's scaling fields.
    using ScreenKey = std::array<std::uint32_t, 10>;
    struct Node {
        // What every pass reads first, side by side.
        GameObject* object;
        RectTransform* rt;
        const CanvasGroup* group;
        const Canvas* nested;
        int parent;    // node index; -1 for the canvas's own object
        bool pinned;   // laying it out again would move it again: never taken from the cache
        bool changed;  // this pass moved what it hands down to its children
        NodeInputs seen;  // as the last pass left them
        // What a pass that places the node works out.
        UiPlacement placement;
        float alpha;
        bool raycast;        // canvas raycaster on and groups block raycasts
        bool canvasRaycast;  // what the children start from
        bool groupBlocks;
    };
    struct Drawn {
        int node;
        const Graphic* graphic;
    };
    /// A canvas laid out, kept between passes. While the nodes keep their structure (their
    /// objects are watched: Engine::watchedVersion) they are only checked against what they were
    /// laid out from; otherwise the tree is walked again, still taking unchanged nodes from the
    /// cache.
    struct Layout {
        const Canvas* canvas = nullptr;
        std::uint64_t canvasSerial = 0;  // a canvas made where a removed one was is not it
        std::vector<Node> nodes;
        std::vector<Drawn> drawn;  // in drawing order
        std::uint64_t version = 0;
        bool walked = false;
        Node top{};  // what the canvas hands its own object: placement, alpha 1, raycaster
        ScreenKey screenKey{};  // screen canvases: what top.placement was worked out from
    };
    struct Walk {
        Layout& layout;
        std::vector<Node>& before;  // the nodes of the last pass
        bool topChanged;
    };
    struct Hit {
        GameObject* object = nullptr;
        const Canvas* canvas = nullptr;
    };

    void HandlePointer();
    void LayOutScreenCanvases();
    /// `samePlacement`: the caller knows `placement` is the one of the last pass.
    void LayOut(Layout& layout, const Canvas& canvas, const UiPlacement& placement, bool samePlacement = false);
    void Visit(Walk& walk, GameObject& object, int parent);
    static bool Refresh(Node& n, const Node& up, bool upChanged, bool isRoot);
    static bool Place(Node& n, const Node& up, bool isRoot);
    void Emit(const Layout& layout, bool worldSpace, const Renderer::View* view,
              std::vector<DrawCommand>& out) const;
    Hit HitTest(Vector2 screen) const;
    static Selectable* SelectableAbove(GameObject* object, const Canvas* canvas);
    static ScrollRect* ScrollRectAbove(GameObject* object, const Canvas* canvas);
    void CancelPress();
    void UpdateTints(float dt);
    void PrepareDraw();

    Engine& engine_;
    std::vector<Canvas*> canvases_;
    // Of canvases_ as of rootsVersion_ (Engine::watchedVersion): the screen canvases without a
    // canvas above, and every canvas that was not on the screen.
    std::vector<Canvas*> rootCanvases_;
    std::vector<Canvas*> otherCanvases_;
    std::uint64_t rootsVersion_ = 0;
    bool rootsKnown_ = false;
    std::vector<Canvas*> sortedCanvases_;  // scratch of LayOutScreenCanvases
    std::vector<Node> before_;             // scratch of LayOut
    std::vector<Selectable*> selectables_;
    std::vector<Layout> screenLayouts_;
    std::size_t screenLayoutCount_ = 0;
    Layout worldLayout_;
    int eventSystemsAwake_ = 0;
    int eventSystemsEnabled_ = 0;

    Ref<Selectable> pressed_;
    Ref<ScrollRect> scroll_;
    Ref<Selectable> hovered_;
    Ref<Selectable> under_;  // the selectable under the pointer this frame
    Vector2 pressPosition_;
    bool pressing_ = false;
    bool dragging_ = false;
    bool hitPending_ = true;  // the pointer has not been looked up since the interface answered it
};

// ---- Names for scenes ----

template <>
struct EnumNames<RenderMode> {
    static const std::vector<std::pair<RenderMode, const char*>>& Get();
};
template <>
struct EnumNames<ScaleMode> {
    static const std::vector<std::pair<ScaleMode, const char*>>& Get();
};
template <>
struct EnumNames<ImageType> {
    static const std::vector<std::pair<ImageType, const char*>>& Get();
};
template <>
struct EnumNames<FillMethod> {
    static const std::vector<std::pair<FillMethod, const char*>>& Get();
};
template <>
struct EnumNames<TextAnchor> {
    static const std::vector<std::pair<TextAnchor, const char*>>& Get();
};
template <>
struct EnumNames<Transition> {
    static const std::vector<std::pair<Transition, const char*>>& Get();
};
template <>
struct EnumNames<MovementType> {
    static const std::vector<std::pair<MovementType, const char*>>& Get();
};
template <>
struct EnumNames<ScrollbarVisibility> {
    static const std::vector<std::pair<ScrollbarVisibility, const char*>>& Get();
};

}  // namespace fern
