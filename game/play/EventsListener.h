// EventsListener: sends the level analytics. It listens to the board controller's state events
// while enabled and sends "OnEnterGame", "OnWin" and "OnLose", each with one parameter named like
// the event whose value is the current level number.
// Not here: the analytics service itself (the engine's services).
// Depends on: the engine (signals, services), game/board/LevelManager.h.
#pragma once

#include <vector>

#include "engine/engine/Engine.h"

namespace fizz {

class EventsListener : public fern::Cloneable<EventsListener> {
public:
    EventsListener() = default;
    // A copy starts unsubscribed; it connects when it is enabled.
    EventsListener(const EventsListener& o) : fern::Cloneable<EventsListener>(o) {}
    // The events outlive any one scene (and engine): never leave a handler behind.
    ~EventsListener() override { Unsubscribe(); }

    void OnMapState() {}
    void OnEnterGame();
    void OnLevelLoaded() {}
    void OnMenuPlay() {}
    void OnMenuComplete() {}
    void OnStartPlay() {}
    void OnWin();
    void OnLose();

    static void Register(fern::TypeRegistry& types);

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    void Send(const char* event);
    void Unsubscribe();
    std::vector<std::pair<fern::Signal<>*, fern::SignalToken>> tokens_;
};

}  // namespace fizz
