// Sdl: the desktop backends on SDL2 — window, drawing, sound and input for the fernfizz program.
// What it is for: turning an Engine's draw commands into pixels (SDL2 renderer, SVG sprites
// and downloaded pictures through SDL2_image, text through SDL2_ttf), playing clips through an
// SDL sound device and our own mixer, feeding window, mouse, touch and key events into the
// Engine, and showing desktop notifications.
// What it does not do: no frame loop (the program calls Engine::Frame) and no game logic; game
// code never includes this header. One SdlPlatform per process (SDL itself is process-wide).
// Depends on: engine/engine, engine/audio/Mixer, SDL2, SDL2_image, SDL2_ttf, libnotify.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/audio/Mixer.h"
#include "engine/engine/Engine.h"
#include "engine/services/Services.h"

struct SDL_Window;
struct SDL_Renderer;
union SDL_Event;

namespace fern {

/// How the platform opens its window, renderer and sound device.
struct SdlOptions {
    int width = 540;  ///< window size in logical (screen) points
    int height = 960;
    bool fullscreen = false;      ///< borderless fullscreen on the current display
    bool headless = false;        ///< dummy video driver and software renderer: no display needed
    bool requireDisplay = false;  ///< without a display fail, instead of drawing offscreen
    bool software = false;        ///< use the software renderer even when a GPU renderer works
    bool vsync = true;            ///< wait for the display's refresh in End()
    bool audio = true;            ///< open a sound device (no device: silence and a log line)
    bool muted = false;           ///< start muted (the --mute option)
    bool shrinkToDisplay = true;  ///< make a window that does not fit the display smaller, same shape
    /// Draw at the game's Graphics::renderingResolution, scaled to the window (off: always at
    /// the window's own size).
    bool scaleToRenderingResolution = false;
    std::string title = "Fern Fizz";
};

/// The fonts text is drawn with (regular and bold).
struct SdlFonts {
    std::filesystem::path regular = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    std::filesystem::path bold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
};

/// Draws DrawCommands with an SDL_Renderer. Sprites are rasterised from their SVG at the pixel
/// size they are drawn (rounded up to a multiple of 8 px on GPU renderers, exact on the software
/// renderer, which also gets quarter turns and flips baked in) and cached per (sprite, size);
/// on the software renderer a size asked for in one frame only (a scale animation) is drawn from
/// a picture of a ladder of six sizes per doubling, textures take the target's pixel layout, and
/// only the rectangles where a frame's commands differ from the last one's are drawn again (the
/// target keeps the rest; a frame asking for exactly what the last one drew draws nothing).
/// There, when the target is the window's own pixels, sprites (upright, scaled or turned up to
/// 192 px), upright text and plain panels are drawn by our own blitter (engine/sdl/SdlBlit.h)
/// straight into them; SDL draws the rest (lines, fills, larger turned sprites).
/// Text textures are cached per (string, size, colour, outline). Entries unused for about ten
/// seconds of frames are dropped. Main thread only; the SDL_Renderer must outlive this object.
class SdlRenderer final : public IRenderer {
public:
    /// Counters of the last finished frame, for --verbose and benchmarks.
    struct Stats {
        int commands = 0;
        int rasterised = 0;      ///< SVG rasterisations done in the frame
        int textsRendered = 0;   ///< text textures made in the frame
        int spriteTextures = 0;  ///< cached sprite textures
        int textTextures = 0;    ///< cached text textures
        std::size_t textureBytes = 0;
        double presentSeconds = 0;  ///< time spent presenting (waiting for vsync included)
        std::size_t redrawnPixels = 0;  ///< pixels cleared and drawn again (software renderer)
        int fromBase = 0;  ///< leading commands copied from the picture kept of them, not drawn
        bool reused = false;        ///< the frame was the last one's picture: nothing was drawn
        bool makeshift = false;     ///< a sprite was drawn from a picture of another size
        int turned = 0;             ///< sprites drawn turned by other than quarter turns
        double rasterSeconds = 0;   ///< time spent rasterising in the frame
        double planSeconds = 0;     ///< software renderer: matching the commands, rasterising included
        double drawSeconds = 0;     ///< software renderer: drawing what changed
    };

    /// Reads and opens the fonts (SDL_ttf must be started); an Error names a font file that is
    /// missing or unreadable.
    static Result<std::unique_ptr<SdlRenderer>> Create(SDL_Renderer* renderer, Log& log,
                                                       const SdlFonts& fonts = {});
    ~SdlRenderer() override;

    /// Clears the frame; the screen size is the renderer's own output.
    void Begin(const Screen& screen, Color clear) override;
    /// Draws one command (sprites, lines, text, quads).
    void Draw(const DrawCommand& command) override;
    /// Presents (when `present`) and ages the caches.
    void End() override;

    /// Whether End() presents the frame (off: the frame stays in the back buffer, for tests).
    bool present = true;
    /// Frees every cached texture (after a device reset, or to measure a cold start).
    void DropCaches();
    /// Draws the last frame again in one piece, as a frame with no picture to build on is drawn
    /// (software renderer; between frames): a frame drawn in parts can be checked against it.
    void RedrawWhole();
    /// Writes the pixels of the current render target — the frame just drawn — as a PNG.
    /// After End() this is only reliable with the software renderer (its surface keeps the
    /// picture); with a GPU renderer call it with `present` off.
    Result<void> SavePng(const std::filesystem::path& file) const;
    /// Counters of the last finished frame.
    const Stats& stats() const { return lastStats_; }

private:
    struct Impl;
    SdlRenderer(SDL_Renderer* renderer, Log& log);
    std::unique_ptr<Impl> impl_;
    Stats lastStats_;
};

/// Plays clips through an SDL sound device fed by a Mixer (engine/audio/Mixer.h): every voice
/// at the mixer's gain, a soft limiter on the sum, so overlapping sounds never clip. WAV files
/// are read once per file. Main thread only (the device's own thread only runs the mix).
class SdlAudio final : public IAudioBackend {
public:
    static constexpr int kChannels = 32;
    /// Opens the sound device at 44100 Hz stereo; an Error says why none opened.
    static Result<std::unique_ptr<SdlAudio>> Open(Log& log, MixerSettings settings = {});
    ~SdlAudio() override;

    /// Starts a clip on a free voice; with all 32 busy the oldest one-shot is cut (loops never).
    int Play(const AudioClip& clip, float volume, bool loop) override;
    /// Stops a voice; a voice that ended or was cut is already gone.
    void Stop(int voice) override;
    /// Sets the volume of a playing voice.
    void SetVolume(int voice, float volume) override;
    /// True while the voice still plays.
    bool IsPlaying(int voice) const override;
    /// Silences the output, keeping each voice's own volume.
    void SetMuted(bool muted) override;
    /// Pauses or resumes the device (the window was minimised or restored).
    void SetPaused(bool paused) override;
    /// The bus meter since it was last taken (peaks, limiter work).
    Mixer::Meter TakeMeter();

private:
    SdlAudio(Log& log, MixerSettings settings);
    static void Fill(void* self, std::uint8_t* stream, int bytes);
    Log& log_;
    Mixer mixer_;
    std::uint32_t device_ = 0;
    std::unordered_map<std::string, std::shared_ptr<const Pcm>> clips_;  // null: unreadable, not retried
};

/// Decodes PNG and JPEG pictures through SDL2_image into RGBA pixels. Main thread.
class SdlImageDecoder final : public IImageDecoder {
public:
    /// Decodes as the checked type; a picture of another size than its header said is an Error.
    Result<Texture2D> Decode(std::span<const std::uint8_t> bytes, const ImageInfo& info) override;
};

class SdlPlatform;

/// Turns SDL events into engine input and application events: the left mouse button and the
/// first finger are the pointer (pixels of the renderer's output, bottom-left origin); Escape
/// and the Android back key are KeyCode::Escape. Main thread, before Engine::Frame.
class SdlInput {
public:
    /// Feeds `engine`; the window and screen size come from `platform`. Both outlive this object.
    SdlInput(Engine& engine, SdlPlatform& platform) : engine_(engine), platform_(platform) {}
    /// Handles every pending SDL event.
    void Pump();
    /// Handles one event.
    void Handle(const SDL_Event& event);
    /// True while the window is minimised.
    bool minimised() const { return minimised_; }
    /// True while the window has the keyboard focus.
    bool focused() const { return focused_; }

private:
    void PushPointer(InputEvent::Kind kind, float x, float y);
    void HandleWindow(const SDL_Event& event);
    void SetMinimised(bool minimised);
    Engine& engine_;
    SdlPlatform& platform_;
    std::int64_t finger_ = -1;  // id of the finger acting as pointer; -1: none down
    bool mouseDown_ = false;
    bool minimised_ = false;
    bool focused_ = true;
};

/// The window, renderer, fonts and sound device of one engine, plugged into it while this
/// object lives (engine.graphics.renderer, engine.audio's backend, engine.graphics.screen).
/// The Engine must outlive the platform.
class SdlPlatform {
public:
    /// Starts SDL and opens everything. Without a display (SDL's video fails to start, or
    /// neither DISPLAY nor WAYLAND_DISPLAY is set) it falls back to the dummy video driver and
    /// the software renderer, as with `headless`, unless `requireDisplay` makes that an Error
    /// (opened before any sound device). A missing sound device only logs a line.
    static Result<std::unique_ptr<SdlPlatform>> Open(Engine& engine, const SdlOptions& options);
    ~SdlPlatform();
    SdlPlatform(const SdlPlatform&) = delete;
    SdlPlatform& operator=(const SdlPlatform&) = delete;

    /// Handles pending events (input, window, quit); call once per loop before Engine::Frame.
    /// A new rendering resolution (Graphics::renderingResolution) takes effect here.
    void PollEvents() {
        if (scaleToRenderingResolution_ && engine_.graphics.renderingResolution != asked_) {
            asked_ = engine_.graphics.renderingResolution;
            SyncScreen();
        }
        input_.Pump();
    }
    /// True while frames are drawn at a rendering resolution and scaled to the window.
    bool scaled() const { return logicalSize_.width > 0 && logicalSize_.height > 0; }
    /// Re-reads the window and output sizes into engine.graphics.screen.
    void SyncScreen();
    /// Saves the frame just drawn as a PNG (see SdlRenderer::SavePng).
    Result<void> SavePng(const std::filesystem::path& file) const { return renderer_->SavePng(file); }

    SdlRenderer& renderer() { return *renderer_; }
    SdlInput& input() { return input_; }
    /// The sound backend, or null when no device opened.
    SdlAudio* audio() { return audio_.get(); }
    SDL_Window* window() const { return window_; }
    /// True when running on the dummy video driver.
    bool headless() const { return headless_; }
    /// True when the renderer is SDL's software renderer.
    bool software() const { return software_; }
    /// True when End() waits for the display's refresh.
    bool vsync() const { return vsync_; }
    /// The SDL renderer's name ("opengl", "software", …).
    const std::string& rendererName() const { return rendererName_; }

private:
    explicit SdlPlatform(Engine& engine) : engine_(engine), input_(engine, *this) {}
    Result<void> OpenWindow(const SdlOptions& options);
    Engine& engine_;
    SdlInput input_;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* sdlRenderer_ = nullptr;
    std::unique_ptr<SdlRenderer> renderer_;
    std::unique_ptr<SdlAudio> audio_;
    std::string rendererName_;
    bool headless_ = false, software_ = false, vsync_ = false;
    bool ttf_ = false, img_ = false;
    PixelSize logicalSize_, asked_;
    bool scaleToRenderingResolution_ = false;
};

/// Desktop notifications through the freedesktop notification service (libnotify). What is
/// scheduled stays in this process and is shown once due while the player is away (`away`: the
/// window minimised or unfocused); a due one waits while the player is in the game. Where no
/// notification service answers, scheduling does nothing and says so in one log line. The icon
/// kind picks a themed icon; the service draws it in its own colours. Main thread only.
class DesktopNotifications final : public INotifications {
public:
    /// `log` and `clock` must outlive this object.
    DesktopNotifications(Log& log, const Clock& clock, std::function<bool()> away, std::string appName = "Fern Fizz");
    ~DesktopNotifications() override;
    DesktopNotifications(const DesktopNotifications&) = delete;
    DesktopNotifications& operator=(const DesktopNotifications&) = delete;

    void Schedule(std::string id, std::string title, std::string body, double secondsFromNow,
                  NotificationLook look = {}) override;
    void CancelAll() override { pending_.clear(); }
    void Cancel(std::string id) override;
    /// Shows what is due, when the player is away; call once a frame.
    void Poll();
    /// Scheduled and not yet shown.
    std::size_t PendingCount() const { return pending_.size(); }

private:
    struct Pending {
        std::string id, title, body;
        DateTime due;
        NotificationLook look;
    };
    // Starts libnotify on first use; false (logged once) when no service answers.
    bool Connect();
    Log& log_;
    const Clock& clock_;
    std::function<bool()> away_;
    std::string appName_;
    std::vector<Pending> pending_;
    enum class Service { Unknown, Up, Missing } service_ = Service::Unknown;
};

}  // namespace fern
