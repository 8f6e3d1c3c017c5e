#include "game/progress/shop/Shop.h"

#include "engine/input/Input.h"
#include "game/progress/InitScript.h"
#include "game/progress/ads/AdRewardedVideoButton.h"
#include "game/progress/shop/PromoOfferView.h"
#include "game/progress/shop/PurchaseButton.h"
#include "game/progress/shop/PurchaseRecord.h"
#include "game/progress/shop/ShopCallbackView.h"
#include "game/progress/shop/ShopItemsController.h"
#include "game/progress/shop/ShopReward.h"
#include "game/progress/shop/ShopView.h"

namespace fizz {

thread_local Shop* Shop::instance = nullptr;
thread_local int Shop::callScene = -1;
thread_local bool Shop::openPromoWindow = false;
thread_local bool Shop::isShopOpened = false;
thread_local fern::SignalToken Shop::listening_ = 0;

Shop::~Shop() {
    // Also when the engine goes with the shop still open: the next engine of this thread starts
    // with a closed shop, and no token of the old engine's signal is kept.
    if (instance != this) return;
    instance = nullptr;
    isShopOpened = false;
    listening_ = 0;
}

void Shop::Awake() {
    instance = this;
}

void Shop::OnDestroy() {
    // Unloaded without Close (by other code): the scene it was opened from is the active one again.
    if (instance != this || !isShopOpened) return;
    fern::Engine& e = engine();
    StopListening(e);
    if (callScene >= 0 && e.IsSceneLoaded(callScene)) e.SetActiveScene(callScene);
    isShopOpened = false;
}

void Shop::Open(fern::Engine& engine, bool promoWindow) {
    if (isShopOpened) return;
    callScene = engine.activeScene();
    openPromoWindow = promoWindow;
    StopListening(engine);
    listening_ = engine.resources.sceneLoaded.Connect([&engine](int scene) { OnSceneLoaded(engine, scene); });
    isShopOpened = true;
    if (auto loaded = engine.resources.LoadScene(kScene, true); !loaded.ok()) {
        engine.log.Error("the shop cannot open: " + loaded.error().message);
        StopListening(engine);
        isShopOpened = false;
    }
}

void Shop::OnSceneLoaded(fern::Engine& engine, int scene) {
    if (engine.SceneName(scene) != kScene) return;
    engine.SetActiveScene(scene);
    engine.services.purchases->InitializeCatalogue(PurchaseButton::Catalogue(engine));
    for (PurchaseButton* button : engine.FindObjectsOfType<PurchaseButton>(true))
        button->ShowPrice();
    Shop* shop = instance;
    // Its own placement: the shop's button plays nothing else.
    if (fern::GameObject* video = shop ? shop->videoButton.get() : nullptr)
        video->SetActive(engine.services.videoAds->IsReady(AdRewardedVideoButton::kPlacement));
    if (openPromoWindow) {
        if (PromoOfferView* promo = shop ? shop->promoView.get() : nullptr) promo->ShowWindow();
    } else if (ShopView* view = shop ? shop->shopView.get() : nullptr) {
        view->ShowWindow();
    }
    GrantRecordedPurchases(engine);
}

void Shop::StopListening(fern::Engine& engine) {
    if (listening_ != 0) engine.resources.sceneLoaded.Disconnect(listening_);
    listening_ = 0;
}

void Shop::Close() {
    fern::Engine& e = engine();
    StopListening(e);
    // Gone at once: the unloaded scene's objects stay until the frame ends, and must not take
    // a press meant for the scene below in the meantime.
    gameObject()->SetActive(false);
    e.SetActiveScene(callScene);
    e.UnloadScene(e.FindScene(kScene));
    isShopOpened = false;
}

void Shop::Update() {
    // The back key leaves the shop; the scenes below leave it alone while the shop is loaded,
    // and a store dialog asking about a purchase takes it for itself.
    if (engine().input.GetKeyUp(fern::KeyCode::Escape) && !PurchaseButton::AnyWaiting(engine())) Close();
}

void Shop::HidePromoOfferWindow() {
    if (PromoOfferView* promo = instance ? instance->promoView.get() : nullptr) promo->HideWindow();
}

void Shop::ShowShopWindowIfNone() {
    ShopView* view = shopView.get();
    const PromoOfferView* promo = promoView.get();
    if (view && !view->IsShown() && !(promo && promo->IsShown())) view->ShowWindow();
}

void Shop::OpenForRecordedPurchases(fern::Engine& engine) {
    if (!engine.Module<PurchaseRecord>().Ungranted().empty()) Open(engine, false);
}

void Shop::GrantRecordedPurchases(fern::Engine& engine) {
    if (engine.FindScene(kScene) < 0) return;
    PurchaseRecord& record = engine.Module<PurchaseRecord>();
    const auto pending = record.Ungranted();
    std::vector<ShopItem> granted;
    for (const PurchaseRecord::Entry& entry : pending) {
        InitScript::SaveBatch batch(engine);
        PurchaseButton* button = PurchaseButton::Find(engine, entry.product);
        ShopReward* reward = button ? button->Reward() : nullptr;
        if (reward) {
            reward->OnPurchaseComplete(entry.product);
            granted.insert(granted.end(), reward->purchasedItems.begin(), reward->purchasedItems.end());
        } else {
            // A product this game no longer sells cannot be granted; it stays in the record.
            engine.log.Error("purchase " + std::to_string(entry.number) + " of " + entry.product +
                             " cannot be granted: the shop does not sell it");
        }
        record.MarkGranted(entry.number);
    }
    // Several at once (after a stop) show together on one panel.
    if (pending.size() > 1) ShopCallbackView::Show(granted);
}

bool Shop::IsBusy(fern::Engine& engine) {
    if (engine.FindScene(kScene) < 0) return false;
    for (const ShopView* v : engine.FindObjectsOfType<ShopView>())
        if (v->IsMoving()) return true;
    for (const PromoOfferView* v : engine.FindObjectsOfType<PromoOfferView>())
        if (v->IsMoving()) return true;
    for (const ShopCallbackView* v : engine.FindObjectsOfType<ShopCallbackView>())
        if (v->IsMoving()) return true;
    for (const ShopItemsController* c : engine.FindObjectsOfType<ShopItemsController>())
        if (c->IsMoving()) return true;
    return false;
}

void Shop::Register(fern::TypeRegistry& types) {
    types.Register<Shop>("Shop")
        .Field("shopView", &Shop::shopView)
        .Field("promoView", &Shop::promoView)
        .Field("videoButton", &Shop::videoButton)
        .Method("Close", &Shop::Close)
        .Method("ShowShopWindowIfNone", &Shop::ShowShopWindowIfNone);
}

}  // namespace fizz
