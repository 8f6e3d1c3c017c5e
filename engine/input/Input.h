// Input: the pointer (mouse or first finger) and the keys, as seen by one frame.
// What it is for: polling in Update ("held", "pressed this frame", "released this frame").
// What it does not do: no gestures, no text input. Backends (SDL2, the headless runner)
// push events; the engine turns them into per-frame state at the start of each frame.
// Depends on: engine/base/Math.h.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/base/Math.h"

namespace fern {

/// Keys the game reads. Letters and function keys cover the developer shortcuts.
enum class KeyCode : std::uint16_t {
    None = 0,
    Escape,  ///< also the Android back button
    Return,
    Space,
    LeftControl,
    F1,
    F2,
    F3,
    F4,
    F5,
    F6,
    F7,
    F8,
    F9,
    F10,
    F11,
    F12,
    A = 'A',
    B,
    C,
    D,
    E,
    F,
    G,
    H,
    I,
    J,
    K,
    L,
    M,
    N,
    O,
    P,
    Q,
    R,
    S,
    T,
    U,
    V,
    W,
    X,
    Y,
    Z,
};

/// One raw input event from a backend.
struct InputEvent {
    enum class Kind : std::uint8_t { PointerDown, PointerMove, PointerUp, KeyDown, KeyUp } kind;
    Vector2 position;  ///< screen pixels, origin at the bottom-left (pointer events)
    KeyCode key = KeyCode::None;
};

/// Per-frame input state of one engine.
class Input {
public:
    /// Queues an event; it takes effect at the start of the next frame.
    void Push(const InputEvent& e) { queue_.push_back(e); }
    /// Applies the queued events (called by Engine::Frame, phase 1).
    void BeginFrame();

    /// Pointer held down (button 0 only: the game has one pointer).
    bool GetMouseButton(int button = 0) const { return button == 0 && held_; }
    /// Pointer went down in this frame.
    bool GetMouseButtonDown(int button = 0) const { return button == 0 && down_; }
    /// Pointer went up in this frame.
    bool GetMouseButtonUp(int button = 0) const { return button == 0 && up_; }
    /// Pointer position in screen pixels (bottom-left origin).
    Vector2 mousePosition() const { return position_; }
    /// True when a pointer event (press, move or release) arrived for this frame.
    bool pointerEvents() const { return pointerEvents_; }
    /// Key held / pressed this frame / released this frame.
    bool GetKey(KeyCode k) const;
    bool GetKeyDown(KeyCode k) const;
    bool GetKeyUp(KeyCode k) const;
    /// Forgets every held button and key (focus lost).
    void Reset();

private:
    static bool Has(const std::vector<KeyCode>& v, KeyCode k);
    std::vector<InputEvent> queue_;
    Vector2 position_;
    bool held_ = false, down_ = false, up_ = false, pointerEvents_ = false;
    std::vector<KeyCode> keysHeld_, keysDown_, keysUp_;
};

}  // namespace fern
