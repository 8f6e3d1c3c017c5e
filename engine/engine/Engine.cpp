/*
 * Owns the game objects and their components and drives them through one frame after another. An
 * attached component joins per-hook lists, each a row of pointers beside a row of live bytes, and
 * a start queue sorted by creation order. The walks in Frame go by those bytes, so a change to
 * enabled state, activity or destruction has to update them. Destroy files a request by id, and
 * the removal with its OnDisable and OnDestroy calls happens near the end of Frame, when no list
 * is being walked. Copies are built inactive, get their references remapped and are awakened last.
 */
#include "engine/engine/Engine.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "engine/anim/Animation.h"
#include "engine/services/Rewards.h"
#include "engine/ui/UI.h"

namespace fern {

const ObjectTable* EngineObjects(const Engine* engine) {
    return engine ? &engine->objects : nullptr;
}

namespace {
constexpr std::string_view kUntagged = "Untagged";

// Register hands out rising serials, so this order is creation order. The tag lists are kept
// sorted by it, which lets them be searched by halving.
bool BySerial(const GameObject* a, const GameObject* b) {
    return a->serial() < b->serial();
}
}  // namespace

// The scheduler receives the addresses of three clock fields, not their values, so it sees what
// Frame writes there, including the fixed time put into time.time during a fixed step. Both random
// streams derive from config.seed but start from different seeds.
Engine::Engine(EngineConfig config)
    : random(config.seed),
      cosmetic(config.seed ^ 0x9E3779B97F4A7C15ull),
      routines(Scheduler::Clocks{&time.time, &time.realtimeSinceStartup, &time.frameCount}) {
    log.echo = config.echoLog;
    lean_ = config.lean;
    animatorsSleep_ = config.animatorsSleep;
    // Scene 0 exists from the start; UnloadScene falls back to it when the active scene goes.
    scenes_.push_back({"main", true});
    prefs.OpenInMemory();
    services.FillMissingWithFakes();
    SpriteRenderer::Register(types);
    MaskArea::Register(types);
    LineRenderer::Register(types);
    ParticleSystem::Register(types);
    Camera::Register(types);
    AudioSource::Register(types);
    CircleCollider2D::Register(types);
    BoxCollider2D::Register(types);
    Rigidbody2D::Register(types);
    RegisterAnimationTypes(types);
    RegisterUiTypes(types);
    RegisterRewardTypes(types);
    // These hooks capture this, so the engine must stay at one address for its whole life. The
    // recorder advances by capped real time and therefore keeps its pace when timeScale changes.
    frameStartHooks.push_back([this] {
        http.Poll();
        audio.recorder().Advance(time.unscaledDeltaTime);
    });
    fixedStepHooks.push_back([this](float dt) { physics.Step(dt); });
    drawHooks.push_back([this] { graphics.DrawFrame(); });
}

Engine::~Engine() {
    // Tear down without running game hooks: the game is gone, only memory is released.
    for (auto& o : owned_)
        for (auto& c : o->components_)
            if (c->routineTally_) routines.StopOwner(c.get());
    // The hook lists, the start queue and roots_ hold plain pointers to what owned_ owns, so they
    // are emptied before the objects are freed.
    for (HookList& l : lists_) {
        l.items.clear();
        l.live.clear();
    }
    startQueue_.clear();
    roots_.clear();
    owned_.clear();
}

// Objects and components share one serial counter. A serial is not reused after a removal, so
// sorted lists can append new entries without sorting again.
void Engine::Register(Object& o) {
    o.engine_ = this;
    o.id_ = objects.Add(&o);
    o.serial_ = ++nextSerial_;
}

// ---- objects ----

GameObject* Engine::NewObject(std::string name, Transform* parent, bool deferred) {
    auto go = std::unique_ptr<GameObject>(new GameObject());
    GameObject* raw = go.get();
    raw->name = std::move(name);
    // A deferred object counts as under construction and inactive: components attached to it get
    // no Awake or OnEnable until Awaken walks the tree.
    raw->constructing_ = deferred;
    Register(*raw);
    // Remembers the place in owned_, so RemoveObject can take the object out without a search.
    raw->storeIndex_ = owned_.size();
    owned_.push_back(std::move(go));
    if (parent) {
        Check(parent->walking_ == 0, "children changed while they are being walked");
        raw->transform_.parent_ = parent;
        parent->children_.push_back(&raw->transform_);
        raw->activeInHierarchy_ = !deferred && parent->owner_->activeInHierarchy_;
    } else {
        // A scene number is given to roots here; UnloadScene looks at roots and takes their
        // children along with them.
        raw->scene_ = activeScene_;
        roots_.push_back(raw);
        raw->activeInHierarchy_ = !deferred;
    }
    Touch(*raw);
    return raw;
}

GameObject* Engine::CreateObject(std::string name, Transform* parent) {
    return NewObject(std::move(name), parent, false);
}

GameObject* Engine::CreateDeferred(std::string name, Transform* parent) {
    return NewObject(std::move(name), parent, true);
}

// All bookkeeping comes first and game code last: by the time Awake runs, the component has its
// owner, id, class entry, list slots and place in the start queue, so Awake may itself add, enable
// or disable components.
void Engine::AttachComponent(GameObject& go, std::unique_ptr<Component> c, std::type_index type) {
    Touch(go);
    Component* raw = c.get();
    raw->owner_ = &go;
    const std::type_info& dynamicType = typeid(*raw);
    // The address of the type_info is a quick key. The entry behind it is found by type_index, so
    // two type_info objects of one class still lead to the same entry.
    KnownClass& known = knownClasses_[&dynamicType];
    if (!known.entry) known.entry = &byClass_[std::type_index(dynamicType)];
    // CloneTree fills classInfo_ before attaching, and a copy keeps that value.
    if (!raw->classInfo_) {
        if (type != std::type_index(dynamicType)) {
            raw->classInfo_ = types.Find(type);
        } else {
            // The looked-up class info is kept until types.version() changes, then fetched again.
            // This shortcut serves just the case where the given type is the dynamic one.
            if (known.types != types.version()) {
                known.info = types.Find(type);
                known.types = types.version();
            }
            raw->classInfo_ = known.info;
        }
    }
    raw->order_ = nextOrder_++;
    Register(*raw);
    // Objects carry a few components: room for them at the first spares the growing steps.
    if (go.components_.capacity() == 0) go.components_.reserve(4);
    go.components_.push_back(std::move(c));
    AddToList(FrameHook::All, *raw);
    ClassEntry& cls = *known.entry;
    raw->class_ = &cls;
    // Appending keeps the class list sorted by serial, since this component has just received the
    // highest one. RemoveFromLists depends on that order.
    cls.items.push_back(raw);
    // Takes over the hooks already known to be missing in this class, so the loop below leaves
    // those lists alone.
    raw->lacks_ |= cls.lacks;
    for (FrameHook h : {FrameHook::FixedUpdate, FrameHook::Update, FrameHook::LateUpdate})
        if (!raw->LacksHook(h)) AddToList(h, *raw);
    if (raw->hooks_ & static_cast<std::uint8_t>(EngineHook::Animate)) AddToList(FrameHook::Animate, *raw);
    QueueStart(*raw);
    if (!go.constructing_ && go.activeInHierarchy_) {
        RunAwake(*raw);
        // The flags are read after Awake, which may have switched the component off. If Awake
        // caused OnEnable to run already, RunEnable returns without a second call.
        if (raw->enabled_ && !raw->destroying_) RunEnable(*raw);
    }
}

// The flag is set before the call, so a hook that leads back here does not run Awake twice.
// RunEnable and RunDisable follow the same pattern.
void Engine::RunAwake(Component& c) {
    if (c.awoken_) return;
    c.awoken_ = true;
    c.Awake();
}

void Engine::RunEnable(Component& c) {
    if (c.onEnableCalled_) return;
    c.onEnableCalled_ = true;
    c.OnEnable();
}

// OnDisable runs just for a component whose OnEnable has run, so the two alternate even when
// several paths ask for a disable.
void Engine::RunDisable(Component& c) {
    if (!c.onEnableCalled_) return;
    c.onEnableCalled_ = false;
    c.OnDisable();
}

// ---- the hook lists and the start queue ----

void Engine::AddToList(FrameHook h, Component& c) {
    HookList& l = List(h);
    // The component keeps its index in each list, which lets RefreshLive and DropHook reach its
    // entry directly. Whoever moves an entry must write the new index back, as CompactLists does.
    c.slots_[static_cast<std::size_t>(h)] = static_cast<std::uint32_t>(l.items.size());
    l.items.push_back(&c);
    l.live.push_back(Runs(c) && !c.HookPaused(h) ? 1 : 0);
}

bool Engine::Runs(const Component& c) {
    return !c.destroying_ && c.enabled_ && c.owner_->activeInHierarchy_;
}

// Has to follow a change to enabled_, destroying_, the owner's activity or a hook's paused state.
// A stale 0 would make the walks skip a component that should run.
void Engine::RefreshLive(Component& c) {
    const bool runs = Runs(c);
    for (std::size_t h = 0; h < std::size(lists_); ++h)
        if (const std::uint32_t slot = c.slots_[h]; slot != Component::kNoSlot)
            lists_[h].live[slot] = runs && !c.HookPaused(static_cast<FrameHook>(h)) ? 1 : 0;
}

void Engine::RefreshLive(GameObject& go) {
    for (const auto& c : go.components_)
        RefreshLive(*c);
}

void Engine::DropHook(FrameHook h, Component& c) {
    std::uint32_t& slot = c.slots_[static_cast<std::size_t>(h)];
    if (slot == Component::kNoSlot) return;
    // The entry becomes null instead of being erased: erasing would shift later entries, making
    // their stored slots wrong and upsetting a walk in progress.
    List(h).items[slot] = nullptr;
    List(h).live[slot] = 0;
    ++List(h).holes;
    slot = Component::kNoSlot;
}

// A class that turned out not to have a hook: this component leaves that hook's list at once,
// the others of its class already listed at the end of the frame (one pass for every class
// found in the frame), and components of it made later never join.
void Engine::DropLackingClass(FrameHook h, Component& c) {
    c.class_->lacks |= c.lacks_;
    DropHook(h, c);
    // Just a mark, because this is called from inside a walk of the same list; CompactLists does
    // the pass once the walks are over.
    List(h).purge = true;
}

void Engine::RemoveFromLists(Component& c) {
    if (c.class_) {
        std::vector<Component*>& items = c.class_->items;
        // Searches by serial and then compares the pointer, so a component that is not listed
        // leaves the list unchanged.
        const auto at = std::lower_bound(items.begin(), items.end(), &c, [](const Component* a, const Component* b) {
            return a->serial() < b->serial();
        });
        if (at != items.end() && *at == &c) items.erase(at);
    }
    for (std::size_t h = 0; h < std::size(lists_); ++h)
        DropHook(static_cast<FrameHook>(h), c);
    UnqueueStart(c);
}

// A hole costs the walk one byte, closing them costs a pass over the whole list: lists are
// closed up once a good share of them is holes, or when a class left them.
void Engine::CompactLists() {
    for (std::size_t h = 0; h < std::size(lists_); ++h) {
        HookList& l = lists_[h];
        // With 100 entries, 40 holes give 160, below 164, and the list is left alone; 41 give 164
        // and it is closed up. A list under 22 entries never gets there through holes alone. A
        // purge goes ahead at any size.
        if (!l.purge && (l.holes == 0 || l.holes * 4 < l.items.size() + 64)) continue;
        const auto hook = static_cast<FrameHook>(h);
        std::size_t n = 0;
        for (std::size_t i = 0; i < l.items.size(); ++i) {
            Component* c = l.items[i];
            if (!c) continue;
            // Components listed before the class was found to lack a hook learn it here, and the
            // next test drops them.
            if (l.purge) c->lacks_ |= c->class_->lacks;
            if (l.purge && c->LacksHook(hook)) {
                c->slots_[h] = Component::kNoSlot;
                continue;
            }
            // Entries move down within the same arrays. n never passes i, so no entry is
            // overwritten before it has been read, and the order of the survivors is kept.
            c->slots_[h] = static_cast<std::uint32_t>(n);
            l.live[n] = l.live[i];
            l.items[n++] = c;
        }
        l.items.resize(n);
        l.live.resize(n);
        l.holes = 0;
        l.purge = false;
    }
}

// A run of frames with new clocks begins. Frames of a real clock differ all the time: rather
// than keep every frame a component may sleep through, those asleep catch up now and then.
void Engine::LogAnimateStep(float dt, float unscaledDt) {
    if (animateSteps_.size() >= kMaxStepRuns) {
        // The step runs are about to be cleared, so sleeping components must catch up while the
        // runs they slept through can still be read.
        for (Component* c : List(FrameHook::Animate).items)
            if (c && c->HookPaused(FrameHook::Animate)) c->EngineCatchUp();
        animateSteps_.clear();
    }
    // A run stores the number of the pass it begins with and lasts until the next run. Three
    // passes at 0.02 followed by one at 0.03 give two runs, starting at 0 and 3.
    animateSteps_.push_back({animatePasses_, dt, unscaledDt});
}

template <typename Fn>
void Engine::ForEachIn(FrameHook h, Fn&& fn) {
    // Components added during the walk wait for the next one; removal leaves a hole.
    const std::size_t n = List(h).items.size();
    for (std::size_t i = 0; i < n; ++i) {
        // Most entries rest (hidden objects, resting components): eight bytes are read at a
        // time and the walk goes straight to the first that runs. The bytes are read again
        // after every call, which may change them.
        if constexpr (std::endian::native == std::endian::little) {
            // Eight bytes are read just when eight entries remain below n; the last few are
            // checked one by one, so the read stays within the list.
            if (i + 8 <= n) {
                std::uint64_t word;
                std::memcpy(&word, List(h).live.data() + i, sizeof word);
                if (!word) {
                    // Seven here and one from the loop header make the full eight.
                    i += 7;
                    continue;
                }
                // On a little-endian machine the first byte is the lowest. If the first three
                // bytes are 0 and the fourth is 1, the lowest set bit is 24, and 24 / 8 moves i
                // forward by 3.
                i += static_cast<std::size_t>(std::countr_zero(word)) / 8;
            }
        }
        // The list is indexed afresh each time and no pointer into it is kept, because fn may add
        // components and make the arrays move.
        if (!List(h).live[i]) continue;
        // The byte is kept exact (RefreshLive), so the owner is not read again here.
        Component* c = List(h).items[i];
        if (c && !c->destroying_ && c->enabled_) fn(*c);
    }
}

// Every component that may become able to start is queued (at creation, when enabled, when its
// object becomes active); RunStarts drops those that cannot start yet.
void Engine::QueueStart(Component& c) {
    // startQueued_ keeps a component from waiting twice, so the callers can queue without checking
    // first.
    if (c.started_ || c.startQueued_) return;
    c.startQueued_ = true;
    const auto at = std::upper_bound(startQueue_.begin(), startQueue_.end(), c.order_,
                                     [](std::uint64_t o, const Queued& q) { return o < q.order; });
    const auto index = static_cast<std::size_t>(at - startQueue_.begin());
    // Say the entry at index 4 is starting and enables a component that belongs at index 1. The
    // running entry moves to 5, and the cursor moves with it; otherwise the pass would meet that
    // entry again.
    if (starting_ && index <= startCursor_) ++startCursor_;  // behind the walk: not seen in this pass
    startQueue_.insert(at, {c.order_, &c});
}

void Engine::UnqueueStart(Component& c) {
    if (!c.startQueued_) return;
    c.startQueued_ = false;
    auto at = std::lower_bound(startQueue_.begin(), startQueue_.end(), c.order_,
                               [](const Queued& q, std::uint64_t o) { return q.order < o; });
    // Entries are nulled, not erased, to keep startCursor_ right during a pass. One order can
    // occur twice for a while: RunStarts nulls an entry it drops, and the component may be queued
    // again before the pass ends.
    for (; at != startQueue_.end() && at->order == c.order_; ++at)
        if (at->component == &c) at->component = nullptr;
}

// Expects enabled_ to hold its new value already. On an inactive object just the live bytes are
// refreshed; Awake and OnEnable then wait for ActivateTree.
void Engine::ComponentEnabledChanged(Component& c) {
    Touch(*c.owner_);
    RefreshLive(c);
    if (!c.owner_->activeInHierarchy_ || c.destroying_) return;
    if (c.enabled_) {
        QueueStart(c);
        RunAwake(c);
        RunEnable(c);
    } else {
        RunDisable(c);
    }
}

void Engine::ActivateTree(GameObject& go, bool parentActive) {
    // An object is active when its parent is, its own switch is on and it is not being destroyed.
    const bool now = parentActive && go.activeSelf_ && !go.destroying_;
    // If nothing changes for a finished object, its subtree already matches and the walk stops
    // here.
    if (now == go.activeInHierarchy_) {
        // Children may still differ if this object was under construction.
        if (!go.constructing_) return;
    }
    go.constructing_ = false;
    Touch(go);
    const bool was = go.activeInHierarchy_;
    // The new state and the live bytes are set before any hook runs, so the hooks already read the
    // object as it will be.
    go.activeInHierarchy_ = now;
    RefreshLive(go);
    if (now && !was) {
        // Walks by index because Awake may add components and make the vector grow. Such a
        // component was awakened by AttachComponent already; meeting it again here has no effect,
        // thanks to the flags.
        for (std::size_t i = 0; i < go.components_.size(); ++i) {
            Component& c = *go.components_[i];
            if (c.destroying_) continue;
            QueueStart(c);
            RunAwake(c);
            // Activity is read again because Awake may have switched the object off.
            if (c.enabled_ && go.activeInHierarchy_) RunEnable(c);
        }
    } else if (!now && was) {
        // Components never enabled are passed over inside RunDisable. Routines counted on the
        // object are stopped after the hooks, so one that OnDisable starts on it ends too.
        for (std::size_t i = 0; i < go.components_.size(); ++i)
            RunDisable(*go.components_[i]);
        if (go.routineTally_) routines.StopObject(go.id().Packed());
    }
    // The children as they are now (the hooks above may change them); most lists fit on the stack.
    const std::vector<Transform*>& children = go.transform_.children_;
    constexpr std::size_t kOnStack = 16;
    if (children.size() <= kOnStack) {
        // A copy of the pointers: a hook further down may add or remove children of this object,
        // which would upset a walk of the vector itself.
        Transform* kids[kOnStack];
        const std::size_t n = children.size();
        std::copy(children.begin(), children.end(), kids);
        // Each child is given the object's activity at that moment, so a change made by an earlier
        // child's hooks reaches the remaining ones.
        for (std::size_t i = 0; i < n; ++i)
            ActivateTree(*kids[i]->owner_, go.activeInHierarchy_);
        return;
    }
    for (Transform* t : go.transform_.children())
        ActivateTree(*t->owner_, go.activeInHierarchy_);
}

void Engine::Awaken(GameObject* root) {
    if (!root) return;
    const Transform* p = root->transform_.parent_;
    const bool parentActive = p ? p->owner_->activeInHierarchy_ : true;
    // Mark the whole subtree inactive-but-built first so ActivateTree walks it fresh.
    auto mark = [this](auto& self, GameObject& g) -> void {
        // The flag takes ActivateTree past its early return, so it also visits objects that stay
        // inactive and clears the flag on them.
        g.constructing_ = true;
        g.activeInHierarchy_ = false;
        RefreshLive(g);
        for (Transform* t : g.transform_.children_)
            self(self, *t->owner_);
    };
    mark(mark, *root);
    ActivateTree(*root, parentActive);
}

GameObject* Engine::CloneTree(const GameObject& src, Transform* parent,
                              std::vector<std::pair<Object*, Object*>>& map) {
    // Built deferred so that no Awake runs while references still point into the original.
    GameObject* go = NewObject(src.name, parent, true);
    go->tag = src.tag;
    go->layer = src.layer;
    go->activeSelf_ = src.activeSelf_;
    go->transform_.localPosition = src.transform_.localPosition;
    go->transform_.localRotation = src.transform_.localRotation;
    go->transform_.localScale = src.transform_.localScale;
    // Records each original with its copy; Instantiate uses these pairs to redirect references.
    map.push_back({const_cast<GameObject*>(&src), go});
    for (const auto& c : src.components_) {
        if (c->destroying_) continue;
        std::unique_ptr<Component> copy = c->Clone();
        if (!copy) {
            log.Warning("'" + src.name + "': a component of class " +
                        (c->classInfo_ ? c->classInfo_->name : std::string("?")) + " cannot be copied");
            continue;
        }
        copy->classInfo_ = c->classInfo_;
        Component* raw = copy.get();
        const Component& original = *c;
        // Passes the dynamic class of the original. Since the new object is under construction,
        // attaching calls no game hooks.
        AttachComponent(*go, std::move(copy), typeid(original));
        map.push_back({c.get(), raw});
    }
    for (const Transform* t : src.transform_.children_)
        CloneTree(*t->owner_, &go->transform_, map);
    return go;
}

GameObject* Engine::Instantiate(const GameObject& original, Transform* parent) {
    std::vector<std::pair<Object*, Object*>> map;
    GameObject* root = CloneTree(original, parent, map);
    // A reference into the copied tree becomes one to the matching copy; anything else, null
    // included, comes back unchanged. A component pointing at its own child thus gets the copied
    // child, while one pointing at an object outside the tree keeps it.
    auto remap = [&map](Object* o) -> Object* {
        for (const auto& [from, to] : map)
            if (from == o) return to;
        return o;
    };
    for (const auto& [from, to] : map) {
        auto* c = dynamic_cast<Component*>(to);
        if (c && c->classInfo_)
            for (const auto& fn : c->classInfo_->refFields)
                fn(*c, remap);
    }
    // Comes after the remapping, so Awake and OnEnable already see the copy's own references.
    Awaken(root);
    return root;
}

GameObject* Engine::Instantiate(const GameObject& original, Vector3 position, Transform* parent) {
    GameObject* go = Instantiate(original, parent);
    // The copy has been awakened by now: hooks that ran during that saw the local position taken
    // from the original.
    go->transform()->SetPosition(position);
    return go;
}

void Engine::Destroy(GameObject* object, double delay) {
    if (!object || object->destroying_) return;
    // The request keeps the id, so an object removed earlier is simply not found later. At game
    // time 5 a delay of 2 gives 7; without a delay, -1 lies before any game time and the next pass
    // takes it. Delays follow scaled time and stand still at timeScale 0.
    QueueDestroy({object->id(), delay > 0 ? time.time + delay : -1, false});
}

void Engine::Destroy(Component* component, double delay) {
    if (!component || component->destroying_) return;
    QueueDestroy({component->id(), delay > 0 ? time.time + delay : -1, true});
}

void Engine::QueueDestroy(const Pending& p) {
    pending_.push_back(p);
    nextDue_ = std::min(nextDue_, p.due);
}

void Engine::ProcessDestroys() {
    // Effects lent for a second wait here over many frames: a frame before the first of them
    // is due has nothing to do.
    if (pending_.empty() || !(nextDue_ <= time.time + 1e-9)) return;
    // Borrows the kept vector to reuse its memory. Due requests are moved out of pending_ before
    // any hook runs, so a Destroy called from OnDestroy lands in pending_ and waits for a later
    // pass.
    std::vector<Pending> due = std::move(dueScratch_);
    due.clear();
    std::size_t kept = 0;
    double next = std::numeric_limits<double>::infinity();
    for (const Pending& p : pending_) {
        // The small margin absorbs rounding in a clock made of many added steps, which could
        // otherwise delay a removal by a frame.
        if (p.due <= time.time + 1e-9) {
            due.push_back(p);
        } else {
            pending_[kept++] = p;
            next = std::min(next, p.due);
        }
    }
    pending_.resize(kept);
    // Set before the removals, because their hooks may queue earlier requests that lower it again.
    nextDue_ = next;
    for (const auto& p : due) {
        Object* o = objects.Get(p.id);
        // Covers an object queued twice or one already removed together with its parent.
        if (!o) continue;
        if (p.component) {
            RemoveComponent(*static_cast<Component*>(o));
        } else {
            RemoveObject(*static_cast<GameObject*>(o));
        }
    }
    dueScratch_ = std::move(due);
}

void Engine::RemoveComponent(Component& c) {
    Touch(*c.owner_);
    GameObject& go = *c.owner_;
    // Set first, so that a Destroy on this component from its own hooks is ignored. The order then
    // is OnDisable, stop routines, OnDestroy, give up the id, leave the lists, free the memory.
    c.destroying_ = true;
    if (go.activeInHierarchy_) RunDisable(c);
    if (c.routineTally_) routines.StopOwner(&c);
    if (c.awoken_) c.OnDestroy();
    objects.Remove(c.id());
    RemoveFromLists(c);
    // Searched for after the hooks, since they may have changed the component vector.
    auto it = std::find_if(go.components_.begin(), go.components_.end(),
                           [&](const auto& p) { return p.get() == &c; });
    if (it != go.components_.end()) go.components_.erase(it);
}

void Engine::RemoveObject(GameObject& root) {
    Touch(root);
    // Collect the subtree, parents first; run the hooks; then free memory children first.
    std::vector<GameObject*> tree{&root};
    // The list grows while it is walked: each object appends its children, so parents come before
    // their children until nothing is left to add.
    for (std::size_t i = 0; i < tree.size(); ++i)
        for (Transform* t : tree[i]->transform_.children_)
            tree.push_back(t->owner_);
    for (GameObject* g : tree) {
        g->destroying_ = true;
        for (auto& c : g->components_) {
            c->destroying_ = true;
            if (g->activeInHierarchy_) RunDisable(*c);
        }
        // Cleared after the object's OnDisable calls, which therefore still find it active.
        g->activeInHierarchy_ = false;
        RefreshLive(*g);
        // Routines can be counted on the object or on a single component, so both kinds are
        // stopped.
        if (g->routineTally_) routines.StopObject(g->id().Packed());
        for (auto& c : g->components_)
            if (c->routineTally_) routines.StopOwner(c.get());
    }
    // A second pass, so that when the first OnDestroy runs, the whole subtree has been disabled
    // and all its memory is still there.
    for (GameObject* g : tree)
        for (auto& c : g->components_)
            if (c->awoken_) c->OnDestroy();
    // Detach the root from its parent or the root list.
    if (Transform* p = root.transform_.parent_) {
        std::erase(p->children_, &root.transform_);
    } else {
        std::erase(roots_, &root);
    }
    for (auto it = tree.rbegin(); it != tree.rend(); ++it) {
        GameObject* g = *it;
        for (auto& c : g->components_) {
            objects.Remove(c->id());
            RemoveFromLists(*c);
        }
        objects.Remove(g->id());
        if (g->tag != kUntagged) Unindex(*g, g->tag.str());
        const std::size_t idx = g->storeIndex_;
        // The last object takes the freed place. Removing index 1 of 5 moves index 4 to 1 and
        // updates its storeIndex_; then the end is popped. The order of owned_ is therefore not
        // creation order.
        if (idx + 1 != owned_.size()) {
            std::swap(owned_[idx], owned_.back());
            owned_[idx]->storeIndex_ = idx;
        }
        owned_.pop_back();  // frees g
    }
}

GameObject* Engine::Find(std::string_view path) const {
    if (!path.empty() && path[0] == '/') path.remove_prefix(1);
    const auto slash = path.find('/');
    const std::string_view first = path.substr(0, slash);
    for (GameObject* r : roots_) {
        // "/Level/Door" looks for a root "Level" and then "Door" below it. If that root has no
        // such child, the next root of the same name is tried. Inactive roots are found too.
        if (r->destroying_ || r->name != first) continue;
        if (slash == std::string_view::npos) return r;
        if (Transform* t = r->transform_.Find(path.substr(slash + 1))) return t->owner_;
    }
    return nullptr;
}

// Expects go.tag to hold the new tag already; the old one is passed in to find the list to leave.
// Untagged objects are in no list.
void Engine::Retag(GameObject& go, const std::string& old) {
    ++structureVersion_;
    if (old != kUntagged) Unindex(go, old);
    if (go.tag == kUntagged) return;
    std::vector<GameObject*>& list = tagged_[go.tag.str()];
    // Inserted by serial, so the list stays in creation order however late an object gets its tag.
    list.insert(std::upper_bound(list.begin(), list.end(), &go, BySerial), &go);
}

void Engine::Unindex(GameObject& go, std::string_view tag) {
    auto it = tagged_.find(tag);
    if (it == tagged_.end()) return;
    std::vector<GameObject*>& list = it->second;
    auto at = std::lower_bound(list.begin(), list.end(), &go, BySerial);
    if (at != list.end() && *at == &go) list.erase(at);
}

const std::vector<GameObject*>& Engine::TaggedObjects(std::string_view tag) const {
    // An unknown tag needs something to refer to, because the result is a reference. For a known
    // tag it is the index's own list, which changes as objects are tagged or removed.
    static const std::vector<GameObject*> none;
    auto it = tagged_.find(tag);
    return it == tagged_.end() ? none : it->second;
}

std::vector<GameObject*> Engine::FindGameObjectsWithTag(std::string_view tag) const {
    std::vector<GameObject*> out;
    if (tag == kUntagged) {
        for (const auto& o : owned_)
            if (!o->destroying_ && o->tag == tag) out.push_back(o.get());
        // Removals shuffle owned_, so the result is sorted to match the order the tag lists give.
        std::sort(out.begin(), out.end(), BySerial);
        return out;
    }
    for (GameObject* o : TaggedObjects(tag))
        if (!o->destroying_) out.push_back(o);
    return out;
}

GameObject* Engine::FindWithTag(std::string_view tag) const {
    if (tag == kUntagged) {
        GameObject* best = nullptr;
        // Untagged objects are not indexed, so all are walked and the lowest serial is kept. As
        // with the tag lists, the oldest active object wins.
        for (const auto& o : owned_)
            if (!o->destroying_ && o->activeInHierarchy_ && o->tag == tag && (!best || BySerial(o.get(), best)))
                best = o.get();
        return best;
    }
    for (GameObject* o : TaggedObjects(tag))
        if (!o->destroying_ && o->activeInHierarchy_) return o;
    return nullptr;
}

std::vector<GameObject*> Engine::Roots() const {
    return roots_;
}

// ---- scenes ----

int Engine::BeginScene(std::string name) {
    scenes_.push_back({std::move(name), true});
    // A scene's number is its index in scenes_. Entries stay after unloading, so numbers given out
    // earlier keep their meaning.
    activeScene_ = static_cast<int>(scenes_.size()) - 1;
    return activeScene_;
}

int Engine::FindScene(std::string_view name) const {
    for (std::size_t i = 0; i < scenes_.size(); ++i)
        if (scenes_[i].loaded && scenes_[i].name == name) return static_cast<int>(i);
    return -1;
}

void Engine::SetActiveScene(int scene) {
    if (scene >= 0 && scene < static_cast<int>(scenes_.size()) &&
        scenes_[static_cast<std::size_t>(scene)].loaded)
        activeScene_ = scene;
}

const std::string& Engine::SceneName(int scene) const {
    static const std::string none;
    if (scene < 0 || scene >= static_cast<int>(scenes_.size())) return none;
    return scenes_[static_cast<std::size_t>(scene)].name;
}

void Engine::UnloadScene(int scene) {
    if (scene < 0 || scene >= static_cast<int>(scenes_.size())) return;
    // Destroy just queues, so roots_ does not change under this loop, and the objects live on
    // until ProcessDestroys runs.
    for (GameObject* r : roots_)
        if (r->scene_ == scene) Destroy(r);
    scenes_[static_cast<std::size_t>(scene)].loaded = false;
    if (activeScene_ == scene) activeScene_ = 0;
}

void Engine::DontDestroyOnLoad(GameObject* root) {
    // No scene has the number -1, so UnloadScene passes the object over. An object with a parent
    // is left as it is, since it goes with its root.
    if (root && !root->transform_.parent_) root->scene_ = -1;
}

// ---- layers ----

int Engine::NameToLayer(std::string_view name) {
    for (std::size_t i = 0; i < layerNames_.size(); ++i)
        if (layerNames_[i] == name) return static_cast<int>(i);
    if (layerNames_.size() < 8) layerNames_.resize(8);  // game layers start at 8
    // Reuses the first unnamed place from 8 on. With eight entries and none beyond, the new name
    // gets layer 8, which GetMask turns into 1 << 8, or 256.
    for (std::size_t i = 8; i < layerNames_.size(); ++i)
        if (layerNames_[i].empty()) {
            layerNames_[i] = std::string(name);
            return static_cast<int>(i);
        }
    // A mask is an int with one bit per layer, so 31 is the highest index that can be given out.
    Check(layerNames_.size() < 32, "more than 32 layers");
    layerNames_.emplace_back(name);
    return static_cast<int>(layerNames_.size()) - 1;
}

std::string Engine::LayerToName(int layer) const {
    if (layer < 0 || layer >= static_cast<int>(layerNames_.size())) return {};
    return layerNames_[static_cast<std::size_t>(layer)];
}

int Engine::GetMask(std::initializer_list<std::string_view> names) {
    // A name not seen before is given a layer on the way, so asking for a mask can add layers.
    int mask = 0;
    for (auto n : names)
        mask |= 1 << NameToLayer(n);
    return mask;
}

// ---- application events ----

template <typename Fn>
void Engine::ForEachLive(Fn&& fn) {
    ForEachIn(FrameHook::All, fn);
}

void Engine::SetApplicationPaused(bool paused) {
    ForEachLive([&](Component& c) { c.OnApplicationPause(paused); });
}

void Engine::SetApplicationFocus(bool focused) {
    if (!focused) input.Reset();
    ForEachLive([&](Component& c) { c.OnApplicationFocus(focused); });
}

void Engine::Quit() {
    // The handlers run before the flag is set, and just for components that are enabled and
    // active.
    ForEachLive([&](Component& c) { c.OnApplicationQuit(); });
    quitRequested = true;
}

// ---- the frame ----

void Engine::RunStarts() {
    if (startQueue_.empty()) return;
    // Components created during the pass start in the next one, as in a walk of creation order.
    const std::uint64_t limit = nextOrder_;
    starting_ = true;
    for (startCursor_ = 0; startCursor_ < startQueue_.size(); ++startCursor_) {
        // Start may queue other components and make the vector move, so q is not used once Start
        // has been called.
        Queued& q = startQueue_[startCursor_];
        // The queue is sorted by order, so everything from here on was created during this pass
        // and stays queued.
        if (q.order >= limit) break;
        Component* c = q.component;
        if (!c) continue;
        q.component = nullptr;
        c->startQueued_ = false;
        // A component dropped here loses nothing: enabling it or activating its object queues it
        // again.
        if (c->started_ || c->destroying_ || !c->enabled_ || !c->owner_->activeInHierarchy_) continue;
        c->started_ = true;
        c->Start();
    }
    starting_ = false;
    std::erase_if(startQueue_, [](const Queued& q) { return q.component == nullptr; });
}

void Engine::Frame(double realDt) {
    Check(!inFrame_, "Engine::Frame called from inside a frame");
    inFrame_ = true;
    if (realDt < 0) realDt = 0;
    time.realtimeSinceStartup += realDt;
    // A frame of 0.5 real seconds with a cap of 1/3 and timeScale 0.5 adds 0.5 to
    // realtimeSinceStartup, about 0.333 to unscaledTime and about 0.167 to time.
    time.unscaledDeltaTime = std::min(realDt, time.maximumDeltaTime);
    time.unscaledTime += time.unscaledDeltaTime;
    time.deltaTime = time.unscaledDeltaTime * time.timeScale;
    time.time += time.deltaTime;
    ++time.frameCount;

    // 1. input
    input.BeginFrame();
    graphics.NoticeScreenChange();
    // By index: a hook may create a module that adds hooks, which run in this pass too.
    for (std::size_t i = 0; i < frameStartHooks.size(); ++i)
        frameStartHooks[i]();
    RunStarts();

    // 2. fixed steps
    const double frameTime = time.time;
    const double frameDelta = time.deltaTime;
    // With steps of 0.02, fixedTime 0 and frame time 0.05, the steps at 0.02 and 0.04 run; the
    // remaining 0.01 counts towards the next frame. The margin keeps rounding from pushing a step
    // that is just due into the next frame.
    while (time.fixedTime + time.fixedDeltaTime <= frameTime + 1e-9) {
        time.fixedTime += time.fixedDeltaTime;
        time.time = time.fixedTime;
        time.deltaTime = time.fixedDeltaTime;
        time.inFixedStep = true;
        ForEachIn(FrameHook::FixedUpdate, [this](Component& c) {
            if (!c.started_) return;
            c.FixedUpdate();
            if (c.LacksHook(FrameHook::FixedUpdate)) DropLackingClass(FrameHook::FixedUpdate, c);
        });
        routines.RunFixedStep();
        // Physics is the first of these hooks, so it steps with what FixedUpdate and the
        // fixed-step routines have just set.
        for (std::size_t i = 0; i < fixedStepHooks.size(); ++i)
            fixedStepHooks[i](static_cast<float>(time.fixedDeltaTime));
        time.inFixedStep = false;
    }
    time.time = frameTime;
    time.deltaTime = frameDelta;

    // 3. update and routines
    RunStarts();
    ForEachIn(FrameHook::Update, [this](Component& c) {
        if (!c.started_) return;
        c.Update();
        // Asked after the call, because a missing hook may show itself just then.
        if (c.LacksHook(FrameHook::Update)) DropLackingClass(FrameHook::Update, c);
    });
    routines.RunRoutinePhase();

    // 4. animation
    const float dt = static_cast<float>(time.deltaTime);
    const float unscaledDt = static_cast<float>(time.unscaledDeltaTime);
    // Compares the bits, so a run goes on just while both steps are exactly the same. Even a NaN
    // equals itself this way and would not open a new run each frame.
    if (animateSteps_.empty() ||
        std::bit_cast<std::uint32_t>(animateSteps_.back().dt) != std::bit_cast<std::uint32_t>(dt) ||
        std::bit_cast<std::uint32_t>(animateSteps_.back().unscaledDt) != std::bit_cast<std::uint32_t>(unscaledDt))
        LogAnimateStep(dt, unscaledDt);
    ++animatePasses_;
    animating_ = true;
    // There is no test of started_ here: a component created during Update can be animated in this
    // frame, before its Start.
    ForEachIn(FrameHook::Animate, [&](Component& c) {
        animateAt_ = c.slots_[static_cast<std::size_t>(FrameHook::Animate)];
        c.EngineAnimate(dt, unscaledDt);
    });
    animating_ = false;
    for (std::size_t i = 0; i < animateHooks.size(); ++i)
        animateHooks[i](static_cast<float>(time.deltaTime), static_cast<float>(time.unscaledDeltaTime));

    // 5. late update
    ForEachIn(FrameHook::LateUpdate, [this](Component& c) {
        // A component created after the last RunStarts waits for the next frame's Start before its
        // first LateUpdate.
        if (!c.started_) return;
        c.LateUpdate();
        if (c.LacksHook(FrameHook::LateUpdate)) DropLackingClass(FrameHook::LateUpdate, c);
    });

    // 6. drawing
    for (std::size_t i = 0; i < drawHooks.size() && !lean_; ++i)
        drawHooks[i]();

    // 7. end of frame
    routines.RunEndOfFrame();
    // Removals leave holes and CompactLists may close them right after. Both belong here, after
    // the walks, since one frees components and the other moves their slots.
    ProcessDestroys();
    CompactLists();
    inFrame_ = false;
}

}  // namespace fern
