// Scene: game objects, their transforms and components, weak references and the lifecycle.
// What it is for: the object model every game class is written in.
// What it does not do: no drawing, physics or animation here (those are components in their
// own modules); no threads: one Engine's objects are used from one thread only.
// Depends on: engine/base, engine/routine (components own routines).
//
// Lifecycle of a component (pinned by tests/engine/scene_test.cpp):
//   Awake      once, when its object is first active in the hierarchy (at creation, or later
//              when it is activated); also for a disabled component.
//   OnEnable   each time it becomes enabled on an active object (after Awake).
//   Start      once, before its first FixedUpdate or Update, if enabled on an active object.
//   FixedUpdate, Update, LateUpdate   each frame (see Engine::Frame for the order).
//   OnDisable  each time it stops being enabled on an active object (also before destruction).
//   OnDestroy  once, when it is removed, if it had been awoken.
// Destroy() is deferred to the end of the frame (or after a delay in game time); a Ref to the
// object reads as null from then on. Objects instantiated together are awoken after the whole
// tree is built, in tree order (parent first), each component Awake then OnEnable.
// Routines started by a component stop when its object is destroyed or deactivated, or when
// the component itself is destroyed; disabling the component does not stop them.
#pragma once

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <typeinfo>
#include <vector>

#include "engine/base/Base.h"
#include "engine/base/Math.h"
#include "engine/routine/Routine.h"

namespace fern {

class Engine;
class GameObject;
class Component;
class Transform;
struct ClassInfo;

/// Index plus generation into an engine's object table; null when default-constructed.
struct ObjectId {
    std::uint32_t index = 0;
    std::uint32_t generation = 0;
    bool operator==(const ObjectId&) const = default;
    std::uint64_t Packed() const { return (static_cast<std::uint64_t>(generation) << 32) | index; }
};

/// Base of everything a Ref can point at (game objects and components).
class Object {
public:
    virtual ~Object() = default;
    /// The table handle of this object.
    ObjectId id() const { return id_; }
    /// The engine that owns this object.
    Engine& engine() const { return *engine_; }
    /// Creation order within its engine (never reused, unlike the table index).
    std::uint64_t serial() const { return serial_; }

protected:
    Object() = default;
    Object(const Object&) : Object() {}  // a copy is a new object: it gets its own identity
    Object& operator=(const Object&) { return *this; }

private:
    friend class Engine;
    friend class ObjectTable;
    template <typename T>
    friend class Ref;
    ObjectId id_;
    Engine* engine_ = nullptr;
    std::uint64_t serial_ = 0;
};

/// The table of live objects of one engine. Refs look their target up here.
class ObjectTable {
public:
    /// Registers an object; returns its id.
    ObjectId Add(Object* object);
    /// Forgets an object: every Ref to it reads as null from now on.
    void Remove(ObjectId id);
    /// The object with this id, or null when it is gone.
    Object* Get(ObjectId id) const {
        if (id.generation == 0 || id.index >= entries_.size()) return nullptr;
        const Entry& e = entries_[id.index];
        return e.generation == id.generation ? e.object : nullptr;
    }
    /// Number of live objects.
    std::size_t Count() const { return live_; }

private:
    struct Entry {
        Object* object = nullptr;
        std::uint32_t generation = 1;
    };
    std::vector<Entry> entries_;
    std::vector<std::uint32_t> free_;
    std::size_t live_ = 0;
};

/// The object table of an engine (defined with Engine).
const ObjectTable* EngineObjects(const Engine* engine);

/// A weak handle to a game object or component: reads as null once its target is destroyed.
/// Valid only while the engine that owns the target exists.
template <typename T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* target) {
        if (target) {
            const Object& o = *target;
            table_ = o.engine_ ? TableOf(o) : nullptr;
            id_ = o.id_;
        }
    }
    template <typename U, typename = std::enable_if_t<std::is_base_of_v<T, U>>>
    Ref(const Ref<U>& other) : table_(other.table_), id_(other.id_) {}

    /// The target, or null when it has been destroyed (or was never set).
    [[gnu::always_inline]] T* get() const {
        if (!table_) return nullptr;
        return static_cast<T*>(table_->Get(id_));
    }
    T* operator->() const {
        T* p = get();
        Check(p != nullptr, "dereferenced a null Ref");
        return p;
    }
    T& operator*() const { return *operator->(); }
    explicit operator bool() const { return get() != nullptr; }
    operator T*() const { return get(); }
    /// True when both name the same target (two nulls are equal).
    bool operator==(const Ref& o) const { return get() == o.get(); }
    bool operator==(const T* p) const { return get() == p; }
    bool operator==(std::nullptr_t) const { return get() == nullptr; }
    /// The handle, for maps and logs.
    ObjectId id() const { return id_; }

private:
    template <typename U>
    friend class Ref;
    static const ObjectTable* TableOf(const Object& o) { return EngineObjects(o.engine_); }
    const ObjectTable* table_ = nullptr;
    ObjectId id_;
};

/// Converts a Ref to a derived type; null when the target is not a U.
template <typename U, typename T>
Ref<U> RefCast(const Ref<T>& r) {
    return Ref<U>(dynamic_cast<U*>(r.get()));
}

/// A note someone leaves on a Transform to hear of the next write to its local position,
/// rotation or scale (a sleeping animator that holds its pose). It is called once and is then
/// off; while it waits it must stay where it is.
struct TransformWatch {
    Transform* on = nullptr;  ///< the Transform watched, null when off
    TransformWatch* next = nullptr;
    void (*wrote)(TransformWatch&) = nullptr;
    void* owner = nullptr;  ///< for `wrote`
};

namespace scene_detail {
// Where a local value sits in its Transform (plus one; 0 for a copy outside any Transform), so
// a write can find the Transform without a pointer of its own.
inline Transform* OwnerAt(const void* value, std::uint8_t at);
inline void NoteWrite(Transform* t);
}  // namespace scene_detail

/// One coordinate of a Transform's local position or scale. It reads as a float and cannot be
/// written on its own (there is no assignment): a write goes through its TransformVector, whose
/// every write a watcher hears of.
class TransformCoordinate {
public:
    TransformCoordinate(const TransformCoordinate&) = delete;
    TransformCoordinate& operator=(const TransformCoordinate&) = delete;
    operator float() const { return value_; }

private:
    friend class TransformVector;
    explicit TransformCoordinate(float v) : value_(v) {}
    float value_;
};

/// A Transform's local position or scale: reads as a Vector3; every write (=, +=, -=, Set) tells
/// a watcher of the Transform. Its coordinates read as floats but are written only through Set,
/// so no write can slip past a watcher.
class TransformVector {
public:
    TransformCoordinate x, y, z;

    TransformVector& operator=(const TransformVector& o) { return *this = o.vector(); }
    TransformVector& operator=(const Vector3& v) {
        x.value_ = v.x;
        y.value_ = v.y;
        z.value_ = v.z;
        Wrote();
        return *this;
    }
    TransformVector& operator+=(Vector3 d) { return *this = vector() + d; }
    TransformVector& operator-=(Vector3 d) { return *this = vector() - d; }
    /// Writes one coordinate (`Set(&Vector3::x, v)`).
    void Set(float Vector3::*axis, float value) {
        Vector3 v = vector();
        v.*axis = value;
        *this = v;
    }

    operator Vector3() const { return vector(); }
    Vector3 vector() const { return {x.value_, y.value_, z.value_}; }
    Vector3 operator+(Vector3 o) const { return vector() + o; }
    Vector3 operator-(Vector3 o) const { return vector() - o; }
    Vector3 operator*(float s) const { return vector() * s; }
    Vector3 operator/(float s) const { return vector() / s; }
    Vector3 operator-() const { return -vector(); }
    bool operator==(const Vector3& o) const { return vector() == o; }
    Vector2 xy() const { return {x.value_, y.value_}; }
    float Magnitude() const { return vector().Magnitude(); }

private:
    friend class Transform;
    explicit TransformVector(Vector3 v) : x(v.x), y(v.y), z(v.z) {}
    TransformVector(const TransformVector&) = delete;
    void Wrote() {
        if (watched_) scene_detail::NoteWrite(scene_detail::OwnerAt(this, at_));
    }
    std::uint8_t at_ = 0;
    bool watched_ = false;  // the Transform has watches: kept here, where a write looks
};

/// A Transform's local rotation in degrees: a float whose writes tell a watcher of the Transform.
class TransformAngle {
public:
    TransformAngle(const TransformAngle& o) : value_(o.value_) {}
    TransformAngle& operator=(const TransformAngle& o) { return *this = o.value_; }
    TransformAngle& operator=(float v) {
        value_ = v;
        if (watched_) scene_detail::NoteWrite(scene_detail::OwnerAt(this, at_));
        return *this;
    }
    TransformAngle& operator+=(float d) { return *this = value_ + d; }
    TransformAngle& operator-=(float d) { return *this = value_ - d; }
    operator float() const { return value_; }

private:
    friend class Transform;
    TransformAngle() = default;
    float value_ = 0;
    std::uint8_t at_ = 0;
    bool watched_ = false;
};

/// Position, rotation about the view axis and scale of an object, relative to its parent.
/// Parents own their children. World values are derived on demand.
class Transform {
public:
    TransformVector localPosition{Vector3::zero()};
    TransformAngle localRotation;  ///< degrees about the view axis, counter-clockwise
    TransformVector localScale{Vector3::one()};

    Transform();
    ~Transform();
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;

    /// Calls `watch.wrote` at the next write to this Transform's local values (not when it is
    /// destroyed: then the watch is only turned off). The watch must be off.
    void Watch(TransformWatch& watch);
    /// Turns a watch off (nothing when it is off already).
    static void Unwatch(TransformWatch& watch);

    /// The object this transform belongs to.
    GameObject* gameObject() const { return owner_; }
    /// The parent, or null for a root.
    Transform* parent() const { return parent_; }
    /// Moves this object under `parent` (null: to the root). With `worldPositionStays` the
    /// world position, rotation and scale are kept. Checked: no cycles, no change while the
    /// parent's children are being walked.
    void SetParent(Transform* parent, bool worldPositionStays = true);

    /// World position.
    Vector3 position() const;
    void SetPosition(Vector3 world);
    /// World rotation about the view axis, degrees.
    float rotation() const;
    void SetRotation(float degrees);
    /// Euler angles as a vector (only z is used by a 2D game).
    Vector3 eulerAngles() const { return {0, 0, rotation()}; }
    void SetEulerAngles(Vector3 e) { SetRotation(e.z); }
    Vector3 localEulerAngles() const { return {0, 0, localRotation}; }
    void SetLocalEulerAngles(Vector3 e) { localRotation = e.z; }
    /// Product of the scales up the hierarchy.
    Vector3 lossyScale() const;
    /// Local point to world.
    Vector3 TransformPoint(Vector3 local) const;
    /// World point to local.
    Vector3 InverseTransformPoint(Vector3 world) const;
    /// The object's up and right directions in the world.
    Vector3 up() const;
    Vector3 right() const;
    /// Moves by `delta` in world space.
    void Translate(Vector3 delta) { SetPosition(position() + delta); }
    /// Turns by `degrees` about the view axis.
    void Rotate(float degrees) { localRotation += degrees; }

    /// Children in order.
    int childCount() const { return static_cast<int>(children_.size()); }
    Transform* GetChild(int i) const { return children_[static_cast<std::size_t>(i)]; }
    /// A copy of the child list: safe to iterate while the tree changes.
    std::vector<Transform*> children() const { return children_; }
    /// Finds a descendant by path of names ("Image/Video"), active or not; null when missing.
    Transform* Find(std::string_view path) const;
    /// Index among the parent's children.
    int GetSiblingIndex() const;
    void SetSiblingIndex(int index);
    void SetAsLastSibling() { SetSiblingIndex(1 << 30); }
    void SetAsFirstSibling() { SetSiblingIndex(0); }

    /// Calls fn for every child; changing this object's children inside fn is a checked error.
    template <typename Fn>
    void ForEachChild(Fn&& fn) const {
        ++walking_;
        for (Transform* c : children_)
            fn(*c);
        --walking_;
    }

    /// The 2D affine matrix from local to world: x' = a x + c y + tx, y' = b x + d y + ty.
    struct Matrix {
        float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0, tz = 0, sz = 1;
        Vector3 Apply(Vector3 p) const {
            return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty, tz + sz * p.z};
        }
        /// The matrix of `local` placed inside `parent` (parent applied last).
        static Matrix Compose(const Matrix& parent, const Matrix& local);
    };
    Matrix LocalToWorld() const;

private:
    friend class GameObject;
    friend class Engine;
    Matrix LocalMatrix() const;
    friend void scene_detail::NoteWrite(Transform* t);
    static void Wrote(Transform& t);
    void MarkWatched(bool on) { localPosition.watched_ = localRotation.watched_ = localScale.watched_ = on; }
    TransformWatch* watch_ = nullptr;  // watches waiting for a write, linked through `next`
    GameObject* owner_ = nullptr;
    Transform* parent_ = nullptr;
    std::vector<Transform*> children_;
    mutable int walking_ = 0;
};

namespace scene_detail {
inline Transform* OwnerAt(const void* value, std::uint8_t at) {
    return reinterpret_cast<Transform*>(const_cast<char*>(static_cast<const char*>(value)) - (at - 1));
}
inline void NoteWrite(Transform* t) {
    if (t->watch_) Transform::Wrote(*t);
}
}  // namespace scene_detail

/// A game object's tag. Reads as its text; assigning it keeps the engine's index of tags
/// (Engine::FindGameObjectsWithTag) up to date.
class ObjectTag {
public:
    explicit ObjectTag(GameObject* owner) : owner_(owner) {}
    ObjectTag(const ObjectTag&) = delete;
    ObjectTag& operator=(const ObjectTag& other) { return *this = other.value_; }
    /// Retags the object.
    ObjectTag& operator=(std::string value);
    operator const std::string&() const { return value_; }
    const std::string& str() const { return value_; }
    bool operator==(std::string_view t) const { return value_ == t; }
    friend std::ostream& operator<<(std::ostream& os, const ObjectTag& t) { return os << t.value_; }

private:
    GameObject* owner_;
    std::string value_ = "Untagged";
};

/// A scene object: name, tag, layer, active flag, transform, components and children.
/// Created and destroyed through Engine; owned by its parent (roots by the engine).
class GameObject final : public Object {
public:
    std::string name;
    ObjectTag tag{this};
    int layer = 0;

    /// The transform (always present).
    Transform* transform() { return &transform_; }
    const Transform* transform() const { return &transform_; }
    /// Own active flag.
    bool activeSelf() const { return activeSelf_; }
    /// Active and every parent active.
    bool activeInHierarchy() const { return activeInHierarchy_; }
    /// Shows or hides the object and its subtree (runs OnEnable/OnDisable, stops routines
    /// of objects that become inactive).
    void SetActive(bool active);
    /// True while the object is being removed (its OnDisable/OnDestroy are running).
    bool destroying() const { return destroying_; }
    /// Changes the tag (the same as assigning `tag`).
    void SetTag(std::string t) { tag = std::move(t); }
    /// True when the tag equals `t`.
    bool CompareTag(std::string_view t) const { return tag == t; }

    /// Adds a component of type T; runs its Awake/OnEnable when the object is active.
    template <typename T, typename... Args>
    T* AddComponent(Args&&... args) {
        auto c = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = c.get();
        Attach(std::move(c), typeid(T));
        return raw;
    }
    /// Adds a component created elsewhere (from the type registry).
    Component* AddComponent(std::unique_ptr<Component> c);
    /// The first component that is a T, or null.
    template <typename T>
    T* GetComponent() const {
        for (const auto& c : components_)
            if (auto* p = As<T>(c.get())) return p;
        return nullptr;
    }
    /// Every component that is a T.
    template <typename T>
    std::vector<T*> GetComponents() const {
        std::vector<T*> out;
        for (const auto& c : components_)
            if (auto* p = As<T>(c.get())) out.push_back(p);
        return out;
    }
    /// `c` as a T, or null. A component of exactly the class asked for (the usual case: a
    /// piece's Item, a cell's SpriteRenderer) is told by its type alone, without a dynamic_cast.
    template <typename T, typename C>
    static T* As(C* c) {
        if constexpr (std::is_base_of_v<C, T>)
            if (c && typeid(*c) == typeid(T)) return static_cast<T*>(c);
        return dynamic_cast<T*>(c);
    }
    /// The first T on this object or a descendant (depth first); inactive ones only when asked.
    template <typename T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        if (includeInactive || activeInHierarchy_)
            if (auto* p = GetComponent<T>()) return p;
        for (Transform* c : transform_.children_)
            if (auto* p = c->gameObject()->template GetComponentInChildren<T>(includeInactive)) return p;
        return nullptr;
    }
    /// Every T on this object and its descendants, depth first.
    template <typename T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
        std::vector<T*> out;
        CollectInChildren<T>(out, includeInactive);
        return out;
    }
    /// The first T on this object or an ancestor.
    template <typename T>
    T* GetComponentInParent() const {
        for (const Transform* t = &transform_; t; t = t->parent_)
            if (auto* p = t->owner_->GetComponent<T>()) return p;
        return nullptr;
    }
    /// All components in order.
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

    /// Calls the registered method `method` on every component of this object that has it.
    /// Returns the number of calls made.
    int SendMessage(std::string_view method);
    /// Same, for this object and every active descendant.
    int BroadcastMessage(std::string_view method);

    ~GameObject() override;

private:
    friend class Engine;
    friend class Transform;
    friend class Component;
    GameObject();
    void Attach(std::unique_ptr<Component> c, std::type_index type);
    template <typename T>
    void CollectInChildren(std::vector<T*>& out, bool includeInactive) const {
        if (!includeInactive && !activeInHierarchy_) return;
        for (const auto& c : components_)
            if (auto* p = dynamic_cast<T*>(c.get())) out.push_back(p);
        for (Transform* c : transform_.children_)
            c->gameObject()->template CollectInChildren<T>(out, includeInactive);
    }

    Transform transform_;
    std::vector<std::unique_ptr<Component>> components_;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = false;
    bool destroying_ = false;
    bool constructing_ = false;  // lifecycle held back while a template is being instantiated
    bool watched_ = false;       // see Engine::Watch
    Scheduler::Tally routineTally_ = 0;  // live routines of its components
    int scene_ = 0;              // index of the scene that holds this root
    std::size_t storeIndex_ = 0;
};

/// Hooks the engine calls outside the usual lifecycle, for its own components.
enum class EngineHook : std::uint8_t { None = 0, Animate = 1 };

/// The per-frame hooks the engine keeps a list of components for (see Engine::Frame).
struct ClassEntry;  // the engine's record of a component class

enum class FrameHook : std::uint8_t { All, FixedUpdate, Update, LateUpdate, Animate, Count };

/// Base of every component. Copyable by the engine when an object is instantiated from a live
/// template: a copy shares no identity, routines or owner with its original.
class Component : public Object {
public:
    ~Component() override = default;

    /// The object this component is on.
    GameObject* gameObject() const { return owner_; }
    /// That object's transform.
    Transform* transform() const;
    /// The object's name.
    const std::string& name() const;
    /// Enabled flag of this component.
    bool enabled() const { return enabled_; }
    /// Enables or disables it (runs OnEnable/OnDisable when the object is active).
    void SetEnabled(bool enabled);
    /// Enabled and on an active object.
    bool isActiveAndEnabled() const;

    /// Shorthands through the owner.
    template <typename T>
    T* GetComponent() const {
        return owner_->GetComponent<T>();
    }
    template <typename T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        return owner_->GetComponentInChildren<T>(includeInactive);
    }
    template <typename T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
        return owner_->GetComponentsInChildren<T>(includeInactive);
    }
    template <typename T>
    T* GetComponentInParent() const {
        return owner_->GetComponentInParent<T>();
    }

    /// Starts a routine owned by this component; runs it at once up to its first wait.
    /// Refused (logged, invalid handle) when the object is not active.
    RoutineHandle StartRoutine(Routine routine);
    /// Stops one routine of this component.
    void StopRoutine(RoutineHandle h);
    /// Stops every routine this component started.
    void StopAllRoutines();
    /// Live routines of this component.
    std::size_t RoutineCount() const;
    /// True once Start has run (in the Update phase of the first frame after creation).
    bool started() const { return started_; }

    /// The registered class of this component (fields and bindable methods), or null.
    const ClassInfo* classInfo() const { return classInfo_; }
    /// Copies this component for instantiation; null when its class is not copyable.
    virtual std::unique_ptr<Component> Clone() const { return nullptr; }
    /// What the interface layout does with this component (engine/ui's UiRole); 0 for classes
    /// outside the interface.
    std::uint8_t uiRoleCode() const { return uiRole_; }

protected:
    Component() = default;
    Component(const Component& o)
        : Object(o), uiRole_(o.uiRole_), enabled_(o.enabled_), hooks_(o.hooks_), lacks_(o.lacks_) {}

    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    // The base versions tell the engine the class has none, so it stops calling them; an
    // override must not call them.
    virtual void FixedUpdate() { Lacks(FrameHook::FixedUpdate); }
    virtual void Update() { Lacks(FrameHook::Update); }
    virtual void LateUpdate() { Lacks(FrameHook::LateUpdate); }
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    /// Engine-internal step (animators, particles): called after routines each frame.
    virtual void EngineAnimate(float /*dt*/, float /*unscaledDt*/) {}
    /// Called while this component's Animate hook is paused, before the engine forgets the
    /// clocks of the animate phases so far (Engine::ForEachAnimateStep): take them now.
    virtual void EngineCatchUp() {}
    /// Called when the application is paused/resumed or gains/loses focus.
    virtual void OnApplicationPause(bool /*paused*/) {}
    virtual void OnApplicationFocus(bool /*focused*/) {}
    virtual void OnApplicationQuit() {}
    /// Marks which engine hooks this component wants.
    void WantHook(EngineHook h) { hooks_ |= static_cast<std::uint8_t>(h); }
    /// Stops or resumes the calls of one frame hook on this component alone, for a hook that has
    /// nothing to do until the component itself says otherwise. Its place in the order is kept.
    void PauseHook(FrameHook h, bool paused);
    bool HookPaused(FrameHook h) const { return (paused_ >> static_cast<unsigned>(h)) & 1u; }
    /// Set by the interface classes in their constructors, so the layout needs no casts.
    std::uint8_t uiRole_ = 0;

private:
    friend class Engine;
    friend class GameObject;
    static constexpr std::uint32_t kNoSlot = ~0u;
    void Lacks(FrameHook h) { lacks_ |= static_cast<std::uint8_t>(1u << static_cast<unsigned>(h)); }
    bool LacksHook(FrameHook h) const { return (lacks_ >> static_cast<unsigned>(h)) & 1u; }
    GameObject* owner_ = nullptr;
    const ClassInfo* classInfo_ = nullptr;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool onEnableCalled_ = false;  // OnEnable has run and OnDisable has not yet
    bool destroying_ = false;
    bool startQueued_ = false;  // in the engine's queue of components waiting to start
    std::uint8_t hooks_ = 0;
    std::uint8_t lacks_ = 0;  // frame hooks the class turned out not to override
    std::uint8_t paused_ = 0;  // frame hooks this component stopped for itself (not copied)
    Scheduler::Tally routineTally_ = 0;  // its live routines (not copied)
    ClassEntry* class_ = nullptr;  // set when attached
    std::uint64_t order_ = 0;  // creation order, for update order
    std::uint32_t slots_[static_cast<std::size_t>(FrameHook::Count)] = {kNoSlot, kNoSlot, kNoSlot, kNoSlot,
                                                                        kNoSlot};  // index in each list
};

/// Convenience base that gives a component a Clone() from its copy constructor.
template <typename Derived, typename Base = Component>
class Cloneable : public Base {
public:
    std::unique_ptr<Component> Clone() const override {
        return std::make_unique<Derived>(static_cast<const Derived&>(*this));
    }

protected:
    Cloneable() = default;
    Cloneable(const Cloneable&) = default;
};

}  // namespace fern
