// Routine: timed routines as C++20 coroutines, owned by components.
// What it is for: board work that spans frames (waits for seconds, fixed steps, frames,
// the end of the frame, a condition, or another routine).
// What it does not do: no threads; a routine only ever runs inside Engine::Frame or inside
// the call that starts it. Routines stop when their object is destroyed or deactivated,
// not when their component is merely disabled.
// Depends on: engine/base/Base.h.
//
// Resume rules (pinned by tests/engine/routine_test.cpp):
// - StartRoutine runs the routine at once, in the caller's frame, up to its first wait.
// - WaitFixedStep resumes right after the next fixed step's FixedUpdate calls.
// - WaitFrame resumes in the next frame's routine phase (after Update).
// - WaitSeconds(s) resumes in the routine phase of the first frame whose game time has
//   reached the end (start + s); with time scale 0 it never comes. WaitRealSeconds uses
//   real time.
// - WaitUntil / WaitWhile test their condition at once; if it does not already allow the
//   routine to go on, it is tested again in every routine phase.
// - WaitEndOfFrame resumes after drawing, before destroyed objects are removed.
// - co_await Child() runs the child routine inside this one and resumes when it ends;
//   co_await WaitFor(handle) waits for a separately started routine.
// - Within one phase, routines resume in the order they began waiting; a wait that starts
//   during a phase never resumes in that same phase.
#pragma once

#include <coroutine>
#include <cstdint>
#include <functional>
#include <utility>

#include "engine/base/Base.h"

namespace fern {

class Scheduler;
class Component;
struct RoutineSlot;

/// Handle to a started routine: index plus generation, invalid once the routine has ended.
struct RoutineHandle {
    std::uint32_t index = 0;
    std::uint32_t generation = 0;  ///< 0 is never a live generation
    bool operator==(const RoutineHandle&) const = default;
};

/// The return type of a routine: `Routine MyComponent::Blink() { co_await WaitSeconds(1); }`.
/// A Routine does nothing until it is started (Component::StartRoutine) or awaited by another
/// routine. Move-only; an unstarted Routine frees its frame when dropped.
class [[nodiscard]] Routine {
public:
    struct promise_type;
    using Handle = std::coroutine_handle<promise_type>;

    struct FinalAwaiter {
        bool await_ready() const noexcept { return false; }
        std::coroutine_handle<> await_suspend(Handle h) noexcept;
        void await_resume() const noexcept {}
    };

    struct promise_type {
        Scheduler* scheduler = nullptr;
        std::uint32_t slot = 0;                ///< scheduler slot of the top-level routine
        std::coroutine_handle<> continuation;  ///< parent routine awaiting this one, if nested
        Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
        std::suspend_always initial_suspend() const noexcept { return {}; }
        FinalAwaiter final_suspend() const noexcept { return {}; }
        void return_void() const noexcept {}
        void unhandled_exception() const noexcept { std::abort(); }
    };

    Routine() = default;
    Routine(Routine&& o) noexcept : h_(std::exchange(o.h_, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            Reset();
            h_ = std::exchange(o.h_, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() { Reset(); }

    /// True when this object still holds an unstarted coroutine frame.
    bool valid() const { return static_cast<bool>(h_); }
    /// Gives up ownership of the frame (used by the scheduler).
    Handle Release() { return std::exchange(h_, {}); }

    // Awaiting a Routine runs it as a nested part of the awaiting routine.
    bool await_ready() const noexcept { return !h_; }
    template <typename P>
    std::coroutine_handle<> await_suspend(std::coroutine_handle<P> parent) noexcept {
        auto& pp = parent.promise();
        h_.promise().scheduler = pp.scheduler;
        h_.promise().slot = pp.slot;
        h_.promise().continuation = parent;
        return h_;
    }
    void await_resume() const noexcept {}

private:
    explicit Routine(Handle h) : h_(h) {}
    void Reset() {
        if (h_) h_.destroy();
        h_ = {};
    }
    Handle h_;
};

/// What a suspended routine waits for.
enum class WaitKind : std::uint8_t {
    None,
    FixedStep,
    Frame,
    Seconds,
    RealSeconds,
    Until,
    EndOfFrame,
    Routine
};

/// Common awaiter: records the wait in the scheduler slot of the awaiting routine.
struct WaitAwaiter {
    WaitKind kind = WaitKind::None;
    double seconds = 0;
    std::function<bool()> predicate;  ///< for Until: resume when it returns true
    RoutineHandle target;             ///< for Routine waits

    bool await_ready() const;
    void await_suspend(std::coroutine_handle<Routine::promise_type> h);
    void await_resume() const noexcept {}
};

/// Resume after the next fixed step's FixedUpdate.
inline WaitAwaiter WaitFixedStep() {
    return {WaitKind::FixedStep};
}
/// Resume in the next frame's routine phase.
inline WaitAwaiter WaitFrame() {
    return {WaitKind::Frame};
}
/// Resume once `s` seconds of game time have passed.
inline WaitAwaiter WaitSeconds(double s) {
    return {WaitKind::Seconds, s};
}
/// Resume once `s` seconds of real time have passed.
inline WaitAwaiter WaitRealSeconds(double s) {
    return {WaitKind::RealSeconds, s};
}
/// Resume after drawing, at the end of the frame.
inline WaitAwaiter WaitEndOfFrame() {
    return {WaitKind::EndOfFrame};
}
/// Resume once `pred` returns true (tested at once, then every routine phase).
inline WaitAwaiter WaitUntil(std::function<bool()> pred) {
    return {WaitKind::Until, 0, std::move(pred)};
}
/// Resume once `pred` returns false (tested at once, then every routine phase).
inline WaitAwaiter WaitWhile(std::function<bool()> pred) {
    return {WaitKind::Until, 0, [p = std::move(pred)] { return !p(); }};
}
/// Resume when a separately started routine has ended (at once if it already has).
inline WaitAwaiter WaitFor(RoutineHandle h) {
    return {WaitKind::Routine, 0, {}, h};
}

/// The routine table of one Engine. Owns every started coroutine frame.
class Scheduler {
public:
    /// Read access to the clocks the waits compare against.
    struct Clocks {
        const double* gameTime = nullptr;
        const double* realTime = nullptr;
        const std::int64_t* frame = nullptr;
    };
    explicit Scheduler(Clocks clocks) : clocks_(clocks) {}
    ~Scheduler();
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;

    /// Live routines of one owner or one object, counted where the caller keeps them (a
    /// component, a game object), so that one which runs none needs no look at the table.
    using Tally = std::uint32_t;

    /// Starts a routine owned by `owner` (a component; may be null for engine-owned routines)
    /// and tagged with `ownerObjectId` (the object whose destruction or deactivation stops it).
    /// Runs it at once up to its first wait. Returns an invalid handle if it ended at once.
    /// `ownerTally` and `objectTally`, when given, count the routine while it lives; they must
    /// outlive it (stop the owner's and the object's routines before they go).
    RoutineHandle Start(Routine routine, const void* owner, std::uint64_t ownerObjectId, Tally* ownerTally = nullptr,
                        Tally* objectTally = nullptr);
    /// Stops one routine; ignored when it has already ended.
    void Stop(RoutineHandle h);
    /// Stops every routine started by `owner` (a pass over the table: a caller that keeps the
    /// owner's tally skips it when that is 0).
    void StopOwner(const void* owner);
    /// Stops every routine tagged with this object id (the same).
    void StopObject(std::uint64_t objectId);
    /// True while the routine has not ended.
    bool IsRunning(RoutineHandle h) const;
    /// Number of live routines.
    std::size_t Count() const { return live_; }
    /// Number of live routines started by `owner`.
    std::size_t CountOwner(const void* owner) const;

    /// Phase calls made by Engine::Frame.
    void RunFixedStep();
    void RunRoutinePhase();
    void RunEndOfFrame();

private:
    friend struct WaitAwaiter;
    friend struct Routine::FinalAwaiter;
    struct Slot {
        Routine::Handle top;
        std::coroutine_handle<> resumePoint;
        const void* owner = nullptr;
        std::uint64_t objectId = 0;
        Tally* ownerTally = nullptr;
        Tally* objectTally = nullptr;
        std::uint32_t generation = 1;
        bool live = false;
        bool running = false;
        bool cancelled = false;
        bool finished = false;
        WaitKind wait = WaitKind::None;
        double until = 0;
        std::int64_t frameStamp = 0;
        std::uint64_t waitSeq = 0;
        std::function<bool()> predicate;
        RoutineHandle target;
    };
    void Resume(std::uint32_t index);
    void Cleanup(std::uint32_t index);
    void Cancel(std::uint32_t index);
    void Enqueue(std::uint32_t index);
    void RunList(std::vector<std::uint32_t>& list, WaitKind kind);
    void OnFinished(std::uint32_t index, std::uint32_t generation);
    bool Ready(const Slot& s) const;

    Clocks clocks_;
    std::vector<Slot> slots_;
    std::vector<std::uint32_t> free_;
    std::vector<std::uint32_t> fixedList_, routineList_, endList_;
    // RunList's working lists, kept so a pass allocates nothing.
    std::vector<std::pair<std::uint32_t, std::uint64_t>> passScratch_;
    std::vector<std::uint32_t> keepScratch_;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> routineWaiters_;  // (waiter slot, target slot)
    std::uint64_t seq_ = 0;
    std::size_t live_ = 0;
};

}  // namespace fern
