/*
 * Forwards board state changes to analytics. Enabling connects a handler to each listed signal and
 * keeps the signal with its token; disabling or destruction uses those pairs to disconnect. The
 * enter, win and lose handlers go through Send, while the others do nothing.
 */
#include "game/play/EventsListener.h"

#include "game/board/LevelManager.h"

namespace fizz {

void EventsListener::OnEnable() {
    auto on = [this](fern::Signal<>& signal, void (EventsListener::*handler)()) {
        tokens_.emplace_back(&signal, signal.Connect([this, handler] { (this->*handler)(); }));
    };
    on(LevelManager::OnMapState, &EventsListener::OnMapState);
    on(LevelManager::OnEnterGame, &EventsListener::OnEnterGame);
    on(LevelManager::OnLevelLoaded, &EventsListener::OnLevelLoaded);
    on(LevelManager::OnMenuPlay, &EventsListener::OnMenuPlay);
    on(LevelManager::OnMenuComplete, &EventsListener::OnMenuComplete);
    on(LevelManager::OnStartPlay, &EventsListener::OnStartPlay);
    on(LevelManager::OnWin, &EventsListener::OnWin);
    on(LevelManager::OnLose, &EventsListener::OnLose);
}

void EventsListener::OnDisable() {
    Unsubscribe();
}

// Emptying the list lets this run twice without harm, as when the destructor follows OnDisable.
void EventsListener::Unsubscribe() {
    for (auto& [signal, token] : tokens_)
        signal->Disconnect(token);
    tokens_.clear();
}

void EventsListener::Send(const char* event) {
    LevelManager* lm = LevelManager::THIS;
    // Without a board controller there is no level number, so nothing is sent.
    if (!lm) return;
    engine().services.analytics->CustomEvent(event, fern::AnalyticsParams({{event, lm->currentLevel}}));
}

void EventsListener::OnEnterGame() {
    Send("OnEnterGame");
}
void EventsListener::OnWin() {
    Send("OnWin");
}
void EventsListener::OnLose() {
    Send("OnLose");
}

void EventsListener::Register(fern::TypeRegistry& types) {
    types.Register<EventsListener>("EventsListener");
}

}  // namespace fizz
