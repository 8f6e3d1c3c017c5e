/*
 * Starts SDL, opens the window and renderer, connects them and the sound to the engine, and takes
 * it all down again. Open builds the platform through OpenWindow, which steps down where it may
 * instead of failing: the dummy video driver without a display, the software renderer without a
 * usable GPU, silence without sound. The platform owns the renderer and audio while the engine
 * holds plain pointers to them, so the destructor unhooks those before destroying anything.
 * SyncScreen keeps the engine's screen size in step with the window; SdlInput calls it again after
 * size changes.
 */
#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <SDL2/SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "engine/sdl/Sdl.h"

namespace fern {

namespace {

// A variable that is set but empty counts as no display. Other systems than Linux are taken to
// have one, and a failing SDL_Init then decides.
bool DisplayNamed() {
#if defined(__linux__)
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 && *x11) || (wayland && *wayland);
#else
    return true;
#endif
}

// A GPU the OpenGL drivers could use. Without one (containers, virtual displays) Mesa would
// draw on the CPU, slower than SDL's own software renderer and slow to start.
bool GpuDevicePresent() {
#if defined(__linux__)
    // With an error code a missing /dev/dri gives an empty range instead of an exception, and the
    // check moves on to the NVIDIA device. One entry of any kind is enough.
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", ec)) {
        (void)entry;
        return true;
    }
    return std::filesystem::exists("/dev/nvidia0", ec);
#else
    return true;
#endif
}

// The name of the OpenGL implementation behind an SDL renderer ("" when it is not OpenGL).
std::string GlRendererName(SDL_Renderer* renderer) {
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(renderer, &info) != 0 || !info.name) return {};
    // glGetString needs a current OpenGL context, so other backends must leave before it is looked
    // up.
    if (std::strcmp(info.name, "opengl") != 0 && std::strcmp(info.name, "opengles2") != 0) return {};
    using GetString = const unsigned char* (*)(unsigned int);
    auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    constexpr unsigned int kGlRenderer = 0x1F01;
    const unsigned char* name = getString ? getString(kGlRenderer) : nullptr;
    return name ? reinterpret_cast<const char*>(name) : "";
}

// OpenGL drawn by the CPU.
bool IsSoftwareGl(const std::string& name) {
    // Searched for as a part of the name, because drivers add details such as versions around it.
    for (const char* cpu : {"llvmpipe", "softpipe", "Software Rasterizer", "SWR"})
        if (name.find(cpu) != std::string::npos) return true;
    return false;
}

void UseDummyVideo() {
    // Override priority makes this win over an SDL_VIDEODRIVER environment variable. It has to be
    // set before SDL_Init, which picks the driver.
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "dummy", SDL_HINT_OVERRIDE);
}

}  // namespace

Result<std::unique_ptr<SdlPlatform>> SdlPlatform::Open(Engine& engine, const SdlOptions& options) {
    auto platform = std::unique_ptr<SdlPlatform>(new SdlPlatform(engine));
    // When this fails, the destructor cleans up the half-opened platform; it therefore tests each
    // piece before releasing it.
    auto opened = platform->OpenWindow(options);
    if (!opened.ok()) return opened.error();
    return platform;
}

Result<void> SdlPlatform::OpenWindow(const SdlOptions& options) {
    Log& log = engine_.log;
    headless_ = options.headless;
    if (!headless_ && !DisplayNamed()) {
        if (options.requireDisplay) return Error{"no display (neither DISPLAY nor WAYLAND_DISPLAY is set)"};
        log.Info("no display (neither DISPLAY nor WAYLAND_DISPLAY is set): drawing offscreen");
        headless_ = true;
    }
    if (headless_) UseDummyVideo();
    // SDL reads this when a texture is created, so it is set before there are any.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_TIMER) != 0) {
        if (headless_) return Error{std::string("SDL cannot start: ") + SDL_GetError()};
        if (options.requireDisplay) {
            Error e{std::string("no display (") + SDL_GetError() + ")"};
            SDL_Quit();
            return e;
        }
        log.Info(std::string("no display (") + SDL_GetError() + "): drawing offscreen");
        headless_ = true;
        UseDummyVideo();
        SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
        if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_TIMER) != 0)
            return Error{std::string("SDL cannot start: ") + SDL_GetError()};
    }
    if (TTF_Init() != 0) return Error{std::string("SDL_ttf cannot start: ") + TTF_GetError()};
    // These flags tell the destructor which libraries were started, as OpenWindow can return
    // between any two steps.
    ttf_ = true;
    IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG);
    img_ = true;

    int w = std::max(options.width, 1), h = std::max(options.height, 1);
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    SDL_Rect usable;
    // A fullscreen window is made the display's size from the start: where no window manager
    // honours the switch, SDL would report the display's size for a window that stayed small
    // and draw a picture four times too large into it.
    if (!headless_ && options.fullscreen && SDL_GetDisplayBounds(0, &usable) == 0) {
        w = usable.w;
        h = usable.h;
    }
    if (!headless_ && !options.fullscreen && options.shrinkToDisplay &&
        SDL_GetDisplayUsableBounds(0, &usable) == 0) {
        // The height kept free for the title bar. With a usable area of 1920x1008, a 1080x1920
        // window gets min(1.78, 960 / 1920) = 0.5 and opens at 540x960.
        const int spareForTitle = 48;
        const float fit = std::min(static_cast<float>(usable.w) / static_cast<float>(w),
                                   static_cast<float>(usable.h - spareForTitle) / static_cast<float>(h));
        // The window is only ever shrunk. The lower bound leaves the size alone when the display
        // reports no more height than the title bar takes.
        if (fit < 1 && fit > 0) {
            w = std::max(1, static_cast<int>(static_cast<float>(w) * fit));
            h = std::max(1, static_cast<int>(static_cast<float>(h) * fit));
            log.Info("window made " + std::to_string(w) + "x" + std::to_string(h) + " to fit the display");
        }
    }
    window_ =
        SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, flags);
    if (!window_) return Error{std::string("cannot open a window: ") + SDL_GetError()};

    const bool wantVsync = options.vsync && !headless_;
    bool gpu = !headless_ && !options.software;
    if (gpu && !GpuDevicePresent()) {
        log.Info("no GPU device: using the software renderer");
        gpu = false;
    }
    if (gpu) {
        sdlRenderer_ = SDL_CreateRenderer(
            window_, -1, SDL_RENDERER_ACCELERATED | (wantVsync ? SDL_RENDERER_PRESENTVSYNC : 0));
        // A driver may refuse vsync but still accelerate, so it is asked again without; vsync_
        // below records what was really obtained.
        if (!sdlRenderer_ && wantVsync)
            sdlRenderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED);
        if (!sdlRenderer_)
            log.Info(std::string("no GPU renderer (") + SDL_GetError() + "): using the software renderer");
    }
    if (sdlRenderer_) {
        // This can be asked only once the renderer exists. A backend other than OpenGL gives an
        // empty name, which matches no CPU driver, and is kept.
        if (const std::string gl = GlRendererName(sdlRenderer_); IsSoftwareGl(gl)) {
            log.Info("the GPU renderer is " + gl + " (no GPU): using the software renderer");
            SDL_DestroyRenderer(sdlRenderer_);
            sdlRenderer_ = nullptr;
        }
    }
    if (!sdlRenderer_) {
        // Left to itself SDL would show the software renderer's picture through an OpenGL
        // texture, starting the very GL driver that was just turned down.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        sdlRenderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    }
    if (!sdlRenderer_) return Error{std::string("cannot create a renderer: ") + SDL_GetError()};
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(sdlRenderer_, &info) == 0) {
        rendererName_ = info.name ? info.name : "?";
        software_ = (info.flags & SDL_RENDERER_SOFTWARE) != 0 || rendererName_ == "software";
        // SDL's software renderer cannot wait for the display, whatever its flags say.
        vsync_ = !headless_ && !software_ && (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
    }

    auto renderer = SdlRenderer::Create(sdlRenderer_, log);
    if (!renderer.ok()) return renderer.error();
    renderer_ = std::move(*renderer);
    // A plain pointer: renderer_ stays the owner, and the destructor has to clear this one.
    engine_.graphics.renderer = renderer_.get();
    engine_.graphics.imageDecoder = std::make_unique<SdlImageDecoder>();
    scaleToRenderingResolution_ = options.scaleToRenderingResolution;
    // Gives the engine its screen size before the first frame; window and renderer must both exist
    // by now.
    SyncScreen();

    if (!options.audio) {
        log.Info("sound off");
    } else if (auto audio = SdlAudio::Open(log); !audio.ok()) {
        log.Info(audio.error().message + ": playing without sound");
    } else {
        audio_ = std::move(*audio);
        audio_->SetMuted(options.muted);
        engine_.audio.SetBackend(audio_.get());
    }
    return Ok();
}

SdlPlatform::~SdlPlatform() {
    // Cleared only if it is still ours, so a renderer that someone else installed since stays in
    // place.
    if (renderer_ && engine_.graphics.renderer == renderer_.get()) engine_.graphics.renderer = nullptr;
    // The SDL decoder must not be used once SDL_image is shut down below.
    engine_.graphics.imageDecoder = std::make_unique<SizeOnlyImageDecoder>();
    if (audio_ && &engine_.audio.backend() == audio_.get()) engine_.audio.SetBackend(nullptr);
    // The order matters from here: the renderer's textures go before the SDL renderer they belong
    // to, that before its window, and the cached fonts before TTF_Quit.
    audio_.reset();
    renderer_.reset();
    if (sdlRenderer_) SDL_DestroyRenderer(sdlRenderer_);
    if (window_) SDL_DestroyWindow(window_);
    if (img_) IMG_Quit();
    if (ttf_) TTF_Quit();
    SDL_Quit();
}

void SdlPlatform::SyncScreen() {
    if (!window_ || !sdlRenderer_) return;
    int ow = 0, oh = 0, ww = 0, wh = 0;
    // The real output in pixels, whatever logical size is set, while the window size is in points.
    SDL_GetRendererOutputSize(sdlRenderer_, &ow, &oh);
    SDL_GetWindowSize(window_, &ww, &wh);
    Screen& s = engine_.graphics.screen;
    // A rendering resolution is drawn at that size and scaled by SDL to the window, while the
    // window keeps its shape: a window resized to another shape is drawn at its own size.
    PixelSize want = scaleToRenderingResolution_ ? engine_.graphics.renderingResolution : PixelSize{};
    // Compares the shapes by cross-multiplying, with 1% of tolerance. For 1280x720 on a 1920x1080
    // output both products are 1382400, so it is scaled; on 1600x1200 they are 1536000 and
    // 1152000, so the window's own size is used.
    if (want.width > 0 && want.height > 0 &&
        std::abs(static_cast<double>(want.width) * oh - static_cast<double>(want.height) * ow) >
            0.01 * static_cast<double>(want.height) * ow)
        want = {};
    if (want != logicalSize_) {
        // A size of 0x0 switches SDL's scaling off again.
        SDL_RenderSetLogicalSize(sdlRenderer_, want.width, want.height);
        logicalSize_ = want;
    }
    if (want.width > 0 && want.height > 0) {
        ow = want.width;
        oh = want.height;
    }
    // An output of zero size keeps the last screen size, so the engine does not get an empty
    // screen.
    if (ow > 0 && oh > 0 && (ow != s.width || oh != s.height)) {
        s.width = ow;
        s.height = oh;
        engine_.log.Info("drawing at " + std::to_string(ow) + "x" + std::to_string(oh) + " px");
    }
    // Drawn pixels per window point: 1600 pixels across 800 points give 2. When scaling, ow is
    // already the rendering width.
    s.dpiScale = ww > 0 && ow > 0 ? static_cast<float>(ow) / static_cast<float>(ww) : 1.0f;
}

}  // namespace fern
