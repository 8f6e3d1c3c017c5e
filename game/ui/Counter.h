// Counter: the base of the HUD labels. A counter writes one text element; the watching ones
// look at their source once per frame, after every Update of the frame, and rewrite the text
// only when the value differs from the one they showed last.
// Not here: the sources themselves (the board controller and the player store own them).
// Depends on: the engine (interface text).
#pragma once

#include <string>

#include "engine/engine/Engine.h"
#include "engine/ui/UI.h"

namespace fizz {

class Counter : public fern::Component {
public:
    /// The text it writes; taken from its own object when not set with the scene.
    fern::Ref<fern::Text> txt;

    /// "{0}" of n.
    void SetTextWithNumber(int n);
    /// "{0}/{1}" of a and b.
    void SetTextWithForwardSlash(int a, int b);
    /// "{0:00}:{1:00}" of a and b.
    void SetTextAsClock(int a, int b);
    /// The text as given.
    void SetTextWithString(std::string s);
    /// Sets the text colour only when it differs.
    void SetTextColor(fern::Color color);
    /// Sets the text's local scale only when it differs.
    void SetTextScale(fern::Vector3 scale);

    /// The goal tile a goal counter reports to; its parent object when not set with the scene.
    fern::Ref<fern::GameObject> parentGUI;

protected:
    Counter() = default;
    Counter(const Counter&) = default;
    void Awake() override;
    /// LateUpdate runs after every Update, animation and routine of the frame, and only while the
    /// counter is enabled on an active object: that is its per-frame watch.
    void LateUpdate() override { Watch(); }
    /// One look at the source; the watching counters override it.
    virtual void Watch() {}
    /// Tells the goal tile its goal is met (its "Done" method, called by message so a tile of
    /// any class can answer).
    void TellDone();

private:
    fern::Text* label();
};

/// The base class's scene field, for every counter class's registration.
template <typename T>
fern::ClassBuilder<T>& CounterFields(fern::ClassBuilder<T>& b) {
    return b.Field("txt", &Counter::txt).Field("parentGUI", &Counter::parentGUI);
}

}  // namespace fizz
