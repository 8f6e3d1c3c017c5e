// PromoOffer: the one-time promo pack's offer. It runs for 48 hours from the player's first run,
// opens the shop with the promo window by itself once (3 s after the first start), and ends when
// its time is up or the pack ("Promo Pack 02") is bought. It lives from the start scene on for
// the whole run and keeps its end in the preference store.
// Not here: the window and the map's button (PromoOfferView), the pack's grants (ShopReward).
// Depends on: the engine (clock, preference store, routines), Shop.
#pragma once

#include <string>

#include "engine/engine/Engine.h"

namespace fizz {

class PromoOffer : public fern::Cloneable<PromoOffer> {
public:
    static constexpr const char* KEY_PROMO_OFFER_EXIRE_TIME = "PromoOfferExireTime";
    static constexpr const char* KEY_PROMO_OFFER_FIRST_TIME = "PromoOfferFirstTime";
    static constexpr const char* KEY_PROMO_OFFER_CLAIMED = "PromoOfferClaimed";

    // ---- shared ----
    static thread_local PromoOffer* instance;
    /// True at start; false for the rest of the run once the offer has ended.
    static thread_local bool IsPromoOfferAvailable;
    /// The last label made by GetExpirationLabel.
    static thread_local std::string expirationText;

    // ---- set with the scene ----
    float lengthHours = 48;      ///< how long the offer runs from the first run
    float firstOpenDelay = 3;    ///< seconds after the first start at which the shop opens

    // ---- state ----
    fern::DateTime expirationTime;    ///< UTC end of the offer
    fern::TimeSpan expirationTimeSpan;  ///< time left at the last check

    PromoOffer() = default;
    PromoOffer(const PromoOffer&) = default;
    ~PromoOffer() override;

    /// The pack was bought: the offer ends at the next check (and, stored, for good).
    static void OnPromoOfferClaimed();
    /// Opens the shop with the promo window.
    static void ShowPromoWindow();
    /// The time left: "1d 23h"; under a day "3h 5m" (short) or "3h 5m 9s"; under an hour
    /// "5m 9s"; empty once nothing is left.
    static std::string GetExpirationLabel(bool isShort);
    /// The offer object exists and its offer has not ended.
    static bool Available();

    static void Register(fern::TypeRegistry& types);

protected:
    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDisable() override;
    void OnApplicationPause(bool paused) override;
    void OnApplicationQuit() override;

private:
    void Check();
    void WriteState();
    fern::Routine OpenOnFirstRun();
};

}  // namespace fizz
