// The popups' companions and the smaller operations: the boost shop's packs, the lives shop's
// refill, the gem shop's packs, the continue offer's marks, the pre-game-over payment, the
// picture book, the badge shown the first twelve times, the settings toggle and the goal lines
// a popup reads from a level file.
#include <gtest/gtest.h>

#include "engine/ui/UI.h"
#include "game/match/BoostType.h"
#include "game/progress/PrefKeys.h"
#include "game/ui/menus/BoostShop.h"
#include "game/ui/menus/ButtonPress.h"
#include "game/ui/menus/GUIEvents.h"
#include "game/ui/menus/Tutorial.h"
#include "game/ui/menus/MenuCommon.h"
#include "tests/menus/MenuSession.h"

namespace fizz::testing {
namespace {

// Starts level 1 on the easy board before each test, then shows a popup over it and compares its
// texts, pictures and marks with the data behind them: the products, the level manager's fields,
// the stored numbers. Popups are opened through their component or by activating their object, and
// purchases go through the session's presses, as a player's would. Gems, lives and boosts are
// reached through InitScript's statics, so a purchase test reads the gems just before the press
// and checks the difference. A popup is left to settle before it is pressed.
class Companions : public MenuSession {
protected:
    // A fatal failure in SetUp makes GoogleTest skip the test body, so the bodies can rely on a
    // started level that is ready for a chain.
    void SetUp() override {
        auto started = session.StartLevel(kEasyLevel, 1, EasyPieces());
        ASSERT_TRUE(started.ok()) << started.error().message;
        ASSERT_TRUE(session.WaitForChain());
    }
    // A missing object is recorded as a failure and read as an empty string, so the test goes on.
    // The object must carry a Text, as that is not checked.
    std::string Text(const std::string& path) {
        fern::GameObject* o = engine.Find(path);
        EXPECT_NE(o, nullptr) << path;
        return o ? o->GetComponent<fern::Text>()->text : std::string();
    }
    // Reads the object's own flag and ignores its parents, so a mark can count as shown under a
    // hidden popup. The path must exist.
    bool ShownAt(const std::string& path) { return engine.Find(path)->activeSelf(); }
};

TEST_F(Companions, TheBoostShopShowsTheChosenBoostsPictureTextAndPacks) {
    BoostShop* shop = Popup("BoostShop")->GetComponent<BoostShop>();
    shop->SetBoost(BoostType::Bomb);
    ASSERT_TRUE(Shown("BoostShop"));
    // The products are indexed by the number of the BoostType, so their order has to follow the
    // enum.
    const BoostProduct& bomb = shop->boostProducts[static_cast<std::size_t>(BoostType::Bomb)];
    EXPECT_EQ(Text("CanvasGlobal/BoostShop/Image/Description"), bomb.description);
    // The scene counts the packs from 1 and the product's arrays from 0, so BuyBoost2 shows
    // count[1] and GemPrices[1].
    EXPECT_EQ(Text("CanvasGlobal/BoostShop/Image/BuyBoost2/Count"), "x" + std::to_string(bomb.count[1]));
    EXPECT_EQ(Text("CanvasGlobal/BoostShop/Image/BuyBoost2/Price"), std::to_string(bomb.GemPrices[1]));
    const auto* icon = engine.Find("CanvasGlobal/BoostShop/Image/Icon")->GetComponent<fern::Image>();
    EXPECT_EQ(icon->sprite, bomb.icon);
}

TEST_F(Companions, BuyingTheSecondBoostPackSpendsItsPriceAndSetsTheStock) {
    BoostShop* shop = Popup("BoostShop")->GetComponent<BoostShop>();
    shop->SetBoost(BoostType::Bomb);
    ASSERT_TRUE(session.Settle());
    // A stock of 2 tells replacing from adding: a pack of n must leave n, where adding would leave
    // n + 2.
    InitScript::Instance->SetBoost(BoostType::Bomb, 2);
    const int gems = InitScript::Gems;
    const BoostProduct& bomb = shop->boostProducts[static_cast<std::size_t>(BoostType::Bomb)];
    // Pressed by path and not with Button(), which settles afterwards: the popup would have
    // finished closing before IsClosing() is read.
    ASSERT_TRUE(session.Press("CanvasGlobal/BoostShop/Image/BuyBoost2").ok());
    EXPECT_EQ(InitScript::Gems, gems - bomb.GemPrices[1]);
    EXPECT_EQ(InitScript::Instance->GetBoost(BoostType::Bomb), bomb.count[1]) << "replaced, not added";
    EXPECT_TRUE(Controller("BoostShop").IsClosing());
}

TEST_F(Companions, ABoostPackTooDearOpensTheShopAndKeepsTheStock) {
    Popup("BoostShop")->GetComponent<BoostShop>()->SetBoost(BoostType::Shovel);
    ASSERT_TRUE(session.Settle());
    // The third pack has to cost more than this one gem, or the purchase would go through.
    InitScript::Instance->SetGems(1);
    InitScript::Instance->SetBoost(BoostType::Shovel, 0);
    ASSERT_TRUE(session.Press("CanvasGlobal/BoostShop/Image/BuyBoost3").ok());
    EXPECT_EQ(InitScript::Gems, 1);
    EXPECT_EQ(InitScript::Instance->GetBoost(BoostType::Shovel), 0);
    EXPECT_TRUE(ShopOpen());
    EXPECT_TRUE(Shown("BoostShop"));
}

TEST_F(Companions, TheLivesShopRefillsEveryLifeForThePriceItShows) {
    InitScript::Instance->lifes(1);
    Popup("LiveShop")->SetActive(true);
    ASSERT_TRUE(session.Settle());
    // The price is taken from the label and compared with the gems spent below, so what is shown
    // and what is charged cannot drift apart.
    const int price = std::stoi(Text("CanvasGlobal/LiveShop/Image/BuyLife/Price"));
    EXPECT_EQ(price, 12);
    const int gems = InitScript::Gems;
    Button("LiveShop", "BuyLife");
    EXPECT_EQ(InitScript::Lifes, InitScript::Instance->CapOfLife);
    EXPECT_EQ(InitScript::Gems, gems - price);
    EXPECT_FALSE(Shown("LiveShop"));
}

TEST_F(Companions, TheGemShopShowsItsFourPacks) {
    Popup("GemsShop")->SetActive(true);
    for (int i = 1; i <= 4; ++i) {
        const GemProduct& p = lm().gemsProducts[static_cast<std::size_t>(i - 1)];
        const std::string pack = "CanvasGlobal/GemsShop/Image/Pack" + std::to_string(i);
        EXPECT_EQ(Text(pack + "/Count"), std::to_string(p.count));
        EXPECT_EQ(Text(pack + "/Buy/Price"), menus::PriceText(p.price));
    }
}

TEST_F(Companions, TheContinueOfferMarksWhatIsMetAndShowsTheLimitsPicture) {
    // A score equal to the first star's threshold is the lowest that must count as met.
    lm().Score = lm().star1;
    Popup("PreFailed")->SetActive(true);
    EXPECT_TRUE(ShownAt("CanvasGlobal/PreFailed/Banner/Targets/TargetCheck1"));
    EXPECT_FALSE(ShownAt("CanvasGlobal/PreFailed/Banner/Targets/TargetUnCheck1"));
    EXPECT_TRUE(ShownAt("CanvasGlobal/PreFailed/Banner/Targets/TargetCheck2")) << "a score goal, met";
    EXPECT_FALSE(ShownAt("CanvasGlobal/PreFailed/Video"));
    // Hidden before the score and the limit change, so the expectations below read a fresh showing
    // of the popup.
    Popup("PreFailed")->SetActive(false);
    lm().Score = 0;
    lm().limitType = LIMIT::TIME;
    Popup("PreFailed")->SetActive(true);
    EXPECT_FALSE(ShownAt("CanvasGlobal/PreFailed/Banner/Targets/TargetCheck1"));
    EXPECT_TRUE(ShownAt("CanvasGlobal/PreFailed/Banner/Targets/TargetUnCheck2"));
    const auto* picture = engine.Find("CanvasGlobal/PreFailed/Buy/Limit")->GetComponent<fern::Image>();
    EXPECT_EQ(picture->sprite, engine.resources.LoadSprite("sprites/boosts/extra_time"));
}

TEST_F(Companions, PayingTwelveGemsBeforeTheGameOverPlaysOnAndGivingUpShowsIt) {
    lm().gameStatus(GameState::Pause);
    Popup("MenuPreGameOver")->SetActive(true);
    ASSERT_TRUE(session.Settle());
    const int gems = InitScript::Gems;
    Button("MenuPreGameOver", "Play");
    EXPECT_EQ(InitScript::Gems, gems - 12);
    EXPECT_EQ(lm().gameStatus(), GameState::WaitAfterClose);
    EXPECT_FALSE(Shown("MenuPreGameOver"));
    // Has to be checked before the second showing, because giving up there activates this same
    // object.
    EXPECT_FALSE(engine.Find("Level/Canvas/MenuGameOver")->activeSelf()) << "paying is no game over";
    Popup("MenuPreGameOver")->SetActive(true);
    Button("MenuPreGameOver", "CloseMenu");
    EXPECT_TRUE(engine.Find("Level/Canvas/MenuGameOver")->activeSelf());
}

TEST_F(Companions, ThePictureBookTurnsItsPagesWithinItsCover) {
    Popup("Tutorial")->SetActive(true);
    Tutorial* book = Popup("Tutorial")->GetComponent<Tutorial>();
    const auto* page = engine.Find("CanvasGlobal/Tutorial/Image/Page")->GetComponent<fern::Image>();
    book->Back();
    EXPECT_EQ(book->i, 0);
    EXPECT_EQ(page->sprite, book->sprites[0]);
    // Five turns from page 0 reach the end of a book of up to six pages; turns beyond the last
    // page must leave it in place.
    for (int k = 0; k < 5; ++k) book->Next();
    EXPECT_EQ(book->i, static_cast<int>(book->sprites.size()) - 1);
    EXPECT_EQ(page->sprite, book->sprites.back());
    EXPECT_EQ(Text("CanvasGlobal/Tutorial/Image/Caption"), book->captions.back());
}

TEST_F(Companions, ABadgeShowsTheFirstTwelveTimesItsButtonIsShown) {
    fern::GameObject* button = engine.CreateObject("Badged");
    // Kept inactive while it is set up, so the key is in place before the first showing and that
    // showing counts as number 1.
    button->SetActive(false);
    auto* badge = button->AddComponent<ButtonPress>();
    badge->key = "BadgeShown";
    fern::GameObject* mark = engine.CreateObject("Mark", button->transform());
    for (int shown = 1; shown <= 13; ++shown) {
        button->SetActive(true);
        EXPECT_EQ(mark->activeSelf(), shown <= 12) << shown;
        button->SetActive(false);
        // The mark's own flag is read, so it must be switched off itself and not just vanish with
        // its parent.
        EXPECT_FALSE(mark->activeSelf());
    }
    // The count goes on past twelve: the thirteenth showing hides the mark but is still stored.
    EXPECT_EQ(engine.prefs.GetInt("BadgeShown"), 13);
    badge->key.clear();
    button->SetActive(true);
    EXPECT_TRUE(engine.log.Contains("Key cannot be empty"));
}

TEST_F(Companions, TheSettingsButtonTogglesThePopup) {
    // SetUp left the game in a level, so the map's state is set by hand for the map's button.
    lm().gameStatus(GameState::Map);
    GUIEvents* events = engine.Find("LevelsMap/MapButtons")->GetComponent<GUIEvents>();
    events->Settings("Settings");
    EXPECT_TRUE(Shown("Settings"));
    // Lets the opening finish, so the second call meets an open popup.
    ASSERT_TRUE(session.Settle());
    events->Settings("Settings");
    ASSERT_TRUE(session.Settle());
    EXPECT_FALSE(Shown("Settings"));
}

TEST_F(Companions, APopupReadsTheGoalLinesOfALevelFile) {
    AnimationManager& popup = Controller("MenuPlay");
    // In this mode the numbers after COLLECT ITEMS count from 0 while the enum's names count from
    // 1: 0/3 becomes Item1 and Item4.
    popup.LoadLevel(3);  // MODE 2, LIMIT 0/25, COLLECT COUNT 10/12, COLLECT ITEMS 0/3
    EXPECT_EQ(popup.target, Target::ITEMS);
    EXPECT_EQ(popup.limitType, LIMIT::MOVES);
    EXPECT_EQ(popup.ingrCountTarget, (std::vector<int>{10, 12}));
    EXPECT_EQ(popup.collectItems, (std::vector<CollectItems>{CollectItems::Item1, CollectItems::Item4}));
    EXPECT_TRUE(popup.ingrTarget.empty());
    // Read into the same popup, so the items of level 3 must be cleared. In this mode the 0/1 goes
    // to ingrTarget as plain numbers.
    popup.LoadLevel(5);  // MODE 1, COLLECT COUNT 2/2, COLLECT ITEMS 0/1
    EXPECT_EQ(popup.target, Target::COLLECT);
    EXPECT_EQ(popup.ingrCountTarget, (std::vector<int>{2, 2}));
    EXPECT_EQ(popup.ingrTarget, (std::vector<int>{0, 1}));
    EXPECT_TRUE(popup.collectItems.empty());
}

}  // namespace
}  // namespace fizz::testing
