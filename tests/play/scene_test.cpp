/*
 * Loads the shipped "game" scene into a real engine and checks that its objects, pools and tunes
 * are wired up, then plays in it. OpenLevel stores the level number, loads the scene and writes
 * the states that lead into play, returning once the board is in Playing. From there one test
 * draws a chain with the pointer and another leaves the level idle until a hint shows. Types have
 * to be registered before the scene is loaded, which SetUp takes care of.
 */
#include <gmock/gmock.h>

#include "game/board/LevelManager.h"
#include "game/common/MusicBase.h"
#include "game/common/SoundBase.h"
#include "game/match/TipsManager.h"
#include "game/progress/InitScript.h"
#include "game/progress/PrefKeys.h"
#include "tests/match/BoardFixture.h"

namespace fizz::testing {
namespace {

// The shipped game scene.
class GameSceneTest : public ::testing::Test {
protected:
    void SetUp() override {
        fern::RegisterUiTypes(engine.types);
        RegisterGameTypes(engine.types);
    }
    /// Loads the scene and enters a level the way the pre-play popup does: PrepareGame, then the
    /// goal banner closes (WaitForPopup) and the board slides in.
    LevelManager* OpenLevel(int level) {
        // Stored before PrepareGame is written, because that state takes the number of the level
        // to load from this preference.
        engine.prefs.SetInt(PrefKeys::kOpenLevel, level);
        EXPECT_TRUE(engine.resources.LoadScene("game").ok());
        LevelManager* lm = LevelManager::THIS;
        lm->gameStatus(GameState::PrepareGame);
        // Written by hand in place of the goal banner's own step, so the board is built without
        // waiting for the banner's clip.
        lm->gameStatus(GameState::WaitForPopup);
        EXPECT_TRUE(runner.RunUntil([&] { return lm->gameStatus() == GameState::Playing; }, 5));
        return lm;
    }
    fern::Runner runner{fern::EngineConfig{.seed = 3}};
    // Refers into runner, so it has to stay declared after it: members are initialised in the
    // order of their declaration.
    fern::Engine& engine = runner.engine;
};

TEST_F(GameSceneTest, HoldsEveryObjectThePlayStatesLookUp) {
    ASSERT_TRUE(engine.resources.LoadScene("game").ok());
    for (const char* path : {"CanvasGlobal/MenuPlay", "CanvasGlobal/MenuPause", "CanvasGlobal/MenuFailed",
                             "CanvasGlobal/MenuComplete", "CanvasGlobal/PreFailed", "CanvasGlobal/GemsShop",
                             "CanvasGlobal/LiveShop", "CanvasGlobal/BoostShop", "CanvasGlobal/Rate",
                             "Level/Canvas/PrePlay", "Level/Canvas/NoMoreMatches", "LevelsMap"})
        EXPECT_NE(engine.Find(path), nullptr) << path;
    LevelManager* lm = LevelManager::THIS;
    ASSERT_NE(lm, nullptr);
    EXPECT_EQ(lm->gameStatus(), GameState::Map);
    EXPECT_TRUE(lm->Level);
    EXPECT_TRUE(lm->LevelsMap);
    EXPECT_TRUE(lm->line);
    EXPECT_TRUE(lm->GameField);
    EXPECT_NE(TipsManager::THIS, nullptr);
    EXPECT_NE(InitScript::Instance, nullptr);
    ASSERT_NE(MusicBase::Instance, nullptr);
    ASSERT_NE(SoundBase::Instance, nullptr);
    EXPECT_EQ(SoundBase::Instance->selecting.size(), 10u);
    // Start-up entered the map with its tune.
    EXPECT_TRUE(MusicBase::Instance->audioSource->isPlaying());
    EXPECT_EQ(MusicBase::Instance->audioSource->clip, MusicBase::Instance->music[0]);
    EXPECT_EQ(lm->itemExplPool.size(), 20u);
}

TEST_F(GameSceneTest, ALevelTakesAChainDrawnWithThePointer) {
    LevelManager* lm = OpenLevel(1);
    runner.Seconds(0.5);
    TipsManager* tips = TipsManager::THIS;
    ASSERT_TRUE(tips->FindCombine());
    // The hinted pieces in an order in which each step goes to a neighbour.
    std::vector<Item*> pieces;
    for (const auto& it : tips->nextMoveItems)
        pieces.push_back(it.get());
    // Diagonal neighbours count too, since column and row may each differ by one.
    auto near = [](const Item* a, const Item* b) {
        return std::abs(a->square->col - b->square->col) <= 1 &&
               std::abs(a->square->row - b->square->row) <= 1;
    };
    // next_permutation reaches every order only when it starts from the sorted one. With three
    // pieces there are six orders to try, and the assertion in the loop fails if none of them
    // forms a path.
    std::sort(pieces.begin(), pieces.end());
    while (!(near(pieces[0], pieces[1]) && near(pieces[1], pieces[2])))
        ASSERT_TRUE(std::next_permutation(pieces.begin(), pieces.end()));
    // All three positions are taken before the first touch, so the pointer's path is fixed before
    // the chain starts to change the board.
    std::vector<fern::Vector3> chain;
    for (Item* p : pieces)
        chain.push_back(p->transform()->position());
    runner.PointerDownAt(chain[0]);
    // Each pointer step gets its own frame, so the game sees the pieces one after another instead
    // of only the last position.
    runner.Frames(1);
    runner.PointerMoveAt(chain[1]);
    runner.Frames(1);
    runner.PointerMoveAt(chain[2]);
    runner.Frames(1);
    EXPECT_EQ(lm->destroyAnyway.size(), 3u);
    // Drawing is on for just this one frame, so the commands counted below show the line in its
    // finished form.
    runner.SetDrawing(true);
    runner.Frames(1);
    EXPECT_EQ(lm->line->VisibleCount(), 3);
    // Two drawn segments join the three pieces (the first segment has no length), each drawn
    // over its border.
    std::vector<std::vector<fern::Vector2>> segments;
    std::size_t drawn = 0;
    for (const auto& cmd : runner.renderer.commands)
        if (cmd.kind == fern::DrawCommand::Kind::Line && cmd.points.size() == 2) {
            ++drawn;
            // Keeps each pair of end points once, while drawn counts every command. Two segments,
            // each with a border and a line on top, give 2 distinct pairs and 4 commands.
            if (std::find(segments.begin(), segments.end(), cmd.points) == segments.end())
                segments.push_back(cmd.points);
        }
    EXPECT_EQ(segments.size(), 2u);
    EXPECT_EQ(drawn, 4u);
    runner.SetDrawing(false);
    runner.PointerUpAt(chain[2]);
    runner.Frames(1);
    EXPECT_EQ(lm->moveID, 1);
    // Level 1 is limited by moves, and the finished chain has used one.
    EXPECT_EQ(lm->Limit, 19);
    EXPECT_EQ(engine.audio.recorder().Count("sounds/selecting_2"), 1);
}

TEST_F(GameSceneTest, AnIdleLevelShowsAHintAndPlaysTheLevelTune) {
    OpenLevel(1);
    EXPECT_EQ(MusicBase::Instance->audioSource->clip, MusicBase::Instance->music[1]);
    runner.Seconds(3.1);
    TipsManager* tips = TipsManager::THIS;
    EXPECT_EQ(tips->tipsPlayed, 3);
    ASSERT_EQ(tips->nextMoveItems.size(), 3u);
    for (const auto& piece : tips->nextMoveItems) {
        // Fatal, because the next line uses both pointers.
        ASSERT_TRUE(piece && piece->anim);
        EXPECT_TRUE(piece->anim->IsInState("Tip")) << piece->anim->currentStateName();
    }
}

}  // namespace
}  // namespace fizz::testing
