// The prize wheel and the chests.
#include <algorithm>
#include <cmath>

#include "engine/anim/Tween.h"
#include "engine/services/Rewards.h"

namespace fern {

// ---- the shared part ----

bool MiniGameController::StartGame() {
    if (playing_) return false;
    // A free play first: a bought one is kept for when no free play is left.
    if (freePlays > 0)
        --freePlays;
    else if (spins > 0)
        --spins;
    else
        return false;
    // Set before BeginPlay, which may end the play itself (a wheel with no spin time). Setting it
    // afterwards would leave a finished play marked as running.
    playing_ = true;
    BeginPlay();
    return true;
}

// Walks the running sum of weights until it passes the pick. With weights 1, 0, 3 the total is 4:
// a pick of 0.9 gives index 0, a pick of 1.0 gives index 2, and index 1 cannot be drawn.
int MiniGameController::DrawPrize() {
    float total = 0;
    for (const MiniGamePrize& p : prizes)
        total += std::max(0.0f, p.weight);
    if (!(total > 0)) return -1;
    // A whole-number draw keeps the stream the same on every machine's float rounding.
    constexpr int kSteps = 1 << 20;
    const float pick = static_cast<float>(engine().random.Range(0, kSteps)) / kSteps * total;
    float upTo = 0;
    int last = -1;
    for (std::size_t i = 0; i < prizes.size(); ++i) {
        // Has to skip exactly what the total counted as 0: negative, zero and NaN weights.
        if (!(prizes[i].weight > 0)) continue;
        upTo += prizes[i].weight;
        last = static_cast<int>(i);
        if (pick < upTo) return last;
    }
    // A pick that is not below the final sum goes to the last prize with weight, so -1 is kept for
    // a table with nothing to draw.
    return last;
}

void MiniGameController::OnEnable() {
    if (startOnEnable) StartGame();
}

void MiniGameController::FinishPlay(int prize) {
    // Cleared before the calls below, so a reward or end call can start the next play.
    playing_ = false;
    lastPrize_ = prize;
    // A play without a drawable prize ends with -1: no reward call is made, but the end calls and
    // the signal still run.
    if (prize >= 0 && prize < static_cast<int>(prizes.size())) prizes[static_cast<std::size_t>(prize)].reward.Invoke();
    // The calls may disable or destroy this object: copy them first.
    const std::vector<MethodBinding> calls = onEnd;
    for (const MethodBinding& b : calls)
        b.Invoke();
    ended.Emit(prize);
}

namespace {

// Adds the shared fields to the builder of a concrete type and returns it, so each mini-game
// chains its own fields after them.
template <typename T>
ClassBuilder<T>& MiniGameFields(ClassBuilder<T>& b) {
    return b.Field("prizes", &MiniGameController::prizes)
        .Field("onEnd", &MiniGameController::onEnd)
        .Field("freePlays", &MiniGameController::freePlays)
        .Field("spins", &MiniGameController::spins)
        .Field("startOnEnable", &MiniGameController::startOnEnable)
        .Field("rewardedPlay", &MiniGameController::rewardedPlay)
        .Method("StartGame", &MiniGameController::StartGame)
        .Method("AddSpins", &MiniGameController::AddSpins)
        .Method("PrepareNextPlay", &MiniGameController::PrepareNextPlay);
}

}  // namespace

// ---- the wheel ----

float PrizeWheel::RestAngle(int prize) const {
    // With 8 prizes, segment 3 rests at 360 * 3 / 8 = 135 degrees.
    if (prizes.empty()) return 0;
    // Turning the wheel anticlockwise by a segment's clockwise angle brings it to the top.
    return 360.0f * static_cast<float>(prize) / static_cast<float>(prizes.size());
}

// The prize is drawn before the wheel moves; the turn is only a way to show it. The start is
// reduced to less than one turn, and the target is raised until it is not behind the start, so the
// wheel never runs backwards. Starting at 45 degrees with prize 0 and 5 turns, rest goes from 0 to
// 360 and the wheel ends at 360 + 1800 = 2160.
void PrizeWheel::BeginPlay() {
    drawn_ = DrawPrize();
    elapsed_ = 0;
    Transform* t = wheel ? wheel->transform() : nullptr;
    from_ = t ? std::fmod(t->localRotation, 360.0f) : 0;
    if (t) t->localRotation = from_;
    // A draw of -1 still needs a place to stop and uses segment 0, while FinishPlay receives the
    // real -1.
    float rest = RestAngle(std::max(drawn_, 0));
    while (rest < from_) rest += 360;
    to_ = rest + 360.0f * static_cast<float>(std::max(turns, 0));
    // Ends the play here, before Update could divide by a spin time of 0.
    if (!(spinSeconds > 0)) {
        if (t) t->localRotation = to_;
        FinishPlay(drawn_);
    }
}

void PrizeWheel::Update() {
    if (!playing()) return;
    elapsed_ += static_cast<float>(engine().time.unscaledDeltaTime);
    const float k = std::min(1.0f, elapsed_ / spinSeconds);
    // A missing wheel object only drops the picture; the play still runs its time and ends.
    if (Transform* t = wheel ? wheel->transform() : nullptr)
        t->localRotation = from_ + (to_ - from_) * Evaluate(Ease::OutCubic, k);
    if (k >= 1) FinishPlay(drawn_);
}

void PrizeWheel::Register(TypeRegistry& types) {
    auto b = types.Register<PrizeWheel>("PrizeWheel");
    MiniGameFields(b)
        .Field("wheel", &PrizeWheel::wheel)
        .Field("spinSeconds", &PrizeWheel::spinSeconds)
        .Field("turns", &PrizeWheel::turns);
}

// ---- the chests ----

void ChestGame::ShowChest(int index, bool open, SpriteRef prize) {
    if (index < 0 || index >= static_cast<int>(chests.size())) return;
    GameObject* chest = chests[static_cast<std::size_t>(index)].get();
    if (!chest) return;
    if (Image* img = chest->GetComponent<Image>()) img->sprite = open ? openSprite : closedSprite;
    if (Transform* child = chest->transform()->Find(prizeChild)) {
        // The child appears only for an open chest with a sprite to show; an open chest without
        // one keeps it hidden.
        child->gameObject()->SetActive(open && prize);
        if (Image* img = child->gameObject()->GetComponent<Image>()) img->sprite = prize;
    }
}

void ChestGame::BeginPlay() {
    PrepareNextPlay();
}

void ChestGame::PrepareNextPlay() {
    // An opened_ of -1 marks the play as waiting for a pick, and holds Update back until there is
    // one.
    opened_ = -1;
    drawn_ = -1;
    elapsed_ = 0;
    for (int i = 0; i < static_cast<int>(chests.size()); ++i)
        ShowChest(i, false, nullptr);
}

void ChestGame::OpenChest(int index) {
    if (index < 0 || index >= static_cast<int>(chests.size())) return;
    // Picking a chest starts a play when none is running and one is available.
    if (!playing() && !StartGame()) return;
    // A play started just above has reset opened_ through BeginPlay, so this stops only a second
    // pick in the same play.
    if (opened_ >= 0) return;
    opened_ = index;
    // Drawn at the pick and without using the index, so the choice of chest does not change the
    // odds.
    drawn_ = DrawPrize();
    elapsed_ = 0;
    const SpriteRef won = drawn_ >= 0 ? prizes[static_cast<std::size_t>(drawn_)].sprite : nullptr;
    ShowChest(index, true, won);
    if (!(openSeconds > 0)) FinishPlay(drawn_);
}

void ChestGame::Update() {
    // Waiting for a pick has no time limit; openSeconds counts from the opening.
    if (!playing() || opened_ < 0) return;
    elapsed_ += static_cast<float>(engine().time.unscaledDeltaTime);
    if (elapsed_ >= openSeconds) FinishPlay(drawn_);
}

void ChestGame::Register(TypeRegistry& types) {
    auto b = types.Register<ChestGame>("ChestGame");
    MiniGameFields(b)
        .Field("chests", &ChestGame::chests)
        .Field("closedSprite", &ChestGame::closedSprite)
        .Field("openSprite", &ChestGame::openSprite)
        .Field("prizeChild", &ChestGame::prizeChild)
        .Field("openSeconds", &ChestGame::openSeconds)
        .Method("OpenChest", &ChestGame::OpenChest);
}

Result<void> FieldCodec<MiniGamePrize>::Read(const Json& j, MiniGamePrize& v, LoadContext& ctx) {
    if (!j.is_object()) return ctx.Fail("expected a prize {\"weight\", \"reward\", \"sprite\", \"label\"}");
    if (auto r = ReadMember(j, "weight", v.weight, ctx); !r.ok()) return r;
    // 0 is allowed: such a prize keeps its segment on the wheel, but DrawPrize does not land on
    // it.
    if (!(v.weight >= 0)) return ctx.Fail("a prize's weight is 0 or more");
    if (auto r = ReadMember(j, "reward", v.reward, ctx); !r.ok()) return r;
    if (auto r = ReadMember(j, "sprite", v.sprite, ctx); !r.ok()) return r;
    return ReadMember(j, "label", v.label, ctx);
}

void RegisterRewardTypes(TypeRegistry& types) {
    PrizeWheel::Register(types);
    ChestGame::Register(types);
    DailyRewards::Register(types);
}

}  // namespace fern
