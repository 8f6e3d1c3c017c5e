// Signal: typed events with connect/disconnect by token.
// What it is for: the game's state events and any one-to-many notification.
// What it does not do: no lookup by string, no threads; handlers run on the emitter's thread.
// Depends on: the standard library only.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace fern {

/// Token returned by Signal::Connect; 0 is never a valid token.
using SignalToken = std::uint64_t;

/// A typed event. Emitting while handlers connect or disconnect is safe: handlers connected
/// during an emit are not called by it, handlers disconnected during an emit are not called
/// after their disconnection.
template <typename... Args>
class Signal {
public:
    using Handler = std::function<void(Args...)>;

    /// Adds a handler; returns the token that removes it.
    SignalToken Connect(Handler handler) {
        slots_.push_back({++lastToken_, std::move(handler), true});
        return lastToken_;
    }
    /// Removes the handler with this token; unknown tokens are ignored.
    void Disconnect(SignalToken token) {
        for (auto& s : slots_)
            if (s.token == token) s.live = false;
        if (emitting_ == 0) Compact();
    }
    /// Calls every live handler in connection order.
    void Emit(Args... args) {
        const std::size_t count = slots_.size();
        ++emitting_;
        for (std::size_t i = 0; i < count; ++i) {
            if (!slots_[i].live) continue;
            Handler h = slots_[i].handler;  // a copy: the handler may disconnect itself
            h(args...);
        }
        if (--emitting_ == 0) Compact();
    }
    /// Number of live handlers.
    std::size_t Count() const {
        std::size_t n = 0;
        for (const auto& s : slots_)
            n += s.live ? 1 : 0;
        return n;
    }
    /// Removes every handler.
    void Clear() {
        for (auto& s : slots_)
            s.live = false;
        if (emitting_ == 0) Compact();
    }

private:
    struct Slot {
        SignalToken token;
        Handler handler;
        bool live;
    };
    void Compact() {
        std::erase_if(slots_, [](const Slot& s) { return !s.live; });
    }
    std::vector<Slot> slots_;
    SignalToken lastToken_ = 0;
    int emitting_ = 0;
};

}  // namespace fern
