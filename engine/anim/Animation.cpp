/*
 * Plays keyframe animation on scene objects. Clips hold curves addressed by child path and
 * property name; AnimationSystem maps those names to getters and setters, and Build() resolves a
 * clip against one object once, so later frames follow stored pointers. Two players share the
 * sampling and event code: Animation runs one named clip at a time, Animator runs a state machine
 * whose parameters and exit times choose the clip. A step moves the clock, writes the pose, then
 * fires the events passed, and called code may restart the player, so a counter is compared
 * afterwards through `stillOn`. An Animator whose state has nothing left to do settles, and may
 * sleep until something wakes it. The rest reads clips and controllers from JSON.
 */
#include "engine/anim/Animation.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace fern {

// ---- AnimationCurve ----

namespace {
// Compares times alone, so under the stable sorts below keys of equal time keep the order they
// were given in. Between the ends of a curve such a pair makes a jump: the curve runs up to the
// first key's value and goes on from the second's.
bool ByTime(const Keyframe& a, const Keyframe& b) {
    return a.time < b.time;
}
}  // namespace

AnimationCurve::AnimationCurve(std::vector<Keyframe> keys) : keys_(std::move(keys)) {
    std::stable_sort(keys_.begin(), keys_.end(), ByTime);
}

// For callers that keep no segment between calls. The search hint starts at 0 each time, so a time
// beyond the second segment costs a binary search.
float AnimationCurve::Evaluate(float time) const {
    int segment = 0;
    return Evaluate(time, segment);
}

// `segment` is a hint on the way in and the segment found on the way out; keep one per curve,
// starting at 0. A stale or too large hint costs a search but does not change the result, while a
// negative one would index before the keys. The early returns below leave it as it was.
float AnimationCurve::Evaluate(float time, int& segment) const {
    if (keys_.empty()) return 0;
    // Also a time that is not a number, which no segment holds.
    if (!(time > keys_.front().time)) return keys_.front().value;
    // Past these checks the time lies strictly between the first and the last key. So the curve
    // has at least two keys, and the segment found below has a key on both sides.
    if (time >= keys_.back().time) return keys_.back().value;
    // The segment starts at the last key not after `time`; frames move forward through a clip,
    // so it is mostly the one used last or the next.
    const std::size_t n = keys_.size();
    auto starts = [&](std::size_t i) { return i + 1 < n && keys_[i].time <= time && time < keys_[i + 1].time; };
    auto i = static_cast<std::size_t>(segment);
    // Tries the remembered segment, then the next one, and searches after that. With keys at 0, 1,
    // 2 and 3 and a hint of 0, time 1.2 is found by the second test as segment 1. Time 2.5 fails
    // both; the search finds the key at 3, index 3, and the segment is 2.
    if (!starts(i) && !starts(++i)) {
        const auto next = std::upper_bound(keys_.begin(), keys_.end(), time,
                                           [](float t, const Keyframe& k) { return t < k.time; });
        i = static_cast<std::size_t>(next - keys_.begin()) - 1;
    }
    segment = static_cast<int>(i);
    const Keyframe& a = keys_[i];
    const Keyframe& b = keys_[i + 1];
    // The left key decides for the whole segment: its value holds until the time reaches the next
    // key, and the tangents are not used.
    if (a.stepped) return a.value;
    const float span = b.time - a.time;
    if (span <= 0) return b.value;
    const float s = (time - a.time) / span;
    const float s2 = s * s;
    const float s3 = s2 * s;
    // Cubic Hermite weights for the two values and the two tangents. Tangents are value per
    // second, so they are scaled by the span to fit s, which runs from 0 to 1. Keys (0, 0) and (2,
    // 10) with tangents of 5, at time 0.5: s is 0.25, the value part gives 1.5625, the tangents
    // give 1.40625 and -0.46875, and the sum is 2.5, the point on the straight line.
    const float h00 = 2 * s3 - 3 * s2 + 1;
    const float h10 = s3 - 2 * s2 + s;
    const float h01 = -2 * s3 + 3 * s2;
    const float h11 = s3 - s2;
    return h00 * a.value + h10 * span * a.outTangent + h01 * b.value + h11 * span * b.inTangent;
}

// Inserts in time order, which Evaluate() relies on, and returns the new key's index. A key at a
// time already taken is refused with -1 and the old one stays. Indices held for later keys move up
// by one.
int AnimationCurve::AddKey(Keyframe key) {
    const auto at = std::lower_bound(keys_.begin(), keys_.end(), key, ByTime);
    if (at != keys_.end() && at->time == key.time) return -1;
    const auto inserted = keys_.insert(at, key);  // may reallocate: take begin() after
    return static_cast<int>(inserted - keys_.begin());
}

// Smooths the new key alone. Its neighbours keep the tangents they had, although their own
// neighbour has changed; call SmoothTangents() on them if they should follow.
int AnimationCurve::AddKey(float time, float value) {
    const int i = AddKey(Keyframe{time, value});
    if (i >= 0) SmoothTangents(i);
    return i;
}

void AnimationCurve::SetKeys(std::vector<Keyframe> keys) {
    keys_ = std::move(keys);
    std::stable_sort(keys_.begin(), keys_.end(), ByTime);
}

// Gives a key the slope of the line between its two neighbours, whatever its own value is: between
// (0, 0) and (2, 6) both tangents become 3. The first and the last key have one neighbour and
// become flat, as does a key whose neighbours share a time. An index out of range is ignored.
void AnimationCurve::SmoothTangents(int index) {
    if (index < 0 || index >= length()) return;
    const auto i = static_cast<std::size_t>(index);
    float slope = 0;
    if (i > 0 && i + 1 < keys_.size()) {
        const Keyframe& prev = keys_[i - 1];
        const Keyframe& next = keys_[i + 1];
        if (next.time > prev.time) slope = (next.value - prev.value) / (next.time - prev.time);
    }
    keys_[i].inTangent = slope;
    keys_[i].outTangent = slope;
}

// Marks the keys present now. Keys added or set later bring their own flag.
void AnimationCurve::SetStepped(bool stepped) {
    for (auto& k : keys_)
        k.stepped = stepped;
}

// With both tangents equal to the slope, the cubic in Evaluate() becomes a straight line. Two
// equal times get slope 0 instead of a division by zero. Times given in reverse work too: the
// constructor sorts the keys and the slope is the same either way round.
AnimationCurve AnimationCurve::Linear(float t0, float v0, float t1, float v1) {
    const float slope = t1 != t0 ? (v1 - v0) / (t1 - t0) : 0;
    return AnimationCurve({Keyframe{t0, v0, slope, slope}, Keyframe{t1, v1, slope, slope}});
}

// Two keys rather than one, so that the curve spans the time from t0 to t1 and not a single
// moment.
AnimationCurve AnimationCurve::Constant(float t0, float t1, float value) {
    return AnimationCurve({Keyframe{t0, value}, Keyframe{t1, value}});
}

// ---- AnimationClip ----

namespace {
// Keeps at most one entry per path and property in a list: a second curve for the same target
// replaces the first in its old place. The float, sprite and bool lists are separate, so a
// replacement in one does not remove an entry from another.
template <typename Binding, typename Keys>
void SetBinding(std::vector<Binding>& list, std::string path, std::string property, Keys keys) {
    for (auto& b : list)
        if (b.path == path && b.property == property) {
            b = Binding{std::move(path), std::move(property), std::move(keys)};
            return;
        }
    list.push_back(Binding{std::move(path), std::move(property), std::move(keys)});
}

// KeyAt() searches by halving, so discrete keys must be in time order. Being stable, the sort
// leaves keys of one time in the given order, and KeyAt() then picks the last of them.
template <typename K>
void SortKeys(std::vector<K>& keys) {
    std::stable_sort(keys.begin(), keys.end(), [](const K& a, const K& b) { return a.time < b.time; });
}
}  // namespace

void AnimationClip::SetCurve(std::string path, std::string property, AnimationCurve curve) {
    SetBinding(curves, std::move(path), std::move(property), std::move(curve));
}

void AnimationClip::SetSpriteCurve(std::string path, std::string property, std::vector<SpriteKey> keys) {
    SortKeys(keys);
    SetBinding(spriteCurves, std::move(path), std::move(property), std::move(keys));
}

void AnimationClip::SetBoolCurve(std::string path, std::string property, std::vector<BoolKey> keys) {
    SortKeys(keys);
    SetBinding(boolCurves, std::move(path), std::move(property), std::move(keys));
}

// Inserts behind events of the same time, so these fire in the order they were added. The list
// stays sorted, which length() and Animator::Settle() rely on when they take the last event as the
// latest.
void AnimationClip::AddEvent(float time, std::string method, MethodArg arg) {
    const auto at = std::upper_bound(events.begin(), events.end(), time,
                                     [](float t, const AnimationEvent& e) { return t < e.time; });
    events.insert(at, AnimationEvent{time, std::move(method), std::move(arg)});
}

// Drops the curves and keeps events, duration, loop and speed. A binding built from this clip
// points at the curves themselves, so it must be cleared and built again before it is used after
// this.
void AnimationClip::ClearCurves() {
    curves.clear();
    spriteCurves.clear();
    boolCurves.clear();
}

// A set duration wins, even when keys or events lie beyond it. Otherwise the length is the latest
// curve end, discrete key or event: a curve ending at 0.5 with an event at 0.8 gives 0.8. An empty
// clip has length 0, which the players take as no motion. The lists are walked on each call.
float AnimationClip::length() const {
    if (duration > 0) return duration;
    float end = 0;
    for (const auto& c : curves)
        end = std::max(end, c.curve.endTime());
    for (const auto& c : spriteCurves)
        if (!c.keys.empty()) end = std::max(end, c.keys.back().time);
    for (const auto& c : boolCurves)
        if (!c.keys.empty()) end = std::max(end, c.keys.back().time);
    if (!events.empty()) end = std::max(end, events.back().time);
    return end;
}

// ---- AnimationSystem ----

namespace {

// The built-in properties as plain functions.
template <TransformVector Transform::*V, float Vector3::*P>
float AxisGet(GameObject& g, Component*) {
    return (g.transform()->*V).vector().*P;
}
template <TransformVector Transform::*V, float Vector3::*P>
void AxisSet(GameObject& g, Component*, float v) {
    (g.transform()->*V).Set(P, v);
}
float RotationGet(GameObject& g, Component*) {
    return g.transform()->localRotation;
}
void RotationSet(GameObject& g, Component*, float v) {
    g.transform()->localRotation = v;
}
// The renderer functions below cast without a check. They may be registered only for properties
// whose lookup yields a SpriteRenderer, since the lookup is what vouches for the component.
template <float Color::*P>
float ChannelGet(GameObject&, Component* c) {
    return static_cast<const SpriteRenderer*>(c)->color.*P;
}
template <float Color::*P>
void ChannelSet(GameObject&, Component* c, float v) {
    static_cast<SpriteRenderer*>(c)->color.*P = v;
}
// `Owner` is the class that declares the field, so that the member pointer's type matches for a
// field inherited from Renderer. The object itself is still a SpriteRenderer.
template <typename Owner, int Owner::*F>
float IntGet(GameObject&, Component* c) {
    return static_cast<float>(static_cast<const SpriteRenderer*>(c)->*F);
}
template <typename Owner, int Owner::*F>
void IntSet(GameObject&, Component* c, float v) {
    // Rounds to the nearest whole number, halves away from zero: 2.4 writes 2 and 2.5 writes 3. A
    // plain cast would cut 2.99 to 2 and change frames late.
    static_cast<SpriteRenderer*>(c)->*F = static_cast<int>(std::lround(v));
}
SpriteRef SpriteGet(GameObject&, Component* c) {
    return static_cast<const SpriteRenderer*>(c)->sprite;
}
void SpriteSet(GameObject&, Component* c, SpriteRef s) {
    static_cast<SpriteRenderer*>(c)->sprite = s;
}
bool ActiveGet(GameObject& g, Component*) {
    return g.activeSelf();
}
void ActiveSet(GameObject& g, Component*, bool v) {
    g.SetActive(v);
}
bool EnabledGet(GameObject&, Component* c) {
    return c->enabled();
}
void EnabledSet(GameObject&, Component* c, bool v) {
    c->SetEnabled(v);
}

}  // namespace

AnimationSystem::AnimationSystem(Engine& engine) : engine_(engine) {
    RegisterBuiltIns();
}

// Each built-in is registered through the general call and then given plain function pointers,
// which Get() and Set() prefer over std::function. The pointers must be set afterwards, because
// registering replaces the whole entry. For the same reason, registering a built-in name again
// drops its fast functions and the new ones are used.
void AnimationSystem::RegisterBuiltIns() {
    using Get = float (*)(GameObject&, Component*);
    using Set = void (*)(GameObject&, Component*, float);
    // `transformPart` tells Animator::Settle() that the property lies in the local position,
    // rotation or scale, so that a held pose can be checked by comparing transforms. A property
    // outside those three must not carry it.
    auto object = [this](const char* name, Get get, Set set) {
        RegisterFloatProperty(
            name, [get](GameObject& g) { return get(g, nullptr); }, [set](GameObject& g, float v) { set(g, nullptr, v); });
        floats_[name].fastGet = get;
        floats_[name].fastSet = set;
        floats_[name].transformPart = true;
    };
    object("position.x", AxisGet<&Transform::localPosition, &Vector3::x>, AxisSet<&Transform::localPosition, &Vector3::x>);
    object("position.y", AxisGet<&Transform::localPosition, &Vector3::y>, AxisSet<&Transform::localPosition, &Vector3::y>);
    object("position.z", AxisGet<&Transform::localPosition, &Vector3::z>, AxisSet<&Transform::localPosition, &Vector3::z>);
    object("scale.x", AxisGet<&Transform::localScale, &Vector3::x>, AxisSet<&Transform::localScale, &Vector3::x>);
    object("scale.y", AxisGet<&Transform::localScale, &Vector3::y>, AxisSet<&Transform::localScale, &Vector3::y>);
    object("scale.z", AxisGet<&Transform::localScale, &Vector3::z>, AxisSet<&Transform::localScale, &Vector3::z>);
    object("rotation", RotationGet, RotationSet);
    RegisterBoolProperty(
        "active", [](GameObject& g) { return ActiveGet(g, nullptr); },
        [](GameObject& g, bool v) { ActiveSet(g, nullptr, v); });
    bools_["active"].fastGet = ActiveGet;
    bools_["active"].fastSet = ActiveSet;

    // `drawingOnly` lets Build() leave the curve out in lean mode, so it belongs on properties
    // that game logic does not depend on. The const_cast fits the shared getter signature; the
    // getters passed here only read.
    auto renderer = [this](const char* name, Get get, Set set) {
        RegisterFloatProperty<SpriteRenderer>(
            name, [get](const SpriteRenderer& r) { return get(*r.gameObject(), const_cast<SpriteRenderer*>(&r)); },
            [set](SpriteRenderer& r, float v) { set(*r.gameObject(), &r, v); });
        floats_[name].fastGet = get;
        floats_[name].fastSet = set;
        floats_[name].drawingOnly = true;
    };
    renderer("SpriteRenderer.color.r", ChannelGet<&Color::r>, ChannelSet<&Color::r>);
    renderer("SpriteRenderer.color.g", ChannelGet<&Color::g>, ChannelSet<&Color::g>);
    renderer("SpriteRenderer.color.b", ChannelGet<&Color::b>, ChannelSet<&Color::b>);
    renderer("SpriteRenderer.color.a", ChannelGet<&Color::a>, ChannelSet<&Color::a>);
    renderer("SpriteRenderer.sortingOrder", IntGet<Renderer, &Renderer::sortingOrder>,
             IntSet<Renderer, &Renderer::sortingOrder>);
    renderer("SpriteRenderer.sheetFrame", IntGet<SpriteRenderer, &SpriteRenderer::sheetFrame>,
             IntSet<SpriteRenderer, &SpriteRenderer::sheetFrame>);
    RegisterBoolProperty<SpriteRenderer>(
        "SpriteRenderer.enabled", [](const SpriteRenderer& r) { return r.enabled(); },
        [](SpriteRenderer& r, bool v) { r.SetEnabled(v); });
    bools_["SpriteRenderer.enabled"].fastGet = EnabledGet;
    bools_["SpriteRenderer.enabled"].fastSet = EnabledSet;
    RegisterSpriteProperty<SpriteRenderer>(
        "SpriteRenderer.sprite", [](SpriteRenderer& r, SpriteRef s) { r.sprite = s; },
        [](const SpriteRenderer& r) { return r.sprite; });
    sprites_["SpriteRenderer.sprite"].fastGet = SpriteGet;
    sprites_["SpriteRenderer.sprite"].fastSet = SpriteSet;
}

// The stored functions receive a component argument and ignore it, as the property belongs to the
// object. No fast pointers are set here, so after such a setter Apply() drops its cached pointers,
// because a caller's function may destroy objects.
void AnimationSystem::RegisterFloatProperty(std::string name, std::function<float(GameObject&)> get,
                                            std::function<void(GameObject&, float)> set) {
    floats_[std::move(name)] =
        AnimatedFloat{{},
                      [get = std::move(get)](GameObject& g, Component*) { return get(g); },
                      [set = std::move(set)](GameObject& g, Component*, float v) { set(g, v); }};
}

// There is no getter in this form, so Hold() cannot compare and writes the sprite again whenever
// it runs for the clip.
void AnimationSystem::RegisterSpriteProperty(std::string name,
                                             std::function<void(GameObject&, SpriteRef)> set) {
    sprites_[std::move(name)] =
        AnimatedSprite{{}, [set = std::move(set)](GameObject& g, Component*, SpriteRef s) { set(g, s); }};
}

void AnimationSystem::RegisterBoolProperty(std::string name, std::function<bool(GameObject&)> get,
                                           std::function<void(GameObject&, bool)> set) {
    bools_[std::move(name)] =
        AnimatedBool{{},
                     [get = std::move(get)](GameObject& g, Component*) { return get(g); },
                     [set = std::move(set)](GameObject& g, Component*, bool v) { set(g, v); }};
}

// Null for an unknown name. Build() stores the returned pointer in bindings that live across
// frames, so an entry must stay at its address once handed out; registering the name again changes
// the entry in place.
const AnimatedFloat* AnimationSystem::FindFloatProperty(std::string_view name) const {
    auto it = floats_.find(name);
    return it == floats_.end() ? nullptr : &it->second;
}

const AnimatedSprite* AnimationSystem::FindSpriteProperty(std::string_view name) const {
    auto it = sprites_.find(name);
    return it == sprites_.end() ? nullptr : &it->second;
}

const AnimatedBool* AnimationSystem::FindBoolProperty(std::string_view name) const {
    auto it = bools_.find(name);
    return it == bools_.end() ? nullptr : &it->second;
}

// Loads a controller once per path and hands out the same pointer from then on. The unique_ptr
// keeps the controller at one address while the table grows, which matters because animators hold
// raw pointers to it and to its clips. A failed load is not stored, so the next request tries
// again.
Result<const AnimatorController*> AnimationSystem::LoadController(std::string_view path) {
    if (auto it = controllers_.find(path); it != controllers_.end()) return it->second.get();
    auto json = engine_.resources.LoadJson(path);
    if (!json.ok()) return json.error();
    LoadContext ctx(engine_, engine_.resources.JsonSource(path));
    auto parsed = AnimatorController::Parse(**json, ctx);
    if (!parsed.ok()) return parsed.error();
    auto owned = std::make_unique<AnimatorController>(std::move(parsed.value()));
    owned->path = std::string(path);
    const AnimatorController* raw = owned.get();
    controllers_.emplace(std::string(path), std::move(owned));
    return raw;
}

// The key decides what counts as a repeat, not the text: two different texts under one key log the
// first alone. The players can therefore warn from code that runs each frame.
void AnimationSystem::WarnOnce(const std::string& key, const std::string& text) {
    if (warned_.insert(key).second) engine_.log.Warning(text);
}

// ---- binding, sampling and events (shared by both players) ----

namespace {

// An empty path means the root itself; other paths are looked up from the root's transform. Null
// when there is no such child.
GameObject* Descendant(GameObject& root, const std::string& path) {
    if (path.empty()) return &root;
    Transform* t = root.transform()->Find(path);
    return t ? t->gameObject() : nullptr;
}

// Resolves the target object and component of one curve; null (logged once) when missing.
template <typename Property>
bool ResolveTarget(AnimationSystem& sys, const AnimationClip& clip, GameObject& root, const std::string& path,
                   const std::string& property, const Property* prop, GameObject*& target,
                   Component*& component) {
    if (!prop) {
        sys.WarnOnce("anim-property:" + clip.name + ":" + property,
                     "animation clip '" + clip.name + "': unknown property '" + property + "' skipped");
        return false;
    }
    target = Descendant(root, path);
    if (!target) {
        sys.WarnOnce("anim-path:" + clip.name + ":" + path,
                     "animation clip '" + clip.name + "': '" + root.name + "' has no child '" + path + "'");
        return false;
    }
    // A property without a lookup lives on the object itself. Its component stays null, and that
    // is no failure.
    component = prop->find ? prop->find(*target) : nullptr;
    if (prop->find && !component) {
        sys.WarnOnce("anim-component:" + clip.name + ":" + property,
                     "animation clip '" + clip.name + "': '" + target->name + "' has no component for '" +
                         property + "'");
        return false;
    }
    return true;
}

// The key in force at `t`: the last at or before it, else the first.
template <typename K>
const K& KeyAt(const std::vector<K>& keys, float t) {
    // With keys at 0.2 and 0.5, time 0.1 gives the first key, 0.4 still the first, and 0.5 the
    // second. The list must not be empty; callers test that first.
    const auto next =
        std::upper_bound(keys.begin(), keys.end(), t, [](float x, const K& k) { return x < k.time; });
    return next == keys.begin() ? keys.front() : *(next - 1);
}

// Resolves names to objects, components and property entries, so that a frame needs no lookup by
// name. A curve that cannot be resolved is dropped, and `built` is set all the same: a child added
// later is not picked up until the binding is cleared. Entries point at the curves and key lists
// inside `clip`, so the clip must not move while the binding is in use. The value at the clip's
// end is stored for Hold().
void Build(anim_detail::ClipBinding& b, const AnimationClip& clip, GameObject& root) {
    AnimationSystem& sys = root.engine().Module<AnimationSystem>();
    b = {};
    b.built = true;
    GameObject* target = nullptr;
    Component* component = nullptr;
    const float end = clip.length();
    const bool lean = root.engine().lean();
    for (const auto& c : clip.curves) {
        const AnimatedFloat* p = sys.FindFloatProperty(c.property);
        // ResolveTarget() comes first because it rejects a null property, which makes reading
        // `drawingOnly` valid. It also means that lean mode logs the same warnings as the full
        // one.
        if (ResolveTarget(sys, clip, root, c.path, c.property, p, target, component) && !(lean && p->drawingOnly))
            b.floats.push_back({&c.curve, p, target, component, c.curve.Evaluate(end)});
    }
    for (const auto& c : clip.spriteCurves) {
        const AnimatedSprite* p = sys.FindSpriteProperty(c.property);
        if (ResolveTarget(sys, clip, root, c.path, c.property, p, target, component))
            b.sprites.push_back(
                {&c.keys, p, target, component, c.keys.empty() ? nullptr : KeyAt(c.keys, end).sprite});
    }
    for (const auto& c : clip.boolCurves) {
        const AnimatedBool* p = sys.FindBoolProperty(c.property);
        if (ResolveTarget(sys, clip, root, c.path, c.property, p, target, component))
            b.bools.push_back({&c.keys, p, target, component, !c.keys.empty() && KeyAt(c.keys, end).value});
    }
}

// The object and component of a bound curve, or false when either is gone.
template <typename Entry>
bool Live(const Entry& e, GameObject*& go, Component*& c) {
    // The binding holds handles rather than pointers, and get() gives null once the object is
    // gone. A missing component counts as gone only if the property needs one.
    go = e.target.get();
    if (!go) return false;
    c = nullptr;
    if (e.property->find) {
        c = e.component.get();
        if (!c) return false;
    }
    return true;
}

// Live() for a clip's float curves, whose curves of one object come together: an object and
// a component are looked up once for a run of curves on them. Only built-in getters and
// setters, which cannot destroy anything, may run between two uses without Forget().
class Targets {
public:
    // Compares ids with those of the previous call and looks up again only on a change. The
    // component needs no reset when the object changes, because its own id is compared as well. A
    // failed lookup leaves null behind, so the next call tries again.
    bool Live(const anim_detail::ClipBinding::Float& e, GameObject*& go, Component*& c) {
        if (!go_ || !(e.target.id() == target_)) {
            go_ = e.target.get();
            target_ = e.target.id();
            if (!go_) return false;
        }
        go = go_;
        c = nullptr;
        if (e.property->find) {
            if (!c_ || !(e.component.id() == component_)) {
                c_ = e.component.get();
                component_ = e.component.id();
                if (!c_) return false;
            }
            c = c_;
        }
        return true;
    }
    // Drops the raw pointers but not the ids; a null pointer alone forces the next lookup. Needed
    // after code that may destroy objects, since a matching id would otherwise return a dangling
    // pointer.
    void Forget() {
        go_ = nullptr;
        c_ = nullptr;
    }

private:
    ObjectId target_, component_;
    GameObject* go_ = nullptr;
    Component* c_ = nullptr;
};

float Get(const anim_detail::ClipBinding::Float& e, GameObject& go, Component* c) {
    return e.property->fastGet ? e.property->fastGet(go, c) : e.property->get(go, c);
}
void Set(const anim_detail::ClipBinding::Float& e, GameObject& go, Component* c, float v) {
    if (e.property->fastSet)
        e.property->fastSet(go, c, v);
    else
        e.property->set(go, c, v);
}
void Set(const anim_detail::ClipBinding::Sprite& e, GameObject& go, Component* c, SpriteRef s) {
    if (e.property->fastSet)
        e.property->fastSet(go, c, s);
    else
        e.property->set(go, c, s);
}

// Writes a flag unless it holds the value already (its setter may run OnEnable/OnDisable code).
// False once `stillOn` turns false: then the binding is not touched again.
template <typename StillOn>
bool ApplyBools(const anim_detail::ClipBinding& b, bool atEnd, float t, StillOn&& stillOn) {
    GameObject* go = nullptr;
    Component* c = nullptr;
    for (const auto& e : b.bools)
        if (!e.keys->empty() && Live(e, go, c)) {
            const bool v = atEnd ? e.end : KeyAt(*e.keys, t).value;
            const AnimatedBool& p = *e.property;
            // Reads through the fast getter, or through the general one if there is none. A
            // property with no getter at all cannot be compared and is written.
            if (p.fastGet ? p.fastGet(*go, c) == v : p.get && p.get(*go, c) == v) continue;
            if (p.fastSet)
                p.fastSet(*go, c, v);
            else
                p.set(*go, c, v);
            // The setter may have run code that replaced the player's clips or bindings, and `b`
            // with them. The loop must end here without reading `b` again.
            if (!stillOn()) return false;
        }
    return true;
}

// Writes the pose at clip time `t`.
template <typename StillOn>
void Apply(anim_detail::ClipBinding& b, float t, StillOn&& stillOn) {
    // Floats and sprites go first and flags last, because switching an object or component may run
    // its own code. That code then finds the rest of the pose in place, and if it restarts the
    // player, no older value is written afterwards.
    GameObject* go = nullptr;
    Component* c = nullptr;
    Targets targets;
    for (auto& e : b.floats) {
        if (!targets.Live(e, go, c)) continue;
        // Each entry keeps its own segment from frame to frame, so a clip running forwards rarely
        // needs a search. That is why the binding is not const here, while Hold() takes it const.
        Set(e, *go, c, e.curve->Evaluate(t, e.segment));
        if (!e.property->fastSet) targets.Forget();
    }
    for (const auto& e : b.sprites)
        if (!e.keys->empty() && Live(e, go, c)) Set(e, *go, c, KeyAt(*e.keys, t).sprite);
    ApplyBools(b, false, t, stillOn);
}

// Holds the last pose of a finished clip: rewrites only what something else has changed since,
// which leaves every property as writing the whole pose again would.
template <typename StillOn>
void Hold(const anim_detail::ClipBinding& b, StillOn&& stillOn) {
    GameObject* go = nullptr;
    Component* c = nullptr;
    Targets targets;
    for (const auto& e : b.floats) {
        if (!targets.Live(e, go, c)) continue;
        // Compares before writing, so an untouched pose causes no transform writes. Both a fast
        // getter and a fast setter are required to keep the cached pointers, as both may have run
        // here.
        if (Get(e, *go, c) != e.end) Set(e, *go, c, e.end);
        if (!e.property->fastGet || !e.property->fastSet) targets.Forget();
    }
    for (const auto& e : b.sprites) {
        if (e.keys->empty() || !Live(e, go, c)) continue;
        const AnimatedSprite& p = *e.property;
        const bool same = p.fastGet ? p.fastGet(*go, c) == e.end : p.get && p.get(*go, c) == e.end;
        if (!same) Set(e, *go, c, e.end);
    }
    ApplyBools(b, true, 0, stillOn);
}

// Clip time of a player time: wrapped for loops, held at the end otherwise.
float ClipTime(double time, double length, bool loop) {
    // For length 1 and time 2.5, a loop gives 0.5 and a single run gives 1. A looping time of
    // exactly 2 gives 0, the start and not the end. The clock itself is not wrapped and stays a
    // double; only the small result is cut to float, so long runs keep their precision.
    if (length <= 0) return 0;
    if (!loop) return static_cast<float>(std::min(time, length));
    return static_cast<float>(time - std::floor(time / length) * length);
}

// Calls one event on every component of `go` that registered its method. Stops when
// `stillOn` turns false (the player was restarted from inside a call).
template <typename StillOn>
bool Dispatch(const AnimationClip& clip, const AnimationEvent& e, GameObject& go, StillOn&& stillOn) {
    // Walks by index and reads the size anew each round, because a called method may add or remove
    // components and an iterator would not survive that. Several components may answer the same
    // event. If none does, a warning is logged once and play goes on.
    int calls = 0;
    for (std::size_t i = 0; i < go.components().size(); ++i) {
        Component* c = go.components()[i].get();
        const ClassInfo* info = c->classInfo();
        if (!info || !info->methods.contains(e.method)) continue;
        info->Invoke(*c, e.method, e.arg);
        ++calls;
        if (!stillOn()) return false;
    }
    if (calls == 0)
        go.engine().Module<AnimationSystem>().WarnOnce("anim-event:" + clip.name + ":" + e.method,
                                                       "animation clip '" + clip.name +
                                                           "': no component of '" + go.name +
                                                           "' has a method '" + e.method + "'");
    return true;
}

// Fires the events of `clip` met in (from, to] — [from, to] when `inclusive` — in time order;
// a looping clip meets each event once per loop. False when a call restarted the player.
template <typename StillOn>
bool FireEvents(const AnimationClip& clip, GameObject& go, double from, double to, bool inclusive, bool loop,
                StillOn&& stillOn) {
    if (clip.events.empty() || to < from) return true;
    // The start is left out so that an event on the border of two steps fires once: at 0.5, it
    // belongs to the step from 0 to 0.5 and not to the one from 0.5 to 1. The first step after a
    // start includes it, else an event at time 0 would be lost.
    auto within = [&](double t) { return (t > from || (inclusive && t >= from)) && t <= to; };
    const double length = clip.length();
    if (!loop || length <= 0) {
        for (std::size_t i = 0; i < clip.events.size(); ++i) {
            const AnimationEvent& e = clip.events[i];
            if (within(e.time) && !Dispatch(clip, e, go, stillOn)) return false;
        }
        return true;
    }
    constexpr double kMaxLoopsPerStep = 1000;  // a clip far shorter than a frame fires its latest loops only
    // Places the clip's events at k * length for each loop the step touches. For length 1, an
    // event at 0.25 and a step from 0.9 to 2.3, the loops run from 0 to 2 and give 0.25, 1.25 and
    // 2.25; the last two lie in the step and fire.
    double first = std::floor(from / length);
    const double last = std::floor(to / length);
    if (last - first > kMaxLoopsPerStep) first = last - kMaxLoopsPerStep;
    // Starts one loop early for events set later than a fixed duration. With length 1, the event
    // at 1.3 of loop 0 is met while the clock is already in loop 1.
    for (double k = std::max(0.0, first - 1); k <= last; ++k)
        for (std::size_t i = 0; i < clip.events.size(); ++i) {
            const AnimationEvent& e = clip.events[i];
            if (within(k * length + e.time) && !Dispatch(clip, e, go, stillOn)) return false;
        }
    return true;
}

}  // namespace

// ---- AnimatorController ----

namespace {

// Names the part being read in the context for as long as the scope lasts. The destructor puts the
// old name back, so the many early error returns in Parse() cannot leave a wrong one behind.
struct ScopedPath {
    LoadContext& ctx;
    std::string saved;
    ScopedPath(LoadContext& c, std::string path) : ctx(c), saved(c.objectPath) {
        ctx.objectPath = std::move(path);
    }
    ~ScopedPath() { ctx.objectPath = saved; }
};

// A text member, or `fallback` when absent.
Result<std::string> TextMember(const Json& j, const char* key, std::string fallback, LoadContext& ctx) {
    if (!j.contains(key)) return fallback;
    if (!j[key].is_string())
        return ctx.Fail(std::string("\"") + key + "\" must be a text, got " + j[key].dump());
    return j[key].get<std::string>();
}

// Reads one parameter; without a "type" it is a trigger. Only the default matching the type is
// read, so a "default" on a trigger has no effect and is not checked.
Result<AnimatorParameter> ReadParameter(const Json& j, LoadContext& ctx) {
    if (!j.is_object() || !j.contains("name") || !j["name"].is_string())
        return ctx.Fail("a parameter needs a \"name\", got " + j.dump());
    AnimatorParameter p;
    p.name = j["name"].get<std::string>();
    auto typeText = TextMember(j, "type", "trigger", ctx);
    if (!typeText.ok()) return typeText.error();
    const std::string& type = *typeText;
    if (type == "trigger")
        p.type = AnimatorParameterType::Trigger;
    else if (type == "bool")
        p.type = AnimatorParameterType::Bool;
    else if (type == "int")
        p.type = AnimatorParameterType::Int;
    else if (type == "float")
        p.type = AnimatorParameterType::Float;
    else
        return ctx.Fail("parameter '" + p.name + "': unknown type '" + type + "'");
    Result<void> r = Ok();
    if (p.type == AnimatorParameterType::Bool) r = ReadMember(j, "default", p.defaultBool, ctx);
    if (p.type == AnimatorParameterType::Int) r = ReadMember(j, "default", p.defaultInt, ctx);
    if (p.type == AnimatorParameterType::Float) r = ReadMember(j, "default", p.defaultFloat, ctx);
    if (!r.ok()) return Error{r.error().message + " (parameter '" + p.name + "')"};
    return p;
}

// Stores the parameter as an index into `c.parameters`, so the parameters must be read before the
// transitions. Its type decides how "mode" and "value" are understood.
Result<AnimatorCondition> ReadCondition(const Json& j, const AnimatorController& c, LoadContext& ctx) {
    if (!j.is_object() || !j.contains("param") || !j["param"].is_string())
        return ctx.Fail("a condition needs a \"param\", got " + j.dump());
    const std::string name = j["param"].get<std::string>();
    AnimatorCondition cond;
    cond.parameter = c.FindParameter(name);
    if (cond.parameter < 0) return ctx.Fail("condition on unknown parameter '" + name + "'");
    const AnimatorParameterType type = c.parameters[static_cast<std::size_t>(cond.parameter)].type;
    auto modeText = TextMember(j, "mode", "", ctx);
    if (!modeText.ok()) return modeText.error();
    const std::string& mode = *modeText;
    const Json* value = j.contains("value") ? &j["value"] : nullptr;
    using M = AnimatorConditionMode;
    switch (type) {
        case AnimatorParameterType::Trigger:
            // A trigger condition can only ask whether it is set, so "mode" and "value" are not
            // looked at, beyond "mode" having to be a text.
            cond.mode = M::If;
            break;
        case AnimatorParameterType::Bool:
            // An explicit mode wins over a value. With neither, the condition asks for true; with
            // "value": false alone, it becomes IfNot.
            if (mode == "if" || mode == "true")
                cond.mode = M::If;
            else if (mode == "ifNot" || mode == "false")
                cond.mode = M::IfNot;
            else if (!mode.empty())
                return ctx.Fail("bool parameter '" + name + "': unknown mode '" + mode + "'");
            else if (value && value->is_boolean())
                cond.mode = value->get<bool>() ? M::If : M::IfNot;
            else if (value)
                return ctx.Fail("bool parameter '" + name + "': value must be true or false");
            else
                cond.mode = M::If;
            break;
        case AnimatorParameterType::Int:
        case AnimatorParameterType::Float:
            // Without a mode the comparison is for equality, and without a value it is against 0.
            // So a numeric condition naming only its parameter holds while that parameter is 0.
            if (mode.empty() || mode == "equals")
                cond.mode = M::Equals;
            else if (mode == "notEquals")
                cond.mode = M::NotEquals;
            else if (mode == "greater")
                cond.mode = M::Greater;
            else if (mode == "less")
                cond.mode = M::Less;
            else
                return ctx.Fail("parameter '" + name + "': unknown mode '" + mode + "'");
            if (value && !value->is_number())
                return ctx.Fail("parameter '" + name + "': value must be a number");
            cond.threshold = value ? value->get<float>() : 0;
            break;
    }
    return cond;
}

// Turns a state name into its index. "any" as a source gives -1, the mark Finalize() and Holds()
// test for, so a state of that name cannot be a source by itself. A target must be a real state.
Result<int> StateIndex(const AnimatorController& c, const Json& j, const char* key, bool allowAny,
                       LoadContext& ctx) {
    if (!j.contains(key) || !j[key].is_string())
        return ctx.Fail(std::string("a transition needs \"") + key + "\"");
    const std::string name = j[key].get<std::string>();
    if (allowAny && name == "any") return -1;
    const int s = c.FindState(name);
    if (s < 0) return ctx.Fail(std::string("transition ") + key + " unknown state '" + name + "'");
    return s;
}

Result<AnimatorTransition> ReadTransition(const Json& j, const AnimatorController& c, LoadContext& ctx) {
    if (!j.is_object()) return ctx.Fail("a transition must be a JSON object, got " + j.dump());
    AnimatorTransition t;
    auto from = StateIndex(c, j, "from", true, ctx);
    if (!from.ok()) return from.error();
    auto to = StateIndex(c, j, "to", false, ctx);
    if (!to.ok()) return to.error();
    t.from = *from;
    t.to = *to;
    for (auto r :
         {ReadMember(j, "hasExitTime", t.hasExitTime, ctx), ReadMember(j, "exitTime", t.exitTime, ctx),
          ReadMember(j, "canTransitionToSelf", t.canTransitionToSelf, ctx)})
        if (!r.ok()) return r.error();
    // Giving an exit time switches it on, even beside "hasExitTime": false.
    if (j.contains("exitTime")) t.hasExitTime = true;
    if (j.contains("conditions")) {
        if (!j["conditions"].is_array()) return ctx.Fail("\"conditions\" must be a list");
        for (const Json& cj : j["conditions"]) {
            auto cond = ReadCondition(cj, c, ctx);
            if (!cond.ok()) return cond.error();
            t.conditions.push_back(*cond);
        }
    }
    // Holds() is true for an empty condition list, so a transition with neither would be taken the
    // moment its state is entered.
    if (!t.hasExitTime && t.conditions.empty())
        return ctx.Fail("a transition needs conditions or an exit time");
    return t;
}

}  // namespace

int AnimatorController::FindState(std::string_view name) const {
    for (std::size_t i = 0; i < states.size(); ++i)
        if (states[i].name == name) return static_cast<int>(i);
    return -1;
}

int AnimatorController::FindParameter(std::string_view name) const {
    for (std::size_t i = 0; i < parameters.size(); ++i)
        if (parameters[i].name == name) return static_cast<int>(i);
    return -1;
}

// Sorts the transitions into one list of conditions and one of exit times per state, so a step
// looks at its own state's alone. Those from any state come first, then the state's own, both in
// file order. With 0 going from idle to run and 1 from any state to hit, idle gets 1, 0, and hit
// wins when both hold. The lists store indices and must be rebuilt after a change to states or
// transitions.
void AnimatorController::Finalize() {
    conditionTransitions_.assign(states.size(), {});
    exitTransitions_.assign(states.size(), {});
    for (std::size_t s = 0; s < states.size(); ++s)
        for (const bool fromAny : {true, false})
            for (std::size_t i = 0; i < transitions.size(); ++i) {
                const AnimatorTransition& t = transitions[i];
                if ((t.from == -1) != fromAny || (!fromAny && t.from != static_cast<int>(s))) continue;
                (t.hasExitTime ? exitTransitions_ : conditionTransitions_)[s].push_back(static_cast<int>(i));
            }
}

// The order of the sections matters, not their order in the file: states look up clips, the
// default state and the transitions look up states, and conditions look up parameters. The first
// error ends the read and no half-filled controller is returned.
Result<AnimatorController> AnimatorController::Parse(const Json& j, LoadContext& ctx) {
    AnimatorController c;
    c.path = ctx.file();
    if (!j.is_object()) return ctx.Fail("a controller must be a JSON object");
    if (j.contains("parameters")) {
        if (!j["parameters"].is_array()) return ctx.Fail("\"parameters\" must be a list");
        for (const Json& pj : j["parameters"]) {
            auto p = ReadParameter(pj, ctx);
            if (!p.ok()) return p.error();
            if (c.FindParameter(p->name) >= 0) return ctx.Fail("parameter '" + p->name + "' is listed twice");
            c.parameters.push_back(std::move(*p));
        }
    }
    std::vector<std::string> shared;  // names of the "clips" table, by index
    if (j.contains("clips")) {
        if (!j["clips"].is_object()) return ctx.Fail("\"clips\" must map names to clips");
        for (auto it = j["clips"].begin(); it != j["clips"].end(); ++it) {
            ScopedPath at(ctx, "clip '" + it.key() + "'");
            AnimationClip clip;
            clip.name = it.key();
            auto r = FieldCodec<AnimationClip>::Read(*it, clip, ctx);
            if (!r.ok()) return r.error();
            // Taken after the clip is read: a "name" inside the clip replaces the table's key, and
            // states must then use that name.
            shared.push_back(clip.name);
            c.clips.push_back(std::move(clip));
        }
    }
    if (!j.contains("states") || !j["states"].is_array() || j["states"].empty())
        return ctx.Fail("a controller needs a \"states\" list");
    for (const Json& sj : j["states"]) {
        if (!sj.is_object() || !sj.contains("name") || !sj["name"].is_string())
            return ctx.Fail("a state needs a \"name\", got " + sj.dump());
        AnimatorState s;
        s.name = sj["name"].get<std::string>();
        ScopedPath at(ctx, "state '" + s.name + "'");
        if (c.FindState(s.name) >= 0) return ctx.Fail("the state is listed twice");
        if (sj.contains("clip") && sj["clip"].is_string()) {
            const std::string name = sj["clip"].get<std::string>();
            const auto found = std::find(shared.begin(), shared.end(), name);
            if (found == shared.end()) return ctx.Fail("no clip '" + name + "' in \"clips\"");
            // The index into `shared` is also the index into `c.clips`, because the shared clips
            // were added first and in step. Clips written inside a state are appended behind them
            // and not listed in `shared`, so another state cannot refer to them.
            s.clip = static_cast<int>(found - shared.begin());
        } else if (sj.contains("clip") && sj["clip"].is_object()) {
            AnimationClip clip;
            clip.name = s.name;
            auto r = FieldCodec<AnimationClip>::Read(sj["clip"], clip, ctx);
            if (!r.ok()) return r.error();
            s.clip = static_cast<int>(c.clips.size());
            c.clips.push_back(std::move(clip));
        } else if (sj.contains("clip") && !sj["clip"].is_null()) {
            return ctx.Fail("\"clip\" must be a clip name or a clip");
        }
        // The state starts from its clip's loop flag, and a "loop" of its own overrides it.
        // Advance() reads the state's flag, so two states can share one clip with one looping and
        // the other not. Speed differs: there the state's and the clip's are multiplied.
        s.loop = s.clip >= 0 && c.clips[static_cast<std::size_t>(s.clip)].loop;
        for (auto r : {ReadMember(sj, "speed", s.speed, ctx), ReadMember(sj, "loop", s.loop, ctx)})
            if (!r.ok()) return r.error();
        c.states.push_back(std::move(s));
    }
    if (j.contains("defaultState")) {
        auto nameText = TextMember(j, "defaultState", "", ctx);
        if (!nameText.ok()) return nameText.error();
        const std::string& name = *nameText;
        c.defaultState = c.FindState(name);
        if (c.defaultState < 0) return ctx.Fail("default state '" + name + "' is not a state");
    }
    if (j.contains("transitions")) {
        if (!j["transitions"].is_array()) return ctx.Fail("\"transitions\" must be a list");
        int n = 0;
        for (const Json& tj : j["transitions"]) {
            ScopedPath at(ctx, "transition " + std::to_string(n++));
            auto t = ReadTransition(tj, c, ctx);
            if (!t.ok()) return t.error();
            c.transitions.push_back(std::move(*t));
        }
    }
    // Must come after the last transition is added, since the per-state lists are filled from the
    // finished ones.
    c.Finalize();
    return c;
}

// ---- Animation ----

Animation::Animation() {
    WantHook(EngineHook::Animate);
}

// Copies the setup and not the playback: clock, playing clip and bindings start afresh. Bindings
// in particular must not be shared, as they point into the source's clip list and at the source's
// objects.
Animation::Animation(const Animation& o)
    : Cloneable<Animation>(o),
      clip(o.clip),
      playAutomatically(o.playAutomatically),
      updateMode(o.updateMode),
      clips_(o.clips_) {
    WantHook(EngineHook::Animate);
}

int Animation::FindClip(std::string_view name) const {
    for (std::size_t i = 0; i < clips_.size(); ++i)
        if (clips_[i].name == name) return static_cast<int>(i);
    return -1;
}

// A clip of the same name is replaced in its place, so the index in `playing_` stays right and a
// playing clip carries on with the new contents at the old time. The new version number ends a
// step in progress, whose references into the list may no longer hold.
void Animation::AddClip(AnimationClip added, std::string name) {
    added.name = std::move(name);
    const int i = FindClip(added.name);
    if (i >= 0)
        clips_[static_cast<std::size_t>(i)] = std::move(added);
    else
        clips_.push_back(std::move(added));
    bindings_.clear();  // bindings point into clips_, which may have moved
    ++version_;
}

// Starts from time 0, also when that clip is already playing. No pose is written here; the next
// EngineAnimate() does that. An unknown name is logged once and leaves the current clip running.
bool Animation::Play(std::string_view name) {
    const int i = FindClip(name);
    if (i < 0) {
        engine().Module<AnimationSystem>().WarnOnce(
            "anim-clip:" + gameObject()->name + ":" + std::string(name),
            "Animation on '" + gameObject()->name + "' has no clip '" + std::string(name) + "'");
        return false;
    }
    playing_ = i;
    time_ = 0;
    fromStart_ = true;
    ++version_;
    return true;
}

bool Animation::Play() {
    return Play(clip);
}

// Leaves the object in the pose last written. Called from an event, the changed version keeps the
// remaining events of that step from firing.
void Animation::Stop() {
    playing_ = -1;
    ++version_;
}

bool Animation::IsPlaying(std::string_view name) const {
    return playing_ >= 0 && clips_[static_cast<std::size_t>(playing_)].name == name;
}

// Null for an unknown name. The pointer leads into the clip list, so it is good until the next
// AddClip().
const AnimationClip* Animation::GetClip(std::string_view name) const {
    const int i = FindClip(name);
    return i < 0 ? nullptr : &clips_[static_cast<std::size_t>(i)];
}

// Does not start over a clip that other code has already started through Play().
void Animation::Start() {
    if (playAutomatically && !clip.empty() && playing_ < 0) Play(clip);
}

// One step of the playing clip: move the clock, write the pose, fire the events passed, and stop
// at the end of a clip that does not loop. References into `clips_` and `bindings_` are in use
// throughout, so after code that may call back the version is checked before they are touched
// again.
void Animation::EngineAnimate(float dt, float unscaledDt) {
    if (playing_ < 0) return;
    const auto index = static_cast<std::size_t>(playing_);
    const AnimationClip& c = clips_[index];
    const double step =
        static_cast<double>(updateMode == AnimatorUpdateMode::UnscaledTime ? unscaledDt : dt) * c.speed;
    // A standing clock or a speed of zero or less leaves everything as it is, so clips do not run
    // backwards. `fromStart_` is still set afterwards, and events at time 0 wait for the first
    // real step.
    if (step <= 0) return;
    // The sizes differ on the first step and after AddClip() has cleared the bindings. Both cases
    // begin again with unbuilt ones.
    if (bindings_.size() != clips_.size()) bindings_.assign(clips_.size(), {});
    if (!bindings_[index].built) Build(bindings_[index], c, *gameObject());
    const double length = c.length();
    const double from = time_;
    double to = time_ + step;
    // For length 1, a step of 0.2 from 0.9 stops at exactly 1 and ends a single run, so events at
    // 1 still fire. A looping clip goes on to 1.1 and is sampled at 0.1. A clip of length 0 that
    // does not loop ends on its first step, after its events at 0.
    const bool ends = !c.loop && to >= length;
    if (ends) to = length;
    time_ = to;
    const bool inclusive = fromStart_;
    fromStart_ = false;
    const std::uint32_t pass = version_;
    auto stillOn = [&] { return version_ == pass; };
    Apply(bindings_[index], ClipTime(to, length, c.loop), stillOn);
    if (!stillOn()) return;
    if (!FireEvents(c, *gameObject(), from, to, inclusive, c.loop, stillOn)) return;
    // Cleared after the events, so a handler at the end of the clip still sees it playing. A
    // handler that starts a clip has already caused the return above, and its new clip is not
    // stopped here.
    if (ends) playing_ = -1;
}

// The names given to Method() are what Dispatch() finds, so an event in one clip can start or stop
// an Animation on the same object. Changing a name breaks the data that uses it.
void Animation::Register(TypeRegistry& types) {
    types.Register<Animation>("Animation")
        .Field("clips", &Animation::clips_)
        .Field("clip", &Animation::clip)
        .Field("playAutomatically", &Animation::playAutomatically)
        .Field("updateMode", &Animation::updateMode)
        .Method("Play", &Animation::PlayByName)
        .Method("Stop", &Animation::Stop);
}

// ---- Animator ----

namespace {
constexpr int kMaxTransitionsPerStep = 8;  // stops cycles of instant transitions
}  // namespace

Animator::Animator() {
    WantHook(EngineHook::Animate);
}

// `speed` is built with the new owner because assigning to it wakes that owner; a plain copy would
// wake the source. Parameter values, current state and bindings are not copied, so the copy starts
// its controller from the beginning.
Animator::Animator(const Animator& o)
    : Cloneable<Animator>(o),
      speed(this, o.speed),
      updateMode(o.updateMode),
      keepStateOnDisable(o.keepStateOnDisable),
      controller_(o.controller_) {
    WantHook(EngineHook::Animate);
}

// While stepping, the state keeps to the controller it was built for; a change applies after.
bool Animator::Rebind() {
    if (controller_ != bound_) bindings_.clear();  // a pooled object keeps its bindings across uses
    bound_ = controller_;
    resetPending_ = false;
    sleeps_ = engine().animatorsSleep();
    Changed();
    values_.clear();
    state_ = -1;
    time_ = 0;
    if (bound_) {
        // `values_` runs parallel to the controller's parameters, so an index from FindParameter()
        // fits both. Each value carries a float, an int and a bool, and the parameter's type says
        // which one counts.
        for (const auto& p : bound_->parameters)
            values_.push_back({p.defaultFloat, p.defaultInt, p.defaultBool});
        // Resized, not cleared: bindings already built for the same controller survive a reset and
        // need not be resolved again.
        bindings_.resize(bound_->clips.size());
        // Without a valid default state the clamp picks the nearest one, so -1 gives state 0. A
        // controller with no states leaves `state_` at -1, and the result is false.
        if (!bound_->states.empty())
            Enter(std::clamp(bound_->defaultState, 0, static_cast<int>(bound_->states.size()) - 1), 0);
    }
    return state_ >= 0;
}

// The shared entry of the getters and setters below. It brings the animator in line with its
// controller first, so that the index returned fits `values_`. It gives -1, with one warning, for
// a missing controller, an unknown name or a wrong type.
int Animator::Parameter(std::string_view name, AnimatorParameterType type, const char* what) {
    Sync();
    AnimationSystem& sys = engine().Module<AnimationSystem>();
    if (!bound_) {
        sys.WarnOnce("anim-nocontroller:" + gameObject()->name,
                     "Animator on '" + gameObject()->name + "' has no controller");
        return -1;
    }
    const int i = bound_->FindParameter(name);
    const AnimatorParameterType found =
        i >= 0 ? bound_->parameters[static_cast<std::size_t>(i)].type : AnimatorParameterType::Trigger;
    // Triggers and bools share the field `b`, so SetBool() and GetBool() also accept a trigger.
    // The reverse is refused: SetTrigger() on a bool parameter warns and does nothing.
    const bool triggerAsBool = type == AnimatorParameterType::Bool && found == AnimatorParameterType::Trigger;
    if (i < 0 || (found != type && !triggerAsBool)) {
        sys.WarnOnce("anim-param:" + bound_->path + ":" + std::string(name) + ":" + what,
                     "Animator on '" + gameObject()->name + "': controller '" + bound_->path + "' has no " +
                         what + " parameter '" + std::string(name) + "'");
        return -1;
    }
    return i;
}

// The trigger stays set until a transition that asks for it is taken, ResetTrigger() is called or
// the animator is rebound, so it may be set before the state that waits for it is reached. Like
// the other setters it calls Changed() after writing; a new writer of `values_` has to do so too.
void Animator::SetTrigger(std::string_view name) {
    const int i = Parameter(name, AnimatorParameterType::Trigger, "trigger");
    if (i < 0) return;
    values_[static_cast<std::size_t>(i)].b = true;
    Changed();
}

void Animator::ResetTrigger(std::string_view name) {
    const int i = Parameter(name, AnimatorParameterType::Trigger, "trigger");
    if (i < 0) return;
    values_[static_cast<std::size_t>(i)].b = false;
    Changed();
}

void Animator::SetBool(std::string_view name, bool value) {
    const int i = Parameter(name, AnimatorParameterType::Bool, "bool");
    if (i < 0) return;
    values_[static_cast<std::size_t>(i)].b = value;
    Changed();
}

bool Animator::GetBool(std::string_view name) {
    const int i = Parameter(name, AnimatorParameterType::Bool, "bool");
    return i >= 0 && values_[static_cast<std::size_t>(i)].b;
}

void Animator::SetInteger(std::string_view name, int value) {
    const int i = Parameter(name, AnimatorParameterType::Int, "int");
    if (i < 0) return;
    values_[static_cast<std::size_t>(i)].i = value;
    Changed();
}

int Animator::GetInteger(std::string_view name) {
    const int i = Parameter(name, AnimatorParameterType::Int, "int");
    return i >= 0 ? values_[static_cast<std::size_t>(i)].i : 0;
}

void Animator::SetFloat(std::string_view name, float value) {
    const int i = Parameter(name, AnimatorParameterType::Float, "float");
    if (i < 0) return;
    values_[static_cast<std::size_t>(i)].f = value;
    Changed();
}

float Animator::GetFloat(std::string_view name) {
    const int i = Parameter(name, AnimatorParameterType::Float, "float");
    return i >= 0 ? values_[static_cast<std::size_t>(i)].f : 0;
}

// Looks at the assigned controller and not the bound one, so it neither rebinds nor logs and can
// be asked at any time.
bool Animator::HasParameter(std::string_view name) const {
    return controller_ && controller_->FindParameter(name) >= 0;
}

// Valid only while `state_` is not negative; callers make sure through Sync() or a test of their
// own.
const AnimatorState& Animator::CurrentState() const {
    return bound_->states[static_cast<std::size_t>(state_)];
}

const AnimationClip* Animator::CurrentClip() const {
    if (state_ < 0) return nullptr;
    const int clip = CurrentState().clip;
    return clip < 0 ? nullptr : &bound_->clips[static_cast<std::size_t>(clip)];
}

// Every change of state passes through here, also one into the same state. The entry count tells a
// running step that it has been overtaken, which a comparison of state numbers would miss on
// re-entry. The pose is left to the next sample.
void Animator::Enter(int state, double time) {
    Changed();
    state_ = state;
    time_ = time;
    fromStart_ = true;
    ++entries_;
}

// Enters a state at a fraction of its clip: 0.5 of a 2-second clip starts at 1. Negative fractions
// count as 0, and one above 1 is kept, which puts a state that does not loop past its end. A state
// without a clip starts at 0. No transition is involved, so triggers stay set.
void Animator::Play(std::string_view state, float normalizedTime) {
    if (!Sync()) return;
    const int s = bound_->FindState(state);
    if (s < 0) {
        engine().Module<AnimationSystem>().WarnOnce("anim-state:" + bound_->path + ":" + std::string(state),
                                                    "Animator on '" + gameObject()->name + "': controller '" +
                                                        bound_->path + "' has no state '" +
                                                        std::string(state) + "'");
        return;
    }
    const int clip = bound_->states[static_cast<std::size_t>(s)].clip;
    const double length = clip < 0 ? 0 : bound_->clips[static_cast<std::size_t>(clip)].length();
    Enter(s, std::max(0.0f, normalizedTime) * length);
}

bool Animator::IsInState(std::string_view name) {
    return Sync() && CurrentState().name == name;
}

std::string_view Animator::currentStateName() {
    if (!Sync()) return {};
    return CurrentState().name;
}

float Animator::currentClipLength() {
    if (!Sync()) return 0;
    const AnimationClip* clip = CurrentClip();
    return clip ? clip->length() : 0;
}

// Not limited to 1: a 2-second clip whose clock stands at 3 gives 1.5, whether it loops or holds
// its last pose. A sleeping animator's clock stands still, so it is brought up to date first,
// without waking the animator.
float Animator::normalizedTime() {
    if (!Sync()) return 0;
    if (asleep_) CatchUp();
    const AnimationClip* clip = CurrentClip();
    const double length = clip ? clip->length() : 0;
    return length > 0 ? static_cast<float>(time_ / length) : 1.0f;  // a state without motion is done
}

// All conditions must hold, and an empty list does. The self test applies to transitions from any
// state; one written from a state to itself is not held back by it.
bool Animator::Holds(const AnimatorTransition& t) const {
    if (t.from == -1 && t.to == state_ && !t.canTransitionToSelf) return false;
    for (const AnimatorCondition& c : t.conditions) {
        const auto p = static_cast<std::size_t>(c.parameter);
        const Value& v = values_[p];
        const float x =
            bound_->parameters[p].type == AnimatorParameterType::Int ? static_cast<float>(v.i) : v.f;
        bool ok = false;
        switch (c.mode) {
            case AnimatorConditionMode::If:
                ok = v.b;
                break;
            case AnimatorConditionMode::IfNot:
                ok = !v.b;
                break;
            case AnimatorConditionMode::Equals:
                ok = x == c.threshold;
                break;
            case AnimatorConditionMode::NotEquals:
                ok = x != c.threshold;
                break;
            case AnimatorConditionMode::Greater:
                ok = x > c.threshold;
                break;
            case AnimatorConditionMode::Less:
                ok = x < c.threshold;
                break;
        }
        if (!ok) return false;
    }
    return true;
}

// Clears the triggers this transition asked for, so that one SetTrigger() cannot carry the
// animator through two transitions. Other triggers remain set. This happens before Enter(), so the
// new state's conditions are tested against the cleared values.
void Animator::Take(int transition) {
    const AnimatorTransition& t = bound_->transitions[static_cast<std::size_t>(transition)];
    for (const AnimatorCondition& c : t.conditions)
        if (bound_->parameters[static_cast<std::size_t>(c.parameter)].type == AnimatorParameterType::Trigger)
            values_[static_cast<std::size_t>(c.parameter)].b = false;
    Enter(t.to, 0);
}

// Takes the first transition that holds, in the order Finalize() made. If none does,
// `conditionsQuiet_` records it and later calls skip the tests. That is sound only as long as the
// flag is dropped whenever a parameter or the state changes.
bool Animator::TakeConditionTransition() {
    if (conditionsQuiet_) return false;
    for (const int i : bound_->ConditionTransitions(state_))
        if (Holds(bound_->transitions[static_cast<std::size_t>(i)])) {
            Take(i);
            return true;
        }
    conditionsQuiet_ = true;
    return false;
}

// The clip time at which a transition may leave, never earlier than the current time. A state
// without length, or one that does not loop and is past the point, may leave at once.
double Animator::ExitPoint(const AnimatorTransition& t, double length) const {
    if (length <= 0) return time_;
    const double at = t.exitTime * length;
    if (!CurrentState().loop || time_ <= at) return std::max(at, time_);
    // A looping state leaves at the same point of a later loop.
    return std::max(time_, at + std::ceil((time_ - at) / length) * length);
}

// Spends `seconds` on the current state and, when an exit falls within them, gives the rest to the
// next state, so one step may pass through several. Conditions are tested before time moves, so a
// trigger set since the last frame acts at once. `taken` counts the transitions and ends chains
// that use no time.
void Animator::Advance(double seconds) {
    int taken = TakeConditionTransition() ? 1 : 0;
    double left = seconds;
    for (;;) {
        const AnimatorState& st = CurrentState();
        const AnimationClip* clip = CurrentClip();
        const double rate = static_cast<double>(st.speed) * (clip ? clip->speed : 1.0f);
        const double length = clip ? clip->length() : 0;
        // `left` is in seconds and `budget` in clip time: 0.1 s at state speed 2 and clip speed 1
        // gives 0.2. With a rate of zero or less the clock stands still, but the pose is still
        // written.
        const double budget = rate > 0 ? left * rate : 0;
        int exit = -1;
        double exitAt = 0;
        if (taken < kMaxTransitionsPerStep && !exitsQuiet_) {
            // Of the exits whose conditions hold, the earliest wins, and on a tie the first
            // listed. An exit that holds but lies ahead keeps `exitsQuiet_` false, so it is looked
            // at again on the next step.
            for (const int i : bound_->ExitTransitions(state_)) {
                const AnimatorTransition& t = bound_->transitions[static_cast<std::size_t>(i)];
                if (!Holds(t)) continue;
                const double at = ExitPoint(t, length);
                if (exit < 0 || at < exitAt) {
                    exit = i;
                    exitAt = at;
                }
            }
            exitsQuiet_ = exit < 0;
        }
        const bool leaving = exit >= 0 && exitAt - time_ <= budget;
        const double from = time_;
        const double to = leaving ? exitAt : time_ + budget;
        const bool inclusive = fromStart_;
        fromStart_ = false;
        time_ = to;
        // Pose first, so an event sees the object where the clip has put it.
        const std::uint32_t entry = entries_;
        // Posing and events may call Play() on this animator. The count then differs and the step
        // is given up, so the new state starts with the next frame and is not moved by the time
        // left over here.
        auto stillOn = [&] { return entries_ == entry; };
        if (clip) {
            Sample(*clip, stillOn);
            if (!stillOn() || !FireEvents(*clip, *gameObject(), from, to, inclusive, st.loop, stillOn))
                return;
        }
        if (!leaving) {
            Settle(clip, st, length);
            settledRate_ = rate;
            return;
        }
        // Turns the clip time used back into seconds. With 0.1 s left at rate 2, leaving at 1.0
        // from 0.9 uses 0.05 s, and 0.05 s remain for the next state.
        if (rate > 0) left = std::max(0.0, left - (to - from) / rate);
        Take(exit);
        ++taken;
        // The state just entered may have conditions that already hold. Testing them here saves it
        // from showing its pose for a frame first.
        if (taken < kMaxTransitionsPerStep && TakeConditionTransition()) ++taken;
    }
}

// Bindings are kept per clip and built on first use, so states sharing a clip share its binding. A
// finished clip that does not loop goes through Hold(), which writes only what has changed; the
// others are sampled in full.
template <typename StillOn>
void Animator::Sample(const AnimationClip& clip, StillOn&& stillOn) {
    const AnimatorState& st = CurrentState();
    anim_detail::ClipBinding& b = bindings_[static_cast<std::size_t>(st.clip)];
    if (!b.built) Build(b, clip, *gameObject());
    if (!st.loop && time_ >= clip.length())
        Hold(b, stillOn);
    else
        Apply(b, ClipTime(time_, clip.length(), st.loop), stillOn);
}

void Animator::OnDisable() {
    Wake();  // the walk passes a disabled animator by: its clock stops here
    if (!keepStateOnDisable) resetPending_ = true;  // back to the default state and parameters
}

namespace {

// Differing bits of two floats, zero when they are the same bit for bit.
std::uint32_t BitsApart(float a, float b) {
    // Compares bits and not values, so 0 and -0 count as different and a NaN equals itself. The
    // results are joined with OR, so that a whole transform is tested with one branch at the end.
    return std::bit_cast<std::uint32_t>(a) ^ std::bit_cast<std::uint32_t>(b);
}
std::uint32_t BitsApart(Vector3 a, Vector3 b) {
    return BitsApart(a.x, b.x) | BitsApart(a.y, b.y) | BitsApart(a.z, b.z);
}

}  // namespace

// False for an object that is gone as well, which sends the animator through RestorePose() instead
// of to sleep.
[[gnu::always_inline]] inline bool Animator::Unmoved(const Held& h) {
    const GameObject* go = h.target.get();
    if (!go) return false;
    const Transform& t = *go->transform();
    return (BitsApart(t.localPosition, h.position) | BitsApart(t.localRotation, h.rotation) |
            BitsApart(t.localScale, h.scale)) == 0;
}

// Decides whether further frames can change anything by themselves. No transition may be possible,
// and the clip must be absent, or past its end without looping and with its last event fired. An
// event at 1.3 in a clip of set duration 1 keeps the animator stepping until 1.3. For a settled
// clip it also gathers the objects whose pose is held.
void Animator::Settle(const AnimationClip* clip, const AnimatorState& st, double length) {
    settled_ = conditionsQuiet_ && exitsQuiet_ &&
               (!clip || (!st.loop && time_ >= length &&
                          (clip->events.empty() || clip->events.back().time <= time_)));
    poseKnown_ = false;
    settledClip_ = -1;
    if (!settled_ || !clip) return;
    settledClip_ = st.clip;
    const anim_detail::ClipBinding& b = bindings_[static_cast<std::size_t>(st.clip)];
    // A held pose can be checked by looking at transforms only if the clip drives nothing else.
    // One sprite, flag or other float curve is enough to send it through Hold() on each frame.
    holdsTransforms_ = b.sprites.empty() && b.bools.empty();
    held_ = {};
    heldMore_.clear();
    for (const auto& e : b.floats) {
        if (!e.property->transformPart) holdsTransforms_ = false;
        const ObjectId id = e.target.id();
        // Lists each object once, however many of its axes are animated. The first takes the slot
        // `held_` and further ones go to the vector, so a clip on a single object needs no
        // allocation. Generation 0 marks the slot as empty.
        if (held_.target.id() == id ||
            std::any_of(heldMore_.begin(), heldMore_.end(), [&](const Held& h) { return h.target.id() == id; }))
            continue;
        (held_.target.id().generation == 0 ? held_ : heldMore_.emplace_back()).target = e.target;
    }
}

inline bool Animator::HeldPoseUnchanged() const {
    if (held_.target.id().generation == 0) return true;  // a clip without curves holds nothing
    if (!Unmoved(held_)) return false;
    for (const Held& h : heldMore_)
        if (!Unmoved(h)) return false;
    return true;
}

// Writes the end pose where it was disturbed, then records the resulting transforms for the next
// frame to compare with. The order matters: recording first would keep the disturbed pose as the
// right one. Whole transforms are recorded, so moving an axis the clip does not drive also leads
// back here once, without changing that axis.
void Animator::RestorePose() {
    const std::uint32_t entry = entries_;
    Hold(bindings_[static_cast<std::size_t>(settledClip_)], [&] { return entries_ == entry; });
    if (!holdsTransforms_ || entries_ != entry) return;
    poseKnown_ = true;
    auto keep = [&](Held& h) {
        const GameObject* go = h.target.get();
        if (!go) {
            // Without this object the pose cannot be confirmed by comparison, so later frames keep
            // coming through Hold(), which skips what is gone.
            poseKnown_ = false;
            return;
        }
        const Transform& t = *go->transform();
        h.position = t.localPosition;
        h.rotation = t.localRotation;
        h.scale = t.localScale;
    };
    if (held_.target.id().generation != 0) keep(held_);
    for (Held& h : heldMore_)
        keep(h);
}

// The watched transforms hold a pointer back to this animator and may outlive it.
Animator::~Animator() {
    Unwatch();
}

// Wakes the owner before the value changes. Waking adds up the frames slept through using the
// current speed, and those frames ran at the old one.
AnimatorSpeed& AnimatorSpeed::operator=(float value) {
    owner_->Wake();
    value_ = value;
    return *this;
}

void Animator::Unwatch() {
    Transform::Unwatch(held_.watch);
    for (Held& h : heldMore_)
        Transform::Unwatch(h.watch);
}

// Stops the per-frame calls and leaves a watch on each held transform, so that a write to one
// wakes the animator. Called only after EngineAnimate() has found the pose intact, so the held
// objects exist and get() is not null. The watches sit inside `held_` and `heldMore_`, which must
// not move while they are set.
[[gnu::noinline]] void Animator::Sleep() {
    auto watch = [this](Held& h) {
        h.watch.wrote = [](TransformWatch& w) { static_cast<Animator*>(w.owner)->Wake(); };
        h.watch.owner = this;
        h.target.get()->transform()->Watch(h.watch);
    };
    if (settledClip_ >= 0 && held_.target.id().generation != 0) {
        watch(held_);
        for (Held& h : heldMore_)
            watch(h);
    }
    // Remembers how many animate passes have gone by, so that CatchUp() can ask for exactly the
    // steps missed.
    sleptAt_ = engine().AnimatePassesAt(*this);
    asleep_ = true;
    PauseHook(FrameHook::Animate, true);
}

// Settles the clock first, then removes the watches and asks for frames again. The pose needs no
// work here: the next EngineAnimate() compares it and puts it back if it was disturbed.
void Animator::WakeUp() {
    CatchUp();
    asleep_ = false;
    Unwatch();
    PauseHook(FrameHook::Animate, false);
}

// The same additions, in the same order, as the settled step of each frame slept; the frames
// of a run have the same clocks, so the same step.
void Animator::CatchUp() {
    const std::uint64_t now = engine().AnimatePassesAt(*this);
    engine().ForEachAnimateStep(sleptAt_, now, [this](float dt, float unscaledDt, std::uint64_t frames) {
        const double step =
            static_cast<double>(updateMode == AnimatorUpdateMode::UnscaledTime ? unscaledDt : dt) * speed;
        if (step <= 0) return;
        fromStart_ = false;
        const double add = settledRate_ > 0 ? step * settledRate_ : 0;
        double t = time_;
        // Adds one frame at a time instead of multiplying, because rounding differs: 0.1 added ten
        // times to 0 gives 0.9999999999999999 and not 1. The clock thus ends up the same as if the
        // animator had stayed awake.
        for (std::uint64_t i = 0; i < frames; ++i)
            t += add;
        time_ = t;
    });
    // Moves the mark forward, so that a second call during the same sleep, as from
    // normalizedTime(), does not count these frames again.
    sleptAt_ = now;
}

// Takes the cheap path when settled and a full Advance() otherwise. `stepping_` is set around the
// parts that may run foreign code. After settling on a transform-only clip, the first frame
// records the pose through RestorePose(); a later frame that finds it unchanged can go to sleep.
void Animator::EngineAnimate(float dt, float unscaledDt) {
    if (!Sync()) return;
    const double step =
        static_cast<double>(updateMode == AnimatorUpdateMode::UnscaledTime ? unscaledDt : dt) * speed;
    if (step <= 0) return;
    if (settled_) {
        // The clock runs on and the last pose is held; bit for bit as it was held, putting it
        // back would write nothing.
        fromStart_ = false;
        time_ += settledRate_ > 0 ? step * settledRate_ : 0;
        // Nothing needs writing if the state has no clip, or if each held transform still has the
        // recorded bits. Whether the animator then sleeps is the engine's setting, read in
        // Rebind(); without it, this check runs each frame.
        if (settledClip_ < 0 || (holdsTransforms_ && poseKnown_ && HeldPoseUnchanged())) {
            if (sleeps_) Sleep();
            return;
        }
        stepping_ = true;
        RestorePose();
    } else {
        stepping_ = true;
        Advance(step);
    }
    stepping_ = false;
}

void Animator::Register(TypeRegistry& types) {
    types.Register<Animator>("Animator")
        .Field("controller", &Animator::controller_)
        .Field("speed", &Animator::speed)
        .Field("updateMode", &Animator::updateMode)
        .Field("keepStateOnDisable", &Animator::keepStateOnDisable)
        .Method("SetTrigger", &Animator::SetTriggerArg)
        .Method("ResetTrigger", &Animator::ResetTriggerArg)
        .Method("Play", &Animator::PlayArg);
}

void RegisterAnimationTypes(TypeRegistry& types) {
    Animation::Register(types);
    Animator::Register(types);
}

// ---- field codecs ----

namespace {

// Whole numbers are tested first because is_number() is true for them too: 3 arrives as an int and
// 3.0 as a float. Null gives the same empty argument as leaving "arg" out.
Result<MethodArg> ReadArg(const Json& a, LoadContext& ctx) {
    if (a.is_number_integer()) return MethodArg{a.get<int>()};
    if (a.is_number()) return MethodArg{a.get<float>()};
    if (a.is_boolean()) return MethodArg{a.get<bool>()};
    if (a.is_string()) return MethodArg{a.get<std::string>()};
    if (a.is_null()) return MethodArg{};
    return ctx.Fail("bad event argument " + a.dump());
}

// The time and value of one key: [t, v] or {"t": t, "v": v, ...}.
Result<std::pair<float, const Json*>> KeyParts(const Json& k, LoadContext& ctx) {
    // The value is returned as a pointer into the key's JSON, so it lasts as long as that
    // document. Its type is not checked here, as each kind of curve expects another.
    if (k.is_array() && k.size() == 2 && k[0].is_number()) return std::pair{k[0].get<float>(), &k[1]};
    if (k.is_object() && k.contains("t") && k["t"].is_number() && k.contains("v"))
        return std::pair{k["t"].get<float>(), &k["v"]};
    return ctx.Fail("expected a key [time, value] or {\"t\": time, \"v\": value}, got " + k.dump());
}

// Reads all keys before working out tangents, because a tangent depends on the neighbours in time
// order and the file may list keys in any order. A tangent given as "in" or "out" is kept; the
// interpolation fills in the others.
Result<void> ReadFloatCurve(const Json& keys, const std::string& interpolation, AnimationCurve& out,
                            LoadContext& ctx) {
    if (interpolation != "smooth" && interpolation != "linear" && interpolation != "step")
        return ctx.Fail("unknown interpolation '" + interpolation + "' (smooth, linear or step)");
    struct Read {
        Keyframe key;
        bool hasIn = false, hasOut = false;
    };
    std::vector<Read> read;
    for (const Json& k : keys) {
        auto parts = KeyParts(k, ctx);
        if (!parts.ok()) return parts.error();
        if (!parts->second->is_number()) return ctx.Fail("expected a number value, got " + k.dump());
        Read r;
        r.key.time = parts->first;
        r.key.value = parts->second->get<float>();
        if (k.is_object()) {
            for (auto res :
                 {ReadMember(k, "in", r.key.inTangent, ctx), ReadMember(k, "out", r.key.outTangent, ctx)})
                if (!res.ok()) return res;
            r.hasIn = k.contains("in");
            r.hasOut = k.contains("out");
        }
        read.push_back(r);
    }
    std::stable_sort(read.begin(), read.end(),
                     [](const Read& a, const Read& b) { return a.key.time < b.key.time; });
    std::vector<Keyframe> frames;
    for (std::size_t i = 0; i < read.size(); ++i) {
        Keyframe k = read[i].key;
        auto slope = [&](std::size_t a, std::size_t b) {
            const float span = read[b].key.time - read[a].key.time;
            return span > 0 ? (read[b].key.value - read[a].key.value) / span : 0.0f;
        };
        float in = 0, out = 0;
        // Keys (0, 0), (1, 2) and (3, 0): "linear" gives the middle key an in slope of 2 and an
        // out slope of -1, which makes a corner. "smooth" gives it the slope from first to last on
        // both sides, here 0. "step" passes through the smooth branch, but Evaluate() does not use
        // tangents of stepped keys.
        if (interpolation == "linear") {
            in = i > 0 ? slope(i - 1, i) : 0;
            out = i + 1 < read.size() ? slope(i, i + 1) : 0;
        } else if (i > 0 && i + 1 < read.size()) {
            in = out = slope(i - 1, i + 1);
        }
        if (!read[i].hasIn) k.inTangent = in;
        if (!read[i].hasOut) k.outTangent = out;
        k.stepped = interpolation == "step";
        frames.push_back(k);
    }
    out.SetKeys(std::move(frames));
    return Ok();
}

// Keeps the order of the file; SetSpriteCurve() and SetBoolCurve() sort afterwards. On an error
// `out` holds the keys read so far, and the callers throw it away.
template <typename K, typename ReadValue>
Result<void> ReadDiscreteKeys(const Json& keys, std::vector<K>& out, LoadContext& ctx,
                              ReadValue&& readValue) {
    for (const Json& k : keys) {
        auto parts = KeyParts(k, ctx);
        if (!parts.ok()) return parts.error();
        K key;
        key.time = parts->first;
        auto r = readValue(*parts->second, key);
        if (!r.ok()) return r;
        out.push_back(key);
    }
    return Ok();
}

// Which kind of curve a "curves" entry is: by its values, or a bool property given numbers.
enum class CurveKind { Float, Sprite, Bool };

// The first key decides for the whole curve, so a later key of another type fails in the reader
// chosen here. The list must not be empty. A malformed first key mostly falls through to Float,
// whose reader then reports it.
CurveKind KindOf(const Json& keys, const std::string& property, LoadContext& ctx) {
    const Json& k = keys.front();
    const Json* v = k.is_array() && k.size() == 2      ? &k[1]
                    : k.is_object() && k.contains("v") ? &k["v"]
                                                       : nullptr;
    if (v && (v->is_string() || v->is_null())) return CurveKind::Sprite;
    if (v && v->is_boolean()) return CurveKind::Bool;
    if (ctx.engine().Module<AnimationSystem>().FindBoolProperty(property)) return CurveKind::Bool;
    return CurveKind::Float;
}

// Reads one curve and hands it to the clip's setter for its kind. As those replace by path and
// property, a second entry for the same target and kind in the file wins over the first.
Result<void> ReadCurve(const Json& cj, AnimationClip& clip, LoadContext& ctx) {
    if (!cj.is_object() || !cj.contains("property") || !cj["property"].is_string())
        return ctx.Fail("a curve needs a \"property\", got " + cj.dump());
    const std::string property = cj["property"].get<std::string>();
    std::string path;
    if (auto r = ReadMember(cj, "path", path, ctx); !r.ok()) return r;
    if (!cj.contains("keys") || !cj["keys"].is_array() || cj["keys"].empty())
        return ctx.Fail("curve '" + property + "' needs a non-empty \"keys\" list");
    const Json& keys = cj["keys"];
    auto named = [&](Result<void> r) -> Result<void> {
        if (!r.ok()) return Error{r.error().message + " (curve '" + property + "')"};
        return r;
    };
    switch (KindOf(keys, property, ctx)) {
        case CurveKind::Sprite: {
            std::vector<SpriteKey> out;
            auto r = ReadDiscreteKeys(keys, out, ctx, [&](const Json& v, SpriteKey& k) {
                return FieldCodec<SpriteRef>::Read(v, k.sprite, ctx);
            });
            if (!r.ok()) return named(r);
            clip.SetSpriteCurve(path, property, std::move(out));
            return Ok();
        }
        case CurveKind::Bool: {
            std::vector<BoolKey> out;
            auto r = ReadDiscreteKeys(keys, out, ctx, [&](const Json& v, BoolKey& k) {
                return FieldCodec<bool>::Read(v, k.value, ctx);
            });
            if (!r.ok()) return named(r);
            clip.SetBoolCurve(path, property, std::move(out));
            return Ok();
        }
        case CurveKind::Float: {
            AnimationCurve curve;
            auto interpolation = TextMember(cj, "interpolation", "smooth", ctx);
            if (!interpolation.ok()) return named(interpolation.error());
            auto r = ReadFloatCurve(keys, *interpolation, curve, ctx);
            if (!r.ok()) return named(r);
            clip.SetCurve(path, property, std::move(curve));
            return Ok();
        }
    }
    return Ok();
}

}  // namespace

// Reads into a fresh clip and moves it over `v` at the end, so a failed read leaves `v` untouched.
// The name is carried over first, which is how Parse() gives a clip its default name; other fields
// missing from the JSON get a new clip's defaults and not what `v` held.
Result<void> FieldCodec<AnimationClip>::Read(const Json& j, AnimationClip& v, LoadContext& ctx) {
    if (!j.is_object()) return ctx.Fail("a clip must be a JSON object, got " + j.dump());
    AnimationClip clip;
    clip.name = v.name;
    for (auto r : {ReadMember(j, "name", clip.name, ctx), ReadMember(j, "duration", clip.duration, ctx),
                   ReadMember(j, "loop", clip.loop, ctx), ReadMember(j, "speed", clip.speed, ctx)})
        if (!r.ok()) return r;
    if (j.contains("curves")) {
        if (!j["curves"].is_array()) return ctx.Fail("\"curves\" must be a list");
        for (const Json& cj : j["curves"])
            if (auto r = ReadCurve(cj, clip, ctx); !r.ok()) return r;
    }
    if (j.contains("events")) {
        if (!j["events"].is_array()) return ctx.Fail("\"events\" must be a list");
        for (const Json& ej : j["events"]) {
            if (!ej.is_object() || !ej.contains("method") || !ej["method"].is_string() ||
                !ej.contains("time") || !ej["time"].is_number())
                return ctx.Fail("an event needs a \"time\" and a \"method\", got " + ej.dump());
            MethodArg arg;
            if (ej.contains("arg")) {
                auto a = ReadArg(ej["arg"], ctx);
                if (!a.ok()) return a.error();
                arg = std::move(*a);
            }
            clip.AddEvent(ej["time"].get<float>(), ej["method"].get<std::string>(), std::move(arg));
        }
    }
    v = std::move(clip);
    return Ok();
}

// Reads into a plain float and then assigns, so that the owner is woken by the assignment and a
// failed read changes nothing.
Result<void> FieldCodec<AnimatorSpeed>::Read(const Json& j, AnimatorSpeed& v, LoadContext& ctx) {
    float value = v;
    auto r = FieldCodec<float>::Read(j, value, ctx);
    if (r.ok()) v = value;
    return r;
}

// Null takes the controller away. A path goes through LoadController(), so animators naming the
// same path share one controller and it is parsed once.
Result<void> FieldCodec<AnimatorControllerRef>::Read(const Json& j, AnimatorControllerRef& v,
                                                     LoadContext& ctx) {
    if (j.is_null()) {
        v = nullptr;
        return Ok();
    }
    if (!j.is_string()) return ctx.Fail("expected a controller path (\"anims/piece\"), got " + j.dump());
    auto loaded = ctx.engine().Module<AnimationSystem>().LoadController(j.get<std::string>());
    if (!loaded.ok()) return ctx.Fail(loaded.error().message);
    v = *loaded;
    return Ok();
}

const std::vector<std::pair<AnimatorUpdateMode, const char*>>& EnumNames<AnimatorUpdateMode>::Get() {
    static const std::vector<std::pair<AnimatorUpdateMode, const char*>> names{
        {AnimatorUpdateMode::Normal, "Normal"}, {AnimatorUpdateMode::UnscaledTime, "UnscaledTime"}};
    return names;
}

}  // namespace fern
