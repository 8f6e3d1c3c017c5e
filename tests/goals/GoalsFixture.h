// A board for the goal tests: the resolution fixture plus the flower pool, goal counters to fly
// to, and level texts with a goal, a limit and stars.
#pragma once

#include <string>
#include <vector>

#include "game/resolve/Flower.h"
#include "tests/resolve/ResolveFixture.h"

namespace fizz::test {

/// A level text: `head` names the goal, limit and stars; the grid is all plain cells.
inline std::string GoalLevel(const std::string& head, int cols, int rows) {
    std::vector<std::string> grid;
    for (int r = 0; r < rows; ++r) {
        std::string line;
        for (int c = 0; c < cols; ++c)
            line += c ? " 11" : "11";
        grid.push_back(line);
    }
    return LevelText(grid, head);
}

struct GoalsFixture : ResolveFixture {
    void SetUp() override {
        ResolveFixture::SetUp();
        // The controller was enabled before the scene's fields arrived: fill its flower pool now.
        if (lm->flowersPool.empty())
            for (int i = 0; i < LevelManager::kEffectPoolSize; ++i) {
                fern::GameObject* f = engine.resources.Instantiate(lm->flower, lm->transform());
                ASSERT_NE(f, nullptr);
                f->SetActive(false);
                lm->flowersPool.emplace_back(f);
            }
    }

    int CountKind(ItemsTypes kind) const {
        int n = 0;
        for (const Item* piece : lm->GetItems())
            if (piece->CurrentType == kind) ++n;
        return n;
    }
    std::vector<Flower*> FlowersInUse() const {
        std::vector<Flower*> out;
        for (const auto& o : lm->flowersPool)
            if (Flower* f = o->GetComponent<Flower>(); f && f->InUse()) out.push_back(f);
        return out;
    }
    /// A chain along the rows from the top-left, `n` cells long.
    Cells RowChain(int n, int firstRow = 0) const {
        Cells cells;
        for (int i = 0; i < n; ++i) {
            const int row = firstRow + i / lm->maxCols;
            const int col = (row % 2 == 0) ? i % lm->maxCols : lm->maxCols - 1 - i % lm->maxCols;
            cells.emplace_back(col, row);
        }
        return cells;
    }
};

}  // namespace fizz::test
