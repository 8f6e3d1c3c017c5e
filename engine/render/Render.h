// Render: what is drawn and in which order — sprites, lines, particles, the camera — turned
// into backend-neutral draw commands each frame.
// What it does not do: no pixels here. A Renderer backend (SDL2 in engine/sdl, or the
// NullRenderer that records commands for tests) turns commands into an image. Interface
// drawing (canvas, images, text, buttons) lives in engine/ui and emits the same commands.
// Depends on: engine/scene, engine/engine.
//
// Order of drawing: world renderers of the main camera sorted by sorting layer, then sorting
// order, then depth (larger z first: the camera looks towards +z), then creation order; then
// screen-space canvases by their sorting order; then the world renderers of the sorting layers
// marked to be drawn over the interface, in the same order. Screen coordinates in commands are pixels
// with the origin at the top-left, y growing downwards.
//
// Masks. A MaskArea holds rectangles in its object's space; a renderer whose maskInteraction
// is VisibleInsideMask, below that object in the tree, is drawn only inside them (the nearest
// such area above it counts). The cut is made here, on the commands, so every backend shows the
// same: an unturned sprite or quad is cut to the part inside (its uv follows), anything else
// (turned sprites, text, lines) is kept whole while its centre is inside and dropped otherwise.
//
// Any window shape. The game is portrait; a window of any shape shows it in the game area:
// the whole window, or, when the window is wider than ScreenLayout::widestAspect, a centred
// column of the window's full height and that shape, with the camera's background (the garden)
// on both sides. Screen canvases lay themselves out in the game area and scale with its short
// side (engine/ui); a camera maps its view into the game area (or the part of it its viewport
// names), so orthographicSize is half the visible height there and its aspect() is the game
// area's. Scenes made this way — the board, the map, every popup — fit every window shape
// without code of their own. A change of screen size (a resize, a switch to fullscreen, a move
// to a display of another pixel density) raises Graphics::screenChanged in the next frame's
// input phase, so cameras fitted to content can fit it again.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/base/Math.h"
#include "engine/core/Signal.h"
#include "engine/image/Image.h"
#include "engine/scene/Registry.h"
#include "engine/scene/Scene.h"

namespace fern {

/// An image asset: an SVG file rasterised by the backend at the size it is drawn, or pixels
/// that arrived at run time (Resources::CreateSprite). Owned by Resources for the engine's
/// whole life; fields refer to it by pointer.
struct Sprite {
    std::string name;  ///< resource path, e.g. "sprites/pieces/item_0"
    std::string file;  ///< absolute path of the SVG; empty for a sprite made from pixels
    Vector2 size;      ///< size in world units (100 px of the SVG = 1 unit)
    Vector2 pivot{0.5f, 0.5f};
    int sheetColumns = 1;  ///< >1 for sheets of equal tiles laid out in a row
    int sheetRows = 1;
    /// The pixels of a sprite made at run time; null for SVG sprites.
    std::shared_ptr<const Texture2D> texture;
};
using SpriteRef = const Sprite*;

/// The output surface: its size in pixels (the drawable size, high-DPI included). Set by the
/// backend (or the runner).
struct Screen {
    int width = 540;
    int height = 960;
    float dpiScale = 1;  ///< physical pixels per logical pixel
    constexpr bool operator==(const Screen&) const = default;
};

/// A size in pixels; zero: none.
struct PixelSize {
    int width = 0;
    int height = 0;
    constexpr bool operator==(const PixelSize&) const = default;
};

/// Where the portrait game sits in a window of any shape.
struct ScreenLayout {
    /// The widest shape (width / height) of the game area; a wider window shows the game area
    /// centred at full height. 0: the game area is always the whole window.
    float widestAspect = 0.75f;
};

/// The game area of a screen in pixels (top-left origin, y down): the whole screen, or a
/// centred full-height column of the layout's widest shape.
Rect GameArea(const Screen& screen, const ScreenLayout& layout);

/// One thing for the backend to draw.
struct DrawCommand {
    enum class Kind : std::uint8_t { Sprite, Line, Text, Quad } kind = Kind::Sprite;
    SpriteRef sprite = nullptr;
    Vector2 center;      ///< screen px (sprites, quads, text box centre)
    Vector2 size;        ///< screen px, before rotation; text: the box size
    float rotation = 0;  ///< degrees, counter-clockwise on screen
    bool flipX = false, flipY = false;
    Rect uv{0, 0, 1, 1};  ///< part of the sprite (sheet tiles)
    Color color;
    // Fills (interface images): 0 none, 1 horizontal, 2 vertical, 3 radial.
    std::uint8_t fillMethod = 0;
    std::uint8_t fillOrigin = 0;
    float fillAmount = 1;
    // Lines.
    std::vector<Vector2> points;  ///< screen px
    float width = 1;              ///< screen px
    Color endColor;
    // Text.
    std::string text;
    float fontSize = 16;         ///< px
    std::uint8_t alignment = 4;  ///< 0..8: upper-left .. lower-right, 4 = centre
    bool bold = false;
    Color outlineColor = Color::clear();
    float outlineWidth = 0;  ///< px
    // Bookkeeping for tests and debugging.
    std::string object;
    int layerOrder = 0;
    int sortingOrder = 0;

    bool operator==(const DrawCommand&) const = default;
};

/// A drawing backend. Called in phase 6 of the frame, main thread.
class IRenderer {
public:
    virtual ~IRenderer() = default;
    /// Starts a frame cleared to `clear`.
    virtual void Begin(const Screen& screen, Color clear) = 0;
    /// Draws one command; commands arrive back to front.
    virtual void Draw(const DrawCommand& command) = 0;
    /// Ends the frame (presents).
    virtual void End() = 0;
};

/// Records the last frame's commands; used headless and by tests.
class NullRenderer final : public IRenderer {
public:
    void Begin(const Screen& screen, Color clear) override;
    void Draw(const DrawCommand& command) override { commands.push_back(command); }
    void End() override { ++frames; }
    /// Commands of the last frame, back to front.
    std::vector<DrawCommand> commands;
    Screen screen;
    Color clearColor;
    int frames = 0;
    /// The commands drawn for objects of this name, in drawing order.
    std::vector<const DrawCommand*> For(std::string_view object) const;
};

/// The order of sorting layers by name; unknown names sort as "Default".
struct SortingLayers {
    std::vector<std::string> names{"Default"};
    /// Layers from this position of `names` on are drawn after the screen canvases (pictures
    /// that fly over the interface); -1: every layer is drawn before them.
    int overInterface = -1;
    /// Position of a layer in the drawing order.
    int Order(std::string_view name) const;
    /// True when the layer at `order` is drawn after the screen canvases.
    bool OverInterface(int order) const { return overInterface >= 0 && order >= overInterface; }
};

/// Whether a renderer is cut to the MaskArea above it.
enum class MaskInteraction : std::uint8_t { None, VisibleInsideMask };

/// Base of world drawables: sorting layer and order.
class Renderer : public Component {
public:
    std::string sortingLayerName = "Default";
    int sortingOrder = 0;
    MaskInteraction maskInteraction = MaskInteraction::None;
    /// Appends this renderer's commands (world units are converted through `view`).
    struct View;
    virtual void Collect(const View& view, std::vector<DrawCommand>& out) const = 0;
    /// Convenience: hide or show.
    bool isVisible() const { return isActiveAndEnabled(); }

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    friend class Graphics;
    // Where Graphics lists this renderer while it is enabled; a copy is not listed.
    struct Slot {
        static constexpr std::size_t kNone = ~std::size_t{0};
        std::size_t at = kNone;
        Slot() = default;
        Slot(const Slot&) {}
        Slot& operator=(const Slot&) { return *this; }
    } slot_;
};

/// World-to-screen mapping of the camera being drawn.
struct Renderer::View {
    Vector2 cameraPos;
    float unitsToPixels = 1;  ///< pixels per world unit
    Vector2 screenCenter;
    Vector2 ToScreen(Vector3 world) const {
        return {screenCenter.x + (world.x - cameraPos.x) * unitsToPixels,
                screenCenter.y - (world.y - cameraPos.y) * unitsToPixels};
    }
};

/// Draws a sprite at its object's transform.
class SpriteRenderer : public Cloneable<SpriteRenderer, Renderer> {
public:
    SpriteRef sprite = nullptr;
    Color color;
    bool flipX = false, flipY = false;
    int sheetFrame = 0;  ///< tile of a sprite sheet
    void Collect(const View& view, std::vector<DrawCommand>& out) const override;
    static void Register(TypeRegistry& types);
};

/// Draws a polyline with a width, e.g. the chain line.
class LineRenderer : public Cloneable<LineRenderer, Renderer> {
public:
    std::vector<Vector3> positions;
    float startWidth = 0.1f, endWidth = 0.1f;  ///< world units
    Color startColor, endColor;
    /// A border of this width (world units, each side) drawn beneath the line, so it reads on
    /// light and dark ground alike; 0 or a clear colour: none.
    float outlineWidth = 0;
    Color outlineColor = Color::clear();
    bool useWorldSpace = true;  ///< false: positions are local to the object
    /// Number of points.
    int positionCount() const { return static_cast<int>(positions.size()); }
    void SetPositionCount(int n) { positions.resize(static_cast<std::size_t>(n < 0 ? 0 : n)); }
    void SetPosition(int i, Vector3 p);
    Vector3 GetPosition(int i) const;
    void Collect(const View& view, std::vector<DrawCommand>& out) const override;
    static void Register(TypeRegistry& types);
};

/// Bursts of small sprites with a lifetime, speed, gravity and colour; simulated in game time.
class ParticleSystem : public Cloneable<ParticleSystem, Renderer> {
public:
    ParticleSystem() { WantHook(EngineHook::Animate); }
    ParticleSystem(const ParticleSystem& o) = default;
    SpriteRef sprite = nullptr;
    Color startColor;
    float startLifetimeMin = 0.6f, startLifetimeMax = 1.0f;
    float startSpeedMin = 1, startSpeedMax = 3;  ///< world units per second
    float startSizeMin = 0.2f, startSizeMax = 0.4f;
    float gravityModifier = 0;  ///< multiples of 9.81 units/s² downwards
    int burstCount = 12;        ///< particles emitted at Play
    float emissionRate = 0;     ///< particles per second while playing (trails)
    bool playOnAwake = true;
    bool loop = false;
    float duration = 1;
    int sheetFrame = -1;  ///< constant tile of the sheet; -1 random per particle
    bool fadeOut = true;
    float rotationSpeed = 0;  ///< degrees per second

    /// Emits the burst and starts emitting.
    void Play();
    /// Stops emitting; living particles fade out.
    void Stop();
    /// Stops and removes every particle.
    void Clear();
    bool isPlaying() const { return playing_; }
    /// Living particles (none on a lean engine, which only makes their random draws).
    int particleCount() const { return static_cast<int>(particles_.size()); }
    void Collect(const View& view, std::vector<DrawCommand>& out) const override;
    static void Register(TypeRegistry& types);

protected:
    void Start() override;
    void EngineAnimate(float dt, float unscaledDt) override;

private:
    struct Particle {
        Vector3 pos, vel;
        float age = 0, life = 1, size = 0.3f, rot = 0;
        int frame = 0;
    };
    void Emit(int n);
    std::vector<Particle> particles_;
    bool playing_ = false;
    float elapsed_ = 0, emitDebt_ = 0;
};

/// Rectangles, in its object's local units, that masked renderers below the object are drawn
/// inside (see "Masks" above). A disabled area masks nothing.
class MaskArea : public Cloneable<MaskArea> {
public:
    std::vector<Rect> rects;
    static void Register(TypeRegistry& types);
};

/// Cuts the commands [from, end) of `commands` to the screen rectangles `inside` (top-left
/// origin, not overlapping); what lies outside every rectangle is not drawn.
void CutToMask(std::vector<DrawCommand>& commands, std::size_t from, const std::vector<Rect>& inside);

/// An orthographic camera. The one tagged "MainCamera" draws the world.
class Camera : public Cloneable<Camera> {
public:
    float orthographicSize = 5;  ///< half the view height in world units
    Color backgroundColor{0.2f, 0.3f, 0.2f, 1};
    int depth = 0;
    /// The part of the game area the view is mapped into, in fractions of it (x, y of the
    /// lower-left corner, width, height): the camera's position shows at its centre and
    /// orthographicSize is half its height. It may reach past the game area. Not a clip: the
    /// world is drawn over the whole window.
    Rect viewport{0, 0, 1, 1};
    /// Width over height of the viewport in pixels (of the game area with the full viewport).
    float aspect() const;
    /// The viewport in screen pixels (top-left origin, y down).
    Rect PixelViewport() const;
    /// Screen pixel (bottom-left origin, as Input reports it) to world point at z 0.
    Vector3 ScreenToWorldPoint(Vector2 screen) const;
    /// World point to screen pixel (bottom-left origin).
    Vector2 WorldToScreenPoint(Vector3 world) const;
    /// The mapping used for drawing.
    Renderer::View MakeView() const;
    /// The camera tagged "MainCamera" that is active (the deepest of several), or null.
    static Camera* main(const Engine& engine);
    static void Register(TypeRegistry& types);
};

/// Turns the scene into draw commands each frame. One per engine; created by Graphics::Attach.
class Graphics {
public:
    /// The window's drawable size. Backends write it; a change raises screenChanged.
    Screen screen;
    ScreenLayout layout;
    /// Raised in the input phase of the first frame that sees a new screen size.
    Signal<> screenChanged;
    SortingLayers sortingLayers;
    /// The backend; null draws nothing (headless).
    IRenderer* renderer = nullptr;
    /// The size the frame is drawn at, scaled by the backend to fill the window (which keeps its
    /// size); zero: the window's own. The screen and pointer positions are in this size.
    PixelSize renderingResolution;
    /// Frames per second the program's loop aims at, and whether it waits for the display
    /// (1: every refresh; 0: never).
    int targetFrameRate = 60;
    int vSyncCount = 1;
    /// Decodes downloaded pictures; the headless one keeps only their size. Never null.
    std::unique_ptr<IImageDecoder> imageDecoder = std::make_unique<SizeOnlyImageDecoder>();
    /// Extra command producers run after the world (the interface canvases).
    std::vector<std::function<void(std::vector<DrawCommand>&)>> overlays;

    /// The game area of the current screen (see GameArea).
    Rect GameArea() const { return fern::GameArea(screen, layout); }
    /// Raises screenChanged when the screen differs from the one last seen (phase 1 of the frame).
    void NoticeScreenChange();
    /// Builds this frame's command list (without drawing it).
    std::vector<DrawCommand> BuildFrame() const;
    /// Builds and sends the frame to the backend.
    void DrawFrame();
    /// Registers and unregisters world renderers (done by Renderer itself).
    void Add(Renderer* r);
    void Remove(Renderer* r);
    /// What Camera::main answers; kept until the objects change (Engine::structureVersion).
    Camera* MainCamera() const;

    explicit Graphics(Engine& engine) : engine_(engine) {}

private:
    Engine& engine_;
    // Enabled renderers in the order they were enabled; null where one left (a garden of a
    // thousand plants hidden at once must not shift the list a thousand times).
    std::vector<Renderer*> live_;
    std::size_t holes_ = 0;
    Screen seen_;
    mutable Ref<Camera> mainCamera_;
    mutable std::uint64_t mainVersion_ = ~std::uint64_t{0};
    mutable int mainContenders_ = 0;  // with several, their depths decide at every call
};

// Field codec for sprite references: "sprites/pieces/item_0" or null.
template <>
struct FieldCodec<SpriteRef> {
    static Result<void> Read(const Json& j, SpriteRef& v, LoadContext& ctx);
};

template <>
struct EnumNames<MaskInteraction> {
    static const std::vector<std::pair<MaskInteraction, const char*>>& Get();
};

}  // namespace fern
