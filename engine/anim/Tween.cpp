/*
 * Runs timed changes of object properties out of a pool of reusable slots; a handle names its slot
 * by index and generation. A starter fills a slot, Step passes it to Advance once a frame, and
 * Advance works through delay and loops before Write turns pass progress into an eased value. The
 * last pass, or a kill with completion, goes through Finish, which writes the end value, ends the
 * slot and then calls the completion callback. Callbacks may start or kill tweens, so busy_ counts
 * nested steps and kills, and ended slots are emptied for reuse only once it is back at zero.
 */
#include "engine/anim/Tween.h"

#include <algorithm>
#include <cmath>

namespace fern {

// ---- easing ----

namespace {
// Sets how far the Back curves leave [0, 1]: InBack dips to about -0.1 near t = 0.42.
constexpr float kBack = 1.70158f;
// Each half of InOutBack is scaled by 1/2, so it needs the larger constant to overshoot by about
// 0.1 as well.
constexpr float kBackInOut = kBack * 1.525f;

// Four parabolas that meet at 1: the first reaches 1 at t = 1 / 2.75, and the later ones dip to
// 0.75, 0.9375 and 0.984375 at their middles.
float OutBounce(float t) {
    constexpr float n = 7.5625f, d = 2.75f;
    if (t < 1 / d) return n * t * t;
    if (t < 2 / d) {
        t -= 1.5f / d;
        return n * t * t + 0.75f;
    }
    if (t < 2.5f / d) {
        t -= 2.25f / d;
        return n * t * t + 0.9375f;
    }
    t -= 2.625f / d;
    return n * t * t + 0.984375f;
}
}  // namespace

float Evaluate(Ease ease, float t) {
    if (!(t > 0)) return 0;  // also NaN
    // The formulas need not land on 1 themselves: OutElastic would give about 1.0005 at t = 1.
    if (t >= 1) return 1;
    switch (ease) {
        case Ease::Linear:
            return t;
        case Ease::InSine:
            return 1 - std::cos(t * kPi / 2);
        case Ease::OutSine:
            return std::sin(t * kPi / 2);
        case Ease::InOutSine:
            return -(std::cos(kPi * t) - 1) / 2;
        case Ease::InQuad:
            return t * t;
        case Ease::OutQuad:
            return 1 - (1 - t) * (1 - t);
        case Ease::InOutQuad:
            return t < 0.5f ? 2 * t * t : 1 - (-2 * t + 2) * (-2 * t + 2) / 2;
        case Ease::InCubic:
            return t * t * t;
        case Ease::OutCubic:
            return 1 - (1 - t) * (1 - t) * (1 - t);
        case Ease::InOutCubic: {
            const float u = -2 * t + 2;
            return t < 0.5f ? 4 * t * t * t : 1 - u * u * u / 2;
        }
        case Ease::InBack:
            return (kBack + 1) * t * t * t - kBack * t * t;
        case Ease::OutBack: {
            const float u = t - 1;
            return 1 + (kBack + 1) * u * u * u + kBack * u * u;
        }
        case Ease::InOutBack: {
            if (t < 0.5f) {
                const float u = 2 * t;
                return u * u * ((kBackInOut + 1) * u - kBackInOut) / 2;
            }
            const float u = 2 * t - 2;
            return (u * u * ((kBackInOut + 1) * u + kBackInOut) + 2) / 2;
        }
        case Ease::OutBounce:
            return OutBounce(t);
        case Ease::OutElastic:
            return std::pow(2.0f, -10 * t) * std::sin((t * 10 - 0.75f) * (2 * kPi / 3)) + 1;
    }
    return t;
}

// ---- Tween handle ----

Tween& Tween::SetEase(Ease ease) {
    if (auto* d = owner_ ? owner_->Get(*this) : nullptr) d->ease = ease;
    return *this;
}

Tween& Tween::SetDelay(float seconds) {
    // Ignored once the tween has started, because Begin has already taken the start value by then.
    if (auto* d = owner_ ? owner_->Get(*this) : nullptr; d && !d->started) d->delay = std::max(0.0f, seconds);
    return *this;
}

Tween& Tween::SetLoops(int count, LoopType type) {
    if (auto* d = owner_ ? owner_->Get(*this) : nullptr) {
        // Any negative count becomes -1, the only endless value, and 0 becomes 1, so a tween has
        // at least one pass.
        d->loops = count < 0 ? -1 : std::max(1, count);
        d->loopType = type;
    }
    return *this;
}

Tween& Tween::OnComplete(std::function<void()> fn) {
    if (auto* d = owner_ ? owner_->Get(*this) : nullptr) d->onComplete = std::move(fn);
    return *this;
}

Tween& Tween::SetUpdate(bool unscaled) {
    if (auto* d = owner_ ? owner_->Get(*this) : nullptr) d->unscaled = unscaled;
    return *this;
}

void Tween::Kill(bool complete) {
    if (!IsActive()) return;
    // Taken before Finish because a callback may overwrite or destroy this handle; the lines below
    // no longer read it after that.
    Tweens& t = *owner_;
    ++t.busy_;
    t.Finish(index_, complete);
    t.Unbusy();
}

bool Tween::IsActive() const {
    return owner_ && owner_->Alive(index_, generation_);
}

// ---- Tweens ----

Tweens::Tweens(Engine& engine) : engine_(engine) {
    // The hook captures this, so the module must stay at the same address for as long as the
    // engine runs its hooks.
    engine.animateHooks.push_back([this](float dt, float unscaledDt) { Step(dt, unscaledDt); });
}

Tween Tweens::Start(Kind kind, GameObject* target, Vector3 to, float duration) {
    std::uint32_t index;
    if (!free_.empty()) {
        index = free_.back();
        free_.pop_back();
    } else {
        index = static_cast<std::uint32_t>(slots_.size());
        slots_.emplace_back();
    }
    Slot& s = slots_[index];
    s.live = true;
    // A reused slot can lie ahead of the running loop in Step; the flag keeps it from advancing in
    // the same frame.
    s.fresh = stepping_;
    s.data = Data{};
    s.data.kind = kind;
    s.data.target = target;
    // Tells a tween that never had an object from one whose object is gone, since target gives
    // null for both.
    s.data.hasTarget = target != nullptr;
    s.data.to = to;
    s.data.duration = std::max(0.0f, duration);
    ++live_;
    return Tween(this, index, s.generation);
}

Tween Tweens::Move(GameObject* target, Vector3 to, float duration) {
    return target ? Start(Kind::Move, target, to, duration) : Tween();
}

Tween Tweens::MoveLocal(GameObject* target, Vector3 to, float duration) {
    return target ? Start(Kind::MoveLocal, target, to, duration) : Tween();
}

Tween Tweens::Scale(GameObject* target, Vector3 to, float duration) {
    return target ? Start(Kind::Scale, target, to, duration) : Tween();
}

Tween Tweens::Rotate(GameObject* target, float toDegrees, float duration) {
    // The angle travels in x alone; Begin and Write read it from there.
    return target ? Start(Kind::Rotate, target, {toDegrees, 0, 0}, duration) : Tween();
}

Tween Tweens::Shake(GameObject* target, Vector3 strength, float duration, float vibrato) {
    if (!target) return Tween();
    Tween t = Start(Kind::Shake, target, strength, duration);
    Get(t)->vibrato = std::max(1.0f, vibrato);
    Get(t)->ease = Ease::Linear;
    return t;
}

Tween Tweens::Float(GameObject* owner, float from, float to, float duration, std::function<void(float)> set) {
    Tween t = Start(Kind::Float, owner, {to, 0, 0}, duration);
    // Get cannot return null right after Start. The start value is set here because Begin takes
    // none for this kind.
    Data& d = *Get(t);
    d.from = {from, 0, 0};
    d.set = std::move(set);
    return t;
}

Tweens::Data* Tweens::Get(const Tween& t) {
    // Slots are never removed, so the index of an old handle stays in range, and the generation
    // shows whether the slot still holds its tween.
    if (t.owner_ != this || !Alive(t.index_, t.generation_)) return nullptr;
    return &slots_[t.index_].data;
}

int Tweens::KillAll(GameObject* target, bool complete) {
    // Without this, null would match tweens whose object has been destroyed.
    if (!target) return 0;
    int killed = 0;
    const auto n = static_cast<std::uint32_t>(slots_.size());
    // Holds back the release of ended slots, so a tween started by a callback cannot land in a
    // slot this loop has just emptied.
    ++busy_;
    for (std::uint32_t i = 0; i < n; ++i) {
        Slot& s = slots_[i];
        if (!s.live || !s.data.hasTarget || s.data.target.get() != target) continue;
        Finish(i, complete);
        ++killed;
    }
    Unbusy();
    return killed;
}

void Tweens::KillAll() {
    ++busy_;
    for (std::uint32_t i = 0; i < slots_.size(); ++i)
        if (slots_[i].live) End(i);
    Unbusy();
}

void Tweens::Step(float dt, float unscaledDt) {
    stepping_ = true;
    ++busy_;
    // Slots appended by callbacks lie beyond this count.
    const auto n = static_cast<std::uint32_t>(slots_.size());
    for (std::uint32_t i = 0; i < n; ++i) {
        const Slot& s = slots_[i];
        if (s.live && !s.fresh) Advance(i, s.data.unscaled ? unscaledDt : dt);
    }
    for (Slot& s : slots_)
        s.fresh = false;
    stepping_ = false;
    Unbusy();
}

// Takes the start value from the object as it is now, and for a shake draws the first offset.
// Finish also calls it for a tween killed with completion during its delay.
void Tweens::Begin(Data& d, GameObject* go) {
    d.started = true;
    switch (d.kind) {
        case Kind::Move:
            d.from = go->transform()->position();
            break;
        case Kind::MoveLocal:
        case Kind::Shake:
            d.from = go->transform()->localPosition;
            break;
        case Kind::Scale:
            d.from = go->transform()->localScale;
            break;
        case Kind::Rotate:
            d.from = {go->transform()->rotation(), 0, 0};
            break;
        case Kind::Float:
            break;
    }
    if (d.kind == Kind::Shake) {
        const int points = std::max(1, static_cast<int>(std::lround(d.duration * d.vibrato)));
        d.segment = 0;
        d.shakeA = {};
        d.shakeB = ShakePoint(d, 1, points);
    }
}

void Tweens::Advance(std::uint32_t index, float dt) {
    Data& d = slots_[index].data;
    GameObject* go = nullptr;
    if (d.hasTarget) {
        // Checked before time is looked at, so a tween of a destroyed object ends even while
        // paused or delayed.
        go = d.target.get();
        if (!go) {
            End(index);  // the object is gone: no callback
            return;
        }
    }
    if (!(dt > 0)) return;
    if (d.delay > 0) {
        d.delay -= dt;
        if (d.delay > 0) return;
        // Time beyond the delay counts towards the first pass: a delay of 0.1 and a step of 0.25
        // leave dt = 0.15.
        dt = -d.delay;
        d.delay = 0;
    }
    if (!d.started) Begin(d, go);
    d.elapsed += dt;
    if (d.duration <= 0 || d.elapsed >= d.duration) {
        if (d.loops >= 0) {
            // One long step may finish several passes: with duration 0.5 and elapsed 1.2 this is
            // 2, and 0.2 carries over into the third. A zero duration counts as all passes at
            // once.
            const float passes =
                d.duration > 0 ? std::floor(d.elapsed / d.duration) : static_cast<float>(d.loops);
            // Compared as floats, so a huge pass count finishes the tween here before it could be
            // cast to int.
            if (static_cast<float>(d.passes) + passes >= static_cast<float>(d.loops)) {
                d.passes = d.loops;
                Finish(index, true);
                return;
            }
            d.passes += static_cast<int>(passes);
            d.elapsed -= passes * d.duration;
        } else if (d.duration > 0) {
            const float passes = std::floor(d.elapsed / d.duration);
            d.passes = (d.passes + static_cast<int>(passes)) % 2;  // only the parity matters for ever
            d.elapsed -= passes * d.duration;
        } else {
            // An endless tween of zero duration has no progress to divide out, so it holds its end
            // value on every step.
            d.elapsed = 0;
            Write(index, 1, true);
            return;
        }
        if (d.kind == Kind::Shake) Begin(d, go);  // a new pass draws new offsets
    }
    const bool forward = d.loopType == LoopType::Restart || d.passes % 2 == 0;
    // The duration is above zero here, as both zero-duration cases have returned.
    Write(index, d.elapsed / d.duration, forward);
}

// Draws the offset at one of the evenly spaced points of a pass. With 5 points and strength 2,
// point 1 has decay 0.8 and lies within 1.6 on that axis; the last point is zero. An axis without
// strength uses up no random number.
Vector3 Tweens::ShakePoint(const Data& d, int point, int points) {
    if (point >= points) return {};
    const float decay = 1.0f - static_cast<float>(point) / static_cast<float>(points);
    Random& r = engine_.cosmetic;
    auto axis = [&](float strength) {
        return strength != 0 ? r.Range(-1.0f, 1.0f) * strength * decay : 0.0f;
    };
    const float x = axis(d.to.x);
    const float y = axis(d.to.y);
    const float z = axis(d.to.z);
    return {x, y, z};
}

Vector3 Tweens::ShakeOffset(Data& d, float p) {
    if (p >= 1) return {};
    const int points = std::max(1, static_cast<int>(std::lround(d.duration * d.vibrato)));
    const float at = p * static_cast<float>(points);
    // p is below 1, but the product may round up to points, hence the limit.
    const int k = std::min(static_cast<int>(at), points - 1);
    // Moves on one segment at a time, also over those a long frame skipped. The old end becomes
    // the new start, which keeps the motion continuous.
    while (d.segment < k) {
        ++d.segment;
        d.shakeA = d.shakeB;
        d.shakeB = ShakePoint(d, d.segment + 1, points);
    }
    return Vector3::LerpUnclamped(d.shakeA, d.shakeB, at - static_cast<float>(k));
}

bool Tweens::Write(std::uint32_t index, float p, bool forward) {
    Data& d = slots_[index].data;
    // Remembered before the setter runs, because End raises the generation when the setter kills
    // this tween.
    const std::uint32_t generation = slots_[index].generation;
    const float e = Evaluate(d.ease, forward ? p : 1 - p);
    GameObject* go = d.hasTarget ? d.target.get() : nullptr;
    if (d.hasTarget && !go) return false;
    switch (d.kind) {
        case Kind::Move:
            go->transform()->SetPosition(Vector3::LerpUnclamped(d.from, d.to, e));
            break;
        case Kind::MoveLocal:
            go->transform()->localPosition = Vector3::LerpUnclamped(d.from, d.to, e);
            break;
        case Kind::Scale:
            go->transform()->localScale = Vector3::LerpUnclamped(d.from, d.to, e);
            break;
        case Kind::Rotate:
            go->transform()->SetRotation(Mathf::LerpUnclamped(d.from.x, d.to.x, e));
            break;
        case Kind::Shake:
            // Uses p rather than the eased value, so neither the ease nor the direction changes a
            // shake.
            go->transform()->localPosition = d.from + ShakeOffset(d, p);
            break;
        case Kind::Float:
            if (d.set) d.set(Mathf::LerpUnclamped(d.from.x, d.to.x, e));
            break;
    }
    return Alive(index, generation);
}

bool Tweens::WriteEnd(std::uint32_t index) {
    const Data& d = slots_[index].data;
    // An even number of Yoyo passes ends on a backward one: with loops = 2 the last value written
    // is the start value. Endless loops count as ending forward.
    const bool backAtStart = d.loopType == LoopType::Yoyo && d.loops > 0 && d.loops % 2 == 0;
    return Write(index, 1, !backAtStart);
}

void Tweens::Finish(std::uint32_t index, bool complete) {
    Data& d = slots_[index].data;
    if (complete) {
        GameObject* go = d.hasTarget ? d.target.get() : nullptr;
        if (d.hasTarget && !go) {
            End(index);
            return;
        }
        if (!d.started) Begin(d, go);
        if (!WriteEnd(index)) return;  // the setter killed its own tween
    }
    // Moved out and called after End, so the tween is already inactive when the callback runs.
    std::function<void()> done = std::move(d.onComplete);
    End(index);
    if (complete && done) done();
}

void Tweens::End(std::uint32_t index) {
    Slot& s = slots_[index];
    s.live = false;
    // Makes every handle to this tween inactive at once, even if the slot is released later.
    ++s.generation;
    --live_;
    // Functions of an ended tween may be running right now; free them once no callback is.
    if (busy_ > 0)
        releaseLater_.push_back(index);
    else
        Release(index);
}

void Tweens::Unbusy() {
    if (--busy_ > 0) return;
    for (const std::uint32_t i : releaseLater_)
        Release(i);
    releaseLater_.clear();
}

void Tweens::Release(std::uint32_t index) {
    // Drops the stored functions and whatever they captured before the slot is offered for reuse.
    slots_[index].data = Data{};
    free_.push_back(index);
}

}  // namespace fern
