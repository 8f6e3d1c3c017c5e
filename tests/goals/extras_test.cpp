// Ingredients collected at the lowest cell of their column, the flights to the goal counters,
// the stripes gathered in a chain, and the flowers thrown by a long chain.
#include <algorithm>

#include "tests/goals/GoalsFixture.h"

using namespace fizz;
using fizz::test::Cells;
using fizz::test::GoalLevel;
using fizz::test::LevelText;

namespace {

// Adds the goal counters that collected pieces fly to. The two tests with a COLLECT goal call
// MakeIngredientPanel after Build and before their first Commit, so that `lm->ingrObject` is set
// before a flight starts.
struct Extras : fizz::test::GoalsFixture {
    /// Goal counters "Ingr0", "Ingr1" under a panel at the top of the screen.
    fern::GameObject* MakeIngredientPanel() {
        fern::GameObject* panel = engine.CreateObject("IngrPanel");
        for (int i = 0; i < 2; ++i) {
            // The number in the name matches the index into `lm->ingrTarget`: with COLLECT COUNT
            // 3/2, "Ingr0" stands for the goal of 3 and "Ingr1" for the goal of 2.
            fern::GameObject* c = engine.CreateObject("Ingr" + std::to_string(i), panel->transform());
            // Puts the counters at x = -2 and x = 2, both at y = 9.
            c->transform()->SetPosition(fern::Vector3(-2.0f + 4.0f * static_cast<float>(i), 9, 0));
        }
        lm->ingrObject = panel;
        return panel;
    }
};

TEST_F(Extras, AnIngredientAboveAGapIsCollectedAtTheLastExistingCellOfItsColumn) {
    // Column 1 ends one row early: its lowest cell is (1, 1).
    Build(LevelText(
              {"11 11 11", "11 11 11", "11 00 11"},
              "MODE 1\nCOLOR LIMIT 5\nLIMIT 0/20\nSTARS 10/20/30\nCOLLECT COUNT 2/1\nCOLLECT ITEMS 0/1\n"),
          {"1 I0 2", "2 3 4", "3 . 0"});
    MakeIngredientPanel();
    ASSERT_EQ(lm->GetIngredients(0).size(), 1u);
    // Kept only to compare addresses later; the piece may be destroyed once it is collected, so
    // the pointer must not be followed after the commit.
    const Item* treat = lm->GetIngredients(0).front();
    ASSERT_EQ(lm->GetBottomRow()[1], At(1, 1));
    // Commit takes the chain as given, here colours 2, 3 and 4. Clearing (1, 1) opens the gap
    // under the ingredient at (1, 0).
    Commit({{0, 1}, {1, 1}, {2, 1}});
    // The ingredient falls to (1, 1) and is taken in a further pass of the same move (the
    // refill may bring a new one in at the top).
    ASSERT_TRUE(StepUntil([&] { return lm->ingredientFly; }, 5));
    EXPECT_EQ(lm->ingrTarget[0].count, 1) << "the count drops as the flight starts";
    const auto onBoard = lm->GetIngredients(-1);
    EXPECT_EQ(std::find(onBoard.begin(), onBoard.end(), treat), onBoard.end());
    const double start = engine.time.time;
    ASSERT_TRUE(StepUntil([&] { return !lm->ingredientFly; }, 3));
    // A flight may last 1.25 seconds; the extra 0.05 allows for the time being read in whole
    // frames.
    EXPECT_LE(engine.time.time - start, 1.25 + 0.05);
    // The goal began at 2 + 1 = 3 and one ingredient was taken, so 2 remain and the level goes on.
    EXPECT_EQ(lm->GetRestIngredients(), 2);
    EXPECT_EQ(lm->gameStatus(), GameState::Playing);
}

TEST_F(Extras, ColouredPiecesOfAnItemsGoalFlyToTheirCounterAndWinWhenTheLastLands) {
    Build(
        GoalLevel("MODE 2\nCOLOR LIMIT 5\nLIMIT 0/20\nSTARS 10/20/30\nCOLLECT COUNT 3/2\nCOLLECT ITEMS 0/3\n",
                  4, 3),
        {"0 0 0 3", "1 2 4 3", "2 4 1 2"});
    MakeIngredientPanel();
    ASSERT_EQ(lm->GetActualIngredients(), 6);
    Commit({{0, 0}, {1, 0}, {2, 0}});
    // All three pieces of colour 0 are counted off, 3 down to 0, while their pictures are still in
    // the air, which the next check confirms.
    ASSERT_TRUE(StepUntil([&] { return lm->ingrTarget[0].count == 0; }, 2));
    EXPECT_TRUE(lm->ingredientFly);
    EXPECT_EQ(lm->ingrTarget[1].count, 2);
    ASSERT_TRUE(Settle());
    EXPECT_EQ(lm->gameStatus(), GameState::Playing);
    // Column 3 lay outside the first chain, so it still holds colours 3, 3 and 2 from the starting
    // grid.
    Commit({{3, 0}, {3, 1}, {3, 2}});
    // Two pieces of colour 3 land on counter 1; the third, colour 2, wants nothing.
    ASSERT_TRUE(StepUntil([&] { return lm->gameStatus() == GameState::PreWinAnimations; }, 5));
    EXPECT_EQ(lm->GetRestIngredients(), 0);
}

// Needs no Build, because the target kind is set straight on the manager. The flag is read before
// any frame passes, and the copy has to be gone one step later; the Ref turns false when its
// object is destroyed, which a raw pointer could not show.
TEST_F(Extras, AFlightOnALevelWithoutCountersLandsAtOnce) {
    for (Target kind : {Target::SCORE, Target::CAGES}) {
        lm->target = kind;
        fern::GameObject* copy = engine.CreateObject("Copy");
        fern::Ref<fern::GameObject> ref = copy;
        lm->StartRoutine(lm->StartAnimateIngredient(copy, 0));
        EXPECT_FALSE(lm->ingredientFly);
        Step(1);
        EXPECT_FALSE(ref);
    }
}

TEST_F(Extras, GatheredStripesFireFromTheChainsLastPiece) {
    struct Case {
        std::vector<ItemsTypes> gathered;
        bool rowCleared, columnCleared;
    };
    const ItemsTypes H = ItemsTypes::HORIZONTAL_STRIPPED, V = ItemsTypes::VERTICAL_STRIPPED;
    for (const Case& c : {Case{{H}, true, false}, Case{{V}, false, true}, Case{{H, V}, true, true}}) {
        SCOPED_TRACE(c.gathered.size());
        Build(GoalLevel("MODE 0\nCOLOR LIMIT 5\nSTARS 100000/200000/300000\n", 5, 5),
              {"1 2 3 4 1", "2 3 4 1 2", "3 4 0 2 3", "4 1 2 3 4", "0 0 0 2 1"});
        // The chain ends at (2, 4); its row is the bottom row, its column the middle one.
        std::vector<fern::Ref<Item>> row, column;
        // Collects the pieces that only a stripe can remove. Columns 0 to 2 of row 4 are the chain
        // itself and would vanish in every case, so the row list holds (3, 4) and (4, 4), and the
        // column list holds (2, 0) to (2, 3).
        for (int k = 0; k < 5; ++k) {
            if (k != 0 && k != 1 && k != 2) row.emplace_back(PieceAt(k, 4));
            if (k != 4) column.emplace_back(PieceAt(2, k));
        }
        lm->gatheredTypes = c.gathered;
        Commit({{0, 4}, {1, 4}, {2, 4}});
        ASSERT_TRUE(Settle());
        // The Refs follow the pieces, not the cells: after falling and refilling, a cell may hold
        // a different piece, so asking PieceAt again would prove nothing.
        for (auto& piece : row)
            EXPECT_EQ(!piece, c.rowCleared);
        for (auto& piece : column)
            EXPECT_EQ(!piece, c.columnCleared);
        EXPECT_TRUE(lm->gatheredTypes.empty());
        // Empties the field for the next case; the step after it lets the destruction take effect
        // before Build runs again.
        for (fern::Transform* t : field->transform()->children())
            engine.Destroy(t->gameObject());
        Step(1);
    }
}

TEST_F(Extras, AChainOfTwelveThrowsTwoFlowersThatHoverUntilTheMoveEndsThenStripeTwoPieces) {
    Build(GoalLevel("MODE 0\nCOLOR LIMIT 5\nSTARS 100000/200000/300000\n", 4, 4),
          {"1 2 3 4", "0 0 0 0", "0 0 0 0", "0 0 0 0"});
    // The chain winds through rows 1 to 3, starting at (3, 1). Its sixth cell is (1, 2) and its
    // twelfth is (0, 3).
    const Cells chain = RowChain(12, 1);
    const fern::Vector3 sixth = At(chain[5].first, chain[5].second)->transform()->position();
    const fern::Vector3 twelfth = At(chain[11].first, chain[11].second)->transform()->position();
    Commit(chain);
    ASSERT_TRUE(StepUntil([&] { return FlowersInUse().size() == 2; }, 2));
    Step(2);
    // Compares x and y separately and ignores z, so a hovering flower may drift a little around
    // its cell.
    auto near = [](fern::Vector3 a, fern::Vector3 b) {
        return std::abs(a.x - b.x) < 0.3f && std::abs(a.y - b.y) < 0.3f;
    };
    // While the move still blocks dragging, both flowers must stay in use and near the cells they
    // were thrown from; neither may leave early.
    while (lm->DragBlocked()) {
        const auto flowers = FlowersInUse();
        ASSERT_EQ(flowers.size(), 2u);
        for (Flower* f : flowers) {
            const fern::Vector3 p = f->transform()->position();
            EXPECT_TRUE(near(p, sixth) || near(p, twelfth)) << p.x << "," << p.y;
        }
        Step(1);
    }
    ASSERT_TRUE(StepUntil([&] { return !lm->CheckFlowerStillFly(); }, 5));
    // The striped look takes over once the piece's appear animation has played.
    Seconds(2);
    // Either direction is accepted for each piece, so only the sum is fixed.
    EXPECT_EQ(CountKind(ItemsTypes::HORIZONTAL_STRIPPED) + CountKind(ItemsTypes::VERTICAL_STRIPPED), 2);
}

TEST_F(Extras, AFlowerWhoseTargetIsDrawnIntoAChainSetsOffAgainAndLeavesThatPiecePlain) {
    Build(GoalLevel("MODE 0\nCOLOR LIMIT 5\nSTARS 100000/200000/300000\n", 4, 4),
          {"1 2 3 4", "2 3 4 1", "3 4 1 2", "4 1 2 3"});
    fern::GameObject* o = lm->GetFlowerFromPool();
    ASSERT_NE(o, nullptr);
    Flower* flower = o->GetComponent<Flower>();
    flower->StartFly(fern::Vector3(-6, 8, 0), false);
    ASSERT_TRUE(StepUntil([&] { return flower->item.get() != nullptr; }, 1));
    Item* first = flower->item.get();
    // The flower marks its target with the coming type while still in the air; this mark has to be
    // withdrawn if the flower gives the piece up.
    EXPECT_NE(first->NextType, ItemsTypes::NONE);
    Step(5);
    first->AwakeItem();  // the player draws through it
    ASSERT_TRUE(StepUntil([&] { return flower->item.get() != first; }, 1));
    EXPECT_EQ(first->NextType, ItemsTypes::NONE);
    first->SleepItem();
    EXPECT_TRUE(flower->InUse()) << "the flower sets off again from where it is";
    // Read while the flower is still flying, so that the piece it lands on can be checked after
    // the flower has gone back to the pool.
    Item* second = flower->item.get();
    ASSERT_NE(second, nullptr);
    ASSERT_TRUE(StepUntil([&] { return !flower->InUse(); }, 6));
    Seconds(2);
    EXPECT_TRUE(second->IsExtraItem());
    EXPECT_EQ(first->CurrentType, ItemsTypes::NONE);
}

TEST_F(Extras, AFlowerNeededWhileAllAreInTheAirIsSkipped) {
    Build(GoalLevel("MODE 0\nCOLOR LIMIT 5\nSTARS 100000/200000/300000\n", 4, 4),
          {"1 2 3 4", "2 3 4 1", "3 4 1 2", "4 1 2 3"});
    lm->DragBlocked(true);  // a move is under way: the flowers hover
    // Hovering flowers do not land, so each throw keeps one more out of the pool until none is
    // left. The further throw below must then change nothing.
    for (int i = 0; i < LevelManager::kEffectPoolSize; ++i)
        lm->ThrowFlower(PieceAt(0, 0));
    EXPECT_EQ(lm->GetFlowerFromPool(), nullptr);
    lm->ThrowFlower(PieceAt(0, 0));
    EXPECT_EQ(FlowersInUse().size(), static_cast<std::size_t>(LevelManager::kEffectPoolSize));
    EXPECT_TRUE(lm->CheckFlowerStillFly());
    lm->DragBlocked(false);
}

TEST_F(Extras, AFlowerLandingDuringALaterMoveLeavesThatMoveBlocked) {
    Build(GoalLevel("MODE 0\nCOLOR LIMIT 5\nSTARS 100000/200000/300000\n", 4, 4),
          {"1 2 3 4", "2 3 4 1", "3 4 1 2", "4 1 2 3"});
    Flower* flower = lm->GetFlowerFromPool()->GetComponent<Flower>();
    flower->StartFly(fern::Vector3(0, 0, 0), true);
    ASSERT_TRUE(StepUntil([&] { return flower->item.get() != nullptr; }, 1));
    // Blocked only after the flower has picked its target, so it goes on to land during the block.
    // Landing must not lift a block that belongs to another move.
    lm->DragBlocked(true);  // the next chain was released meanwhile
    ASSERT_TRUE(StepUntil([&] { return !flower->InUse(); }, 3));
    EXPECT_TRUE(lm->DragBlocked());
    lm->DragBlocked(false);
}

}  // namespace
