/*
 * Drains SDL's event queue and turns it into engine input and application state. Pump passes each
 * event to Handle, which pushes pointer and key events, hands window events to HandleWindow and
 * routes pausing through SetMinimised. Mouse and touch feed one shared pointer: mouseDown_ and
 * finger_ (-1 when no finger holds it) let whichever came first keep it until it is released or
 * focus is lost. Pointer positions leave here in screen pixels with the origin at the bottom-left.
 */
#include <SDL2/SDL.h>

#include "engine/sdl/Sdl.h"

namespace fern {

namespace {

KeyCode KeyOf(SDL_Keycode k) {
    // SDL's letter codes are lowercase ASCII, so SDLK_c gives 'A' + 2 = 'C'. This relies on the
    // KeyCode letters having the values of the uppercase characters.
    if (k >= SDLK_a && k <= SDLK_z) return static_cast<KeyCode>('A' + (k - SDLK_a));
    // Needs KeyCode::F1 to F12 to be consecutive, as SDL's are: F5 becomes F1 + 4.
    if (k >= SDLK_F1 && k <= SDLK_F12)
        return static_cast<KeyCode>(static_cast<int>(KeyCode::F1) + (k - SDLK_F1));
    switch (k) {
        case SDLK_ESCAPE:
        // The back button of a phone acts as Escape.
        case SDLK_AC_BACK:
            return KeyCode::Escape;
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            return KeyCode::Return;
        case SDLK_SPACE:
            return KeyCode::Space;
        case SDLK_LCTRL:
            return KeyCode::LeftControl;
        default:
            return KeyCode::None;
    }
}

}  // namespace

void SdlInput::Pump() {
    SDL_Event e;
    while (SDL_PollEvent(&e))
        Handle(e);
}

// Window points to output pixels (they differ on high-DPI screens), origin moved to the
// bottom-left as the engine's input expects.
void SdlInput::PushPointer(InputEvent::Kind kind, float x, float y) {
    const Screen& s = engine_.graphics.screen;
    // SDL hands mouse positions over in the scaled frame's pixels already.
    if (platform_.scaled()) {
        engine_.input.Push({kind, {x, static_cast<float>(s.height) - y}});
        return;
    }
    // Without a window both scales stay 1. With a window of 800x600 points and a screen of
    // 1600x1200 pixels, the point (100, 50) becomes (200, 1200 - 100) = (200, 1100).
    int ww = s.width, wh = s.height;
    if (platform_.window()) SDL_GetWindowSize(platform_.window(), &ww, &wh);
    const float sx = ww > 0 ? static_cast<float>(s.width) / static_cast<float>(ww) : 1.0f;
    const float sy = wh > 0 ? static_cast<float>(s.height) / static_cast<float>(wh) : 1.0f;
    engine_.input.Push({kind, {x * sx, static_cast<float>(s.height) - y * sy}});
}

void SdlInput::Handle(const SDL_Event& e) {
    switch (e.type) {
        case SDL_QUIT:
            if (!engine_.quitRequested) engine_.Quit();
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            // Touches arrive as finger events; SDL's mouse copies of them are skipped.
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT || finger_ >= 0)
                break;
            // While this is set, finger events are ignored, so a touch cannot move a pointer the
            // mouse is holding.
            mouseDown_ = e.type == SDL_MOUSEBUTTONDOWN;
            PushPointer(mouseDown_ ? InputEvent::Kind::PointerDown : InputEvent::Kind::PointerUp,
                        static_cast<float>(e.button.x), static_cast<float>(e.button.y));
            break;
        case SDL_MOUSEMOTION:
            if (e.motion.which == SDL_TOUCH_MOUSEID || finger_ >= 0) break;
            PushPointer(InputEvent::Kind::PointerMove, static_cast<float>(e.motion.x),
                        static_cast<float>(e.motion.y));
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            // Skips the touch copies SDL makes of mouse events, the mirror of the
            // SDL_TOUCH_MOUSEID check above.
            if (e.tfinger.touchId == SDL_MOUSE_TOUCHID || mouseDown_) break;
            const auto id = static_cast<std::int64_t>(e.tfinger.fingerId);
            if (e.type == SDL_FINGERDOWN) {
                if (finger_ >= 0) break;  // only the first finger is the pointer
                finger_ = id;
            } else if (id != finger_) {
                break;
            }
            const Screen& s = engine_.graphics.screen;
            // Finger positions are fractions of the window, so they need no window size: (0.25,
            // 0.25) on an 800x600 screen is (200, 450) from the bottom-left.
            const float x = e.tfinger.x * static_cast<float>(s.width);
            const float y = (1.0f - e.tfinger.y) * static_cast<float>(s.height);
            const InputEvent::Kind kind = e.type == SDL_FINGERDOWN ? InputEvent::Kind::PointerDown
                                          : e.type == SDL_FINGERUP ? InputEvent::Kind::PointerUp
                                                                   : InputEvent::Kind::PointerMove;
            engine_.input.Push({kind, {x, y}});
            // Cleared only after the release was pushed. A second finger still resting on the
            // screen does not take over, because its id does not match; the next finger to go down
            // becomes the pointer.
            if (e.type == SDL_FINGERUP) finger_ = -1;
            break;
        }
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            // Auto-repeat is dropped, so holding a key pushes a single KeyDown.
            if (e.key.repeat) break;
            const KeyCode k = KeyOf(e.key.keysym.sym);
            if (k == KeyCode::None) break;
            engine_.input.Push(
                {e.type == SDL_KEYDOWN ? InputEvent::Kind::KeyDown : InputEvent::Kind::KeyUp, {}, k});
            break;
        }
        case SDL_WINDOWEVENT:
            HandleWindow(e);
            break;
        case SDL_APP_WILLENTERBACKGROUND:
            SetMinimised(true);
            break;
        case SDL_APP_DIDENTERFOREGROUND:
            SetMinimised(false);
            break;
        case SDL_RENDER_TARGETS_RESET:
        case SDL_RENDER_DEVICE_RESET:
            // After a reset the contents of textures can no longer be relied on; with the caches
            // empty they are made anew when next drawn.
            platform_.renderer().DropCaches();
            break;
        default:
            break;
    }
}

void SdlInput::SetMinimised(bool minimised) {
    // Several events can report one change, such as RESTORED followed by EXPOSED. Only a real
    // change passes, so sound and engine are paused and resumed once each.
    if (minimised == minimised_) return;
    minimised_ = minimised;
    if (SdlAudio* a = platform_.audio()) a->SetPaused(minimised);
    engine_.SetApplicationPaused(minimised);
}

void SdlInput::HandleWindow(const SDL_Event& e) {
    switch (e.window.event) {
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_RESIZED:
        case SDL_WINDOWEVENT_DISPLAY_CHANGED:  // another monitor may have another pixel density
            platform_.SyncScreen();
            break;
        case SDL_WINDOWEVENT_MINIMIZED:
        case SDL_WINDOWEVENT_HIDDEN:
            SetMinimised(true);
            break;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_EXPOSED:
            SetMinimised(false);
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            if (focused_) {
                focused_ = false;
                // A button held while focus goes is never released here.
                mouseDown_ = false;
                finger_ = -1;
                engine_.SetApplicationFocus(false);
            }
            break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            if (!focused_) {
                focused_ = true;
                engine_.SetApplicationFocus(true);
            }
            break;
        case SDL_WINDOWEVENT_CLOSE:
            // SDL also sends SDL_QUIT when the last window closes; the check keeps the second
            // event from calling Quit again.
            if (!engine_.quitRequested) engine_.Quit();
            break;
        default:
            break;
    }
}

}  // namespace fern
