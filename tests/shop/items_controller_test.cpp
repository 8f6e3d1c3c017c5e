/*
 * Builds a product list by hand on a bare engine runner and measures when its rows begin to slide
 * after the switch between the short and the long list. Make lays out the rows and wakes the
 * controller; StartTimes then throws the switch and steps frames for three seconds, noting when a
 * row first leaves its place. Make must come first, since StartTimes works on the list it leaves
 * behind. The first test also relies on that three-second run to let the slides finish before it
 * checks end positions.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/testing/Runner.h"
#include "game/progress/shop/ShopItemsController.h"

namespace fizz::testing {
namespace {

// The product list's rows as plain objects: when each one starts to move after the switch.
class ItemsControllerTest : public ::testing::Test {
protected:
    fern::Runner runner;
    ShopItemsController* list = nullptr;
    std::vector<fern::GameObject*> basic, more;

    void Make(bool grid, int basicRows, int moreRows) {
        fern::GameObject* go = runner.engine.CreateObject("List");
        // The object stays inactive until the grid flag and both row lists are filled, so the
        // controller wakes on a complete list.
        go->SetActive(false);
        list = go->AddComponent<ShopItemsController>();
        list->areBasicItemsInGrid = grid;
        for (int k = 0; k < basicRows; ++k) {
            fern::GameObject* row = runner.engine.CreateObject("Basic", go->transform());
            row->transform()->localPosition = {0, -100.0f * static_cast<float>(k), 0};
            basic.push_back(row);
            list->basicItems.emplace_back(row);
        }
        for (int k = 0; k < moreRows; ++k) {
            fern::GameObject* row = runner.engine.CreateObject("More", go->transform());
            row->transform()->localPosition = {0, -100.0f * static_cast<float>(k), 0};
            more.push_back(row);
            list->items.emplace_back(row);
        }
        go->SetActive(true);
    }
    // Seconds after the switch at which each row first leaves its place (-1: never within 3 s).
    std::vector<double> StartTimes(const std::vector<fern::GameObject*>& rows) {
        std::vector<double> start(rows.size(), -1);
        std::vector<float> from;
        for (auto* r : rows) from.push_back(r->transform()->localPosition.x);
        const double t0 = runner.engine.time.realtimeSinceStartup;
        list->SwitchMoreLess(false);
        while (runner.engine.time.realtimeSinceStartup - t0 < 3) {
            runner.Frames(1);
            for (std::size_t k = 0; k < rows.size(); ++k)
                if (start[k] < 0 && std::fabs(rows[k]->transform()->localPosition.x - from[k]) > 1e-3f)
                    start[k] = runner.engine.time.realtimeSinceStartup - t0;
        }
        return start;
    }
};

// Starts are sampled once a frame, so the tests allow two frames, about 0.033 s, which is still
// well under the 0.1 s between rows.
constexpr double kFrame = 1.0 / 60;

TEST_F(ItemsControllerTest, TheLongListStartsHiddenAndItsRowsFollowTheLastBasicRowOneTenthApart) {
    Make(true, 3, 3);
    for (auto* r : more) {
        EXPECT_FALSE(r->activeSelf());
        EXPECT_FLOAT_EQ(r->transform()->localPosition.x, 700);
    }
    EXPECT_TRUE(list->itemsHidden);
    const std::vector<double> starts = StartTimes(more);
    // Basic rows in a grid all go at 0.2 s; the long list's row k then starts 0.2 + 0.1 k later.
    for (std::size_t k = 0; k < starts.size(); ++k)
        EXPECT_NEAR(starts[k], 0.4 + 0.1 * static_cast<double>(k), 2 * kFrame) << "row " << k;
    for (std::size_t k = 0; k < more.size(); ++k) {
        EXPECT_FLOAT_EQ(more[k]->transform()->localPosition.x, 0);
        EXPECT_FLOAT_EQ(more[k]->transform()->localPosition.y, -100.0f * static_cast<float>(k)) << "keeps its y";
    }
    for (auto* r : basic) EXPECT_FALSE(r->activeSelf()) << "put away once out";
}

TEST_F(ItemsControllerTest, BasicRowsOutsideAGridLeaveTwoByTwo) {
    Make(false, 5, 1);
    const std::vector<double> starts = StartTimes(basic);
    // Row k goes at 0.2 + 0.1 * (k / 2) in whole division: rows 0 and 1 at 0.2, rows 2 and 3 at
    // 0.3, row 4 alone at 0.4.
    const double expected[] = {0.2, 0.2, 0.3, 0.3, 0.4};
    for (std::size_t k = 0; k < starts.size(); ++k) EXPECT_NEAR(starts[k], expected[k], 2 * kFrame) << "row " << k;
}

}  // namespace
}  // namespace fizz::testing
