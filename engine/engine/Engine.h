// Engine: one running game — its objects, clocks, input, random source, routines and services.
// What it is for: everything hangs off one Engine, so several games can run side by side
// (the playtester runs one per thread). Engine::Frame is the whole frame loop.
// What it does not do: no window or device of its own: drawing, sound and input devices are
// backends plugged in by the program; without them the engine runs headless.
// Depends on: every other engine module.
//
// One Frame(realDt):
//   1. input: queued events become this frame's pointer and key state; a new screen size
//      raises graphics.screenChanged; HTTP results arrive;
//   2. fixed steps: while a whole fixed step (Time::fixedDeltaTime of game time) is due:
//      every FixedUpdate, then routines waiting for a fixed step, then the physics step;
//   3. every Update, then routines waiting for a frame, for seconds or for a condition;
//   4. animators and tweens advance and fire their events;
//   5. every LateUpdate;
//   6. drawing (skipped without a renderer);
//   7. routines waiting for the end of the frame; destroyed objects are removed.
// Start runs for new components before steps 2 and 3. Components are visited in creation
// order; components created during a phase are first visited in the next phase. Each hook
// walks only the components whose class has it (a component whose class does not override
// Update leaves the Update list the first time it is visited, and later ones of that class never
// join), and Start only those waiting to start.
#pragma once

#include <algorithm>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/audio/Audio.h"
#include "engine/base/Base.h"
#include "engine/base/Math.h"
#include "engine/core/Random.h"
#include "engine/core/Signal.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/io/DateTime.h"
#include "engine/io/Prefs.h"
#include "engine/net/Http.h"
#include "engine/physics/Physics.h"
#include "engine/render/Render.h"
#include "engine/resources/Resources.h"
#include "engine/routine/Routine.h"
#include "engine/scene/Registry.h"
#include "engine/scene/Scene.h"
#include "engine/services/Services.h"

namespace fern {

/// Base of engine modules held by Engine::Module<T>().
class ModuleBase {
public:
    virtual ~ModuleBase() = default;
};

/// Settings of a new engine (designated initialisers welcome).
struct EngineConfig {
    std::uint64_t seed = 1;
    bool echoLog = false;  ///< copy log lines to stderr
    /// A lean headless engine: see Engine::lean.
    bool lean = false;
    /// Settled animators leave the frame's walk until something wakes them (see Animator);
    /// off, every animator steps every frame, which gives the same results more slowly.
    bool animatorsSleep = true;
};

/// What the engine keeps for one component class: its components, oldest first, so a lookup by
/// type casts one component of a class instead of every component of every object; whether the
/// class is a T, asked once per T; and the frame hooks it turned out not to override.
struct ClassEntry {
    std::vector<Component*> items;
    mutable std::vector<std::pair<std::type_index, bool>> isA;
    std::uint8_t lacks = 0;
};

class Engine {
public:
    explicit Engine(EngineConfig config = {});
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    ObjectTable objects;
    Time time;
    /// The draws that decide the game (pieces, flowers, stripes); taken only when something
    /// happens in play, so the same inputs give the same game however fast the frames run.
    Random random;
    /// The draws of looks alone (particles, shakes, debris, fireworks, which sound of a set),
    /// which come with frames and seconds; from the same seed, never mixed with `random`.
    Random cosmetic;
    Log log;
    Input input;
    Scheduler routines;
    TypeRegistry types;
    Graphics graphics{*this};
    Audio audio;
    Physics2D physics;
    Resources resources{*this};
    Clock clock;
    PlayerPrefs prefs;
    HttpClient http;
    Services services;

    /// Runs one frame of `realDt` seconds of real time (see the header comment for the order).
    void Frame(double realDt);

    /// True for a lean headless engine, the playtester's fast mode. The game's logic, routines,
    /// timing, random draws, animation events and state machines run exactly as in a full
    /// engine; what only shows is not worked out: no drawing, no interface layout or hit tests
    /// on frames without pointer events, no button tints, no particles (their random draws are
    /// still made), no curves on sprite colours, sorting orders or sheet frames. Fixed at
    /// creation.
    bool lean() const { return lean_; }
    /// See EngineConfig::animatorsSleep. Fixed at creation.
    bool animatorsSleep() const { return animatorsSleep_; }

    // ---- objects ----
    /// Creates an active, empty object under `parent` (null: a root of the active scene).
    GameObject* CreateObject(std::string name, Transform* parent = nullptr);
    /// Copies a live object and its subtree under `parent`; references inside the subtree are
    /// redirected to the copies. The copy's lifecycle runs after the whole tree exists.
    GameObject* Instantiate(const GameObject& original, Transform* parent = nullptr);
    /// Same, placed at a world position.
    GameObject* Instantiate(const GameObject& original, Vector3 position, Transform* parent = nullptr);
    /// Removes an object and its subtree at the end of this frame, or once `delay` seconds of
    /// game time have passed. Calling it again is harmless.
    void Destroy(GameObject* object, double delay = 0);
    /// Removes one component at the end of this frame (or after a delay).
    void Destroy(Component* component, double delay = 0);
    /// Finds an object by path of names ("CanvasGlobal/MenuPlay"), active or not; the first
    /// name is matched against root objects. Null when missing.
    GameObject* Find(std::string_view path) const;
    /// Every object with this tag, in creation order (active or not).
    std::vector<GameObject*> FindGameObjectsWithTag(std::string_view tag) const;
    /// The first active object with this tag in creation order, or null.
    GameObject* FindWithTag(std::string_view tag) const;
    /// The index behind those: the objects with a tag other than "Untagged", in creation order,
    /// objects being removed included (check destroying()). Valid until a tag changes or an
    /// object is removed; empty for "Untagged", which is not indexed.
    const std::vector<GameObject*>& TaggedObjects(std::string_view tag) const;
    /// Changes whenever objects or components are added or removed, become active or inactive,
    /// are enabled or disabled, or change tags, parents or places among their siblings: lets a module
    /// keep what it found.
    std::uint64_t structureVersion() const { return structureVersion_; }
    /// Like structureVersion, but changes only for a change at an object marked with Watch or
    /// among its children (a component, activity, a child added, removed, moved or re-ordered):
    /// lets a module that keeps a few trees ignore what happens in the rest of the game.
    std::uint64_t watchedVersion() const { return watchedVersion_; }
    /// Marks an object for watchedVersion for as long as it lives.
    void Watch(GameObject& object) { object.watched_ = true; }
    /// The oldest component of type T on an active object (or any object with includeInactive).
    template <typename T>
    T* FindObjectOfType(bool includeInactive = false) const {
        T* best = nullptr;
        for (const auto& [cls, list] : byClass_) {
            if (list.items.empty() || !ClassIsA<T>(list)) continue;
            for (Component* c : list.items)
                if (includeInactive || c->gameObject()->activeInHierarchy()) {
                    if (!best || c->serial() < best->serial()) best = As<T>(c);
                    break;  // a class's list is oldest first
                }
        }
        return best;
    }
    /// Every component of type T on active objects (or on any with includeInactive), oldest first.
    template <typename T>
    std::vector<T*> FindObjectsOfType(bool includeInactive = false) const {
        std::vector<T*> out;
        int classes = 0;
        for (const auto& [cls, list] : byClass_) {
            if (list.items.empty() || !ClassIsA<T>(list)) continue;
            ++classes;
            for (Component* c : list.items)
                if (includeInactive || c->gameObject()->activeInHierarchy()) out.push_back(As<T>(c));
        }
        if (classes > 1)
            std::sort(out.begin(), out.end(), [](const T* a, const T* b) { return a->serial() < b->serial(); });
        return out;
    }
    /// Root objects in creation order.
    std::vector<GameObject*> Roots() const;
    /// Number of live objects.
    std::size_t ObjectCount() const { return owned_.size(); }

    // ---- scenes ----
    /// Starts a new, empty scene with this name; returns its index. Roots created while it is
    /// the active scene belong to it.
    int BeginScene(std::string name);
    /// Index of a loaded scene by name, or -1.
    int FindScene(std::string_view name) const;
    /// The active scene (where new roots go).
    int activeScene() const { return activeScene_; }
    void SetActiveScene(int scene);
    /// Name of a scene.
    const std::string& SceneName(int scene) const;
    /// Number of scene slots (loaded or not).
    int SceneCount() const { return static_cast<int>(scenes_.size()); }
    /// True while the scene is loaded.
    bool IsSceneLoaded(int scene) const {
        return scene >= 0 && scene < SceneCount() && scenes_[static_cast<std::size_t>(scene)].loaded;
    }
    /// Destroys every root of a scene and forgets it.
    void UnloadScene(int scene);
    /// Keeps a root object alive across scene unloads.
    void DontDestroyOnLoad(GameObject* root);

    // ---- layers ----
    /// The index of a named layer; a new name gets the next free index (up to 31).
    int NameToLayer(std::string_view name);
    /// The name of a layer index, or empty.
    std::string LayerToName(int layer) const;
    /// Bit mask of the named layers, for physics queries.
    int GetMask(std::initializer_list<std::string_view> names);

    // ---- application events ----
    /// The app went to the background (true) or came back (false).
    void SetApplicationPaused(bool paused);
    /// The window gained or lost focus.
    void SetApplicationFocus(bool focused);
    /// Tells every component the app quits (OnApplicationQuit) and marks quitRequested.
    void Quit();
    bool quitRequested = false;

    // ---- engine modules created on first use ----
    /// The engine's single instance of a module class (animation, tweens, interface, …),
    /// created on first use with `T(Engine&)`. Lives as long as the engine.
    template <typename T>
    T& Module() {
        const std::type_index key(typeid(T));
        for (auto& [type, ptr] : modules_)
            if (type == key) return *static_cast<T*>(ptr.get());
        auto owned = std::make_unique<T>(*this);
        T& ref = *owned;
        modules_.emplace_back(key, std::unique_ptr<ModuleBase>(std::move(owned)));
        return ref;
    }

    // ---- the animate phase, for components that sleep through it ----
    /// How many animate phases (step 4) have passed `c`'s place in the walk: those begun so far,
    /// less the one under way when it has not come to `c` yet.
    std::uint64_t AnimatePassesAt(const Component& c) const {
        if (!animating_) return animatePasses_;
        return c.slots_[static_cast<std::size_t>(FrameHook::Animate)] <= animateAt_ ? animatePasses_
                                                                                   : animatePasses_ - 1;
    }
    /// Calls fn(deltaTime, unscaledDeltaTime, n) for the animate phases from number `from` up to
    /// `to` (not included), in order, for each run of n phases in a row with the same clocks.
    /// The engine keeps them back to the last time it called Component::EngineCatchUp (`from`
    /// must not be older).
    template <typename Fn>
    void ForEachAnimateStep(std::uint64_t from, std::uint64_t to, Fn&& fn) const {
        Check(animateSteps_.empty() || from >= animateSteps_.front().first, "animate clocks forgotten already");
        auto run = std::upper_bound(animateSteps_.begin(), animateSteps_.end(), from,
                                    [](std::uint64_t p, const StepRun& r) { return p < r.first; });
        if (run != animateSteps_.begin()) --run;
        for (std::uint64_t p = from; p < to && run != animateSteps_.end(); ++run) {
            const std::uint64_t end = std::min(to, run + 1 == animateSteps_.end() ? animatePasses_ : (run + 1)->first);
            if (p >= end) continue;
            fn(run->dt, run->unscaledDt, end - p);
            p = end;
        }
    }

    // ---- module hooks: the engine's own systems plug into the frame here ----
    // Deques: a hook may add hooks while it runs, and adding leaves the running one in place.
    /// Run in phase 1 after input (HTTP delivery, backend polling).
    std::deque<std::function<void()>> frameStartHooks;
    /// Run after each fixed step's routines (physics).
    std::deque<std::function<void(float)>> fixedStepHooks;
    /// Run in phase 4 with (deltaTime, unscaledDeltaTime) (tweens).
    std::deque<std::function<void(float, float)>> animateHooks;
    /// Run in phase 6 (drawing).
    std::deque<std::function<void()>> drawHooks;

    // ---- used by the loaders (Resources) ----
    /// Creates an object whose lifecycle is held back until Awaken(root).
    GameObject* CreateDeferred(std::string name, Transform* parent);
    /// Runs the held-back lifecycle of a tree built with CreateDeferred.
    void Awaken(GameObject* root);

private:
    friend class GameObject;
    friend class Component;
    friend class Transform;
    friend class ObjectTag;
    struct Pending {
        ObjectId id;
        double due;
        bool component;
    };
    struct SceneSlot {
        std::string name;
        bool loaded = false;
    };

    GameObject* NewObject(std::string name, Transform* parent, bool deferred);
    void Register(Object& o);
    void AttachComponent(GameObject& go, std::unique_ptr<Component> c, std::type_index type);
    void RunAwake(Component& c);
    void RunEnable(Component& c);
    void RunDisable(Component& c);
    void RunStarts();
    void QueueStart(Component& c);
    void UnqueueStart(Component& c);
    void AddToList(FrameHook h, Component& c);
    void RemoveFromLists(Component& c);
    void DropHook(FrameHook h, Component& c);
    void DropLackingClass(FrameHook h, Component& c);
    template <typename Fn>
    void ForEachIn(FrameHook h, Fn&& fn);
    void ActivateTree(GameObject& go, bool parentActive);
    void ComponentEnabledChanged(Component& c);
    GameObject* CloneTree(const GameObject& src, Transform* parent,
                          std::vector<std::pair<Object*, Object*>>& map);
    void ProcessDestroys();
    void Retag(GameObject& go, const std::string& old);
    void Unindex(GameObject& go, std::string_view tag);
    void RemoveObject(GameObject& go);
    void RemoveComponent(Component& c);
    template <typename Fn>
    void ForEachLive(Fn&& fn);

    std::vector<std::pair<std::type_index, std::unique_ptr<ModuleBase>>> modules_;
    std::vector<std::unique_ptr<GameObject>> owned_;  // every object; index kept in storeIndex_
    std::vector<GameObject*> roots_;
    struct TextHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
    };
    std::unordered_map<std::string, std::vector<GameObject*>, TextHash, std::equal_to<>> tagged_;
    std::uint64_t structureVersion_ = 0;
    std::uint64_t watchedVersion_ = 0;
    // A change to the structure at `go` (or to its list of children).
    void Touch(const GameObject& go) {
        ++structureVersion_;
        const Transform* parent = go.transform_.parent_;
        if (go.watched_ || (parent && parent->owner_->watched_)) ++watchedVersion_;
    }
    // Components in creation order, one list per frame hook; null where removed (the holes
    // are closed at the end of the frame). A component knows its index in each list.
    // Beside each entry, whether it may run (enabled, on an active object, not being
    // destroyed): the walk reads these bytes and touches only the components that run.
    struct HookList {
        std::vector<Component*> items;
        std::vector<std::uint8_t> live;
        std::size_t holes = 0;
        bool purge = false;  // a class left the list in this frame: its other members go too
    };
    static bool Runs(const Component& c);
    void RefreshLive(Component& c);
    void RefreshLive(GameObject& go);
    HookList& List(FrameHook h) { return lists_[static_cast<std::size_t>(h)]; }
    void CompactLists();
    HookList lists_[static_cast<std::size_t>(FrameHook::Count)];
    // Components waiting for Start, by creation order; null where one left during a pass.
    struct Queued {
        std::uint64_t order;
        Component* component;
    };
    std::vector<Queued> startQueue_;
    // The components of each class (see ClassEntry), kept for the lookups by type.
    std::unordered_map<std::type_index, ClassEntry> byClass_;
    // Each class's record and registry entry by the address of its type_info, so that attaching
    // a component hashes no type name (which was a tenth of building a scene); the entry is
    // looked up again when the registry changes.
    struct KnownClass {
        ClassEntry* entry = nullptr;
        const ClassInfo* info = nullptr;
        std::uint64_t types = ~std::uint64_t{0};  // the registry's version `info` was found in
    };
    std::unordered_map<const std::type_info*, KnownClass> knownClasses_;
    template <typename T>
    static bool ClassIsA(const ClassEntry& list) {
        const std::type_index want(typeid(T));
        for (const auto& [type, yes] : list.isA)
            if (type == want) return yes;
        const bool yes = dynamic_cast<T*>(list.items.front()) != nullptr;
        list.isA.emplace_back(want, yes);
        return yes;
    }
    template <typename T>
    static T* As(Component* c) {
        if constexpr (std::is_base_of_v<Component, T>)
            return static_cast<T*>(c);
        else
            return dynamic_cast<T*>(c);
    }
    // The clocks of the animate phases, one entry per run of phases with the same clocks.
    struct StepRun {
        std::uint64_t first;  // number of its first phase
        float dt;
        float unscaledDt;
    };
    std::vector<StepRun> animateSteps_;
    // Beyond this many runs (frames of uneven length), the components asleep catch up and the
    // runs are forgotten.
    static constexpr std::size_t kMaxStepRuns = 1024;
    void LogAnimateStep(float dt, float unscaledDt);
    std::uint64_t animatePasses_ = 0;
    std::uint32_t animateAt_ = 0;  // the slot being visited while animating_
    bool animating_ = false;
    std::size_t startCursor_ = 0;
    bool starting_ = false;
    std::vector<Pending> pending_;
    double nextDue_ = std::numeric_limits<double>::infinity();  // earliest due of pending_
    std::vector<Pending> dueScratch_;                           // kept for its capacity
    void QueueDestroy(const Pending& p);
    std::vector<SceneSlot> scenes_;
    std::vector<std::string> layerNames_{"Default", "TransparentFX", "Ignore Raycast", "", "Water", "UI"};
    int activeScene_ = 0;
    std::uint64_t nextOrder_ = 0;
    std::uint64_t nextSerial_ = 0;
    bool inFrame_ = false;
    bool lean_ = false;
    bool animatorsSleep_ = true;
};

}  // namespace fern
