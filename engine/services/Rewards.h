// Rewards: the mini-games (a prize wheel, a row of chests) and the daily-rewards calendar, as
// scene components the game configures with its scenes and drives through small interfaces.
// What it does not do: no prize of its own — a prize is a call bound on the scene, so the
// game decides what a win grants; no timers between plays (the game keeps those).
// Depends on: engine/scene (components, bindings), engine/ui (signals of copies), engine/io
// (the clock and the preference store), engine/core (the seeded random source).
// Every call runs on the main thread; plays advance in Update, on game time.
#pragma once

#include <string>
#include <vector>

#include "engine/engine/Engine.h"
#include "engine/ui/UI.h"

namespace fern {

// ---- Mini-games ----

/// One prize of a mini-game, set with the scene: {"weight": 2, "reward": {binding}, "sprite":
/// "sprites/...", "label": "5"}. The reward call is made when a play lands on it.
struct MiniGamePrize {
    float weight = 1;
    MethodBinding reward;
    SpriteRef sprite = nullptr;
    std::string label;
};

/// What a game asks of a mini-game, whatever it looks like.
class IMiniGameController {
public:
    virtual ~IMiniGameController() = default;
    /// Plays that cost nothing, ready now.
    virtual int GetFreePlays() const = 0;
    virtual void SetFreePlays(int count) = 0;
    /// Adds bought plays (the mini-game's own currency).
    virtual void AddSpins(int count) = 0;
    /// Starts a play, taking a free play first, else a bought one; false (nothing starts) when
    /// there is neither or a play is running.
    virtual bool StartGame() = 0;
    /// Resets the look for the next play (the wheel stays where it stopped; chests close).
    virtual void PrepareNextPlay() = 0;
    /// Start a play by itself whenever its object is enabled.
    virtual void SetStartOnEnable(bool start) = 0;
    virtual bool GetStartOnEnable() const = 0;
    /// The current play was earned by watching a video.
    virtual void SetRewardedPlay(bool rewarded) = 0;
    virtual bool GetRewardedPlay() const = 0;
};

/// The shared part of the mini-games: the prize table, the plays and the draw. A play that ends
/// makes the prize's reward call and then the `onEnd` calls, in that order.
class MiniGameController : public Component, public IMiniGameController {
public:
    std::vector<MiniGamePrize> prizes;
    std::vector<MethodBinding> onEnd;
    int freePlays = 1;
    int spins = 0;
    bool startOnEnable = false;
    bool rewardedPlay = false;
    /// Emitted with the prize's index when a play ends, after the bound calls.
    InstanceSignal<int> ended;

    int GetFreePlays() const override { return freePlays; }
    void SetFreePlays(int count) override { freePlays = count; }
    void AddSpins(int count) override { spins += count; }
    bool StartGame() override;
    void SetStartOnEnable(bool start) override { startOnEnable = start; }
    bool GetStartOnEnable() const override { return startOnEnable; }
    void SetRewardedPlay(bool rewarded) override { rewardedPlay = rewarded; }
    bool GetRewardedPlay() const override { return rewardedPlay; }

    /// True from StartGame until the play has ended.
    bool playing() const { return playing_; }
    /// The prize of the last play that ended, or -1.
    int lastPrize() const { return lastPrize_; }
    /// A prize index by weight from the engine's random source (-1 with no prize of weight > 0).
    int DrawPrize();

protected:
    void OnEnable() override;
    /// A play has begun (a free or bought play was taken).
    virtual void BeginPlay() = 0;
    /// Ends the running play on `prize`: the reward call, the end calls, the signal.
    void FinishPlay(int prize);

private:
    bool playing_ = false;
    int lastPrize_ = -1;
};

/// The prize wheel: its `wheel` object turns several times and slows down (ease-out) until the
/// drawn segment is under the pointer at the top. Segment i is centred i × 360 / prizes
/// clockwise from the top, as the wheel's art draws them.
class PrizeWheel : public Cloneable<PrizeWheel, MiniGameController> {
public:
    Ref<GameObject> wheel;
    float spinSeconds = 4;
    int turns = 5;

    void PrepareNextPlay() override {}
    /// The wheel's rotation, in degrees, that puts segment `prize` under the pointer.
    float RestAngle(int prize) const;
    static void Register(TypeRegistry& types);

protected:
    void BeginPlay() override;
    void Update() override;

private:
    int drawn_ = -1;
    float from_ = 0, to_ = 0, elapsed_ = 0;
};

/// The chests: a play lets the player open one of them (`OpenChest(i)`, bound to each chest's
/// button); it shows its opened picture and its prize, and after `openSeconds` the play ends.
/// Picking a chest with no play running starts one when a free or bought play is left.
class ChestGame : public Cloneable<ChestGame, MiniGameController> {
public:
    std::vector<Ref<GameObject>> chests;  ///< each with an Image on itself
    SpriteRef closedSprite = nullptr;
    SpriteRef openSprite = nullptr;
    /// The name of the child of a chest that shows the prize won (an Image, hidden when closed).
    std::string prizeChild = "Prize";
    float openSeconds = 1;

    /// Opens chest `index`; ignored for an unknown index, with no play to start, and once a
    /// chest of this play is open.
    void OpenChest(int index);
    /// Closes every chest.
    void PrepareNextPlay() override;
    /// The chest opened in this play (or the last one), or -1.
    int openedChest() const { return opened_; }
    /// True while a play waits for a chest to be picked.
    bool waitingForPick() const { return playing() && opened_ < 0; }
    static void Register(TypeRegistry& types);

protected:
    void BeginPlay() override;
    void Update() override;

private:
    void ShowChest(int index, bool open, SpriteRef prize);
    int opened_ = -1;
    int drawn_ = -1;
    float elapsed_ = 0;
};

// ---- Daily rewards ----

/// One day of the calendar, set with the scene: {"unit": "Gems", "amount": 5, "sprite": ...}.
struct DailyPrize {
    std::string unit;
    int amount = 0;
    SpriteRef sprite = nullptr;
};

/// The daily calendar. One claim per calendar day of the player's local time. Claiming on the
/// day after the last claim moves to the next day of the calendar (after the last day, back to
/// the first); missing a day starts again at day 1. A clock set back before the day of the last
/// claim claims nothing until that day has passed again (and does not reset the streak).
/// Kept in the preference store: `timeKey` (the local date-time stamp of the last claim) and
/// `dayKey` (the calendar day last claimed, 1-based).
class DailyRewards : public Cloneable<DailyRewards, Component> {
public:
    std::vector<DailyPrize> days;
    std::string timeKey = "LastRewardTime";
    std::string dayKey = "LastReward";
    /// Emitted with the day (1-based) when the player claims it.
    InstanceSignal<int> claimed;

    /// True when a claim now would give something.
    bool CanClaim() const;
    /// The day (1-based) a claim now gives, or would give once it is allowed; 0 with no days.
    int CurrentDay() const;
    /// The prize of a day (1-based); an empty prize for a day out of range.
    DailyPrize GetReward(int day) const;
    /// Claims today's prize: writes the store, saves and emits `claimed`; false when not allowed.
    bool Claim();
    static void Register(TypeRegistry& types);

private:
    // The last claim's local calendar day and day number; false when never claimed.
    bool LastClaim(DateTime& day, int& number) const;
};

/// Registers the mini-games and the daily calendar with `types`.
void RegisterRewardTypes(TypeRegistry& types);

template <>
struct FieldCodec<MiniGamePrize> {
    static Result<void> Read(const Json& j, MiniGamePrize& v, LoadContext& ctx);
    static void Remap(MiniGamePrize& v, const std::function<Object*(Object*)>& m) {
        FieldCodec<MethodBinding>::Remap(v.reward, m);
    }
};

template <>
struct FieldCodec<DailyPrize> {
    static Result<void> Read(const Json& j, DailyPrize& v, LoadContext& ctx);
};

}  // namespace fern
