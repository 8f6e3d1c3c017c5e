// InitScript: the player store. It owns lives, gems and boost stock, the sound and music
// switches and the level to play next; every change of gems, lives or stock is written to the
// preference store and saved at once. It also holds the catalogue of ingredient kinds that
// level files refer to, and writes the exit state when the app goes to the background or quits.
// Not here: the refill countdown (LIFESAddCounter), the shop, the interstitials' cadence
// (Advertising), the stand-alone video buttons.
// Depends on: the engine, game/board (GameState, ingredient kinds), game/match/BoostType.h,
// game/progress/PrefKeys.h.
#pragma once

#include <string>
#include <vector>

#include "engine/engine/Engine.h"
#include "game/board/BoardTypes.h"
#include "game/match/BoostType.h"
#include "game/progress/LevelReachedEventArgs.h"
#include "game/progress/RewardedAdsType.h"

namespace fizz {

class InitScript : public fern::Component {
public:
    /// The store of the running game scene.
    static thread_local InitScript* Instance;

    // ---- shared state of the whole app, loaded from the preference store on creation ----
    static thread_local int openLevel;           ///< level last chosen on the map
    static thread_local float RestLifeTimer;     ///< seconds until the next life
    static thread_local std::string DateOfExit;  ///< local date-time text; empty when never set
    static thread_local int Lifes;
    static thread_local int Gems;
    static thread_local bool sound;
    static thread_local bool music;

    InitScript() = default;
    ~InitScript() override;

    // ---- settings, set with the scene ----
    static constexpr int kCapOfLife = 5;
    static constexpr int kFirstGems = 20;
    int CapOfLife = kCapOfLife;  ///< most lives; also the lives of a first run
    float TotalTimeForRestLifeHours = 0;
    float TotalTimeForRestLifeMin = 15;
    float TotalTimeForRestLifeSec = 60;
    int FirstGems = kFirstGems;
    int rewardedGems = 5;
    RewardedAdsType currentReward = RewardedAdsType::GetLifes;
    bool losingLifeEveryGame = false;  ///< false: a won level gives its life back
    bool enableVideoAds = true;
    std::string rewardedVideoZone;
    std::string RateURL;
    std::string adsGameId = "3091524";  ///< the game's id with the video-ads service
    fern::Ref<fern::GameObject> rate;   ///< the "Rate" popup, found on creation
    bool leftControl = false;           ///< left Ctrl held (developer keys)
    /// The ingredient kinds (name and image), configured with the scene.
    std::vector<CollectedIngredients> collectedIngredients;

    // ---- refill bookkeeping (in memory only; LIFESAddCounter reads and writes it) ----
    /// The moment up to which real time has been credited to RestLifeTimer, so time that was
    /// already ticked is never credited again by the away check. MinValue: nothing yet.
    fern::DateTime refillCreditedUntil;
    /// Frame in which the refill timer last ticked: several lives labels tick it once a frame.
    std::int64_t refillTickFrame = -1;

    // ---- lives ----
    int lifes() const { return Lifes; }
    /// Replaces Lifes; nothing is written.
    void lifes(int value) { Lifes = value; }
    /// Lifes, first lowered to CapOfLife (written and saved) when above it.
    int GetLife();
    /// Adds lives up to CapOfLife; writes and saves.
    void AddLife(int count);
    /// Takes lives away; refused below 1 life. Writes and saves.
    void SpendLife(int count);
    /// Fills the lives to CapOfLife; writes and saves.
    void RestoreLifes();
    /// The refill period of one life in seconds.
    float RefillPeriod() const;

    // ---- gems: callers check the balance before spending ----
    void AddGems(int count);
    /// Plays the purchase sound; takes the gems without checking the balance.
    void SpendGems(int count);
    void SetGems(int count);

    // ---- boost stock, kept in the preference store only ----
    /// The stock of a boost.
    int GetBoost(BoostType type) const;
    /// Stock += count; saves.
    void AddBoost(BoostType type, int count);
    void AddDailyRewardBoost(BoostType type, int count);
    /// Stock = count; saves.
    void SetBoost(BoostType type, int count);
    /// A bought pack replaces the stock with `count`; the caller has taken the gems already.
    void BuyBoost(BoostType type, int price, int count);
    /// Stock -= 1 without a check (the boost spender checks the stock); saves.
    void SpendBoost(BoostType type);

    // ---- levels ----
    /// The star key of a level: "Level.007.StarsCount".
    static std::string GetLevelKey(int number);
    /// Writes the stars of a level (no save).
    void SaveLevelStarsCount(int level, int starsCount);

    // ---- the map ----
    /// A level tapped on the map: unless the tap is over the interface or a play or shop popup
    /// is open, stores it as "OpenLevel", loads it and opens the "MenuPlay" popup.
    void OnLevelClicked(fern::Object* sender, const LevelReachedEventArgs& args);

    // ---- popups and services ----
    /// Shows the "Rate" popup.
    void ShowRate();
    /// Whether a rewarded video can be shown: "rewardedVideo" first, else "rewardedVideoZone"
    /// (rewardedVideoZone names the placement that answered, or was tried last).
    bool GetRewardedVideoReady();
    /// Shows a rewarded video when one is ready; a finished one pays out (CheckRewardedAds).
    void ShowRewardedAds();
    /// Grants the reward of currentReward: lives or gems with the "Reward" popup, or the
    /// failed level's continue.
    void CheckRewardedAds();
    /// Called after every play-state change; on Win and GameOver it feeds the interstitial cadence.
    void CheckAdsEvents(GameState state);
    /// A video that earns nothing, from "video" when ready there, else from "defaultZone".
    void ShowVideo();

    /// Writes "RestLifeTimer" (when above 0, or always with `timerAlways`), "Lifes" and
    /// "DateOfExit" = now, and saves: what going to the background, quitting and disabling do.
    void SaveExitState(bool timerAlways);
    /// What a first run writes: full lives, the first gems, music and sound on, "Lauched".
    static void WriteFirstRun(fern::PlayerPrefs& prefs, int capOfLife, int firstGems);
    /// The current local date-time as stored in DateOfExit.
    std::string NowText() const;

    /// Saves the preference store (an error is logged); inside a SaveBatch the save waits for
    /// the batch to end.
    static void SaveStore(fern::Engine& engine);
    /// While one lives, the store's saves wait; the last batch to end saves once. What a
    /// purchase grants is written in one save with its mark, or not at all.
    class SaveBatch {
    public:
        explicit SaveBatch(fern::Engine& engine);
        ~SaveBatch();
        SaveBatch(const SaveBatch&) = delete;
        SaveBatch& operator=(const SaveBatch&) = delete;

    private:
        fern::Engine& engine_;
    };

    /// The player store's version (see PlayerPrefs::version).
    std::uint64_t StoreVersion() const { return prefs().version(); }

    static void Register(fern::TypeRegistry& types);

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;
    void OnApplicationPause(bool paused) override;
    void OnApplicationFocus(bool focused) override;
    void OnApplicationQuit() override;

private:
    fern::PlayerPrefs& prefs() const;
    void Save() const;
    static thread_local int heldSaves_;
    fern::SignalToken levelClicked_ = 0;
    void ApplyVolumes() const;
    void RestartMusic() const;
};

}  // namespace fizz
