// Shop: the shop scene "Shop", loaded on top of whatever scene runs and unloaded when the player
// leaves it. Opening remembers the active scene, loads "Shop" added to the running scenes and,
// once it has loaded, makes it active and slides in the shop window or the promo window.
// Closing makes the remembered scene active again and unloads the shop. The open shop also
// grants the purchases recorded and not yet granted (a game that stopped between the two).
// Not here: the windows (ShopView, PromoOfferView), the grants (ShopReward), the record.
// Depends on: the engine (scenes, services), ShopView, PromoOfferView, PurchaseButton,
// PurchaseRecord, the player store (its save batch).
#pragma once

#include "engine/engine/Engine.h"

namespace fizz {

class ShopView;
class PromoOfferView;

class Shop : public fern::Cloneable<Shop> {
public:
    /// The scene's name, and its file under scenes/.
    static constexpr const char* kScene = "Shop";

    // ---- shared ----
    /// The shop object of the loaded shop scene.
    static thread_local Shop* instance;
    /// The scene that was active when the shop opened.
    static thread_local int callScene;
    static thread_local bool openPromoWindow;
    static thread_local bool isShopOpened;

    // ---- set with the scene ----
    fern::Ref<ShopView> shopView;
    fern::Ref<PromoOfferView> promoView;
    /// The limited video button (AdRewardedVideoButton); shown only while its video is ready.
    fern::Ref<fern::GameObject> videoButton;

    Shop() = default;
    Shop(const Shop&) = default;
    ~Shop() override;

    /// Opens the shop over the running scene, with the promo window or the shop window; does
    /// nothing while the shop is open.
    static void Open(fern::Engine& engine, bool promoWindow);
    /// Leaves the shop: back to the scene it was opened from.
    void Close();
    /// Slides the promo window of the open shop away.
    static void HidePromoOfferWindow();
    /// After the result panel: brings the shop window back when no window is left in view (the
    /// promo window goes once its pack is bought).
    void ShowShopWindowIfNone();
    /// Opens the shop when purchases are recorded and not yet granted (at the start of a game).
    static void OpenForRecordedPurchases(fern::Engine& engine);
    /// Grants, in order and each once, every recorded purchase not yet granted, through the
    /// rewards of the open shop's purchase buttons; nothing while the shop scene is not loaded.
    static void GrantRecordedPurchases(fern::Engine& engine);
    /// True while one of the shop's windows, panels or rows slides.
    static bool IsBusy(fern::Engine& engine);

    static void Register(fern::TypeRegistry& types);

protected:
    void Awake() override;
    void Update() override;
    void OnDestroy() override;

private:
    static void OnSceneLoaded(fern::Engine& engine, int scene);
    static void StopListening(fern::Engine& engine);
    static thread_local fern::SignalToken listening_;
};

}  // namespace fizz
