// Tween: timed moves, scales, turns, shakes and fills with easing curves, delays, loops and
// completion callbacks; one module per engine (engine.Module<Tweens>()).
// What it does not do: no sequences or paths, no blending of two tweens on one property (the
// later write wins); keyframed animation is engine/anim/Animation.h.
// Depends on: engine/engine (animate hook, random source), engine/scene (Ref).
//
// Tweens advance in frame phase 4, after the animators, on game time (stopped by time scale 0)
// unless SetUpdate(true). A tween takes its start value when it starts (after its delay), so
// Move(go, to, 1) moves from wherever the object is then. A tween whose object is destroyed
// dies silently at its next step, without its OnComplete. The default ease is OutQuad.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

#include "engine/engine/Engine.h"

namespace fern {

/// Easing curves: t in [0, 1] to progress (0 at t = 0, 1 at t = 1; Back and Elastic overshoot).
enum class Ease : std::uint8_t {
    Linear,
    InSine,
    OutSine,
    InOutSine,
    InQuad,
    OutQuad,
    InOutQuad,
    InCubic,
    OutCubic,
    InOutCubic,
    InBack,
    OutBack,
    InOutBack,
    OutBounce,
    OutElastic,
};

/// The eased progress at `t` (clamped to [0, 1]); exactly 0 and 1 at the ends.
float Evaluate(Ease ease, float t);

/// How a tween with loops starts its next pass: from the start again, or back the way it came.
enum class LoopType : std::uint8_t { Restart, Yoyo };

class Tweens;

/// Handle to one tween and the builder of its settings. Cheap to copy; once the tween has
/// ended or been killed the handle is inactive and its calls do nothing.
class Tween {
public:
    /// An inactive handle.
    Tween() = default;
    /// The easing curve (default OutQuad).
    Tween& SetEase(Ease ease);
    /// Waits this long before starting (once, not before every loop).
    Tween& SetDelay(float seconds);
    /// Plays `count` passes in all (-1: for ever); with Yoyo every second pass runs backwards.
    Tween& SetLoops(int count, LoopType type = LoopType::Restart);
    /// Called once when the last pass ends (not when killed, unless Kill(true)).
    Tween& OnComplete(std::function<void()> fn);
    /// Runs on real time (true) rather than game time.
    Tween& SetUpdate(bool unscaled);
    /// Ends the tween now; with `complete` it jumps to its end value and calls OnComplete.
    void Kill(bool complete = false);
    /// True until the tween has ended or been killed (also while it waits for its delay).
    bool IsActive() const;

private:
    friend class Tweens;
    Tween(Tweens* owner, std::uint32_t index, std::uint32_t generation)
        : owner_(owner), index_(index), generation_(generation) {}
    Tweens* owner_ = nullptr;
    std::uint32_t index_ = 0;
    std::uint32_t generation_ = 0;
};

/// The tweens of one engine. Starters return a handle; the tween is owned here and lives until
/// it ends, is killed or its object is destroyed. Phase: start and kill from anywhere in the
/// frame (tweens started during phase 4 first advance in the next frame).
class Tweens final : public ModuleBase {
public:
    /// Made by Engine::Module<Tweens>(); hooks its step into frame phase 4.
    explicit Tweens(Engine& engine);

    /// Moves the object's world position to `to`.
    Tween Move(GameObject* target, Vector3 to, float duration);
    /// Moves the object's local position to `to`.
    Tween MoveLocal(GameObject* target, Vector3 to, float duration);
    /// Scales the object's local scale to `to`.
    Tween Scale(GameObject* target, Vector3 to, float duration);
    /// Turns the object's world rotation to `toDegrees` (by the plain difference: no wrap-around).
    Tween Rotate(GameObject* target, float toDegrees, float duration);
    /// Shakes the local position by random offsets up to `strength`, decaying to nothing, and
    /// puts it back exactly where it started. `vibrato`: new offsets per second.
    Tween Shake(GameObject* target, Vector3 strength, float duration, float vibrato = 10);
    /// Calls `set` with a value going from `from` to `to` (fills, fades, counters). With an
    /// owner the tween dies with it; with none it lives until it ends or is killed.
    Tween Float(GameObject* owner, float from, float to, float duration, std::function<void(float)> set);

    /// Kills every tween of an object; returns how many.
    int KillAll(GameObject* target, bool complete = false);
    /// Kills every tween.
    void KillAll();
    /// Number of live tweens.
    int ActiveCount() const { return live_; }

private:
    friend class Tween;
    enum class Kind : std::uint8_t { Move, MoveLocal, Scale, Rotate, Shake, Float };
    struct Data {
        Kind kind = Kind::Float;
        Ref<GameObject> target;
        bool hasTarget = false;
        Vector3 from, to;
        float duration = 0;
        float delay = 0;
        float elapsed = 0;  // within the current pass
        int loops = 1;      // passes in all; -1 for ever
        int passes = 0;     // passes finished
        LoopType loopType = LoopType::Restart;
        Ease ease = Ease::OutQuad;
        bool unscaled = false;
        bool started = false;
        // Shake: the offsets at the ends of the current segment.
        float vibrato = 10;
        int segment = 0;
        Vector3 shakeA, shakeB;
        std::function<void(float)> set;
        std::function<void()> onComplete;
    };
    struct Slot {
        std::uint32_t generation = 1;
        bool live = false;
        bool fresh = false;  // started during this step: first advanced next frame
        Data data;
    };

    Tween Start(Kind kind, GameObject* target, Vector3 to, float duration);
    Data* Get(const Tween& t);
    void Step(float dt, float unscaledDt);
    void Advance(std::uint32_t index, float dt);
    void Begin(Data& d, GameObject* go);
    // Writes the value at pass progress p (0..1); false when a callback killed the tween.
    bool Write(std::uint32_t index, float p, bool forward);
    bool WriteEnd(std::uint32_t index);
    Vector3 ShakeOffset(Data& d, float p);
    Vector3 ShakePoint(const Data& d, int point, int points);
    void Finish(std::uint32_t index, bool complete);
    void End(std::uint32_t index);
    void Release(std::uint32_t index);
    void Unbusy();  // leaves a callback or step; frees what ended meanwhile
    bool Alive(std::uint32_t index, std::uint32_t generation) const {
        return slots_[index].live && slots_[index].generation == generation;
    }

    Engine& engine_;
    std::deque<Slot> slots_;  // a deque: callbacks may start tweens while a slot's function runs
    std::vector<std::uint32_t> free_;
    std::vector<std::uint32_t> releaseLater_;
    int live_ = 0;
    int busy_ = 0;  // depth of steps and kills: ended slots are released after
    bool stepping_ = false;
};

}  // namespace fern
