/*
 * Carries named events from elements to the controllers below an application object. An element
 * finds its application through app() and passes itself as the target; the application logs and
 * records the event, then calls the controllers one by one before Notify returns.
 */
#include "game/services/crosspromotion/BaseApplication.h"

#include "game/services/crosspromotion/CPNotification.h"

namespace fizz {

thread_local BaseApplication* BaseApplication::Current = nullptr;

BaseApplication* BaseElement::app() const {
    if (auto* own = GetComponentInParent<BaseApplication>()) return own;
    return BaseApplication::Current;
}

void BaseElement::Notify(const std::string& event, std::any data) {
    if (BaseApplication* a = app()) a->Notify(event, this, data);
}

BaseApplication::~BaseApplication() {
    // Another application may have woken since and taken Current; it must keep it.
    if (Current == this) Current = nullptr;
}

void BaseApplication::Awake() {
    Current = this;
}

void BaseApplication::Start() {
    // The application's own Notify hides the inherited one, so `this` is the target here, not the
    // data.
    Notify(CPNotification::SceneStart, this);
}

void BaseApplication::Notify(const std::string& event, fern::Object* target, const std::any& data) {
    std::string from;
    if (auto* c = dynamic_cast<fern::Component*>(target)) from = c->gameObject()->name;
    engine().log.Info("notification " + event + (from.empty() ? "" : " from " + from));
    events_.push_back({event, from});
    // The 257th record pushes out the oldest.
    if (events_.size() > kLogCapacity) events_.pop_front();
    // The list is taken first: a controller may change the tree while it handles the event.
    std::vector<fern::Ref<BaseController>> controllers;
    for (BaseController* c : GetComponentsInChildren<BaseController>(true))
        controllers.emplace_back(c);
    // The check skips a controller that is gone by the time its turn comes.
    for (auto& c : controllers)
        if (c) c->OnNotification(event, target, data);
}

void CPDontDestroyOnLoad::Awake() {
    if (!transform()->parent()) engine().DontDestroyOnLoad(gameObject());
}

void CPDontDestroyOnLoad::Register(fern::TypeRegistry& types) {
    types.Register<CPDontDestroyOnLoad>("CPDontDestroyOnLoad");
}

}  // namespace fizz
