// A chain still held when a timed level runs out: the level played again takes its first chain.
#include <gtest/gtest.h>

#include "app/sim/Session.h"
#include "game/board/LevelManager.h"
#include "game/board/Square.h"

using namespace fizz;

TEST(InterruptedChain, TheLevelPlayedAgainTakesItsFirstChain) {
    const std::string level =
        "MODE 0\nSIZE 4/4\nLIMIT 1/2\nCOLOR LIMIT 4\nSTARS 100000/200000/300000\n"
        "11 11 11 11\n11 11 11 11\n11 11 11 11\n11 11 11 11\n";
    const StartingPieces pieces = *StartingPieces::Parse({"0 0 0 1", "1 2 3 2", "2 3 1 3", "3 1 2 1"});
    sim::Session session(3);
    ASSERT_TRUE(session.StartLevel(level, 5, pieces).ok());
    ASSERT_TRUE(session.WaitForChain());
    fern::Runner& run = session.runner();
    const auto at = [&](int col, int row) { return session.lm().GetSquare(col, row)->transform()->position(); };
    run.PointerDownAt(at(0, 0));
    run.Frames(1);
    run.PointerMoveAt(at(1, 0));
    run.Frames(1);
    // Held until the two seconds are over.
    for (int i = 0; i < 400 && !session.LevelEnded(); ++i)
        run.Frames(1);
    ASSERT_TRUE(session.LevelEnded());
    run.PointerUpAt(at(1, 0));
    ASSERT_TRUE(session.WaitForRest());

    ASSERT_TRUE(session.StartLevel(level, 5, pieces).ok());
    ASSERT_TRUE(session.WaitForChain());
    session.DrawChain({{0, 0}, {1, 0}, {2, 0}});
    EXPECT_EQ(session.lm().moveID, 1);
}
