// Boosts in the shipped game scene: the in-play buttons pressed with the pointer, when stock is
// spent, the armed tap boosts on the board and the boosts taken into a level.
#include <algorithm>
#include <map>

#include "engine/audio/Audio.h"
#include "game/ui/menus/BoostShop.h"
#include "tests/match/BoostFixture.h"

namespace fizz::testing {
namespace {

const std::string kFourByFour = BoostLevel({"11 11 11 11", "11 11 11 11", "11 11 11 11", "11 11 11 11"});
// The colour is (column + row) modulo 5, so column 3 of row 2 gets 5 modulo 5 = 0. Pieces next to
// each other in a row or column therefore differ in colour.
const std::vector<std::string> kFourByFourPieces = {"0 1 2 3", "1 2 3 4", "2 3 4 0", "3 4 0 1"};

// The alpha shows whether a button is free: 1 when it can be used, 0.5 while another boost is
// armed.
float Alpha(const BoostIcon* b) {
    return b->GetComponent<fern::Image>()->color.a;
}
bool IndicatorShown(const BoostIcon* b) {
    return b->transform()->Find("Indicator")->gameObject()->activeSelf();
}

TEST_F(BoostTest, ExtraMovesAndExtraTimeAddToTheLimitAtOnceAndAreSpent) {
    struct Case {
        LIMIT limit;
        BoostType button;
        int added;
    };
    // Both cases run in one test on the same engine; Open rewrites the level file and prepares the
    // level again for the second one.
    for (const Case c :
         {Case{LIMIT::MOVES, BoostType::ExtraMoves, 5}, Case{LIMIT::TIME, BoostType::ExtraTime, 30}}) {
        SCOPED_TRACE(NameOf(c.button));
        store->SetBoost(c.button, 2);
        // The comparison counts as 0 or 1, so the amount is 3 for the moves level and 3 + 57 = 60
        // for the timed one.
        Open(BoostLevel({"11 11 11 11", "11 11 11 11", "11 11 11 11", "11 11 11 11"}, c.limit,
                        3 + 57 * (c.limit == LIMIT::TIME)),
             kFourByFourPieces);
        BoostIcon* button = Button(c.button);
        ASSERT_TRUE(button->gameObject()->activeInHierarchy());
        // Read right before the press instead of being taken from the level text, so that only the
        // effect of the press is measured.
        const int before = lm->Limit;
        Press(button);
        EXPECT_EQ(lm->Limit, before + c.added);
        EXPECT_EQ(store->GetBoost(c.button), 1);
        EXPECT_EQ(ArmedType(), BoostType::None) << "applied at once, nothing stays armed";
        EXPECT_EQ(lm->moveID, 0);
        runner.Frames(1);
        EXPECT_EQ(button->boostCount->text, "1");
    }
}

TEST_F(BoostTest, ABoostWithoutStockArmsNothingAndOpensItsShop) {
    store->SetBoost(BoostType::Bomb, 0);
    Open(kFourByFour, kFourByFourPieces);
    BoostIcon* bomb = Button(BoostType::Bomb);
    // With no stock the button shows a plus in place of the number.
    EXPECT_TRUE(bomb->transform()->Find("Indicator/Plus")->gameObject()->activeSelf());
    EXPECT_FALSE(bomb->transform()->Find("Indicator/Count")->gameObject()->activeSelf());
    // Called for its side effect: it moves the listening mark to the end of the recorded clips, so
    // the next Played call hears just what follows.
    Played("");
    Press(bomb);
    EXPECT_EQ(ArmedType(), BoostType::None);
    EXPECT_EQ(store->GetBoost(BoostType::Bomb), 0);
    EXPECT_TRUE(Played("sounds/click")) << "the way to the shop clicks";
    ASSERT_TRUE(Shown("BoostShop"));
    const BoostShop* shop = AnimationManager::FindPopup(engine, "BoostShop")->GetComponent<BoostShop>();
    EXPECT_EQ(shop->boostType, BoostType::Bomb);
    EXPECT_EQ(shop->description->text, shop->boostProducts[static_cast<int>(BoostType::Bomb)].description);
}

TEST_F(BoostTest, ABoostBoughtInItsShopWithGemsIsArmedUsedAndCounted) {
    store->SetBoost(BoostType::Bomb, 0);
    store->SetGems(20);
    Open(kFourByFour, kFourByFourPieces);
    BoostIcon* bomb = Button(BoostType::Bomb);
    Press(bomb);
    ASSERT_TRUE(PopupsSettle());
    // Entry 3 has to be the bomb's, which the test above reaches through the enum value. The
    // reference is still used after the shop has closed, so closing must hide the popup and not
    // destroy it.
    const BoostProduct& product =
        AnimationManager::FindPopup(engine, "BoostShop")->GetComponent<BoostShop>()->boostProducts[3];
    // The second pack's button matches index 1 in GemPrices and count.
    PressAt("CanvasGlobal/BoostShop/Image/BuyBoost2");
    ASSERT_TRUE(PopupsSettle());
    EXPECT_FALSE(Shown("BoostShop"));
    EXPECT_EQ(InitScript::Gems, 20 - product.GemPrices[1]);
    EXPECT_EQ(store->GetBoost(BoostType::Bomb), product.count[1]);
    EXPECT_EQ(ArmedType(), BoostType::None) << "buying arms nothing";
    EXPECT_EQ(bomb->boostCount->text, std::to_string(product.count[1]));

    Press(bomb);
    // The bought stock has to work like any other: a press arms the bomb, a tap on a cell uses it,
    // and the count falls by one.
    ASSERT_EQ(ArmedType(), BoostType::Bomb);
    TapCell(2, 2);
    ASSERT_TRUE(WaitForEffect("bomb"));
    ASSERT_TRUE(WaitForMove());
    EXPECT_EQ(store->GetBoost(BoostType::Bomb), product.count[1] - 1);
    EXPECT_EQ(bomb->boostCount->text, std::to_string(product.count[1] - 1));
}

TEST_F(BoostTest, AReleaseOnAPopupOverTheBoardDoesNotUseTheArmedBoost) {
    // The shovel is armed; the empty bomb opens its shop over the board, where a pack is bought.
    store->SetBoost(BoostType::Shovel, 1);
    store->SetBoost(BoostType::Bomb, 0);
    store->SetGems(20);
    Open(kFourByFour, kFourByFourPieces);
    Press(Button(BoostType::Shovel));
    Press(Button(BoostType::Bomb));
    ASSERT_TRUE(PopupsSettle());
    const fern::Rect pack = engine.Find("CanvasGlobal/BoostShop/Image/BuyBoost1")
                                ->GetComponent<fern::RectTransform>()
                                ->GetScreenRect();
    const fern::Vector3 under = fern::Camera::main(engine)->ScreenToWorldPoint(pack.center());
    // The centre of the pack's button is turned into a world point, and something on the board
    // must lie there. Without this the release could not reach a cell anyway, and the test would
    // pass without proving anything.
    ASSERT_NE(engine.physics.OverlapPoint({under.x, under.y}, engine.GetMask({"Default"})), nullptr)
        << "the pack lies over a cell";
    PressAt("CanvasGlobal/BoostShop/Image/BuyBoost1");
    ASSERT_TRUE(PopupsSettle());
    EXPECT_GT(store->GetBoost(BoostType::Bomb), 0) << "the pack was bought";
    // The tap bought a pack for the bomb and left the shovel alone: still armed, not spent, and
    // the board not blocked.
    EXPECT_EQ(ArmedType(), BoostType::Shovel);
    EXPECT_FALSE(lm->DragBlocked());
    EXPECT_EQ(store->GetBoost(BoostType::Shovel), 1);
}

TEST_F(BoostTest, PressingTheArmedBombAgainDisarmsItForFreeAndUnlocksTheOthers) {
    store->SetBoost(BoostType::Bomb, 1);
    store->SetBoost(BoostType::Shovel, 1);
    Open(kFourByFour, kFourByFourPieces);
    BoostIcon* bomb = Button(BoostType::Bomb);
    Press(bomb);
    EXPECT_EQ(lm->ActivatedBoost(), bomb);
    // While one boost is armed, the other buttons fade to half and hide their indicator; the armed
    // one keeps its look.
    for (const auto& ref : lm->InGameBoosts) {
        const BoostIcon* b = ref.get();
        SCOPED_TRACE(NameOf(b->type));
        EXPECT_FLOAT_EQ(Alpha(b), b == bomb ? 1.0f : 0.5f);
        EXPECT_EQ(IndicatorShown(b), b == bomb);
    }
    // The second press takes the arming back. Stock is spent on use, not on arming, so it is still
    // 1.
    Press(bomb);
    EXPECT_EQ(ArmedType(), BoostType::None);
    EXPECT_EQ(store->GetBoost(BoostType::Bomb), 1);
    for (const auto& ref : lm->InGameBoosts) {
        EXPECT_FLOAT_EQ(Alpha(ref.get()), 1.0f);
        EXPECT_TRUE(IndicatorShown(ref.get()));
    }

    // Leaving for a new level disarms too, and spends nothing outside play.
    Press(Button(BoostType::Shovel));
    ASSERT_EQ(ArmedType(), BoostType::Shovel);
    lm->gameStatus(GameState::PrepareGame);
    EXPECT_EQ(ArmedType(), BoostType::None);
    EXPECT_EQ(store->GetBoost(BoostType::Shovel), 1);
}

TEST_F(BoostTest, AnArmedBombDrawsNoChainAndWaitsForACellWithAPiece) {
    store->SetBoost(BoostType::Bomb, 1);
    std::string level = BoostLevel({"11 11 11 11", "11 11 11 00", "11 11 11 11", "11 11 11 11"});
    // Replaces exactly the six characters of "MODE 0" at the start of the text, so this depends on
    // BoostLevel beginning with them.
    level.replace(0, 6, "MODE 1\nCOLLECT COUNT 2\nCOLLECT ITEMS 1");  // an ingredient goal
    // "I0" puts the ingredient at column 3, row 0, and "." stands at column 3, row 1, where the
    // level has its gap.
    Open(level, {"0 0 0 I0", "1 2 3 .", "2 3 4 0", "3 4 0 1"});
    Press(Button(BoostType::Bomb));
    ASSERT_EQ(ArmedType(), BoostType::Bomb);
    const int limit = lm->Limit;

    // Over three pieces of one colour and off onto the ingredient: no chain, the bomb waits.
    Drag({{0, 0}, {1, 0}, {2, 0}, {3, 0}});
    EXPECT_TRUE(lm->destroyAnyway.empty());
    EXPECT_EQ(lm->moveID, 0);
    EXPECT_EQ(lm->Limit, limit);
    EXPECT_EQ(ArmedType(), BoostType::Bomb);
    EXPECT_FALSE(lm->DragBlocked());
    TapCell(3, 1);  // the gap
    EXPECT_EQ(ArmedType(), BoostType::Bomb);
    EXPECT_EQ(store->GetBoost(BoostType::Bomb), 1);

    Played("");
    TapCell(1, 2);
    EXPECT_TRUE(Played("sounds/boostBomb"));
    EXPECT_EQ(ArmedType(), BoostType::None);
    EXPECT_EQ(store->GetBoost(BoostType::Bomb), 0) << "spent when used";
    // Between the tap and the effect the boost is no longer armed but held in waitingBoost, and
    // the board takes no drag. The other buttons are free again from the moment of use.
    EXPECT_TRUE(lm->DragBlocked());
    EXPECT_EQ(lm->waitingBoost.get(), Button(BoostType::Bomb));
    EXPECT_TRUE(EffectShown("bomb"));
    for (const auto& ref : lm->InGameBoosts)
        EXPECT_FLOAT_EQ(Alpha(ref.get()), 1.0f);
    ASSERT_TRUE(WaitForEffect("bomb"));
    EXPECT_TRUE(Played("sounds/explosion"));
    EXPECT_EQ(lm->waitingBoost.get(), nullptr);
    // The blast covers columns 0 to 2 and rows 1 to 3 around (1, 2). It is checked as soon as the
    // effect is gone, before the board refills and hides the empty cells.
    for (int col = 0; col < 3; ++col)
        for (int row = 1; row < 4; ++row)
            if (Cell(col, row)->type != SquareTypes::NONE) {
                EXPECT_EQ(PieceAt(col, row), nullptr) << col << "," << row;
            }
    ASSERT_TRUE(WaitForMove());
    EXPECT_EQ(lm->moveID, 0) << "a boost is not a move";
    EXPECT_EQ(lm->Limit, limit);
    EXPECT_EQ(lm->Score, 9 * lm->scoreForItem) << "the nine pieces around the cell, each once";
}

TEST_F(BoostTest, ABombInACornerHitsCagesAndBlocksOnEveryClampedVisit) {
    // (0, 0) is visited four times, (1, 0) and (0, 1) twice, (1, 1) once.
    store->SetBoost(BoostType::Bomb, 1);
    // The cage gets 25 points instead of the default 10, so that it outlasts four hits. The "C" at
    // (1, 1) is a colour bomb, and "." marks the solid block's cell, which has no piece.
    Open(BoostLevel({"13 15 11 11", "61 11 11 11", "11 11 11 11", "11 11 11 11"}, LIMIT::MOVES, 20, 25),
         {"0 . 1 2", "1 C 3 4", "2 3 4 0", "3 4 0 1"});
    // The pointers are kept so that later checks can tell the same piece from a new one in the
    // same cell.
    Item* caged = PieceAt(0, 0);
    Item* colourBomb = PieceAt(1, 1);
    const int blocks = lm->TargetBlocks;
    Press(Button(BoostType::Bomb));
    // The nine visits run from (-1, -1) to (1, 1), with coordinates below 0 moved to 0. So (-1,
    // -1), (-1, 0), (0, -1) and (0, 0) land on the corner, while (1, -1) and (1, 0) both land on
    // (1, 0).
    TapCell(0, 0);
    ASSERT_TRUE(WaitForEffect("bomb"));
    EXPECT_EQ(Cell(0, 0)->cageHP, 5) << "25 less four times 5";
    EXPECT_EQ(PieceAt(0, 0), caged) << "the cage still holds its piece";
    EXPECT_EQ(Cell(1, 0)->type, SquareTypes::EMPTY) << "both layers of the solid block";
    EXPECT_EQ(PieceAt(1, 1), colourBomb);
    EXPECT_EQ(PieceAt(0, 1), nullptr);
    ASSERT_TRUE(WaitForMove());
    // Checked only once the board is at rest, while the solid block was already gone when the
    // effect ended.
    EXPECT_EQ(Cell(0, 1)->type, SquareTypes::BLOCK) << "its piece went once, so one of its two layers";
    // The goal falls by one in total, although the solid block lost two layers and this cell one.
    EXPECT_EQ(lm->TargetBlocks, blocks - 1);
    EXPECT_EQ(PieceAt(1, 1), colourBomb);
    EXPECT_EQ(PieceAt(0, 0), caged);
    EXPECT_EQ(Cell(0, 0)->type, SquareTypes::WIREBLOCK);
}

TEST_F(BoostTest, AShovelOnACagedPieceTakesThePieceOnlyOnceTheCageGives) {
    store->SetBoost(BoostType::Shovel, 2);
    Open(BoostLevel({"11 11 11 11", "11 13 11 11", "11 11 11 11", "11 11 11 11"}), kFourByFourPieces);
    Item* caged = PieceAt(1, 1);
    Press(Button(BoostType::Shovel));
    Played("");
    TapCell(1, 1);
    EXPECT_FALSE(Played("sounds/boostBomb")) << "the shovel is quiet until it digs";
    ASSERT_TRUE(WaitForEffect("shovel"));
    // The Played call after the tap moved the mark, so this hears clips from the time of the
    // effect only.
    EXPECT_TRUE(Played("sounds/shovel"));
    // The cage starts at BoostLevel's default of 10 and one dig takes 5. The second dig brings it
    // to 0, and that same dig also takes the piece.
    EXPECT_EQ(Cell(1, 1)->cageHP, 5);
    EXPECT_EQ(PieceAt(1, 1), caged);
    EXPECT_EQ(store->GetBoost(BoostType::Shovel), 1);
    ASSERT_TRUE(WaitForMove());
    Press(Button(BoostType::Shovel));
    TapCell(1, 1);
    ASSERT_TRUE(WaitForEffect("shovel"));
    EXPECT_EQ(PieceAt(1, 1), nullptr);
    // The neighbours are checked before the board moves again; after a refill a wrongly removed
    // piece could go unnoticed.
    for (auto [c, r] : std::vector<std::pair<int, int>>{{0, 1}, {2, 1}, {1, 0}, {1, 2}})
        EXPECT_NE(PieceAt(c, r), nullptr) << "only its own cell";
    ASSERT_TRUE(WaitForMove());
    EXPECT_EQ(Cell(1, 1)->type, SquareTypes::EMPTY) << "the cage broke with its piece";
    EXPECT_EQ(store->GetBoost(BoostType::Shovel), 0);
}

TEST_F(BoostTest, EnergyFiresTheRowAndColumnOfAPlainPiece) {
    store->SetBoost(BoostType::Energy, 1);
    // The "C" sits at (2, 0), in the column that the tap on (2, 2) will fire.
    Open(BoostLevel(
             {"11 11 11 11 11", "11 11 11 11 11", "11 11 11 11 11", "11 11 11 11 11", "11 11 11 11 11"}),
         {"0 1 C 3 4", "1 2 3 4 0", "2 3 4 0 1", "3 4 0 1 2", "4 0 1 2 3"});
    Press(Button(BoostType::Energy));
    TapCell(2, 2);
    ASSERT_TRUE(WaitForEffect("energy"));
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(PieceAt(i, 2), nullptr) << "row, column " << i;
        // Row 0 of the column is left out because the colour bomb there survives. The tap thus
        // empties eight cells: five in the row and three more in the column.
        if (i != 0) {
            EXPECT_EQ(PieceAt(2, i), nullptr) << "column, row " << i;
        }
    }
    ASSERT_NE(PieceAt(2, 0), nullptr);
    EXPECT_EQ(PieceAt(2, 0)->CurrentType, ItemsTypes::CHOCOBOMB) << "the colour bomb is passed over";
    // Cells off the fired row and column keep their pieces.
    for (auto [c, r] : std::vector<std::pair<int, int>>{{0, 0}, {1, 1}, {3, 3}, {4, 4}})
        EXPECT_NE(PieceAt(c, r), nullptr) << c << "," << r;
    ASSERT_TRUE(WaitForMove());
    EXPECT_EQ(store->GetBoost(BoostType::Energy), 0);
}

TEST_F(BoostTest, BoostButtonsHideThemselvesWithoutInAppPurchases) {
    // Set before the level is opened, so the buttons find it already off when they are shown.
    lm->enableInApps = false;
    Open(kFourByFour, kFourByFourPieces);
    for (const auto& ref : lm->InGameBoosts)
        EXPECT_FALSE(ref->gameObject()->activeSelf()) << NameOf(ref->type);
}

// ---- boosts taken into a level ----

class PreGameBoosts : public BoostTest {
protected:
    void SetUp() override {
        BoostTest::SetUp();
        // The stream is a temporary, so the file is written and closed at the end of this
        // statement, before the popup can start the level. No starting pieces are placed here; the
        // level fills its own board.
        std::ofstream(root / "Levels" / "1.txt", std::ios::binary)
            << BoostLevel({"11 11 11 11 11", "11 11 11 11 11", "11 11 11 11 11", "11 11 11 11 11"});
        // A returning player on the map, with the level's pre-play popup open.
        engine.prefs.SetInt(PrefKeys::kOpenLevel, 1);
        ASSERT_TRUE(AnimationManager::ShowPopup(engine, "MenuPlay"));
        ASSERT_TRUE(PopupsSettle());
    }
    /// The popup's slot of that boost.
    BoostIcon* Slot(BoostType type) const {
        // The slot is picked by its type, so the order of the two on the popup does not matter.
        for (const char* path : {"CanvasGlobal/MenuPlay/Image/Boost1", "CanvasGlobal/MenuPlay/Image/Boost2"})
            if (BoostIcon* slot = engine.Find(path)->GetComponent<BoostIcon>(); slot->type == type)
                return slot;
        ADD_FAILURE() << "no slot for " << NameOf(type);
        return nullptr;
    }
    /// Chooses the boost on the popup.
    BoostIcon* Choose(BoostType type) {
        BoostIcon* slot = Slot(type);
        Press(slot);
        EXPECT_TRUE(slot->check);
        // A chosen slot shows a check mark in the place of its number.
        EXPECT_TRUE(slot->transform()->Find("Indicator/Count/Check")->gameObject()->activeSelf());
        EXPECT_FALSE(slot->transform()->Find("Indicator/Count/Count")->gameObject()->activeSelf());
        return slot;
    }
    /// Play on the popup; runs until the board has arrived (the state leaves WaitForPopup).
    void Arrive() {
        PressAt("CanvasGlobal/MenuPlay/Image/Play");
        // Both waits are needed. Right after the press the state is not yet WaitForPopup, so the
        // second wait alone would end at once, before the board has arrived.
        ASSERT_TRUE(runner.RunUntil([&] { return lm->gameStatus() == GameState::WaitForPopup; }, 10));
        ASSERT_TRUE(runner.RunUntil([&] { return lm->gameStatus() != GameState::WaitForPopup; }, 10));
    }
    int Striped() const {
        int n = 0;
        for (Item* piece : lm->GetItems())
            n += piece->CurrentType == ItemsTypes::VERTICAL_STRIPPED ||
                 piece->CurrentType == ItemsTypes::HORIZONTAL_STRIPPED;
        return n;
    }
    // The mix counts as running for as long as its effect object hangs under the game field.
    bool Mixing() const { return EffectShown("colorful_mix"); }
};

TEST_F(PreGameBoosts, StripesPutTwoStripedPiecesOnTheNewBoardAndPlayBeginsAtOnce) {
    store->SetBoost(BoostType::Stripes, 1);
    Choose(BoostType::Stripes);
    // Choosing only notes two pieces on the level; the stock is taken, and the note cleared, once
    // the level starts.
    EXPECT_EQ(lm->BoostStriped, 2);
    EXPECT_EQ(store->GetBoost(BoostType::Stripes), 1) << "spent when the level starts";
    Arrive();
    EXPECT_EQ(lm->gameStatus(), GameState::Playing);
    EXPECT_EQ(store->GetBoost(BoostType::Stripes), 0);
    EXPECT_EQ(lm->BoostStriped, 0);
    // The striped pieces are counted after a second of play, not at the moment play begins.
    runner.Seconds(1);
    EXPECT_EQ(Striped(), 2);
}

TEST_F(PreGameBoosts, TheColourMixAloneStartsPlayWhenItEnds) {
    store->SetBoost(BoostType::Colorful_bomb, 1);
    Choose(BoostType::Colorful_bomb);
    EXPECT_EQ(lm->BoostColorfullBomb, 1);
    Arrive();
    // With the mix alone the level stays in PrepareBoosts, and the end of the effect is what
    // starts play.
    EXPECT_EQ(lm->gameStatus(), GameState::PrepareBoosts);
    EXPECT_TRUE(Mixing());
    EXPECT_EQ(store->GetBoost(BoostType::Colorful_bomb), 0);
    ASSERT_TRUE(runner.RunUntil([&] { return !Mixing(); }, 5));
    EXPECT_EQ(lm->gameStatus(), GameState::Playing);
    std::map<int, int> colours;
    for (Item* piece : lm->GetItems())
        ++colours[piece->COLOR];
    const int most = std::max_element(colours.begin(), colours.end(), [](auto& a, auto& b) {
                         return a.second < b.second;
                     })->second;
    // The division drops the remainder: with all 20 cells filled, 20 / 3 asks for at least 6
    // pieces of one colour.
    EXPECT_GE(most, static_cast<int>(lm->GetItems().size()) / 3) << "a third of the pieces share one colour";
}

TEST_F(PreGameBoosts, BothSpendOneOfEachAndPlayBeginsWithTheStripesWhileTheMixRuns) {
    store->SetBoost(BoostType::Stripes, 3);
    store->SetBoost(BoostType::Colorful_bomb, 3);
    Choose(BoostType::Stripes);
    Choose(BoostType::Colorful_bomb);
    Arrive();
    // Stripes start play without waiting for the mix, unlike the mix alone, so here the effect is
    // still running in Playing. Its end must leave that state as it is.
    EXPECT_EQ(lm->gameStatus(), GameState::Playing);
    EXPECT_TRUE(Mixing());
    EXPECT_EQ(store->GetBoost(BoostType::Stripes), 2);
    EXPECT_EQ(store->GetBoost(BoostType::Colorful_bomb), 2);
    ASSERT_TRUE(runner.RunUntil([&] { return !Mixing(); }, 5));
    EXPECT_EQ(lm->gameStatus(), GameState::Playing);
}

TEST_F(PreGameBoosts, AChoiceIsClearedWhenThePopupOpensAgain) {
    store->SetBoost(BoostType::Stripes, 1);
    BoostIcon* slot = Choose(BoostType::Stripes);
    // Closing without Play keeps the stock. The same slot object is read after reopening, when
    // both its check and the level's note must be cleared.
    PressAt("CanvasGlobal/MenuPlay/Image/Close");
    ASSERT_TRUE(PopupsSettle());
    ASSERT_TRUE(AnimationManager::ShowPopup(engine, "MenuPlay"));
    ASSERT_TRUE(PopupsSettle());
    EXPECT_FALSE(slot->check);
    EXPECT_EQ(lm->BoostStriped, 0);
    EXPECT_FALSE(slot->transform()->Find("Indicator/Count/Check")->gameObject()->activeSelf());
    Arrive();
    // The cleared choice must not be charged when the level then starts.
    EXPECT_EQ(store->GetBoost(BoostType::Stripes), 1);
}

}  // namespace
}  // namespace fizz::testing
