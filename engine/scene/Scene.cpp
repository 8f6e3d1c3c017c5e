/*
 * Implements the object tree: reusable object ids, transform maths and parenting, activation, and
 * messages sent to components by name. World values are worked out from local ones by walking up
 * the parents on each call, so a change to a parent shows in its children without an update pass.
 * Changes to the tree are passed to the Engine, which holds the list of root objects: Touch marks
 * the object and ActivateTree follows a new parent or active flag. Child lists must not change
 * while their walking_ count is set. Objects under construction skip activation.
 */
#include "engine/scene/Scene.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>

#include "engine/engine/Engine.h"

namespace fern {

// ---- ObjectTable ----

ObjectId ObjectTable::Add(Object* object) {
    std::uint32_t index;
    // Takes the slot freed last, if there is one. Its generation was raised in Remove, so ids
    // handed out for the earlier object no longer match.
    if (!free_.empty()) {
        index = free_.back();
        free_.pop_back();
    } else {
        index = static_cast<std::uint32_t>(entries_.size());
        entries_.push_back({});
    }
    entries_[index].object = object;
    ++live_;
    return {index, entries_[index].generation};
}

void ObjectTable::Remove(ObjectId id) {
    // A stale id is ignored, so removing the same id twice cannot put its slot on the free list
    // twice.
    if (id.index >= entries_.size() || entries_[id.index].generation != id.generation) return;
    Entry& e = entries_[id.index];
    e.object = nullptr;
    // Skips 0 when the counter wraps, so a freed slot never carries generation 0.
    if (++e.generation == 0) e.generation = 1;
    free_.push_back(id.index);
    --live_;
}

// ---- Transform ----

Transform::Transform() {
    // Gives each local field its byte offset in the Transform plus one, so no field is marked 0; a
    // field at offset 8 gets 9. The result is 8 bits wide, so these fields must start no later
    // than offset 254.
    auto at = [this](const void* value) {
        return static_cast<std::uint8_t>(static_cast<const char*>(value) - reinterpret_cast<const char*>(this) + 1);
    };
    localPosition.at_ = at(&localPosition);
    localRotation.at_ = at(&localRotation);
    localScale.at_ = at(&localScale);
}

Transform::~Transform() {
    // Detaches the watches without calling them. With `on` null, a later Unwatch returns at once
    // instead of reaching into the destroyed Transform.
    while (TransformWatch* w = watch_) {
        watch_ = w->next;
        w->on = nullptr;
        w->next = nullptr;
    }
}

// The watch is itself the list node, so nothing is allocated, but it must stay at its address
// while it is on. It can be on one Transform at a time.
void Transform::Watch(TransformWatch& watch) {
    Check(watch.on == nullptr, "a Transform watch is on already");
    watch.on = this;
    watch.next = watch_;
    watch_ = &watch;
    MarkWatched(true);
}

void Transform::Unwatch(TransformWatch& watch) {
    if (!watch.on) return;
    // Walks the links rather than the nodes, so removing the first watch needs no special case.
    for (TransformWatch** link = &watch.on->watch_; *link; link = &(*link)->next)
        if (*link == &watch) {
            *link = watch.next;
            break;
        }
    if (!watch.on->watch_) watch.on->MarkWatched(false);
    watch.on = nullptr;
    watch.next = nullptr;
}

// Every watch goes off before any is told, so a watcher may turn its others off meanwhile.
void Transform::Wrote(Transform& t) {
    // Watches fire once: the list is taken off before the calls, and a watcher that wants the next
    // write must call Watch again. Such a call goes onto the new list and is not told in this
    // round.
    TransformWatch* first = std::exchange(t.watch_, nullptr);
    t.MarkWatched(false);
    // Unwatch returns early when `on` is null, which keeps it from cutting the `next` links this
    // local list still needs. A watch turned off that way is still told.
    for (TransformWatch* w = first; w; w = w->next)
        w->on = nullptr;
    while (TransformWatch* w = first) {
        // The successor is read and the link cleared before the call, since the watcher may put
        // `w` on a new list.
        first = w->next;
        w->next = nullptr;
        w->wrote(*w);
    }
}

Transform::Matrix Transform::LocalMatrix() const {
    const float r = localRotation * kDeg2Rad;
    // Most objects are not turned: sin(±0) is ±0 and cos(±0) is 1, no call needed.
    const float cs = r == 0 ? 1.0f : std::cos(r), sn = r == 0 ? r : std::sin(r);
    Matrix m;
    // Scales first, then turns: (a, b) is where the x axis goes and (c, d) the y axis. With 90
    // degrees and scale (2, 3), a = 0, b = 2, c = -3, d = 0, so (1, 0) becomes (0, 2).
    m.a = cs * localScale.x;
    m.b = sn * localScale.x;
    m.c = -sn * localScale.y;
    m.d = cs * localScale.y;
    m.tx = localPosition.x;
    m.ty = localPosition.y;
    m.tz = localPosition.z;
    m.sz = localScale.z;
    return m;
}

// Applies `m` first and `q` second, so the parent goes in as `q`; swapping them gives another
// result. Depth has only offset and scale: q.tz = 10, q.sz = 2 and m.tz = 3 give 16.
Transform::Matrix Transform::Matrix::Compose(const Matrix& q, const Matrix& m) {
    Matrix r;
    r.a = q.a * m.a + q.c * m.b;
    r.b = q.b * m.a + q.d * m.b;
    r.c = q.a * m.c + q.c * m.d;
    r.d = q.b * m.c + q.d * m.d;
    r.tx = q.a * m.tx + q.c * m.ty + q.tx;
    r.ty = q.b * m.tx + q.d * m.ty + q.ty;
    r.tz = q.tz + q.sz * m.tz;
    r.sz = q.sz * m.sz;
    return r;
}

Transform::Matrix Transform::LocalToWorld() const {
    Matrix m = LocalMatrix();
    for (const Transform* p = parent_; p; p = p->parent_)
        m = Matrix::Compose(p->LocalMatrix(), m);
    return m;
}

Vector3 Transform::position() const {
    const Matrix m = LocalToWorld();
    return {m.tx, m.ty, m.tz};
}

Vector3 Transform::InverseTransformPoint(Vector3 world) const {
    const Matrix m = LocalToWorld();
    const float det = m.a * m.d - m.b * m.c;
    // A zero scale on any axis cannot be undone, so the result is the zero vector instead of a
    // division by zero. SetPosition then places the child at its parent's origin.
    if (std::fabs(det) < 1e-12f || std::fabs(m.sz) < 1e-12f) return {};
    const float x = world.x - m.tx, y = world.y - m.ty;
    return {(m.d * x - m.c * y) / det, (-m.b * x + m.a * y) / det, (world.z - m.tz) / m.sz};
}

void Transform::SetPosition(Vector3 world) {
    if (!parent_) {
        localPosition = world;
        return;
    }
    localPosition = parent_->InverseTransformPoint(world);
}

// Plain sum of the angles up the chain; scales play no part and nothing is wrapped, so 270 under
// 180 gives 450.
float Transform::rotation() const {
    float r = localRotation;
    for (const Transform* p = parent_; p; p = p->parent_)
        r += p->localRotation;
    return r;
}

void Transform::SetRotation(float degrees) {
    localRotation = degrees - (parent_ ? parent_->rotation() : 0.0f);
}

// Multiplies axis by axis and ignores rotation: under a parent scaled (2, 1) and turned by 90
// degrees, the child's x is still doubled.
Vector3 Transform::lossyScale() const {
    Vector3 s = localScale;
    for (const Transform* p = parent_; p; p = p->parent_)
        s = {s.x * p->localScale.x, s.y * p->localScale.y, s.z * p->localScale.z};
    return s;
}

Vector3 Transform::TransformPoint(Vector3 local) const {
    return LocalToWorld().Apply(local);
}

Vector3 Transform::up() const {
    const float r = rotation() * kDeg2Rad;
    return {-std::sin(r), std::cos(r), 0};
}

Vector3 Transform::right() const {
    const float r = rotation() * kDeg2Rad;
    return {std::cos(r), std::sin(r), 0};
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
    if (parent == parent_) return;
    for (const Transform* p = parent; p; p = p->parent_)
        Check(p != this, "SetParent would make a cycle");
    // Both child lists are checked before anything is altered, so a failed check leaves the tree
    // as it was.
    Check(!parent_ || parent_->walking_ == 0, "children changed while they are being walked");
    Check(!parent || parent->walking_ == 0, "children changed while they are being walked");
    // These must be read before parent_ changes, because they are worked out through the old
    // parents.
    const Vector3 wp = position();
    const float wr = rotation();
    const Vector3 ws = lossyScale();
    GameObject* go = owner_;
    Engine& engine = go->engine();
    engine.Touch(*go);  // for the old parent
    if (parent_) {
        std::erase(parent_->children_, this);
    } else {
        // An object is listed either in its parent's children_ or, without a parent, in the
        // engine's roots_; the move keeps it in just one of them.
        std::erase(engine.roots_, go);
    }
    parent_ = parent;
    if (parent_) {
        parent_->children_.push_back(this);
    } else {
        // An object that becomes a root joins the active scene; one given a parent keeps its
        // scene_ here.
        go->scene_ = engine.activeScene_;
        engine.roots_.push_back(go);
    }
    engine.Touch(*go);  // for the new one
    if (worldPositionStays) {
        // The setters convert through the new parent_, so they must run after the move. Without
        // worldPositionStays the local values stay and the object shifts with its new parent.
        SetPosition(wp);
        SetRotation(wr);
        const Vector3 ps = parent_ ? parent_->lossyScale() : Vector3::one();
        // A parent scale of almost zero cannot be divided out, so the world scale is used as it
        // is. Otherwise a world scale of 6 under 2 becomes 3.
        auto div = [](float a, float b) { return std::fabs(b) < 1e-12f ? a : a / b; };
        localScale = {div(ws.x, ps.x), div(ws.y, ps.y), div(ws.z, ps.z)};
    }
    if (!go->constructing_) engine.ActivateTree(*go, parent_ ? parent_->owner_->activeInHierarchy() : true);
}

// Takes one name per level and looks only at direct children. An empty path gives this Transform,
// and a trailing slash is ignored.
Transform* Transform::Find(std::string_view path) const {
    const Transform* cur = this;
    while (!path.empty()) {
        const auto slash = path.find('/');
        const std::string_view part = path.substr(0, slash);
        const Transform* next = nullptr;
        for (Transform* c : cur->children_)
            if (c->owner_->name == part) {
                // The first child of that name is final, with no backtracking: if two children are
                // called "A" and only the second has "B", then "A/B" gives null.
                next = c;
                break;
            }
        if (!next) return nullptr;
        cur = next;
        if (slash == std::string_view::npos) break;
        path.remove_prefix(slash + 1);
    }
    return const_cast<Transform*>(cur);
}

int Transform::GetSiblingIndex() const {
    if (!parent_) return 0;
    auto it = std::find(parent_->children_.begin(), parent_->children_.end(), this);
    return static_cast<int>(it - parent_->children_.begin());
}

void Transform::SetSiblingIndex(int index) {
    if (!parent_) return;
    Check(parent_->walking_ == 0, "children changed while they are being walked");
    owner_->engine().Touch(*owner_);
    auto& v = parent_->children_;
    std::erase(v, this);
    // The limit is the size after removal, so an index that is too large means last. With A, B, C,
    // moving A to 2 leaves B, C and inserts at the end: B, C, A.
    const auto at = static_cast<std::size_t>(std::clamp(index, 0, static_cast<int>(v.size())));
    v.insert(v.begin() + static_cast<std::ptrdiff_t>(at), this);
}

// ---- GameObject ----

GameObject::GameObject() {
    transform_.owner_ = this;
}
GameObject::~GameObject() = default;

void GameObject::SetActive(bool active) {
    if (activeSelf_ == active) return;
    activeSelf_ = active;
    // During construction only the flag is stored; activation is not started from here.
    if (constructing_) return;
    const Transform* p = transform_.parent_;
    engine().ActivateTree(*this, p ? p->owner_->activeInHierarchy() : true);
}

ObjectTag& ObjectTag::operator=(std::string value) {
    if (value == value_) return *this;
    // The new value is in place before Retag runs, so the old one is kept aside and passed along.
    const std::string old = std::exchange(value_, std::move(value));
    owner_->engine().Retag(*owner_, old);
    return *this;
}

Component* GameObject::AddComponent(std::unique_ptr<Component> c) {
    Component* raw = c.get();
    // The type is read through the object, giving its real class rather than Component, and before
    // the move empties `c`.
    const std::type_index type = typeid(*raw);
    Attach(std::move(c), type);
    return raw;
}

void GameObject::Attach(std::unique_ptr<Component> c, std::type_index type) {
    engine().AttachComponent(*this, std::move(c), type);
}

// Reaches this object's own components only and, unlike BroadcastMessage, does not ask whether the
// object is active.
int GameObject::SendMessage(std::string_view method) {
    int calls = 0;
    // Uses an index and asks for the size each time, because a called method may add components
    // and move the vector's storage.
    for (std::size_t i = 0; i < components_.size(); ++i) {
        Component* c = components_[i].get();
        if (c->destroying_ || !c->classInfo_) continue;
        if (c->classInfo_->Invoke(*c, method)) ++calls;
    }
    return calls;
}

namespace {

using MethodFn = std::function<void(Component&, const MethodArg&)>;

// The handler of one message in each class met during a broadcast, looked up by name once per
// class: a broadcast over the board meets a few classes on hundreds of objects.
class MessageHandlers {
public:
    explicit MessageHandlers(std::string_view method) : method_(method) {}
    const MethodFn* For(const ClassInfo& info) {
        for (std::size_t i = 0; i < n_; ++i)
            if (known_[i].info == &info) return known_[i].fn;
        // A class without the method is remembered too, as a null fn, so it is not searched for
        // again.
        const auto it = info.methods.find(method_);
        const MethodFn* fn = it == info.methods.end() ? nullptr : &it->second;
        // Once the table is full, further classes are looked up on every meeting; that is slower
        // but gives the same answer.
        if (n_ < std::size(known_)) known_[n_++] = {&info, fn};
        return fn;
    }

private:
    struct Known {
        const ClassInfo* info;
        const MethodFn* fn;
    };
    std::string_view method_;
    // Left uninitialised; only the first n_ entries may be read.
    Known known_[24];
    std::size_t n_ = 0;
};

}  // namespace

int GameObject::BroadcastMessage(std::string_view method) {
    // Depth first as a recursion would go: an object is sent the message if it is active when
    // its turn comes, and its children are those it has right after its own components answered.
    MessageHandlers handlers(method);
    const MethodArg none{};
    int calls = 0;
    std::vector<GameObject*> stack{this};
    while (!stack.empty()) {
        GameObject* go = stack.back();
        stack.pop_back();
        // Tested when the object is taken off the stack, so an earlier handler can still switch it
        // off. Its children are then not pushed, and the whole branch is passed over.
        if (!go->activeInHierarchy_) continue;
        for (std::size_t i = 0; i < go->components_.size(); ++i) {
            Component* c = go->components_[i].get();
            if (c->destroying_ || !c->classInfo_) continue;
            if (const MethodFn* fn = handlers.For(*c->classInfo_)) {
                (*fn)(*c, none);
                ++calls;
            }
        }
        const std::vector<Transform*>& kids = go->transform_.children_;
        // Pushed in reverse because the stack hands back the last one first: for children B, C it
        // pushes C, then B, and B is visited first.
        for (auto it = kids.rbegin(); it != kids.rend(); ++it)
            stack.push_back((*it)->owner_);
    }
    return calls;
}

// ---- Component ----

Transform* Component::transform() const {
    return owner_->transform();
}
const std::string& Component::name() const {
    return owner_->name;
}
bool Component::isActiveAndEnabled() const {
    return enabled_ && owner_ && owner_->activeInHierarchy();
}

void Component::SetEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    // While the object is under construction the engine only refreshes its live state for the
    // component; the change of `enabled` is not announced.
    if (owner_ && !owner_->constructing_) engine().ComponentEnabledChanged(*this);
    else if (owner_) engine().RefreshLive(*this);
}

void Component::PauseHook(FrameHook h, bool paused) {
    // One bit per hook in an 8-bit mask, so FrameHook values must stay in 0 to 7. Hook 2 uses bit
    // value 4: pausing it turns 1 into 5, and resuming turns 5 back into 1.
    const auto bit = static_cast<std::uint8_t>(1u << static_cast<unsigned>(h));
    if (HookPaused(h) == paused) return;
    paused_ = paused ? static_cast<std::uint8_t>(paused_ | bit) : static_cast<std::uint8_t>(paused_ & ~bit);
    if (owner_) engine().RefreshLive(*this);
}

RoutineHandle Component::StartRoutine(Routine routine) {
    // Refused with an empty handle when the object is inactive or being destroyed. A component
    // without an owner is refused silently, as its engine is reached only when there is an owner.
    if (!owner_ || !owner_->activeInHierarchy() || owner_->destroying_) {
        if (owner_) engine().log.Warning("routine not started: object '" + owner_->name + "' is inactive");
        return {};
    }
    // The routine is tied to this component and to the object's id. Both tallies are passed by
    // address, so their owners can tell whether routines exist without a search.
    return engine().routines.Start(std::move(routine), this, owner_->id().Packed(), &routineTally_,
                                   &owner_->routineTally_);
}

void Component::StopRoutine(RoutineHandle h) {
    engine().routines.Stop(h);
}
void Component::StopAllRoutines() {
    // A zero tally is taken to mean no routines, which spares the search by owner.
    if (routineTally_) engine().routines.StopOwner(this);
}
std::size_t Component::RoutineCount() const {
    return routineTally_ ? engine().routines.CountOwner(this) : 0;
}

}  // namespace fern
