// PrefKeys: every key the game keeps in the preference store, in one place. Each key's
// type and owner are written beside it; a missing key reads as 0, 0.0 or empty text.
// Not here: reading or writing (the player store and the owners do that through the engine's
// preference store).
// Depends on: game/match/BoostType.h (the boost stock is kept under each boost's name).
#pragma once

#include <string>

#include "game/match/BoostType.h"

namespace fizz {

struct PrefKeys {
    // ---- the player store ----
    static constexpr const char* kGems = "Gems";                    ///< int: gem balance
    static constexpr const char* kLifes = "Lifes";                  ///< int: lives
    static constexpr const char* kRestLifeTimer = "RestLifeTimer";  ///< float: seconds to the next life
    static constexpr const char* kDateOfExit = "DateOfExit";        ///< string: local date-time text
    static constexpr const char* kLauched = "Lauched";              ///< int: 1 once first-run values exist
    static constexpr const char* kMusic = "Music";                  ///< int: 1 music on, 0 off
    static constexpr const char* kSound = "Sound";                  ///< int: 1 sound effects on, 0 off
    static constexpr const char* kOpenLevel = "OpenLevel";          ///< int: level to load and play next
    // ---- play states: a test hook that opens "OpenLevel" straight from the map ----
    static constexpr const char* kOpenLevelTest = "OpenLevelTest";  ///< int
    // ---- rating prompt ----
    static constexpr const char* kRated = "Rated";  ///< int: 1 once the store page was opened
    static constexpr const char* kRateShowCount = "rate_ShowCount";  ///< int: times the prompt was shown
    // ---- promo offer and VIP status (date-time stamps are decimal text) ----
    static constexpr const char* kPromoOfferExireTime = "PromoOfferExireTime";        ///< string stamp
    static constexpr const char* kPromoOfferFirstTime = "PromoOfferFirstTime";        ///< int
    static constexpr const char* kPromoOfferClaimed = "PromoOfferClaimed";            ///< presence only
    static constexpr const char* kVipPointExpirationDate = "VipPointExpirationDate";  ///< string stamp
    // ---- the purchase record (purchases.jsonl): saved together with each purchase's grant ----
    static constexpr const char* kPurchasesGranted = "PurchasesGranted";  ///< int: last purchase granted
    // ---- wheels, chests and rewards ----
    static constexpr const char* kWheelExpirationTime = "wheelExpirationTime";  ///< string stamp
    static constexpr const char* kExpirationTime = "expirationTime";            ///< string stamp (chest)
    static constexpr const char* kLastAwardedLevel = "LastAwardedLevel";        ///< int
    static constexpr const char* kReward = "Reward";                            ///< int: last daily reward
    static constexpr const char* kLastRewardTime = "LastRewardTime";            ///< daily-rewards component
    static constexpr const char* kLastReward = "LastReward";                    ///< daily-rewards component
    static constexpr const char* kTimedRewardsTime = "TimedRewardsTime";        ///< timed-rewards component
    // ---- the limited rewarded-video button ----
    static constexpr const char* kAdRewardedVideoButtonShowCount = "AdRewardedVideoButtonShowCount";  ///< int
    static constexpr const char* kAdRewardedVideoButtonLastShowTime =
        "AdRewardedVideoButtonLastShowTime";  ///< string stamp

    /// int, 0 to 3: best stars of a level, "Level.007.StarsCount" (at least three digits).
    static std::string LevelStarsKey(int level);
    /// int: best score of a level, "Score7".
    static std::string ScoreKey(int level);
    /// int: stock of a boost, under the boost's name ("ExtraMoves" …).
    static const std::string& BoostKey(BoostType type);
};

}  // namespace fizz
