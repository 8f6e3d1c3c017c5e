/*
 * Runs the real game scene headlessly through a frame runner and checks how the level 1 tutorial
 * overlay appears, animates and goes away. The fixture loads the scene and finds the level and
 * tutorial managers. Tests then enter a level through the same state changes as play, advance
 * time, simulate touches and read sprite sorting orders and positions back. The overlay comes up
 * some time after play starts, so tests wait for it before reading the raised pieces or the hand.
 */
#include <gmock/gmock.h>

#include <cmath>

#include "engine/anim/Animation.h"
#include "engine/testing/Runner.h"
#include "engine/ui/UI.h"
#include "game/GameTypes.h"
#include "game/board/LevelManager.h"
#include "game/board/Square.h"
#include "game/match/Item.h"
#include "game/match/TipsManager.h"
#include "game/progress/PrefKeys.h"
#include "game/ui/tutorial/HandTutorial.h"
#include "game/ui/tutorial/TutorialManager.h"

namespace fizz::testing {
namespace {

// The shipped game scene, entering levels the way the pre-play popup does.
class TutorialTest : public ::testing::Test {
protected:
    void SetUp() override {
        fern::RegisterAnimationTypes(engine.types);
        fern::RegisterUiTypes(engine.types);
        RegisterGameTypes(engine.types);
        // A failed ASSERT in SetUp also skips the test body, so tests can use lm and manager
        // without checking them again.
        ASSERT_TRUE(engine.resources.LoadScene("game").ok());
        lm = LevelManager::THIS;
        manager = engine.FindObjectOfType<TutorialManager>(true);
        ASSERT_NE(manager, nullptr);
        ASSERT_TRUE(manager->tutorial);
    }
    /// Plays level `number` from its start until the board takes chains.
    void Enter(int number) {
        // Stored before the state changes, so the level number is already in place when
        // preparation begins.
        engine.prefs.SetInt(PrefKeys::kOpenLevel, number);
        lm->gameStatus(GameState::PrepareGame);
        lm->gameStatus(GameState::WaitForPopup);
        ASSERT_TRUE(runner.RunUntil([&] { return lm->gameStatus() == GameState::Playing; }, 5));
    }
    bool OverlayShown() const { return manager->tutorial->activeSelf(); }
    bool WaitForOverlay(double seconds = 3) {
        return runner.RunUntil([&] { return OverlayShown(); }, seconds);
    }
    /// A press on a cell, held for a frame, then let go.
    void Touch(int col, int row) {
        const fern::Vector3 at = lm->GetSquare(col, row)->transform()->position();
        runner.PointerDownAt(at);
        // The frame between press and release keeps them from falling into the same one; the frame
        // after lets the release take effect before the caller checks anything.
        runner.Frames(1);
        runner.PointerUpAt(at);
        runner.Frames(1);
    }
    static int CellOrder(const Item& piece) {
        return piece.square->GetComponent<fern::SpriteRenderer>()->sortingOrder;
    }
    static int PieceOrder(const Item& piece) { return piece.sprRenderer->sortingOrder; }
    // Compares addresses, so it asks whether this very piece was raised, not one of the same kind.
    bool Raised(const Item& piece) const {
        for (const auto& ref : manager->items)
            if (ref.get() == &piece) return true;
        return false;
    }
    fern::GameObject* Hand() const { return manager->tutorial->transform()->Find("Hand")->gameObject(); }

    fern::Runner runner{fern::EngineConfig{.seed = 3}};
    // Refers into runner, so runner must stay declared above it: members initialise in declaration
    // order.
    fern::Engine& engine = runner.engine;
    LevelManager* lm = nullptr;
    TutorialManager* manager = nullptr;
};

TEST_F(TutorialTest, OnLevelOneTheHintedPiecesRiseAboveTheOverlayAndTheHandPointsAtTheFirst) {
    Enter(1);
    EXPECT_FALSE(OverlayShown());
    ASSERT_TRUE(WaitForOverlay());
    ASSERT_EQ(manager->items.size(), 3u);
    std::vector<Item*> hinted;
    for (const auto& ref : TipsManager::THIS->nextMoveItems)
        hinted.push_back(ref.get());
    // Checks one direction only: each raised piece belongs to the hinted move, which may hold more
    // pieces than the three raised.
    for (const auto& ref : manager->items)
        EXPECT_THAT(hinted, ::testing::Contains(ref.get()));
    // Nearest the first piece first.
    const fern::Vector3 first = manager->items[0]->transform()->position();
    EXPECT_LE((manager->items[1]->transform()->position() - first).Magnitude(),
              (manager->items[2]->transform()->position() - first).Magnitude());
    for (Item* piece : lm->GetItems()) {
        // A raised cell goes from 0 to 4 and its piece from 2 to 6, so the piece stays two above
        // its cell.
        EXPECT_EQ(CellOrder(*piece), Raised(*piece) ? 4 : 0);
        EXPECT_EQ(PieceOrder(*piece), Raised(*piece) ? 6 : 2);
    }
    const std::vector<fern::Vector3> tips = manager->GetItemsPositions();
    ASSERT_EQ(tips.size(), 3u);
    // The hand's target sits one unit right of and below the piece: a piece at (2, 3, 0) gives (3,
    // 2, 0).
    EXPECT_EQ(tips[0], first + fern::Vector3(1, -1, 0));
    // 0.3 units is a tenth of a second of travel at the hand's three units a second, since it may
    // already have set off.
    EXPECT_LT((Hand()->transform()->position() - tips[0]).Magnitude(), 3.0f * 0.1f);
    EXPECT_FALSE(manager->showed);
}

TEST_F(TutorialTest, TheFirstTouchTakesItAwayForTheRestOfTheRun) {
    Enter(1);
    ASSERT_TRUE(WaitForOverlay());
    Touch(0, 0);
    EXPECT_FALSE(OverlayShown());
    EXPECT_TRUE(manager->showed);
    for (Item* piece : lm->GetItems()) {
        EXPECT_EQ(CellOrder(*piece), 0);
        EXPECT_EQ(PieceOrder(*piece), 2);
    }
    // Level 1 again in the same run: no tutorial.
    Enter(1);
    // As long as WaitForOverlay waits by default, so a tutorial that was still due would have had
    // time to show.
    runner.Seconds(3);
    EXPECT_FALSE(OverlayShown());
}

TEST_F(TutorialTest, OnAnyOtherLevelNothingShowsAndATouchChangesNothing) {
    Enter(2);
    runner.Seconds(3);
    EXPECT_FALSE(OverlayShown());
    Touch(0, 0);
    // A touch on another level must not use up the tutorial.
    EXPECT_FALSE(manager->showed);
    for (Item* piece : lm->GetItems())
        EXPECT_EQ(PieceOrder(*piece), 2);
}

TEST_F(TutorialTest, ATouchBeforeTheHintArrivesDismissesItWithNothingRaised) {
    Enter(1);
    const int scans = TipsManager::THIS->scanCount;
    Touch(3, 3);
    // No scan ran during the touch, which proves that it came before the hint.
    EXPECT_EQ(TipsManager::THIS->scanCount, scans);
    EXPECT_TRUE(manager->showed);
    runner.Seconds(3);
    // The scan did run afterwards, so the overlay is absent because of the touch and not for want
    // of a hint.
    EXPECT_GT(TipsManager::THIS->scanCount, scans);
    EXPECT_FALSE(OverlayShown());
    for (Item* piece : lm->GetItems())
        EXPECT_EQ(PieceOrder(*piece), 2);
}

TEST_F(TutorialTest, APieceGoneFromTheBoardIsSkipped) {
    Enter(1);
    ASSERT_TRUE(WaitForOverlay());
    Item* gone = manager->items[1].get();
    Item* kept = manager->items[0].get();
    engine.Destroy(gone->gameObject());
    runner.Frames(1);
    EXPECT_EQ(manager->GetItemsPositions().size(), 2u);
    // Layer 7 puts the cell at 7 and its piece at 7 + 2 = 9, even with a destroyed piece among the
    // raised ones.
    manager->ChangeLayerNum(7);
    EXPECT_EQ(CellOrder(*kept), 7);
    EXPECT_EQ(PieceOrder(*kept), 9);
}

TEST_F(TutorialTest, TheHandDrawsEachSegmentAndJumpsBackToTheFirstPiece) {
    Enter(1);
    ASSERT_TRUE(WaitForOverlay());
    const std::vector<fern::Vector3> p = manager->GetItemsPositions();
    ASSERT_EQ(p.size(), 3u);
    const float legs = (p[1] - p[0]).Magnitude() + (p[2] - p[1]).Magnitude();
    // Watch one full round and a little more, two frames to a fixed step so none is missed.
    runner.frameTime = 0.01;
    std::vector<fern::Vector3> seen;
    // One round takes legs / 3 seconds, plus one spare: legs of 3 units give about 200 frames of
    // 0.01 s.
    for (int i = 0; i < static_cast<int>((legs / 3.0f + 1.0f) / 0.01f); ++i) {
        runner.Frames(1);
        seen.push_back(Hand()->transform()->position());
    }
    // Ignores z. The hand covers 0.06 units per fixed step of 0.02 s, so a radius of 0.07 cannot
    // be stepped over.
    auto near = [](fern::Vector3 a, fern::Vector3 b) { return std::hypot(a.x - b.x, a.y - b.y) < 0.07f; };
    std::size_t at1 = 0, at2 = 0, back = 0;
    for (std::size_t i = 0; i < seen.size(); ++i) {
        // Zero means "not reached yet", so each arrival is recorded once and only after the one
        // before it.
        if (!at1 && near(seen[i], p[1])) at1 = i;
        if (at1 && !at2 && near(seen[i], p[2])) at2 = i;
        if (at2 && !back && i > at2 && near(seen[i], p[0])) back = i;
    }
    ASSERT_GT(at1, 0u);
    ASSERT_GT(at2, at1);
    ASSERT_GT(back, at2);
    // Steady speed of three units a second on both legs, then a jump, not a walk, back.
    EXPECT_NEAR(static_cast<float>(at2 - at1) * 0.01f, (p[2] - p[1]).Magnitude() / 3.0f, 0.05f);
    // Walking would move the hand about 0.06 units between samples, so more than 0.5 can only be a
    // jump.
    EXPECT_GT((seen[back] - seen[back - 1]).Magnitude(), 0.5f);
    // While it moves the hand stays in the plane.
    EXPECT_EQ(seen[at1 + 3].z, 0.0f);
}

}  // namespace
}  // namespace fizz::testing
