// A game session for the shop tests: the shipped scenes driven through the playtester's session,
// a data folder of its own for the store and the purchase record, and shorthands for the shop.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "app/sim/Session.h"
#include "game/progress/InitScript.h"
#include "game/progress/shop/PromoOffer.h"
#include "game/progress/shop/PromoOfferView.h"
#include "game/progress/shop/Shop.h"
#include "game/progress/shop/ShopCallbackView.h"
#include "game/progress/shop/ShopReward.h"
#include "game/progress/shop/ShopView.h"

namespace fizz::testing {

/// A fresh folder under the build's test folder, removed by the destructor.
struct ShopDir {
    ShopDir() {
        const char* base = std::getenv("FERN_TEST_TMP");
        const auto top = base && *base ? std::filesystem::path(base) : std::filesystem::temp_directory_path();
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string("shop-") + info->name() + "-" + std::to_string(getpid());
        std::replace(name.begin(), name.end(), '/', '_');
        path = top / name;
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
    }
    ~ShopDir() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    std::filesystem::path path;
};

class ShopSession : public ::testing::Test {
protected:
    ShopDir dir;
    std::unique_ptr<sim::Session> session;

    /// A first game on the data folder: a returning player's store (on the map) unless `newPlayer`.
    void Start(bool newPlayer = false, sim::PurchaseAnswer answer = sim::PurchaseAnswer::Complete) {
        Launch(answer, [newPlayer](sim::Session& s) {
            // A returning player who has taken today's calendar prize lands on the map itself.
            if (!newPlayer)
                s.WriteStore({{"Level.001.StarsCount", 3}, {"LastRewardTime", s.engine().clock.Now().ToStampText()}});
        });
    }
    /// The game stops and starts again on the same data folder.
    void Restart(sim::PurchaseAnswer answer = sim::PurchaseAnswer::Complete) { Launch(answer, {}); }
    /// `before` runs on the new session before the game starts.
    void Launch(sim::PurchaseAnswer answer, const std::function<void(sim::Session&)>& before) {
        // A restart happens at the wall time the last game stopped.
        const std::optional<fern::DateTime> clock =
            session ? std::optional(session->engine().clock.UtcNow()) : std::nullopt;
        session.reset();
        session = std::make_unique<sim::Session>(7, dir.path);
        if (clock) session->SetClock(*clock);
        session->SetPurchaseAnswer(answer);
        if (before) before(*session);
        auto started = session->StartApp(std::nullopt);
        ASSERT_TRUE(started.ok()) << started.error().message;
    }
    fern::Engine& engine() { return session->engine(); }
    bool ShopOpen() {
        const int scene = engine().FindScene(Shop::kScene);
        return Shop::isShopOpened && scene >= 0 && engine().IsSceneLoaded(scene);
    }
    bool PromoWindowShown() {
        const Shop* shop = Shop::instance;
        return ShopOpen() && shop && shop->promoView && shop->promoView->IsShown();
    }
    bool ShopWindowShown() {
        const Shop* shop = Shop::instance;
        return ShopOpen() && shop && shop->shopView && shop->shopView->IsShown();
    }
    /// The open shop's result panel, or null.
    ShopCallbackView* Panel() { return ShopOpen() ? ShopCallbackView::instance : nullptr; }
    void OpenShop(bool promo = false) {
        Shop::Open(engine(), promo);
        ASSERT_TRUE(session->Settle());
        ASSERT_TRUE(ShopOpen());
    }
    void Buy(const std::string& product) {
        auto r = session->Buy(product);
        ASSERT_TRUE(r.ok()) << r.error().message;
        ASSERT_TRUE(session->Settle());
    }
    /// Gems in the player store.
    int Gems() { return InitScript::Gems; }
    int Boost(BoostType type) { return InitScript::Instance ? InitScript::Instance->GetBoost(type) : -1; }
    /// The rows of the result panel while it is shown: {"gems", "+100"}, ...
    std::vector<std::pair<std::string, std::string>> ResultRows() {
        ShopCallbackView* panel = Panel();
        return panel && panel->IsShown() ? panel->ShownRows() : std::vector<std::pair<std::string, std::string>>{};
    }
    std::string ResultTitle() {
        ShopCallbackView* panel = Panel();
        return panel && panel->IsShown() ? panel->TitleText() : std::string();
    }
    void Press(const char* under, const char* operation) {
        ASSERT_TRUE(session->Settle());
        auto r = session->PressButton(under, operation);
        ASSERT_TRUE(r.ok()) << r.error().message;
        ASSERT_TRUE(session->Settle());
    }
};

}  // namespace fizz::testing
