// TutorialManager: the first-level tutorial. When level 1's board is ready it waits for the hint
// finder's chain, raises those pieces and their cells above a dimming overlay with a hand that
// traces them, and takes it all away at the player's first touch. Shown at most once per run.
// Not here: the hand's motion (HandTutorial); finding the chain (TipsManager).
// Depends on: the engine (routines, sprite renderers), game/board (LevelManager, Square),
// game/match (Item, TipsManager).
#pragma once

#include <vector>

#include "engine/engine/Engine.h"

namespace fizz {

class Item;

class TutorialManager : public fern::Cloneable<TutorialManager> {
public:
    TutorialManager() = default;
    TutorialManager(const TutorialManager& o)
        : Cloneable(o), items(o.items), tutorial(o.tutorial), showed(o.showed) {}
    TutorialManager& operator=(const TutorialManager&) = delete;
    ~TutorialManager() override;

    /// The pieces shown, taken from the hint finder.
    std::vector<fern::Ref<Item>> items;
    /// The overlay with the hand; hidden until shown.
    fern::Ref<fern::GameObject> tutorial;
    /// The tutorial was dismissed in this run.
    bool showed = false;

    /// A board was built: on level 1, before the tutorial was dismissed, wait for the hint.
    void CheckNewTarget();
    /// The first touch on level 1: pieces back to their drawing order, overlay hidden, done.
    void DisableTutorial();
    /// Draws every piece still on the board at order n + 2 and its cell at n.
    void ChangeLayerNum(int n);
    /// Shows the overlay and raises the pieces above it.
    void ShowStarsTutorial();
    /// Where the hand's tip should be on each piece, in order (the hand's centre is offset by
    /// (1, -1) from its tip). Pieces gone from the board are left out.
    std::vector<fern::Vector3> GetItemsPositions() const;

    static void Register(fern::TypeRegistry& types);

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    fern::Routine WaitForCombine();
    void Unsubscribe();
    fern::SignalToken levelLoaded_ = 0, startPlay_ = 0;
};

}  // namespace fizz
