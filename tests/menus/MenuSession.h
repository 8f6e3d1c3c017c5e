// A game session for the menu tests: the shipped scenes driven through the playtester's
// session, with shorthands for the popups, the store and the sounds.
#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/sim/Session.h"
#include "engine/ui/UI.h"
#include "game/board/LevelManager.h"
#include "game/progress/InitScript.h"
#include "game/progress/shop/Shop.h"
#include "game/ui/menus/AnimationManager.h"

namespace fizz::testing {

/// Level 1 made easy: the chain of WinningChain() through its two top rows of colour 0 wins it
/// with two stars.
inline const char* kEasyLevel =
    "MODE 0\nSIZE 7/8\nLIMIT 0/20\nCOLOR LIMIT 4\nSTARS 100/300/100000\n"
    "11 11 11 11 11 11 11\n11 11 11 11 11 11 11\n11 11 11 11 11 11 11\n11 11 11 11 11 11 11\n"
    "11 11 11 11 11 11 11\n11 11 11 11 11 11 11\n11 11 11 11 11 11 11\n11 11 11 11 11 11 11\n";

inline StartingPieces EasyPieces() {
    std::vector<std::string> rows{"0 0 0 0 0 0 0", "0 0 0 0 0 0 0"};
    for (int r = 0; r < 6; ++r) rows.push_back("1 2 3 1 2 3 1");
    return *StartingPieces::Parse(rows);
}

inline std::vector<sim::Cell> WinningChain() {
    std::vector<sim::Cell> chain;
    for (int c = 0; c < 7; ++c) chain.emplace_back(c, 0);
    for (int c = 6; c >= 0; --c) chain.emplace_back(c, 1);
    return chain;
}

class MenuSession : public ::testing::Test {
protected:
    sim::Session session{7};
    fern::Engine& engine = session.engine();

    LevelManager& lm() { return session.lm(); }
    fern::GameObject* Popup(const char* name) { return AnimationManager::FindPopup(engine, name); }
    AnimationManager& Controller(const char* name) {
        fern::GameObject* p = Popup(name);
        EXPECT_NE(p, nullptr) << name;
        return *p->GetComponent<AnimationManager>();
    }
    bool Shown(const char* name) {
        fern::GameObject* p = Popup(name);
        return p && p->activeInHierarchy();
    }
    /// The shop scene is loaded over the game, with its window in view.
    bool ShopOpen() {
        const int scene = engine.FindScene(Shop::kScene);
        return Shop::isShopOpened && scene >= 0 && engine.IsSceneLoaded(scene);
    }
    void Button(const char* under, const char* operation) {
        ASSERT_TRUE(session.Settle());
        auto r = session.PressButton(under, operation);
        ASSERT_TRUE(r.ok()) << r.error().message;
        ASSERT_TRUE(session.Settle());
    }
    /// The level is played on the board of EasyPieces() and won with WinningChain().
    void WinEasyLevel(int number) {
        auto started = session.StartLevel(kEasyLevel, number, EasyPieces());
        ASSERT_TRUE(started.ok()) << started.error().message;
        ASSERT_TRUE(session.WaitForChain());
        session.DrawChain(WinningChain());
        ASSERT_TRUE(session.Settle());
        ASSERT_EQ(lm().gameStatus(), GameState::Win);
    }
    /// The clips started so far, by name (loops for the music).
    std::vector<std::string> Played(bool loops) {
        std::vector<std::string> out;
        for (const auto& p : engine.audio.recorder().played)
            if (p.loop == loops) out.push_back(p.clip);
        return out;
    }
    std::string LastTune() {
        const auto tunes = Played(true);
        return tunes.empty() ? std::string() : tunes.back();
    }
};

}  // namespace fizz::testing
