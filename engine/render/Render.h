// Render: what is drawn and in which order — sprites, lines, particles, the camera — turned
// into backend-neutral draw commands each frame.
// What it does not do: no pixels here. A Renderer backend (SDL2 in engine/sdl, or the
// NullRenderer that records commands for tests) turns commands into an image. Interface
// drawing (canvas, images, text, buttons) lives in engine/ui and emits the same commands.
// Depends on: engine/scene, engine/engine.
//
// Order of drawing: world renderers of the main camera sorted by sorting layer, then sorting
// order, then depth (larger z first: the camera looks towards +z), then creation order; then
// screen-space canvases by their sorting order. Screen coordinates in commands are pixels
// with the origin at the top-left, y growing downwards.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/base/Math.h"
#include "engine/scene/Registry.h"
#include "engine/scene/Scene.h"

namespace fern {

/// An image asset: an SVG file rasterised by the backend at the size it is drawn.
/// Owned by Resources for the engine's whole life; fields refer to it by pointer.
struct Sprite {
    std::string name;  ///< resource path, e.g. "sprites/pieces/item_0"
    std::string file;  ///< absolute path of the SVG
    Vector2 size;      ///< size in world units (100 px of the SVG = 1 unit)
    Vector2 pivot{0.5f, 0.5f};
    int sheetColumns = 1;  ///< >1 for sheets of equal tiles laid out in a row
    int sheetRows = 1;
};
using SpriteRef = const Sprite*;

/// The output surface: its size in pixels. Set by the backend (or the runner).
struct Screen {
    int width = 540;
    int height = 960;
    float dpiScale = 1;  ///< physical pixels per logical pixel
};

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
    /// Position of a layer in the drawing order.
    int Order(std::string_view name) const;
};

/// Base of world drawables: sorting layer and order.
class Renderer : public Component {
public:
    std::string sortingLayerName = "Default";
    int sortingOrder = 0;
    /// Appends this renderer's commands (world units are converted through `view`).
    struct View;
    virtual void Collect(const View& view, std::vector<DrawCommand>& out) const = 0;
    /// Convenience: hide or show.
    bool isVisible() const { return isActiveAndEnabled(); }

protected:
    void OnEnable() override;
    void OnDisable() override;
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

/// An orthographic camera. The one tagged "MainCamera" draws the world.
class Camera : public Cloneable<Camera> {
public:
    float orthographicSize = 5;  ///< half the view height in world units
    Color backgroundColor{0.2f, 0.3f, 0.2f, 1};
    int depth = 0;
    /// Screen pixel (bottom-left origin, as Input reports it) to world point at z 0.
    Vector3 ScreenToWorldPoint(Vector2 screen) const;
    /// World point to screen pixel (bottom-left origin).
    Vector2 WorldToScreenPoint(Vector3 world) const;
    /// The mapping used for drawing.
    Renderer::View MakeView() const;
    /// The camera tagged "MainCamera" that is active, or null.
    static Camera* main(const Engine& engine);
    static void Register(TypeRegistry& types);
};

/// Turns the scene into draw commands each frame. One per engine; created by Graphics::Attach.
class Graphics {
public:
    Screen screen;
    SortingLayers sortingLayers;
    /// The backend; null draws nothing (headless).
    IRenderer* renderer = nullptr;
    /// Extra command producers run after the world (the interface canvases).
    std::vector<std::function<void(std::vector<DrawCommand>&)>> overlays;

    /// Builds this frame's command list (without drawing it).
    std::vector<DrawCommand> BuildFrame() const;
    /// Builds and sends the frame to the backend.
    void DrawFrame();
    /// Registers and unregisters world renderers (done by Renderer itself).
    void Add(Renderer* r) { live_.push_back(r); }
    void Remove(Renderer* r);

    explicit Graphics(Engine& engine) : engine_(engine) {}

private:
    Engine& engine_;
    std::vector<Renderer*> live_;
};

// Field codec for sprite references: "sprites/pieces/item_0" or null.
template <>
struct FieldCodec<SpriteRef> {
    static Result<void> Read(const Json& j, SpriteRef& v, LoadContext& ctx);
};

}  // namespace fern
