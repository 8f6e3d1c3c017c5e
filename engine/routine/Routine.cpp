/*
 * Keeps started coroutines in a table of reusable slots and resumes them as their waits end. Start
 * fills a slot and runs the routine through Resume; a wait reaches WaitAwaiter::await_suspend,
 * which records it in the slot, and Enqueue lists the slot's index for its phase. The Run calls
 * walk those lists and resume what Ready accepts. Ended or cancelled routines go through Cleanup,
 * which frees the slot and wakes waiters. Listed indexes can outlive their wait, so generation and
 * waitSeq tell one use of a slot from another.
 */
#include "engine/routine/Routine.h"

namespace fern {

namespace {
constexpr double kTimeEpsilon = 1e-9;  // virtual clocks sum 0.02 s steps; keep 0.1 + 0.1 == 0.2
}

std::coroutine_handle<> Routine::FinalAwaiter::await_suspend(Handle h) noexcept {
    auto& p = h.promise();
    if (p.continuation) return p.continuation;  // back into the routine that awaited this one
    // The frame is still suspending here, so it is just marked; control returns to Resume, whose
    // Cleanup destroys it.
    if (p.scheduler) p.scheduler->slots_[p.slot].finished = true;
    return std::noop_coroutine();
}

bool WaitAwaiter::await_ready() const {
    // Kinds other than Until suspend even when already due: WaitSeconds(0) goes on in a later
    // pass.
    return kind == WaitKind::Until && predicate && predicate();
}

void WaitAwaiter::await_suspend(std::coroutine_handle<Routine::promise_type> h) {
    Scheduler* s = h.promise().scheduler;
    Check(s != nullptr, "a wait was awaited outside a started routine");
    const std::uint32_t index = h.promise().slot;
    auto& slot = s->slots_[index];
    // `h` may be a nested child: it is resumed directly, while the slot's `top` stays the frame to
    // destroy.
    slot.resumePoint = h;
    slot.wait = kind;
    slot.predicate = predicate;
    slot.target = target;
    slot.frameStamp = *s->clocks_.frame;
    if (kind == WaitKind::Seconds) slot.until = *s->clocks_.gameTime + seconds;
    if (kind == WaitKind::RealSeconds) slot.until = *s->clocks_.realTime + seconds;
    s->Enqueue(index);
}

Scheduler::~Scheduler() {
    for (auto& s : slots_)
        if (s.live && s.top) s.top.destroy();
}

RoutineHandle Scheduler::Start(Routine routine, const void* owner, std::uint64_t ownerObjectId, Tally* ownerTally,
                               Tally* objectTally) {
    if (!routine.valid()) return {};
    std::uint32_t index;
    if (!free_.empty()) {
        index = free_.back();
        free_.pop_back();
    } else {
        index = static_cast<std::uint32_t>(slots_.size());
        slots_.push_back({});
    }
    Slot& s = slots_[index];
    s.top = routine.Release();
    s.top.promise().scheduler = this;
    s.top.promise().slot = index;
    s.resumePoint = s.top;
    s.owner = owner;
    s.objectId = ownerObjectId;
    s.ownerTally = ownerTally;
    s.objectTally = objectTally;
    s.live = true;
    s.running = s.cancelled = s.finished = false;
    s.wait = WaitKind::None;
    ++live_;
    if (ownerTally) ++*ownerTally;
    if (objectTally) ++*objectTally;
    // Taken before Resume, since the slot may be freed and reused by the time that returns; the
    // changed generation then yields an empty handle.
    const RoutineHandle handle{index, s.generation};
    Resume(index);
    return IsRunning(handle) ? handle : RoutineHandle{};
}

void Scheduler::Resume(std::uint32_t index) {
    {
        Slot& s = slots_[index];
        if (!s.live || s.cancelled || !s.resumePoint) return;
        s.running = true;
        s.wait = WaitKind::None;
        // Enqueue numbers waits from 1, so 0 makes an entry in an earlier RunList snapshot stale.
        s.waitSeq = 0;
        auto point = std::exchange(s.resumePoint, {});
        point.resume();
    }
    Slot& s = slots_[index];  // the table may have grown while the routine ran
    s.running = false;
    if (s.finished || s.cancelled) Cleanup(index);
}

void Scheduler::Enqueue(std::uint32_t index) {
    Slot& s = slots_[index];
    s.waitSeq = ++seq_;
    switch (s.wait) {
        case WaitKind::FixedStep:
            fixedList_.push_back(index);
            break;
        case WaitKind::EndOfFrame:
            endList_.push_back(index);
            break;
        case WaitKind::Routine:
            routineWaiters_.push_back({index, s.target.index});
            break;
        default:
            routineList_.push_back(index);
            break;
    }
    if (s.wait == WaitKind::Routine && !IsRunning(s.target)) {
        // The awaited routine has already ended: go on in the next routine phase.
        s.wait = WaitKind::Frame;
        // Stamping one frame back makes the wait ready in this frame: in frame 10 the stamp is 9,
        // and Ready finds 10 > 9.
        s.frameStamp = *clocks_.frame - 1;
        routineList_.push_back(index);
    }
}

bool Scheduler::Ready(const Slot& s) const {
    switch (s.wait) {
        case WaitKind::FixedStep:
        case WaitKind::EndOfFrame:
            return true;
        case WaitKind::Frame:
            return *clocks_.frame > s.frameStamp;
        case WaitKind::Seconds:
            return *clocks_.gameTime + kTimeEpsilon >= s.until;
        case WaitKind::RealSeconds:
            return *clocks_.realTime + kTimeEpsilon >= s.until;
        case WaitKind::Until:
            return !s.predicate || s.predicate();
        default:
            return false;
    }
}

void Scheduler::RunList(std::vector<std::uint32_t>& list, WaitKind kind) {
    // The waits of this pass, as they stand now; those that begin during it go to `list`.
    std::vector<std::pair<std::uint32_t, std::uint64_t>> snapshot = std::move(passScratch_);
    snapshot.clear();
    for (auto i : list)
        snapshot.push_back({i, slots_[i].waitSeq});
    list.clear();
    std::vector<std::uint32_t> keep = std::move(keepScratch_);
    keep.clear();
    for (auto [i, seq] : snapshot) {
        const Slot& s = slots_[i];
        // The number differs when the slot was resumed, or freed and reused, earlier in this pass;
        // such an entry is dropped.
        if (!s.live || s.cancelled || s.waitSeq != seq || s.resumePoint == nullptr) continue;
        // An old entry may point to a slot since reused for another phase's wait; Ready accepts
        // these two kinds outright, so it would resume in the wrong phase.
        if (kind == WaitKind::Frame && (s.wait == WaitKind::FixedStep || s.wait == WaitKind::EndOfFrame))
            continue;
        if (Ready(s)) {
            Resume(i);
        } else {
            keep.push_back(i);
        }
    }
    // Waits still pending keep their place ahead of the ones that began during this pass.
    keep.insert(keep.end(), list.begin(), list.end());
    list.swap(keep);
    keepScratch_ = std::move(keep);
    passScratch_ = std::move(snapshot);
}

void Scheduler::RunFixedStep() {
    RunList(fixedList_, WaitKind::FixedStep);
}
void Scheduler::RunRoutinePhase() {
    RunList(routineList_, WaitKind::Frame);
}
void Scheduler::RunEndOfFrame() {
    RunList(endList_, WaitKind::EndOfFrame);
}

void Scheduler::OnFinished(std::uint32_t index, std::uint32_t generation) {
    // Collected first, since a resumed waiter may wait again and append to routineWaiters_.
    std::vector<std::uint32_t> wake;
    std::erase_if(routineWaiters_, [&](const auto& w) {
        if (w.second != index) return false;
        wake.push_back(w.first);
        return true;
    });
    for (auto w : wake) {
        Slot& ws = slots_[w];
        // The generation check passes over a waiter whose handle named another use of this slot.
        if (ws.live && !ws.cancelled && ws.wait == WaitKind::Routine && ws.target.index == index &&
            ws.target.generation == generation)
            Resume(w);
    }
}

// Frees the slot before destroying the frame, so destructors that call back find the routine
// ended. `s` is not touched after the destroy, as such a call may grow the table.
void Scheduler::Cleanup(std::uint32_t index) {
    Slot& s = slots_[index];
    if (!s.live) return;
    const std::uint32_t endedGeneration = s.generation;
    auto top = std::exchange(s.top, {});
    s.live = false;
    s.resumePoint = {};
    s.predicate = nullptr;
    ++s.generation;
    // 0 marks an empty handle, so a wrapped counter skips it.
    if (s.generation == 0) s.generation = 1;
    free_.push_back(index);
    --live_;
    if (s.ownerTally) --*std::exchange(s.ownerTally, nullptr);
    if (s.objectTally) --*std::exchange(s.objectTally, nullptr);
    if (top) top.destroy();
    // Waiters resume inside this call, so a Stop can run other routines before it returns.
    OnFinished(index, endedGeneration);
}

void Scheduler::Cancel(std::uint32_t index) {
    Slot& s = slots_[index];
    if (!s.live) return;
    s.cancelled = true;
    // A running frame cannot be destroyed under itself; Resume cleans up once it suspends or ends.
    if (!s.running) Cleanup(index);
}

void Scheduler::Stop(RoutineHandle h) {
    if (IsRunning(h)) Cancel(h.index);
}

void Scheduler::StopOwner(const void* owner) {
    // The size is read again on each turn because Cancel may wake a waiter that starts routines
    // and grows the table.
    for (std::uint32_t i = 0; i < slots_.size(); ++i)
        if (slots_[i].live && slots_[i].owner == owner) Cancel(i);
}

void Scheduler::StopObject(std::uint64_t objectId) {
    for (std::uint32_t i = 0; i < slots_.size(); ++i)
        if (slots_[i].live && slots_[i].objectId == objectId) Cancel(i);
}

bool Scheduler::IsRunning(RoutineHandle h) const {
    if (h.generation == 0 || h.index >= slots_.size()) return false;
    const Slot& s = slots_[h.index];
    return s.live && !s.cancelled && s.generation == h.generation;
}

// A routine cancelled while running is left out at once, whereas live_ counts it until Cleanup.
std::size_t Scheduler::CountOwner(const void* owner) const {
    std::size_t n = 0;
    for (const auto& s : slots_)
        n += (s.live && !s.cancelled && s.owner == owner) ? 1 : 0;
    return n;
}

}  // namespace fern
