/*
 * Turns queued input events into the state that one frame polls. BeginFrame clears the previous
 * frame's press and release flags, then replays the queue in order, while held state carries over
 * from frame to frame. Events it must postpone go back into the queue for the next call.
 */
#include "engine/input/Input.h"

#include <algorithm>

namespace fern {

bool Input::Has(const std::vector<KeyCode>& v, KeyCode k) {
    return std::find(v.begin(), v.end(), k) != v.end();
}

void Input::BeginFrame() {
    down_ = up_ = pointerEvents_ = false;
    keysDown_.clear();
    keysUp_.clear();
    // A press and release inside one frame still reads as a press this frame and a release
    // the next, so a quick tap is never lost.
    std::vector<InputEvent> later;
    // Once a release is postponed, everything behind it waits too, keys included, so events keep
    // their order.
    bool sawUp = false;
    for (const auto& e : queue_) {
        if (sawUp) {
            later.push_back(e);
            continue;
        }
        if (e.kind == InputEvent::Kind::PointerDown || e.kind == InputEvent::Kind::PointerMove ||
            e.kind == InputEvent::Kind::PointerUp)
            pointerEvents_ = true;
        switch (e.kind) {
            case InputEvent::Kind::PointerDown:
                position_ = e.position;
                // A second press while already held moves the pointer but does not count as a new
                // press.
                if (!held_) down_ = true;
                held_ = true;
                break;
            case InputEvent::Kind::PointerMove:
                position_ = e.position;
                break;
            case InputEvent::Kind::PointerUp:
                position_ = e.position;
                if (held_) {
                    // Here held_ stays true, so down, up in one frame gives pressed and held now;
                    // the next call starts with down_ false and takes the release branch.
                    if (down_) {
                        later.push_back(e);  // deliver the release next frame
                        sawUp = true;
                        break;
                    }
                    up_ = true;
                }
                held_ = false;
                break;
            case InputEvent::Kind::KeyDown:
                // Repeated key-down events for a held key are ignored, so GetKeyDown is true only
                // in the frame of the first.
                if (!Has(keysHeld_, e.key)) {
                    keysHeld_.push_back(e.key);
                    keysDown_.push_back(e.key);
                }
                break;
            case InputEvent::Kind::KeyUp:
                std::erase(keysHeld_, e.key);
                keysUp_.push_back(e.key);
                break;
        }
    }
    queue_ = std::move(later);
}

bool Input::GetKey(KeyCode k) const {
    return Has(keysHeld_, k);
}
bool Input::GetKeyDown(KeyCode k) const {
    return Has(keysDown_, k);
}
bool Input::GetKeyUp(KeyCode k) const {
    return Has(keysUp_, k);
}

void Input::Reset() {
    if (held_) up_ = true;
    held_ = false;
    keysHeld_.clear();
}

}  // namespace fern
