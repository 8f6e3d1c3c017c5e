// A board on which the hint finder never finds a chain: its reshuffles come one after another,
// each back to Playing with its new pieces in place, and end after their bound.
#include <gtest/gtest.h>

#include "app/sim/Session.h"
#include "game/board/LevelManager.h"

using namespace fizz;

TEST(Reshuffle, ABoardThatNeverOffersAChainStopsReshufflingAfterItsBound) {
    // New pieces never match the neighbour beside them, so a single row of three never holds
    // a chain, however often it is reshuffled.
    sim::Session session(3);
    auto started = session.StartLevel("MODE 0\nSIZE 3/1\nLIMIT 0/10\nCOLOR LIMIT 4\nSTARS 10/20/30\n11 11 11\n", 1000);
    ASSERT_TRUE(started.ok()) << started.error().message;
    int reshuffles = 0, framesPlaying = 0, framesPlayingAfterLast = 0;
    GameState last = session.lm().gameStatus();
    for (int frame = 0; frame < 60 * 50; ++frame) {  // a minute of game time
        session.RunFrames(1);
        const GameState now = session.lm().gameStatus();
        if (now == GameState::RegenLevel && last != GameState::RegenLevel) {
            ++reshuffles;
            framesPlayingAfterLast = 0;
        }
        if (now == GameState::Playing) {
            ++framesPlaying;
            ++framesPlayingAfterLast;
        }
        last = now;
    }
    // Each reshuffle is seen: the board is Playing, with its pieces, at the end of a frame
    // in between.
    EXPECT_EQ(reshuffles, LevelManager::kMaxReshufflesInARow);
    EXPECT_EQ(session.lm().gameStatus(), GameState::Playing);
    EXPECT_GT(framesPlayingAfterLast, 50 * 30) << "the board stays playable once the reshuffles stop";
    EXPECT_GT(framesPlaying, framesPlayingAfterLast);
    EXPECT_EQ(session.lm().GetItems().size(), 3u);
    EXPECT_TRUE(session.engine().log.Contains("no chain found after 10 reshuffles in a row"));
}
