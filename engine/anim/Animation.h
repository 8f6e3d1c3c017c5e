// Animation: keyframed curves, clips, the clip player (Animation) and the state-machine player
// (Animator) driven by controllers from assets/anims/*.json, with events that call registered
// component methods at given times.
// What it does not do: no blending or cross-fades (transitions are instant), no layers, no
// root motion; time-based moves, shakes and fills are tweens (engine/anim/Tween.h).
// Depends on: engine/engine (modules, log, resources), engine/scene (registry, Ref), engine/render.
//
// Both players advance in frame phase 4 (after routines, before LateUpdate), on game time
// unless their updateMode is UnscaledTime; a time scale of 0 stops game-time players. Each step
// first takes due transitions, then advances, fires the events passed (in time order, each
// once per pass; a looping clip fires them again every loop), and finally writes the pose of
// the current clip time to the bound properties.
//
// Controller file (anims/<name>.json):
//   {"parameters": [{"name": "appear", "type": "trigger"},
//                   {"name": "package_idle", "type": "bool", "default": false},
//                   {"name": "color", "type": "int", "default": 0}, {"name": "f", "type": "float"}],
//    "defaultState": "Idle",                     // optional: else the first state
//    "clips": {"appear": <clip>, ...},           // optional: clips shared by name
//    "states": [{"name": "Idle", "clip": "idle"},                  // a clip name or an inline <clip>
//               {"name": "Appear", "clip": "appear", "speed": 1, "loop": false}],  // loop: overrides the
//               clip's
//    "transitions": [{"from": "any", "to": "Appear", "conditions": [{"param": "appear"}]},
//                    {"from": "Appear", "to": "Idle", "hasExitTime": true, "exitTime": 1.0}]}
// A condition is {"param": name, "mode": m, "value": v}: triggers need no mode; a bool takes
// "value": true/false (or mode "if"/"ifNot"); int and float compare with mode "equals"
// (default), "notEquals", "greater" or "less". exitTime is normalised (1 = the clip's end) and
// implies hasExitTime; on a looping state the exit comes at that point of every loop. A
// transition from "any" does not re-enter the state it leads to unless "canTransitionToSelf".
// Transitions from "any" are tried before the state's own, each list in file order. A
// transition taken consumes the triggers of its conditions; other triggers stay set.
//
// Clip (<clip>): {"duration": 0.4, "loop": false, "speed": 1,
//   "curves": [{"path": "", "property": "scale.x", "keys": [[0, 0], [0.25, 1.15], [0.4, 1]]},
//              {"path": "Glow", "property": "SpriteRenderer.color.a", "interpolation": "linear",
//               "keys": [{"t": 0, "v": 0, "in": 0, "out": 2}, [0.5, 1]]},
//              {"property": "SpriteRenderer.sprite", "keys": [[0, "sprites/a"], [0.1, "sprites/b"]]},
//              {"property": "active", "keys": [[0, true], [0.3, false]]}],
//   "events": [{"time": 0.4, "method": "SetAppeared", "arg": 1}]}
// duration defaults to the last key or event. Keys [t, v] get smooth slopes (zero at the ends)
// unless the curve says "interpolation": "linear" or "step"; explicit "in"/"out" win.
// Sprite keys hold text values, bool keys true/false. path names a descendant ("A/B"), empty
// for the animated object itself.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/engine/Engine.h"

namespace fern {

// ---- curves ----

/// One key of a float curve. Tangents are slopes in value per second.
struct Keyframe {
    float time = 0;
    float value = 0;
    float inTangent = 0;   ///< slope arriving at this key
    float outTangent = 0;  ///< slope leaving it
    bool stepped = false;  ///< holds `value` until the next key (discrete values)
};

/// A float over time: cubic Hermite between keys, the end values outside them.
class AnimationCurve {
public:
    /// An empty curve (evaluates to 0).
    AnimationCurve() = default;
    /// A curve through these keys (sorted by time here; tangents as given, zero by default).
    AnimationCurve(std::vector<Keyframe> keys);
    /// Same, from a list: AnimationCurve({{0, 1}, {0.5f, 2}}).
    AnimationCurve(std::initializer_list<Keyframe> keys) : AnimationCurve(std::vector<Keyframe>(keys)) {}

    /// The value at `time`; the first key's value before it, the last key's after it; 0 when empty.
    float Evaluate(float time) const;
    /// The same value, starting the search for the keys around `time` at `segment` (the index of
    /// the key that starts it), which is then set to the segment found: a player that samples a
    /// curve at growing times keeps one per curve and finds its keys without a search.
    float Evaluate(float time, int& segment) const;
    /// Inserts a key in time order with a smooth slope from its neighbours (zero at an end).
    /// Returns its index, or -1 when a key at that exact time exists already.
    int AddKey(float time, float value);
    /// Inserts a key with its own tangents; same return as above.
    int AddKey(Keyframe key);
    /// Replaces every key (sorted by time here).
    void SetKeys(std::vector<Keyframe> keys);
    /// Gives key `index` the slope (next.value - prev.value) / (next.time - prev.time), zero at an end.
    void SmoothTangents(int index);
    /// Makes every key hold its value until the next one (or interpolate again).
    void SetStepped(bool stepped);

    /// The keys in time order.
    const std::vector<Keyframe>& keys() const { return keys_; }
    /// Number of keys.
    int length() const { return static_cast<int>(keys_.size()); }
    /// Key `i` (0 <= i < length()).
    const Keyframe& operator[](int i) const { return keys_[static_cast<std::size_t>(i)]; }
    /// Time of the last key (0 when empty).
    float endTime() const { return keys_.empty() ? 0 : keys_.back().time; }

    /// A straight line from (t0, v0) to (t1, v1).
    static AnimationCurve Linear(float t0, float v0, float t1, float v1);
    /// The constant `value` from t0 to t1.
    static AnimationCurve Constant(float t0, float t1, float value);

private:
    std::vector<Keyframe> keys_;
};

// ---- clips ----

/// A sprite shown from `time` on.
struct SpriteKey {
    float time = 0;
    SpriteRef sprite = nullptr;
};

/// A flag value from `time` on.
struct BoolKey {
    float time = 0;
    bool value = false;
};

/// A call made when a clip's time passes `time`: `method` of every component of the animated
/// object that registered it (like a message), with the optional argument.
struct AnimationEvent {
    float time = 0;
    std::string method;
    MethodArg arg;
};

/// Curves bound to a property of the animated object or one of its descendants.
struct FloatCurveBinding {
    std::string path;      ///< descendant path ("A/B"); empty: the animated object
    std::string property;  ///< e.g. "position.x", "SpriteRenderer.color.a"
    AnimationCurve curve;
};
struct SpriteCurveBinding {
    std::string path;
    std::string property;         ///< e.g. "SpriteRenderer.sprite"
    std::vector<SpriteKey> keys;  ///< in time order
};
struct BoolCurveBinding {
    std::string path;
    std::string property;       ///< e.g. "active"
    std::vector<BoolKey> keys;  ///< in time order
};

/// A piece of animation: curves, discrete keys and events over `length()` seconds.
/// Plain data; players bind it to objects when they first play it.
class AnimationClip {
public:
    std::string name;
    float duration = 0;  ///< seconds; 0: up to the last key or event
    bool loop = false;   ///< wrap around at the end (else hold the last pose)
    float speed = 1;

    std::vector<FloatCurveBinding> curves;
    std::vector<SpriteCurveBinding> spriteCurves;
    std::vector<BoolCurveBinding> boolCurves;
    std::vector<AnimationEvent> events;  ///< in time order

    /// Sets (or replaces) the float curve of (path, property).
    void SetCurve(std::string path, std::string property, AnimationCurve curve);
    /// Sets (or replaces) the sprite keys of (path, property); keys are sorted here.
    void SetSpriteCurve(std::string path, std::string property, std::vector<SpriteKey> keys);
    /// Sets (or replaces) the flag keys of (path, property); keys are sorted here.
    void SetBoolCurve(std::string path, std::string property, std::vector<BoolKey> keys);
    /// Adds an event, kept in time order (after events of the same time).
    void AddEvent(float time, std::string method, MethodArg arg = {});
    /// Removes every curve and key list (events stay).
    void ClearCurves();
    /// The clip's length in seconds: `duration`, or the time of its last key or event.
    float length() const;
};

// ---- animatable properties ----

/// How a named property is reached and written. `find` picks the component it lives on (empty:
/// it lives on the object itself); the component found is passed back to get and set. The
/// built-in properties also have plain functions, which players call instead (no std::function
/// call per property per frame).
struct AnimatedFloat {
    std::function<Component*(GameObject&)> find;
    std::function<float(GameObject&, Component*)> get;
    std::function<void(GameObject&, Component*, float)> set;
    float (*fastGet)(GameObject&, Component*) = nullptr;
    void (*fastSet)(GameObject&, Component*, float) = nullptr;
    /// A built-in property of the Transform (position, rotation, scale).
    bool transformPart = false;
    /// A built-in property that only changes how things look (colours, sorting, sheet frames):
    /// a lean engine does not animate it.
    bool drawingOnly = false;
};
struct AnimatedSprite {
    std::function<Component*(GameObject&)> find;
    std::function<void(GameObject&, Component*, SpriteRef)> set;
    /// Optional: lets a player see that something else changed the sprite.
    std::function<SpriteRef(GameObject&, Component*)> get;
    SpriteRef (*fastGet)(GameObject&, Component*) = nullptr;
    void (*fastSet)(GameObject&, Component*, SpriteRef) = nullptr;
};
struct AnimatedBool {
    std::function<Component*(GameObject&)> find;
    std::function<bool(GameObject&, Component*)> get;
    std::function<void(GameObject&, Component*, bool)> set;
    bool (*fastGet)(GameObject&, Component*) = nullptr;
    void (*fastSet)(GameObject&, Component*, bool) = nullptr;
};

class AnimatorController;

/// The animation module of one engine (engine.Module<AnimationSystem>()): the table of
/// animatable properties and the loaded controllers. Built-in properties: "position.x/y/z"
/// (local), "rotation" (local, degrees), "scale.x/y/z", "active" (bool),
/// "SpriteRenderer.color.r/g/b/a", "SpriteRenderer.sortingOrder", "SpriteRenderer.sheetFrame",
/// "SpriteRenderer.enabled" (bool), "SpriteRenderer.sprite" (sprite).
class AnimationSystem final : public ModuleBase {
public:
    /// Made by Engine::Module<AnimationSystem>(); registers the built-in properties.
    explicit AnimationSystem(Engine& engine);

    /// Adds (or replaces) a float property on the object itself.
    void RegisterFloatProperty(std::string name, std::function<float(GameObject&)> get,
                               std::function<void(GameObject&, float)> set);
    /// Adds (or replaces) a float property of component class C (bound to the first C found).
    template <typename C>
    void RegisterFloatProperty(std::string name, std::type_identity_t<std::function<float(const C&)>> get,
                               std::type_identity_t<std::function<void(C&, float)>> set) {
        floats_[std::move(name)] = AnimatedFloat{
            FindOf<C>(), [get](GameObject&, Component* c) { return get(static_cast<const C&>(*c)); },
            [set](GameObject&, Component* c, float v) { set(static_cast<C&>(*c), v); }};
    }
    /// Adds (or replaces) a sprite property on the object itself.
    void RegisterSpriteProperty(std::string name, std::function<void(GameObject&, SpriteRef)> set);
    /// Adds (or replaces) a sprite property of component class C; `get`, when given, lets a
    /// finished clip see that something else changed the sprite (else it writes every frame).
    template <typename C>
    void RegisterSpriteProperty(std::string name,
                                std::type_identity_t<std::function<void(C&, SpriteRef)>> set,
                                std::type_identity_t<std::function<SpriteRef(const C&)>> get = {}) {
        AnimatedSprite p{FindOf<C>(),
                         [set](GameObject&, Component* c, SpriteRef s) { set(static_cast<C&>(*c), s); }};
        if (get) p.get = [get](GameObject&, Component* c) { return get(static_cast<const C&>(*c)); };
        sprites_[std::move(name)] = std::move(p);
    }
    /// Adds (or replaces) a flag property on the object itself.
    void RegisterBoolProperty(std::string name, std::function<bool(GameObject&)> get,
                              std::function<void(GameObject&, bool)> set);
    /// Adds (or replaces) a flag property of component class C.
    template <typename C>
    void RegisterBoolProperty(std::string name, std::type_identity_t<std::function<bool(const C&)>> get,
                              std::type_identity_t<std::function<void(C&, bool)>> set) {
        bools_[std::move(name)] = AnimatedBool{
            FindOf<C>(), [get](GameObject&, Component* c) { return get(static_cast<const C&>(*c)); },
            [set](GameObject&, Component* c, bool v) { set(static_cast<C&>(*c), v); }};
    }

    /// A registered property, or null. Pointers stay valid until the name is registered again.
    const AnimatedFloat* FindFloatProperty(std::string_view name) const;
    const AnimatedSprite* FindSpriteProperty(std::string_view name) const;
    const AnimatedBool* FindBoolProperty(std::string_view name) const;

    /// The controller of a resource path ("anims/piece"), loaded once and kept for the engine's
    /// life. The error names the file and the state, transition or clip at fault.
    Result<const AnimatorController*> LoadController(std::string_view path);

    /// Writes `text` as a warning the first time `key` is seen; later calls do nothing.
    void WarnOnce(const std::string& key, const std::string& text);

private:
    void RegisterBuiltIns();
    template <typename C>
    static std::function<Component*(GameObject&)> FindOf() {
        return [](GameObject& g) -> Component* { return g.GetComponent<C>(); };
    }
    Engine& engine_;
    std::map<std::string, AnimatedFloat, std::less<>> floats_;
    std::map<std::string, AnimatedSprite, std::less<>> sprites_;
    std::map<std::string, AnimatedBool, std::less<>> bools_;
    std::map<std::string, std::unique_ptr<AnimatorController>, std::less<>> controllers_;
    std::set<std::string, std::less<>> warned_;
};

// ---- controllers ----

enum class AnimatorParameterType : std::uint8_t { Trigger, Bool, Int, Float };

struct AnimatorParameter {
    std::string name;
    AnimatorParameterType type = AnimatorParameterType::Trigger;
    float defaultFloat = 0;
    int defaultInt = 0;
    bool defaultBool = false;
};

enum class AnimatorConditionMode : std::uint8_t { If, IfNot, Equals, NotEquals, Greater, Less };

struct AnimatorCondition {
    int parameter = 0;  ///< index into the controller's parameters
    AnimatorConditionMode mode = AnimatorConditionMode::If;
    float threshold = 0;
};

struct AnimatorTransition {
    int from = -1;  ///< state index; -1: from any state
    int to = 0;
    std::vector<AnimatorCondition> conditions;
    bool hasExitTime = false;
    float exitTime = 1;  ///< normalised time of the source state
    bool canTransitionToSelf = false;
};

struct AnimatorState {
    std::string name;
    int clip = -1;  ///< index into the controller's clips; -1: no motion
    float speed = 1;
    bool loop = false;  ///< wraps the clip (the clip's own flag unless the state overrides it)
};

/// A state machine read from JSON (see the header comment). Immutable once loaded; shared by
/// every Animator that uses it. Owned by AnimationSystem (or by whoever parsed it).
class AnimatorController {
public:
    std::string path;  ///< resource path or label, for logs
    std::vector<AnimatorParameter> parameters;
    std::vector<AnimationClip> clips;
    std::vector<AnimatorState> states;
    std::vector<AnimatorTransition> transitions;
    int defaultState = 0;

    /// Parses a controller; errors name ctx's file and the part at fault.
    static Result<AnimatorController> Parse(const Json& json, LoadContext& ctx);
    /// Index of a state or parameter by name, or -1.
    int FindState(std::string_view name) const;
    int FindParameter(std::string_view name) const;
    /// Transitions without exit time that may leave `state` ("any" first), and those with one.
    const std::vector<int>& ConditionTransitions(int state) const {
        return conditionTransitions_[static_cast<std::size_t>(state)];
    }
    const std::vector<int>& ExitTransitions(int state) const {
        return exitTransitions_[static_cast<std::size_t>(state)];
    }
    /// Builds the per-state transition lists; call after editing states or transitions by hand.
    void Finalize();

private:
    std::vector<std::vector<int>> conditionTransitions_;
    std::vector<std::vector<int>> exitTransitions_;
};
using AnimatorControllerRef = const AnimatorController*;

// ---- players ----

/// Whether a player follows game time (stopped by time scale 0) or real time.
enum class AnimatorUpdateMode : std::uint8_t { Normal, UnscaledTime };

namespace anim_detail {
// A clip bound to the objects and properties of one player; built once per clip and player.
// Each entry also keeps the value of the clip's last pose, which a finished clip holds.
struct ClipBinding {
    struct Float {
        const AnimationCurve* curve;
        const AnimatedFloat* property;
        Ref<GameObject> target;
        Ref<Component> component;
        float end = 0;
        int segment = 0;  ///< where the last sample found its keys
    };
    struct Sprite {
        const std::vector<SpriteKey>* keys;
        const AnimatedSprite* property;
        Ref<GameObject> target;
        Ref<Component> component;
        SpriteRef end = nullptr;
    };
    struct Bool {
        const std::vector<BoolKey>* keys;
        const AnimatedBool* property;
        Ref<GameObject> target;
        Ref<Component> component;
        bool end = false;
    };
    bool built = false;
    std::vector<Float> floats;
    std::vector<Sprite> sprites;
    std::vector<Bool> bools;
};
}  // namespace anim_detail

/// Plays named clips one at a time on its object (the simple player, for clips made at run
/// time). A clip plays from 0 to its end, firing its events, then stops (a looping clip plays
/// until stopped). The pose stays where the clip left it.
class Animation : public Cloneable<Animation> {
public:
    /// Plays nothing until Play (or Start, with playAutomatically and a `clip` name).
    Animation();
    /// A copy has the same clips and settings but plays nothing yet.
    Animation(const Animation& other);
    Animation& operator=(const Animation&) = delete;

    std::string clip;  ///< name of the clip Play() and playAutomatically use
    bool playAutomatically = true;
    AnimatorUpdateMode updateMode = AnimatorUpdateMode::Normal;

    /// Adds a clip under `name` (replacing a clip of that name). Phase: any.
    void AddClip(AnimationClip clip, std::string name);
    /// Restarts the named clip from 0; false (and a log line) when there is no such clip.
    bool Play(std::string_view name);
    /// Plays `clip`.
    bool Play();
    /// Stops playing; the pose stays.
    void Stop();
    /// True while the named clip plays.
    bool IsPlaying(std::string_view name) const;
    /// True while any clip plays.
    bool isPlaying() const { return playing_ >= 0; }
    /// The clip of that name, or null (valid until the next AddClip).
    const AnimationClip* GetClip(std::string_view name) const;
    /// Number of clips.
    int clipCount() const { return static_cast<int>(clips_.size()); }
    /// Seconds into the clip playing.
    float time() const { return static_cast<float>(time_); }

    /// Registers "Animation" (fields clips, clip, playAutomatically, updateMode; methods Play, Stop).
    static void Register(TypeRegistry& types);

protected:
    void Start() override;
    void EngineAnimate(float dt, float unscaledDt) override;

private:
    int FindClip(std::string_view name) const;
    bool PlayByName(std::string name) { return Play(name); }
    std::vector<AnimationClip> clips_;
    std::vector<anim_detail::ClipBinding> bindings_;
    int playing_ = -1;
    double time_ = 0;
    bool fromStart_ = false;     // events at the current time still due
    std::uint32_t version_ = 0;  // bumped by Play, Stop and AddClip: stops events of a replaced pass
};

class Animator;

/// An animator's speed: reads as a float; a write first wakes a sleeping animator, whose clock
/// catches up at the speed it slept with.
class AnimatorSpeed {
public:
    AnimatorSpeed& operator=(float value);
    AnimatorSpeed& operator=(const AnimatorSpeed& other) { return *this = other.value_; }
    operator float() const { return value_; }

private:
    friend class Animator;
    AnimatorSpeed(Animator* owner, float value) : value_(value), owner_(owner) {}
    float value_;
    Animator* owner_;
};

/// Drives its object with an AnimatorController: parameters, states and transitions. Starts in
/// the default state with default parameters; unless keepStateOnDisable, disabling the
/// component or its object returns it there.
/// A settled animator whose pose is all on Transforms (or which holds none) sleeps: it leaves
/// the frame's walk until something that could change what it does happens (a parameter, Play,
/// a controller, its speed, disabling, a write to a Transform it holds), and then first runs
/// its clock on by the frames it slept.
class Animator : public Cloneable<Animator> {
public:
    // The settings, then what a frame's step reads: most animators are settled, and their step
    // reads nothing else, from as few of the component's lines as can be.
    AnimatorSpeed speed{this, 1};
    AnimatorUpdateMode updateMode = AnimatorUpdateMode::Normal;
    bool keepStateOnDisable = false;

private:
    bool resetPending_ = false;  // disabled: back to the default state at the next chance
    bool stepping_ = false;      // inside EngineAnimate: the bound controller must stay
    // Nothing but the clock can change: no transition holds, the clip (if any) has ended without
    // looping and has no event left to fire.
    bool settled_ = false;
    bool fromStart_ = false;  // events at the current time still due
    bool sleeps_ = false;     // on an engine where settled animators sleep
    // A settled clip that moves only Transforms, and those Transforms as they were held: while
    // they are unchanged there is nothing to put back.
    bool holdsTransforms_ = false;
    bool poseKnown_ = false;
    int settledClip_ = -1;  // the settled state's clip, -1 for none
    AnimatorControllerRef controller_ = nullptr;
    AnimatorControllerRef bound_ = nullptr;  // controller the state below belongs to
    double time_ = 0;  // seconds into the state (times its speed); grows past the clip
    double settledRate_ = 0;
    struct Held {
        Ref<GameObject> target;
        Vector3 position;
        float rotation = 0;
        Vector3 scale;
        TransformWatch watch;  // on while the animator sleeps
    };
    Held held_;  // the first held target (null when none); the others are in heldMore_

public:
    /// Without a controller it does nothing.
    Animator();
    /// A copy has the same controller and settings, in its default state.
    Animator(const Animator& other);
    Animator& operator=(const Animator&) = delete;
    ~Animator() override;

    /// The controller (owned elsewhere; must outlive this component). Setting one resets the
    /// state and parameters.
    AnimatorControllerRef controller() const { return controller_; }
    void SetController(AnimatorControllerRef controller) {
        Wake();
        controller_ = controller;
    }

    /// Parameters. Unknown names and wrong types log once and do nothing (getters return 0).
    void SetTrigger(std::string_view name);
    void ResetTrigger(std::string_view name);
    void SetBool(std::string_view name, bool value);
    bool GetBool(std::string_view name);
    void SetInteger(std::string_view name, int value);
    int GetInteger(std::string_view name);
    void SetFloat(std::string_view name, float value);
    float GetFloat(std::string_view name);
    /// True when the controller has a parameter of that name.
    bool HasParameter(std::string_view name) const;

    /// Enters a state at once at a normalised time (its events from that time on are due).
    void Play(std::string_view state, float normalizedTime = 0);
    /// True when the current state has this name.
    bool IsInState(std::string_view name);
    /// Name of the current state (empty without a controller).
    std::string_view currentStateName();
    /// Time in the current state over its clip length (1 = one pass; grows past 1).
    float normalizedTime();
    /// Length in seconds of the current state's clip (0 without one).
    float currentClipLength();
    /// True while it sleeps out of the frame's walk (see the class comment).
    bool asleep() const { return asleep_; }

    /// Registers "Animator" (fields controller, speed, updateMode, keepStateOnDisable; methods
    /// SetTrigger, ResetTrigger and Play taking a name).
    static void Register(TypeRegistry& types);

protected:
    void OnDisable() override;
    void EngineAnimate(float dt, float unscaledDt) override;
    void EngineCatchUp() override {
        if (asleep_) CatchUp();
    }

private:
    friend class AnimatorSpeed;
    struct Value {
        float f = 0;
        int i = 0;
        bool b = false;
    };
    bool Sync() { return (controller_ != bound_ || resetPending_) && !stepping_ ? Rebind() : state_ >= 0; }
    bool Rebind();
    int Parameter(std::string_view name, AnimatorParameterType type, const char* what);
    void Enter(int state, double time);
    bool Holds(const AnimatorTransition& t) const;
    // A parameter or the state changed: transitions must be checked again.
    void Changed() {
        conditionsQuiet_ = exitsQuiet_ = settled_ = false;
        Wake();
    }
    // Leaves the frame's walk while settled (see the class comment), and comes back.
    void Sleep();
    void Wake() {
        if (asleep_) WakeUp();
    }
    void WakeUp();
    // The clock steps of the frames slept so far, as the settled step would have made them.
    void CatchUp();
    void Unwatch();
    // The held Transforms as they were held (false also when one is gone).
    bool HeldPoseUnchanged() const;
    static bool Unmoved(const Held& h);
    // Puts back the last pose of a settled state where something else changed it.
    void RestorePose();
    void Settle(const AnimationClip* clip, const AnimatorState& st, double length);
    void Take(int transition);
    bool TakeConditionTransition();
    void Advance(double seconds);
    double ExitPoint(const AnimatorTransition& t, double length) const;
    template <typename StillOn>
    void Sample(const AnimationClip& clip, StillOn&& stillOn);
    const AnimatorState& CurrentState() const;
    const AnimationClip* CurrentClip() const;
    void SetTriggerArg(std::string name) { SetTrigger(name); }
    void ResetTriggerArg(std::string name) { ResetTrigger(name); }
    void PlayArg(std::string state) { Play(state); }

    std::vector<Value> values_;
    std::vector<anim_detail::ClipBinding> bindings_;  // per controller clip
    int state_ = -1;
    std::uint32_t entries_ = 0;  // bumped on every state entry: stops events of a left state
    // No condition (exit) transition held when last checked, and nothing they read has changed.
    bool conditionsQuiet_ = false;
    bool exitsQuiet_ = false;
    bool asleep_ = false;
    std::uint64_t sleptAt_ = 0;   // the engine's animate passes the clock has caught up with
    std::vector<Held> heldMore_;  // held targets after the first
};

/// Every component class of this module, for the engine's type registry.
void RegisterAnimationTypes(TypeRegistry& types);

// ---- field codecs ----

/// A clip: the <clip> object of the header comment, with an optional "name".
template <>
struct FieldCodec<AnimationClip> {
    static Result<void> Read(const Json& j, AnimationClip& v, LoadContext& ctx);
};

/// An animator's speed: a number.
template <>
struct FieldCodec<AnimatorSpeed> {
    static Result<void> Read(const Json& j, AnimatorSpeed& v, LoadContext& ctx);
};

/// A controller by resource path ("anims/piece"), loaded through AnimationSystem; null clears.
template <>
struct FieldCodec<AnimatorControllerRef> {
    static Result<void> Read(const Json& j, AnimatorControllerRef& v, LoadContext& ctx);
};

template <>
struct EnumNames<AnimatorUpdateMode> {
    static const std::vector<std::pair<AnimatorUpdateMode, const char*>>& Get();
};

}  // namespace fern
