/*
 * Plays a scenario through sim::Replay while a window shows it. Watch ties a Watcher to the
 * replay's hooks: Started opens the window on the session's engine, BeforeStep stops after a
 * single step, and Finished shows the end and closes the window. In between, AfterFrame runs after
 * each session frame, reads the keys and sleeps to keep the pace. Speed, pauses and skipped
 * drawing only change when frames run and whether they have a renderer, not the steps that are
 * played.
 */
#include "app/fernfizz/Watch.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <thread>

#include "app/sim/Replay.h"
#include "app/sim/Session.h"
#include "engine/ui/UI.h"

namespace fizz::app {

namespace {

using Clock = std::chrono::steady_clock;

// Game seconds of a frame of the session, and real seconds a frame of a chain being drawn is
// shown at speed 1: the replay draws a cell a frame, a person follows about eight a second.
constexpr double kFrame = 0.02;
constexpr double kChainFrame = 0.12;

// The hand that shows where the session's pointer is, above every popup.
class PointerHand {
public:
    explicit PointerHand(fern::Engine& engine) : engine_(engine) {
        fern::GameObject* root = engine.CreateObject("WatchPointer");
        // Keeps the hand alive when the replay moves to another scene.
        engine.DontDestroyOnLoad(root);
        root->AddComponent<fern::RectTransform>();
        auto* canvas = root->AddComponent<fern::Canvas>();
        canvas->uiScaleMode = fern::ScaleMode::ConstantPixelSize;
        canvas->sortingOrder = 30000;
        // The hand sits right under the pointer, so neither its canvas nor its image may catch the
        // presses meant for the game.
        canvas->raycasterEnabled = false;
        fern::GameObject* hand = engine.CreateObject("Hand", root->transform());
        rect_ = hand->AddComponent<fern::RectTransform>();
        // Anchored to the (0, 0) corner on a canvas of constant pixel size, so that Follow can use
        // the mouse position as it is.
        rect_->anchorMin = rect_->anchorMax = {0, 0};
        rect_->pivot = {0.3f, 0.92f};  // the finger's tip
        auto* image = hand->AddComponent<fern::Image>();
        image->sprite = engine.resources.LoadSprite("sprites/ui/hand");
        image->raycastTarget = false;
        image->preserveAspect = true;
        hand_ = hand;
    }
    // Called again for each shown frame, so the hand also follows a resized window: it is 11% of
    // the screen's width but at least 40, which gives 59.4 at a width of 540 and 40 at 300. The
    // references are looked up each time because the objects may be gone.
    void Follow() {
        fern::RectTransform* rect = rect_.get();
        if (!rect) return;
        const float size = std::max(40.0f, engine_.graphics.screen.width * 0.11f);
        rect->sizeDelta = {size, size};
        rect->anchoredPosition = engine_.input.mousePosition();
        if (fern::GameObject* hand = hand_.get()) {
            auto* image = hand->GetComponent<fern::Image>();
            // Pressed, the hand is solid; lifted, it is faint.
            if (image) image->color.a = engine_.input.GetMouseButton() ? 1.0f : 0.55f;
        }
    }

private:
    fern::Engine& engine_;
    fern::Ref<fern::RectTransform> rect_;
    fern::Ref<fern::GameObject> hand_;
};

class Watcher {
public:
    explicit Watcher(const WatchOptions& o) : options_(o), speed_(o.speed) {}

    void Started(sim::Session& session) {
        session_ = &session;
        auto opened = fern::SdlPlatform::Open(session.engine(), options_.window);
        // The replay is not stopped here. Without a platform no frame hook is set, and Watch turns
        // the message into exit code 1 once Replay returns.
        if (!opened.ok()) {
            error_ = opened.error().message;
            return;
        }
        platform_ = std::move(*opened);
        pointer_.emplace(session.engine());
        session.runner().afterFrame = [this] { AfterFrame(); };
        // Unpaced, nobody looks: only the last frame is drawn.
        if (options_.unpaced) session.engine().graphics.renderer = nullptr;
        // The clock starts after the window is open, so that the opening does not count as lag.
        next_ = Clock::now();
    }

    void BeforeStep(std::size_t) {
        // The right arrow sets stepping_ and lifts the pause, so play runs on to the next step and
        // halts here before it. stepping_ has to be cleared first, because WhilePaused returns at
        // once while it is set.
        if (stepping_) {
            stepping_ = false;
            paused_ = true;
            WhilePaused();
        }
    }

    // The window goes before the session's engine does.
    void Finished(sim::Session& session, const sim::ReplayOutcome& out) {
        session.runner().afterFrame = nullptr;
        // Copied before the loop below, which ends only when ended_ is set; read later, ended_
        // would make a watch that reached its end look cut short.
        early_ = ended_;
        // Called before the loop, so the end state is out while the window is still open.
        if (out.exitCode == 0 && !ended_ && options_.ended) options_.ended(out.output);
        // The end stays on screen, still moving, until the viewer is done with it.
        if (platform_ && !options_.unpaced && out.exitCode == 0) {
            // AfterFrame may have left the renderer null, on a late frame or when unpaced.
            session.engine().graphics.renderer = &platform_->renderer();
            while (!ended_) {
                HandleEvents();
                if (pointer_) pointer_->Follow();
                session.engine().Frame(1.0 / 60.0);
                std::this_thread::sleep_for(std::chrono::milliseconds(16));
            }
        }
        if (platform_ && !options_.screenshot.empty()) {
            if (pointer_) pointer_->Follow();
            session.engine().graphics.renderer = &platform_->renderer();
            // A step of 0 draws the end state without moving the game on.
            session.engine().Frame(0);
            if (auto saved = platform_->SavePng(options_.screenshot); !saved.ok()) error_ = saved.error().message;
        }
        pointer_.reset();
        platform_.reset();
    }

    bool endedEarly() const { return early_; }
    const std::string& error() const { return error_; }

private:
    void AfterFrame() {
        // Once the viewer has ended the watch, the remaining frames pass straight through here
        // without events or waiting.
        if (ended_ || !platform_) return;
        if (pointer_) pointer_->Follow();
        if (options_.unpaced) return;
        HandleEvents();
        if (paused_) WhilePaused();
        if (ended_) {
            // The rest plays out unseen.
            session_->engine().graphics.renderer = nullptr;
            return;
        }
        const bool drawing = session_->engine().input.GetMouseButton();
        // Moves the deadline on from the last deadline and not from now, so small oversleeps do
        // not add up. At speed 2 a chain frame lasts 0.06 s; at speed 0.25 an ordinary one lasts
        // 0.08 s.
        next_ += std::chrono::duration_cast<Clock::duration>(
            std::chrono::duration<double>((drawing ? kChainFrame : kFrame) / speed_));
        const auto now = Clock::now();
        // Behind the clock, the next frame is not drawn (fast speeds keep up); far behind, the
        // clock is let go rather than rushed after.
        session_->engine().graphics.renderer = now > next_ ? nullptr : &platform_->renderer();
        // At 100 ms behind, the deadline stands and the sleep below returns at once until the play
        // has caught up; at 300 ms behind, it restarts from now.
        if (now > next_ + std::chrono::milliseconds(250)) next_ = now;
        std::this_thread::sleep_until(next_);
    }

    void WhilePaused() {
        // The engine runs no frames in here, so the game stands still while the keys are still
        // read.
        while (paused_ && !ended_ && !stepping_) {
            HandleEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(16));
        }
        // Without this the length of the pause would count as lag, and drawing would be skipped
        // afterwards.
        next_ = Clock::now();
    }

    void HandleEvents() {
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            if (e.type == SDL_QUIT) ended_ = true;
            // Only window events reach the platform's input. The viewer's own mouse and keys are
            // kept from the game, whose input comes from the scenario.
            if (e.type == SDL_WINDOWEVENT) platform_->input().Handle(e);
            if (e.type != SDL_KEYDOWN) continue;
            switch (e.key.keysym.sym) {
                case SDLK_ESCAPE:
                    ended_ = true;
                    break;
                case SDLK_SPACE:
                    paused_ = !paused_;
                    break;
                case SDLK_RIGHT:
                    stepping_ = true;
                    paused_ = false;
                    break;
                case SDLK_PLUS:
                case SDLK_EQUALS:
                case SDLK_KP_PLUS:
                    // Doubles up to the limit, 1, 2, 4, 8, and the minus key halves down to 0.25.
                    speed_ = std::min(8.0, speed_ * 2);
                    break;
                case SDLK_MINUS:
                case SDLK_KP_MINUS:
                    speed_ = std::max(0.25, speed_ / 2);
                    break;
                default:
                    break;
            }
        }
    }

    WatchOptions options_;
    double speed_;
    sim::Session* session_ = nullptr;
    std::unique_ptr<fern::SdlPlatform> platform_;
    std::optional<PointerHand> pointer_;
    Clock::time_point next_;
    // paused_ holds the play, stepping_ lets it run to the next step, ended_ means the viewer is
    // done, and early_ is ended_ as it was when the replay finished.
    bool paused_ = false, stepping_ = false, ended_ = false, early_ = false;
    std::string error_;
};

}  // namespace

// The hooks refer to the local watcher, so it must live until Replay has returned.
WatchOutcome Watch(const std::filesystem::path& file, const WatchOptions& options) {
    auto scenario = sim::ReadScenarioFile(file);
    if (!scenario.ok()) return {2, {}, scenario.error().message};
    Watcher watcher(options);
    sim::ReplayHooks hooks;
    hooks.started = [&watcher](sim::Session& s) { watcher.Started(s); };
    hooks.beforeStep = [&watcher](std::size_t i) { watcher.BeforeStep(i); };
    hooks.finished = [&watcher](sim::Session& s, const sim::ReplayOutcome& out) { watcher.Finished(s, out); };
    sim::ReplayOutcome out = sim::Replay(*scenario, {}, hooks);
    // A window that did not open or a picture that could not be saved outranks the replay's own
    // result, whose output is then dropped.
    if (!watcher.error().empty()) return {1, {}, watcher.error()};
    WatchOutcome w{out.exitCode, out.output, out.error, watcher.endedEarly()};
    if (w.exitCode == 2) w.error = file.string() + ": " + w.error;
    return w;
}

}  // namespace fizz::app
