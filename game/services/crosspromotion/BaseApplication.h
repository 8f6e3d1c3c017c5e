// BaseApplication: a small model-view-controller framework whose parts talk only through named
// notifications. An application object owns a tree of elements; any element may Notify with an
// event name and optional data, and the application logs the event with its target and hands it
// to every controller in its tree.
// Not here: what the events mean (the cross-promotion's controller), input views.
// Depends on: the engine.
#pragma once

#include <any>
#include <cstddef>
#include <deque>
#include <string>

#include "engine/engine/Engine.h"

namespace fizz {

class BaseApplication;

/// A part of an application: a model, a view or a controller, or any piece of them.
class BaseElement : public fern::Component {
public:
    /// The application above this element; for an element placed elsewhere in the scene (the
    /// map's widget), the application that woke last. Null when there is none.
    BaseApplication* app() const;
    /// Tells the application that `event` happened here.
    void Notify(const std::string& event, std::any data = {});
};

/// An element that reacts to notifications.
class BaseController : public BaseElement {
public:
    /// One notification; `target` is the element that sent it (null when none).
    virtual void OnNotification(const std::string& event, fern::Object* target, const std::any& data) = 0;
};

/// The application object: the root of its elements and the one place notifications pass.
class BaseApplication : public BaseElement {
public:
    /// The application that woke last on this thread (the game has one).
    static thread_local BaseApplication* Current;

    /// One logged notification.
    struct Record {
        std::string event;
        std::string target;  ///< the sender's object name; empty when none
    };
    static constexpr std::size_t kLogCapacity = 256;

    ~BaseApplication() override;

    /// Logs the event and delivers it to OnNotification of every controller in this object's
    /// tree, inactive ones included, in tree order.
    void Notify(const std::string& event, fern::Object* target, const std::any& data = {});
    /// The latest notifications, oldest first (at most kLogCapacity).
    const std::deque<Record>& Events() const { return events_; }

protected:
    void Awake() override;
    void Start() override;

private:
    std::deque<Record> events_;
};

/// Keeps its object alive when another scene loads alone (only a root object can be kept).
class CPDontDestroyOnLoad : public fern::Cloneable<CPDontDestroyOnLoad> {
public:
    static void Register(fern::TypeRegistry& types);

protected:
    void Awake() override;
};

}  // namespace fizz
