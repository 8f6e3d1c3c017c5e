/*
 * Plays purchases through the shop from start to finish: open it, buy a product, read the result
 * panel, then check the player's store and the purchase record on disk. A purchase is first
 * written to the record and then granted, with a count of granted numbers in the preferences, and
 * restarts between the two steps show that a purchase is neither lost nor granted twice. Other
 * tests cover the list switch, the way back to the popup below, the VIP displays and the desktop
 * store's dialog. Most steps must be followed by Settle or Wait before the screen can be checked.
 */
#include <fstream>

#include "game/progress/shop/PurchaseRecord.h"
#include "game/progress/shop/ShopItemsController.h"
#include "game/progress/shop/VipStatus.h"
#include "game/ui/menus/AnimationManager.h"
#include "tests/shop/ShopSession.h"

namespace fizz::testing {
namespace {

using Rows = std::vector<std::pair<std::string, std::string>>;

class ShopFlow : public ShopSession {
protected:
    // Null while the list object cannot be found, so callers check it before use.
    ShopItemsController* List() {
        fern::GameObject* list = engine().Find("Shop/ShopWindow/List");
        return list ? list->GetComponent<ShopItemsController>() : nullptr;
    }
    // Unlike Press, this does not settle before or after, so a test can press again while the rows
    // are still moving. Callers that need the finished list settle themselves.
    void PressMoreLess() {
        auto r = session->Press("Shop/ShopWindow/MoreLess");
        ASSERT_TRUE(r.ok()) << r.error().message;
    }
    // Returns the non-empty lines unparsed, so a line cut short counts too. A missing file gives
    // no lines.
    std::vector<std::string> RecordLines() {
        std::vector<std::string> lines;
        std::ifstream in(dir.path / PurchaseRecord::kFileName);
        for (std::string line; std::getline(in, line);)
            if (!line.empty()) lines.push_back(line);
        return lines;
    }
};

TEST_F(ShopFlow, AProductOfAHundredGemsAndThreeBombsListsBothAndGrantsBoth) {
    Start();
    const int gems = Gems(), bombs = Boost(BoostType::Bomb);
    OpenShop();
    PressMoreLess();
    ASSERT_TRUE(session->Settle());
    Buy("pack_bombs");
    EXPECT_EQ(ResultTitle(), "Success");
    EXPECT_EQ(ResultRows(), (Rows{{"gems", "+100"}, {"Bomb", "+3"}}));
    EXPECT_EQ(Gems(), gems + 100);
    EXPECT_EQ(Boost(BoostType::Bomb), bombs + 3);
    ASSERT_EQ(RecordLines().size(), 1u);
    const auto line = nlohmann::json::parse(RecordLines()[0]);
    EXPECT_EQ(line["purchase"], 1);
    EXPECT_EQ(line["product"], "pack_bombs");
    // The count matches the record's last number, 1, which marks that purchase as granted and
    // keeps the next start from granting it again.
    EXPECT_EQ(engine().prefs.GetInt("PurchasesGranted"), 1);
    EXPECT_TRUE(ShopOpen()) << "the shop stays for more";
}

TEST_F(ShopFlow, TheShopOpenedFromAPopupThatLackedGemsClosesBackToThatPopupsScene) {
    Start();
    // Two gems are too few for a life, so BuyLife leads to the shop instead of a purchase.
    InitScript::Instance->SetGems(2);
    InitScript::Instance->lifes(1);
    const int game = engine().activeScene();
    AnimationManager::FindPopup(engine(), "LiveShop")->SetActive(true);
    Press("LiveShop", "BuyLife");
    ASSERT_TRUE(ShopWindowShown());
    EXPECT_EQ(engine().SceneName(engine().activeScene()), Shop::kScene);
    const int scenes = engine().SceneCount();
    // Asks for the promo window on purpose: if this call were not ignored, it would show up as an
    // extra scene or as a change of window.
    Shop::Open(engine(), true);
    ASSERT_TRUE(session->Settle());
    EXPECT_EQ(engine().SceneCount(), scenes) << "a second opening is ignored";
    EXPECT_FALSE(PromoWindowShown());

    Buy("gems_100");
    // 2 + 100: the purchase adds its gems and does not go on to buy the life by itself.
    EXPECT_EQ(Gems(), 102);
    Press("Shop", "Close");
    EXPECT_FALSE(ShopOpen());
    // A negative index means that no such scene is loaded, so the shop is really gone and not just
    // hidden.
    EXPECT_LT(engine().FindScene(Shop::kScene), 0) << "unloaded";
    EXPECT_EQ(engine().activeScene(), game);
    EXPECT_TRUE(AnimationManager::FindPopup(engine(), "LiveShop")->activeSelf());
    Press("LiveShop", "CloseMenu");  // the popup below takes presses again
    session->Wait(0.5);
    EXPECT_EQ(engine().Find("LevelsMap/MapButtons/Gems/Count")->GetComponent<fern::Text>()->text, "102")
        << "the gems on the map raised";
}

TEST_F(ShopFlow, TheMoreLessSwitchPressedTwiceWithinASecondActsOnce) {
    Start();
    OpenShop();
    ShopItemsController* list = List();
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(list->itemsHidden);
    PressMoreLess();
    EXPECT_FALSE(list->itemsHidden);
    // Half a second keeps the next press inside the one-second guard.
    session->Wait(0.5);
    PressMoreLess();
    EXPECT_FALSE(list->itemsHidden) << "the second press came within the second";
    ASSERT_TRUE(session->Settle());
    EXPECT_EQ(list->moreLessLabel->text, "Show less");
    for (const auto& row : list->items) {
        EXPECT_TRUE(row->activeSelf());
        EXPECT_FLOAT_EQ(row->transform()->localPosition.x, 0) << row->name;
    }
    for (const auto& row : list->basicItems)
        EXPECT_FALSE(row->activeSelf()) << row->name << " slid out and was put away";
    // Scrolling is on just while the long list is out; it goes off again with Show more below.
    EXPECT_TRUE(list->scrollBar->vertical);

    // Makes sure the guard has run out, so this press is taken and switches back.
    session->Wait(1);
    PressMoreLess();
    ASSERT_TRUE(session->Settle());
    EXPECT_TRUE(list->itemsHidden);
    EXPECT_EQ(list->moreLessLabel->text, "Show more");
    for (std::size_t k = 0; k < list->basicItems.size(); ++k) {
        EXPECT_TRUE(list->basicItems[k]->activeSelf());
        // The rows must return to the exact places they started from; a slide that stopped short
        // would shift the list a little with each switch.
        EXPECT_EQ(list->basicItems[k]->transform()->localPosition, list->basicItemsStartPosition[k]);
    }
    EXPECT_FALSE(list->scrollBar->vertical);
}

TEST_F(ShopFlow, ACancelledOrFailedPurchaseGrantsNothingAndShowsTheFailure) {
    for (sim::PurchaseAnswer answer : {sim::PurchaseAnswer::Cancel, sim::PurchaseAnswer::Fail}) {
        SCOPED_TRACE(answer == sim::PurchaseAnswer::Cancel ? "cancelled" : "failed");
        std::filesystem::remove_all(dir.path);
        std::filesystem::create_directories(dir.path);
        // Launch carries the wall clock over from a session that still exists. Dropping the
        // session here lets the second answer begin like a first game, on an emptied folder.
        session.reset();
        Start(false, answer);
        const int gems = Gems();
        OpenShop();
        Buy("gems_1500");
        EXPECT_EQ(Gems(), gems);
        EXPECT_EQ(ResultTitle(), "Failed");
        EXPECT_TRUE(ResultRows().empty());
        const std::string reason = answer == sim::PurchaseAnswer::Cancel ? "Cancelled" : "Declined";
        // A development build shows the store's own reason, while other builds show one fixed text
        // for both failures.
        EXPECT_EQ(Panel()->failedDescription->text,
                  ShopCallbackView::developmentBuild ? reason : ShopCallbackView::kFailedText);
        EXPECT_TRUE(Panel()->failedDescription->gameObject()->activeSelf());
        EXPECT_FALSE(Panel()->successDescription->gameObject()->activeSelf());
        EXPECT_TRUE(RecordLines().empty());
        EXPECT_TRUE(ShopOpen()) << "the shop stays open";
    }
}

TEST_F(ShopFlow, APurchaseRecordedButNotGrantedWhenTheGameStoppedIsGrantedOnceAtTheNextStart) {
    Start();
    const int gems = Gems();
    // Returning false at the step "recorded" stops the purchase after its line is written and
    // before the grant, as if the game had stopped there. The hook sits on this session's module,
    // so the restart below runs without it.
    engine().Module<PurchaseRecord>().faultHook = [](std::string_view step) { return step != "recorded"; };
    OpenShop();
    Buy("gems_250");
    EXPECT_EQ(Gems(), gems) << "the game stopped before the grant";
    ASSERT_EQ(RecordLines().size(), 1u);

    Restart();
    EXPECT_TRUE(ShopOpen()) << "the shop opens to grant it";
    // The record holds number 1 while the granted count has not reached it, so the start grants
    // the difference.
    EXPECT_EQ(Gems(), gems + 250);
    EXPECT_EQ(ResultRows(), (Rows{{"gems", "+250"}}));
    Restart();
    EXPECT_FALSE(ShopOpen());
    EXPECT_EQ(Gems(), gems + 250) << "granted once";

    // A purchase line cut short by a stop while it was written counts for nothing, and the next
    // purchase goes on a line of its own.
    { std::ofstream(dir.path / PurchaseRecord::kFileName, std::ios::app) << R"({"purchase": 2, "prod)"; }
    Restart();
    EXPECT_FALSE(ShopOpen());
    OpenShop();
    Buy("gems_100");
    EXPECT_EQ(Gems(), gems + 350);
    // Purchase 1, the cut line and the new purchase. The cut line is left in the file but does not
    // use up its number, so the new purchase is 2 and not 3.
    ASSERT_EQ(RecordLines().size(), 3u);
    EXPECT_EQ(nlohmann::json::parse(RecordLines()[2])["purchase"], 2);
}

TEST_F(ShopFlow, VipDaysBoughtInTheShopShowOnTheMapsBadgeAndInTheVipWindow) {
    Start();
    fern::GameObject* badge = engine().Find("LevelsMap/MapButtons/VipBadge");
    ASSERT_NE(badge, nullptr);
    session->Wait(0.5);
    EXPECT_EQ(badge->transform()->Find("Points")->gameObject()->GetComponent<fern::Text>()->text, "0");
    auto pressed = session->Press("LevelsMap/MapButtons/VipBadge");
    ASSERT_TRUE(pressed.ok()) << pressed.error().message;
    session->Wait(0.5);
    fern::GameObject* window = engine().Find("CanvasGlobal/VipInfo");
    ASSERT_NE(window, nullptr) << "made under the global canvas on first use";
    EXPECT_TRUE(window->activeSelf());
    EXPECT_EQ(engine().Find("CanvasGlobal/VipInfo/Image/Points")->GetComponent<fern::Text>()->text, "Vip points: 0");

    Press("VipInfo", "ShowShop");
    ASSERT_TRUE(ShopWindowShown());
    PressMoreLess();
    ASSERT_TRUE(session->Settle());
    Buy("vip_7");
    // The panel lists the gems alone; the seven VIP days are checked through the points and the
    // badge.
    EXPECT_EQ(ResultRows(), (Rows{{"gems", "+100"}}));
    EXPECT_EQ(VipStatus::VipPoints(engine()), 7);
    EXPECT_EQ(badge->transform()->Find("Points")->gameObject()->GetComponent<fern::Text>()->text, "7")
        << "the badge is told at once";
    Press("Shop", "Close");
    // Engine time passes so that the countdown is refreshed, but the wall clock stands still, so
    // exactly seven days are left.
    session->Wait(1.1);
    EXPECT_EQ(engine().Find("CanvasGlobal/VipInfo/Image/Countdown")->GetComponent<fern::Text>()->text,
              "7d 00:00:00");
}


TEST_F(ShopFlow, TheDesktopStoreAsksInItsDialogAndRefusesWhatItCannotSell) {
    Start();
    OpenShop();
    EXPECT_FALSE(engine().Find("Shop/ShopWindow/Restore")->activeSelf()) << "restoring is for Apple platforms";
    fern::IPurchases& store = *engine().services.purchases;
    EXPECT_EQ(store.PriceText("gems_600"), "$4.99");
    std::vector<fern::PurchaseResult> results;
    // Takes the results in the order they arrive, which is not the order of the calls below.
    auto record = [&results](fern::PurchaseResult r) { results.push_back(std::move(r)); };
    // These calls go straight to the store, past the shop. The unknown product is refused at once,
    // gems_100 opens the dialog and stays unanswered, and gems_250 is refused because that
    // purchase is pending. So results[0] belongs to seeds_10 and results[1] to gems_250.
    store.Buy("seeds_10", record);
    store.Buy("gems_100", record);
    store.Buy("gems_250", record);
    ASSERT_EQ(results.size(), 2u) << "the second product waits for the dialog";
    EXPECT_EQ(results[0].failure, fern::PurchaseFailure::ProductUnavailable);
    EXPECT_EQ(results[1].failure, fern::PurchaseFailure::PurchasePending);
    EXPECT_FALSE(results[1].ok);
    ASSERT_TRUE(session->DialogWaiting());
    EXPECT_EQ(engine().Find("PurchaseDialog/Sheet/Product")->GetComponent<fern::Text>()->text, "100 gems");
    EXPECT_EQ(engine().Find("PurchaseDialog/Sheet/Price")->GetComponent<fern::Text>()->text, "$0.99");
    // Answering the dialog completes the waiting purchase, so the result for gems_100 comes third
    // although it was asked for second.
    ASSERT_TRUE(session->AnswerDialog().ok());
    ASSERT_EQ(results.size(), 3u);
    EXPECT_TRUE(results[2].ok);
    EXPECT_EQ(results[2].productId, "gems_100");
    EXPECT_FALSE(session->DialogWaiting());
}

}  // namespace
}  // namespace fizz::testing
