// Pieces: the colour choice and its neighbour rules, the ingredient draw, conversions into
// every kind with their appear animation, the selected look, the light marker, the idle
// breathing, the per-frame step and the flight into a cell.
#include <cmath>
#include <map>
#include <set>

#include "engine/anim/Animation.h"
#include "game/board/StripesWrappEffect.h"
#include "tests/board/BoardFixture.h"

using namespace fizz;
using fizz::test::BoardFixture;
using fizz::test::LevelText;

namespace {

// Exercises pieces from their first colour draw to landing, mostly by changing a piece's fields
// and stepping frames until the effect shows. SetUp adds a SoundBase to the board fixture, so
// tests can count played clips through the recorder; each test then builds its own level. Draws
// are random, so their rules are checked by repetition, as sets of outcomes or as rates. A
// conversion in play spans several frames: NextType and ChangeType start it, the appear animation
// reports through SetAppeared, and CurrentType changes after that. RunUntil waits for such points
// with a frame limit.
struct ItemPiece : BoardFixture {
    fern::AudioClip appearClip{"sounds/appearStipedColorBomb", "", 0.3f};
    fern::AudioClip dropClip{"sounds/drop_0", "", 0.2f};
    SoundBase* sound = nullptr;

    void SetUp() override {
        BoardFixture::SetUp();
        sound = engine.CreateObject("SoundBase")->AddComponent<SoundBase>();
        sound->appearStipedColorBomb = &appearClip;
        // With a single clip in the list, any pick must be sounds/drop_0, so landings can be
        // counted by that name.
        sound->drop = {&dropClip};
    }
    int Played(const char* clip) { return engine.audio.recorder().Count(clip); }

    // Colours a new piece at (col, row) may take, over many draws.
    std::set<int> ColoursAt(int col, int row, int exceptColor = -1) {
        // The callers compare exact sets, so a permitted colour must not be missed by chance: with
        // two colours at even odds, 300 draws miss one with a chance of 2 in 2^300. The piece
        // keeps its last draw.
        std::set<int> seen;
        Item* it = PieceAt(col, row);
        for (int i = 0; i < 300; ++i) {
            it->GenColor(exceptColor, false);
            seen.insert(it->COLOR);
        }
        return seen;
    }
    bool RunUntil(const std::function<bool()>& done, int maxFrames = 200) {
        for (int i = 0; i < maxFrames && !done(); ++i)
            Step(1);
        // Asked again after the loop, so a condition met in the very last frame still counts.
        return done();
    }
    fern::Transform* Overlay(Item& it) const { return it.transform()->Find("Sprite/StripeEffect"); }
};

}  // namespace

TEST_F(ItemPiece, ANewPieceAvoidsTheColoursBesideAndBelowIt) {
    struct Case {
        const char* what;
        int col;
        int left, right, below;  // colours given to the neighbours
        SquareTypes leftType, rightType, belowType;
        int except;
        std::set<int> want;
    };
    const auto E = SquareTypes::EMPTY;
    // Colours 0 to 3 are in play. In the first case the neighbours 0, 1 and 2 leave only 3. In the
    // second, the 3 on the left is ignored, so 1 and 2 are ruled out and {0, 3} remains. In the
    // sixth, the neighbours 1, 2, 1 and the excepted 0 leave 3.
    const Case cases[] = {
        {"all three neighbours count", 2, 0, 1, 2, E, E, E, -1, {3}},
        {"column 1 ignores its left neighbour", 1, 3, 1, 2, E, E, E, -1, {0, 3}},
        {"a left neighbour on a solid does not count", 2, 0, 1, 2, SquareTypes::SOLIDBLOCK, E, E, -1, {0, 3}},
        {"a caged right neighbour does not count", 2, 0, 1, 2, E, SquareTypes::WIREBLOCK, E, -1, {1, 3}},
        {"a caged lower neighbour does not count", 2, 0, 1, 2, E, E, SquareTypes::WIREBLOCK, -1, {2, 3}},
        {"the excepted colour is avoided too", 2, 1, 2, 1, E, E, E, 0, {3}},
        {"the last column has no right neighbour", 3, 0, -1, 1, E, E, E, -1, {2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ClearBoard();
        Build(LevelText({"11 11 11 11", "11 11 11 11"}));
        if (Item* l = PieceAt(c.col - 1, 0)) l->SetColor(c.left);
        if (c.right >= 0) PieceAt(c.col + 1, 0)->SetColor(c.right);
        PieceAt(c.col, 1)->SetColor(c.below);
        // The kinds change after the pieces got their colours, so a neighbour marked as solid
        // still has its piece. Its colour is ignored because of the cell's kind, not because a
        // piece is missing.
        if (c.col >= 1) At(c.col - 1, 0)->type = c.leftType;
        if (c.right >= 0) At(c.col + 1, 0)->type = c.rightType;
        At(c.col, 1)->type = c.belowType;
        EXPECT_EQ(ColoursAt(c.col, 0, c.except), c.want);
        EXPECT_EQ(lm->lastRandColor, PieceAt(c.col, 0)->COLOR);
        EXPECT_EQ(PieceSprite(*PieceAt(c.col, 0)),
                  PieceAt(c.col, 0)->items[static_cast<std::size_t>(lm->lastRandColor)]);
    }
}

TEST_F(ItemPiece, TheFirstFillUsesEveryColourAlike) {
    // Pieces start in creation order, so a right neighbour has not chosen yet when its left
    // neighbour does: it must not count as colour 0.
    std::map<int, int> count;
    int total = 0;
    for (int round = 0; round < 4; ++round) {
        ClearBoard();
        Build(LevelText(std::vector<std::string>(9, "11 11 11 11 11 11 11 11 11")));
        for (Item* it : lm->GetItems()) {
            ++count[it->COLOR];
            ++total;
        }
    }
    ASSERT_EQ(count.size(), 4u);
    for (auto [colour, n] : count) {
        SCOPED_TRACE(colour);
        // Four rounds of 81 pieces make 324, or 81 per colour if even. The bounds accept 59 to
        // 103, which leaves room for chance.
        EXPECT_GT(n, total * 0.18);
        EXPECT_LT(n, total * 0.32);
    }
}

TEST_F(ItemPiece, IngredientsComeWithAChanceThatFallsWithEachOneOnTheBoard) {
    Build(LevelText({"11 11 11 11", "11 11 11 11", "11 11 11 11"},
                    "MODE 1\nCOLOR LIMIT 4\nCOLLECT COUNT 5/5\n"));
    // Start from a board without ingredients: the first fill may have made some.
    for (Item* piece : lm->GetItems())
        piece->CurrentType = ItemsTypes::NONE;
    Item* it = PieceAt(1, 0);
    // Each trial clears the kind first; otherwise an ingredient drawn in the previous trial would
    // count as one on the board and lower the next chance. COLOR is 1000 plus the index in the
    // goal list, hence the subtraction.
    auto draw = [&](int trials, bool onlyNone) {
        std::map<int, int> kinds;
        for (int i = 0; i < trials; ++i) {
            it->CurrentType = ItemsTypes::NONE;
            it->GenColor(-1, onlyNone);
            if (it->CurrentType == ItemsTypes::INGREDIENT) ++kinds[it->COLOR - 1000];
        }
        it->CurrentType = ItemsTypes::NONE;
        return kinds;
    };
    // None on the board: 1 in 10 for the first entry, then 1 in 10 of the rest for the second.
    auto none = draw(8000, false);
    EXPECT_NEAR(none[0] / 8000.0, 0.1, 0.012);
    EXPECT_NEAR(none[1] / 8000.0, 0.09, 0.012);
    // Three on the board: 1 in 40 each.
    for (auto [col, kind] : {std::pair{0, 0}, std::pair{2, 0}, std::pair{3, 1}}) {
        PieceAt(col, 2)->CurrentType = ItemsTypes::INGREDIENT;
        PieceAt(col, 2)->COLOR = 1000 + kind;
    }
    auto three = draw(8000, false);
    // Both measured rates fit one chance in 10 × (ingredients on the board + 1): 10 with none, 40
    // with three. The second entry is tried when the first fails, so its rate is 39/40 × 1/40,
    // about 0.024.
    EXPECT_NEAR(three[0] / 8000.0, 1.0 / 40, 0.007);
    EXPECT_NEAR(three[1] / 8000.0, 39.0 / 40 / 40, 0.007);
    EXPECT_TRUE(draw(2000, true).empty()) << "onlyNONEType pieces never become ingredients";
    // A goal entry whose amount is already on the board is not drawn again.
    lm->ingrTarget[0].count = 2;
    EXPECT_EQ(draw(4000, false).count(0), 0u);
    // The bottom row never gets one.
    it = PieceAt(1, 2);
    EXPECT_TRUE(draw(2000, false).empty());
}

TEST_F(ItemPiece, AnIngredientTakesItsGoalPictureAndItsArrow) {
    Build(LevelText(std::vector<std::string>(6, "11 11 11 11 11 11"),
                    "MODE 1\nCOLOR LIMIT 4\nCOLLECT COUNT 2/2\nCOLLECT ITEMS 3/1\n"));
    std::map<int, int> kinds;
    for (Item* it : lm->GetItems()) {
        if (it->CurrentType != ItemsTypes::INGREDIENT) continue;
        // The kind is a position in ingrTarget, not the picture's number: COLLECT ITEMS 3/1 puts
        // ingredient_3 at position 0.
        const int kind = it->COLOR - 1000;
        ++kinds[kind];
        EXPECT_LT(it->square->row, lm->maxRows - 1);
        EXPECT_EQ(PieceSprite(*it), lm->ingrTarget[static_cast<std::size_t>(kind)].sprite);
        fern::Transform* arrow = it->transform()->Find("arrow_ingredients");
        ASSERT_NE(arrow, nullptr);
        EXPECT_NEAR(arrow->localPosition.x, 0.66f, 1e-5);
        EXPECT_NEAR(arrow->localPosition.y, -0.53f, 1e-5);
        EXPECT_NEAR(arrow->localScale.x, 0.6f, 1e-5);
        EXPECT_EQ(it->ingredientItems, lm->ingrediendSprites);
    }
    // With no ingredient at all, the loop above would pass without having checked anything.
    EXPECT_FALSE(kinds.empty()) << "30 cells above the bottom row at 1 in 10 or better";
    for (auto [kind, n] : kinds)
        EXPECT_LE(n, 2) << kind;
    EXPECT_EQ(lm->ingrTarget[0].sprite, Sprite("sprites/pieces/ingredient_3"));
}

TEST_F(ItemPiece, ConversionsTakeTheirLookWhenTheAppearAnimationEnds) {
    struct Case {
        ItemsTypes kind;
        const char* sprite;  // %d: the piece's colour
        bool overlay;
        float overlayTurn;
        bool breathes;
    };
    const Case cases[] = {
        {ItemsTypes::VERTICAL_STRIPPED, "sprites/pieces/item_%d", true, 0, true},
        {ItemsTypes::HORIZONTAL_STRIPPED, "sprites/pieces/item_%d", true, 90, true},
        {ItemsTypes::PACKAGE, "sprites/pieces/package_%d", false, 0, true},
        {ItemsTypes::CHOCOBOMB, "sprites/pieces/chocobomb", false, 0, true},
        {ItemsTypes::BOMB, "sprites/pieces/bomb_%d", false, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(NameOf(c.kind));
        ClearBoard();
        Build(LevelText({"11 11 11", "11 11 11", "11 11 11"}, "MODE 5\nCOLOR LIMIT 4\nBOMBS 1/7\n"));
        Item* it = PieceAt(1, 1);
        // Read before the conversion, because a CHOCOBOMB replaces COLOR with 555. Its path has no
        // %d, and snprintf ignores the spare argument.
        const int colour = it->COLOR;
        const int soundsBefore = Played("sounds/appearStipedColorBomb");
        it->NextType = c.kind;
        it->ChangeType();
        if (c.kind == ItemsTypes::CHOCOBOMB) {
            EXPECT_EQ(it->COLOR, 555) << "at once, before the animation";
        }
        if (c.kind == ItemsTypes::BOMB) {
            EXPECT_FLOAT_EQ(it->xScale, 0.45f);
            EXPECT_FLOAT_EQ(it->yScale, 0.45f);
            EXPECT_NEAR(it->transform()->localScale.x, 0.6f, 1e-5);
        }
        EXPECT_FALSE(it->appeared);
        EXPECT_EQ(it->CurrentType, ItemsTypes::NONE) << "the kind waits for the animation";
        ASSERT_TRUE(RunUntil([&] { return it->appeared; }, 60)) << "the appear animation calls SetAppeared";
        Step(2);
        EXPECT_EQ(it->CurrentType, c.kind);
        // debugType has to follow the new kind, since during play a debugType that was set to
        // another kind starts a conversion.
        EXPECT_EQ(it->debugType, c.kind);
        EXPECT_EQ(it->NextType, ItemsTypes::NONE);
        EXPECT_EQ(Played("sounds/appearStipedColorBomb"), soundsBefore + 1);
        char path[64];
        std::snprintf(path, sizeof path, c.sprite, colour);
        EXPECT_EQ(PieceSprite(*it), Sprite(path));
        EXPECT_EQ(it->IsExtraItem(), c.overlay);
        EXPECT_EQ(At(1, 1)->IsExtraItem(), c.overlay);

        fern::Transform* overlay = Overlay(*it);
        EXPECT_EQ(overlay != nullptr, c.overlay);
        if (overlay) {
            // Both striped kinds use the same overlay, and the quarter turn tells them apart.
            EXPECT_FLOAT_EQ(overlay->localRotation, c.overlayTurn);
            EXPECT_EQ(it->sprRenderer->sortingOrder, 3);
            auto* wrap = overlay->gameObject()->GetComponent<StripesWrappEffect>();
            EXPECT_EQ(wrap->itemSprite.get(), it->sprRenderer.get());
            fern::Transform* glow = overlay->Find("BombSelection");
            ASSERT_NE(glow, nullptr);
            EXPECT_FLOAT_EQ(glow->localScale.x, 2);
            char glowPath[64];
            std::snprintf(glowPath, sizeof glowPath, "sprites/pieces/stripe_glow_%d", colour);
            EXPECT_EQ(glow->gameObject()->GetComponentInChildren<fern::SpriteRenderer>()->sprite,
                      Sprite(glowPath));
            fern::Transform* top = overlay->Find("TopArrow");
            EXPECT_EQ(top->gameObject()->GetComponent<fern::SpriteRenderer>()->sortingOrder, 2);
            // localPosition is measured inside the overlay, so the arrow gains y for the turned,
            // horizontal kind too.
            const float y0 = top->localPosition.y;
            Step(25);
            EXPECT_GT(top->localPosition.y, y0) << "the arrows slide out";
            EXPECT_NE(engine.Find("AppearEffect"), nullptr);
            Step(100);
            EXPECT_EQ(engine.Find("AppearEffect"), nullptr) << "the flash is removed after 2 s";
        }
        if (c.kind == ItemsTypes::BOMB) {
            EXPECT_EQ(it->bombTimer, 7);
            ASSERT_TRUE(it->timerText);
            Step(1);
            EXPECT_EQ(it->timerText->text, "7");
            // The label is refreshed in the frame step, so a changed timer shows one Step later.
            it->bombTimer = 4;
            Step(1);
            EXPECT_EQ(it->timerText->text, "4");
            fern::Transform* wick = it->transform()->Find("WickBurning");
            ASSERT_NE(wick, nullptr);
            EXPECT_NEAR(wick->localPosition.x, 0.69f, 1e-5);
            EXPECT_NEAR(wick->localScale.x, 0.2f, 1e-5);
        }
        if (c.kind == ItemsTypes::BOMB || c.kind == ItemsTypes::PACKAGE) {
            EXPECT_TRUE(it->anim->GetBool("package_idle"));
        }
        // The idle breathing moves the resting scale a little; a bomb stays still.
        std::set<int> widths;
        // Widths are collected in thousandths: more than one value means movement, a single one
        // means stillness. The resting scale is the upper limit, so breathing only shrinks the
        // piece, from 0.9 to no less than 0.84.
        for (int i = 0; i < 150; ++i) {
            Step(1);
            widths.insert(static_cast<int>(std::lround(it->transform()->localScale.x * 1000)));
            const float rest = c.kind == ItemsTypes::BOMB ? 0.6f : 0.9f;
            EXPECT_LE(it->transform()->localScale.x, rest + 1e-4f);
            EXPECT_GE(it->transform()->localScale.x, rest - 0.05f - 0.01f);
        }
        EXPECT_EQ(widths.size() > 1, c.breathes);
    }
}

TEST_F(ItemPiece, AConversionToNothingWaitsAndChangesNothing) {
    Build(LevelText({"11 11", "11 11"}));
    Item* it = PieceAt(0, 0);
    const fern::SpriteRef before = PieceSprite(*it);
    it->NextType = ItemsTypes::NONE;
    it->ChangeType();
    Step(60);
    EXPECT_FALSE(it->appeared) << "nothing triggers the animation";
    EXPECT_EQ(Played("sounds/appearStipedColorBomb"), 0);
    // Does the animation's part by hand to release the waiting conversion. With NextType at NONE
    // it must end without a new kind or picture.
    it->SetAppeared();
    Step(2);
    EXPECT_EQ(it->CurrentType, ItemsTypes::NONE);
    EXPECT_EQ(PieceSprite(*it), before);
}

TEST_F(ItemPiece, PresetKindsAreTakenAtOnceOnTheCell) {
    Build(LevelText({"11 11 11", "11 11 11"}));
    for (ItemsTypes kind : {ItemsTypes::PACKAGE, ItemsTypes::VERTICAL_STRIPPED}) {
        SCOPED_TRACE(NameOf(kind));
        Square* cell = At(1, 0);
        engine.Destroy(cell->item->gameObject());
        cell->item = nullptr;
        Item* it = cell->GenItem(true);
        it->COLOR = 2;
        // Set before the piece's first frame, and that timing matters: the piece then starts with
        // the kind in place, without falling and without drawing another colour. A piece from
        // GenItem(true) with no preset kind falls into the cell instead.
        it->NextType = kind;
        Step(1);
        EXPECT_EQ(it->CurrentType, kind);
        EXPECT_EQ(it->debugType, kind);
        EXPECT_EQ(it->NextType, ItemsTypes::NONE);
        EXPECT_FALSE(it->falling);
        EXPECT_NEAR(it->transform()->position().y, cell->transform()->position().y, 1e-4);
        EXPECT_EQ(it->COLOR, 2);
        if (kind == ItemsTypes::PACKAGE) {
            EXPECT_EQ(PieceSprite(*it), Sprite("sprites/pieces/package_2"));
        } else {
            EXPECT_NE(Overlay(*it), nullptr) << "a striped piece shows its stripes";
        }
    }
}

TEST_F(ItemPiece, SelectedLookAndLightMarker) {
    Build(LevelText({"11 11", "11 11"}, "MODE 5\nCOLOR LIMIT 4\nBOMBS 1/5\n"));
    Item* plain = PieceAt(0, 0);
    const auto c = static_cast<std::size_t>(plain->COLOR);
    plain->AwakeItem();
    Step(1);
    EXPECT_TRUE(plain->awaken);
    EXPECT_EQ(PieceSprite(*plain), plain->itemsAnimation[c]);
    EXPECT_TRUE(plain->anim->IsInState("Selected"));
    plain->SetLight();
    plain->SetLight();
    int markers = 0;
    for (fern::Transform* t : plain->transform()->children())
        markers += t->gameObject()->name == "BombSelection";
    EXPECT_EQ(markers, 1) << "SetLight twice makes one marker";
    ASSERT_TRUE(plain->light);
    EXPECT_FLOAT_EQ(plain->light->transform()->localScale.x, 2.0f);
    plain->SleepItem();
    Step(1);
    EXPECT_FALSE(plain->awaken);
    EXPECT_EQ(PieceSprite(*plain), plain->items[c]);
    // SleepItem switches the marker off but keeps the object, so the light pointer stays set.
    EXPECT_FALSE(plain->light->activeSelf());
    EXPECT_TRUE(plain->anim->IsInState("Rest"));

    Item* bomb = PieceAt(1, 1);
    bomb->NextType = ItemsTypes::BOMB;
    bomb->ChangeType();
    ASSERT_TRUE(RunUntil([&] { return bomb->CurrentType == ItemsTypes::BOMB; }, 60));
    const fern::SpriteRef bombLook = PieceSprite(*bomb);
    // For a bomb, AwakeItem brings up the light without a SetLight call and before the next frame.
    // The picture stays the same throughout, so the light is what shows the selection.
    bomb->AwakeItem();
    EXPECT_EQ(PieceSprite(*bomb), bombLook) << "a bomb shows its light instead";
    ASSERT_TRUE(bomb->light);
    EXPECT_TRUE(bomb->light->activeSelf());
    EXPECT_FLOAT_EQ(bomb->light->transform()->localScale.x, 3.6f);
    bomb->SleepItem();
    EXPECT_EQ(PieceSprite(*bomb), bombLook);
    EXPECT_FALSE(bomb->light->activeSelf());

    // Without an animator a piece only leaves the selected state.
    Item* bare = PieceAt(1, 0);
    bare->AwakeItem();
    // The animator goes away only after waking, when the sprite already comes from itemsAnimation.
    // SleepItem then clears awaken but leaves that sprite in place.
    bare->anim = nullptr;
    bare->SleepItem();
    EXPECT_FALSE(bare->awaken);
    EXPECT_EQ(PieceSprite(*bare), bare->itemsAnimation[static_cast<std::size_t>(bare->COLOR)]);
}

TEST_F(ItemPiece, EditedKindsConvertOnlyDuringPlay) {
    Build(LevelText({"11 11", "11 11"}));
    Item* it = PieceAt(0, 1);
    it->debugType = ItemsTypes::PACKAGE;
    // Outside Playing the edited kind stays pending. It isn't lost: the same edit is carried out
    // once play returns, without being set again.
    lm->gameStatus(GameState::Highscore);
    Step(40);
    EXPECT_EQ(it->CurrentType, ItemsTypes::NONE);
    lm->gameStatus(GameState::Playing);
    ASSERT_TRUE(RunUntil([&] { return it->CurrentType == ItemsTypes::PACKAGE; }, 60));
    Item* ingredient = PieceAt(1, 1);
    ingredient->SetIngr(0);
    ingredient->debugType = ItemsTypes::PACKAGE;
    Step(40);
    EXPECT_EQ(ingredient->CurrentType, ItemsTypes::INGREDIENT) << "ingredients are never converted";
}

TEST_F(ItemPiece, ANewPieceFallsThreeUnitsIntoItsCell) {
    Build(LevelText({"11 11", "11 11"}));
    EXPECT_EQ(Played("sounds/drop_0"), 0) << "the first fill lands nothing";
    Square* cell = At(0, 1);
    engine.Destroy(cell->item->gameObject());
    cell->item = nullptr;
    Item* it = cell->GenItem(true);
    const float restY = cell->transform()->position().y;
    EXPECT_TRUE(it->justCreatedItem);
    Step(1);
    EXPECT_TRUE(it->falling);
    int framesFalling = 0, framesMoving = 0;
    bool landed = false;
    for (int i = 0; i < 60; ++i) {
        // The height before the step is kept so that movement is measured apart from the falling
        // flag. The flag clears while the piece is still on its way down, so a cleared flag
        // doesn't mean the piece has reached its resting place.
        const float y = it->transform()->position().y;
        Step(1);
        framesFalling += it->falling;
        framesMoving += it->transform()->position().y < y - 1e-5f;
        // Looked for in each frame, because the piece may already have left the Land state when
        // the loop ends.
        landed = landed || it->anim->IsInState("Land");
    }
    EXPECT_NEAR(it->transform()->position().y, restY, 1e-4);
    EXPECT_NEAR(it->transform()->position().z, cell->transform()->position().z - 0.2f, 1e-4);
    EXPECT_GT(framesMoving, 3);
    EXPECT_LT(framesFalling, framesMoving) << "a piece counts as landed for the last 70 percent";
    EXPECT_FALSE(it->justCreatedItem);
    EXPECT_TRUE(landed) << "the landing trigger";
    // Exactly one also shows that the sound isn't repeated between the early landing and the final
    // stop.
    EXPECT_EQ(Played("sounds/drop_0"), 1);
}
