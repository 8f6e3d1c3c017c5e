// LevelManager: the goals and limits of a level — counting collected pieces and layers, the
// win/loss decision, the level timer, and continuing a lost level.
#include <string>

#include "game/board/LevelManager.h"
#include "game/board/Square.h"
#include "game/common/MusicBase.h"
#include "game/match/Item.h"
#include "game/progress/InitScript.h"

namespace fizz {

// For a SCORE level this is the score to reach. GoalDone tests >= and GoalMissing tests < against
// the same value, so exactly one of them holds for that target.
int LevelManager::GetScoresOfTargetStars() const {
    switch (starsTargetCount) {
        case CollectStars::STARS_2:
            return star2;
        case CollectStars::STARS_3:
            return star3;
        default:
            // A level that names no valid star asks for the first one.
            return star1;
    }
}

namespace {

// Blocks, cages and ingredients count down to zero, while bombs count up: with bombsCollect 3 the
// goal is met once TargetBombs reaches 3.
bool GoalDone(const LevelManager& lm) {
    switch (lm.target) {
        case Target::SCORE:
            return lm.Score >= lm.GetScoresOfTargetStars();
        case Target::COLLECT:
        case Target::ITEMS:
            return lm.GetRestIngredients() < 1;
        case Target::BLOCKS:
            return lm.TargetBlocks < 1;
        case Target::CAGES:
            return lm.TargetCages < 1;
        case Target::BOMBS:
            return lm.TargetBombs >= lm.bombsCollect;
    }
    return false;
}

// The opposite of GoalDone for every listed target except BOMBS, which is never reported missing.
// That gap gives CheckWinLose a third outcome, neither won nor lost.
bool GoalMissing(const LevelManager& lm) {
    switch (lm.target) {
        case Target::BLOCKS:
            return lm.TargetBlocks > 0;
        case Target::CAGES:
            return lm.TargetCages > 0;
        case Target::COLLECT:
        case Target::ITEMS:
            return lm.GetRestIngredients() > 0;
        case Target::SCORE:
            return lm.Score < lm.GetScoresOfTargetStars();
        case Target::BOMBS:
            return false;
    }
    return false;
}

}  // namespace

// Looks at the goal alone; the Limit and star1 conditions belong to CheckWinLose.
bool LevelManager::GoalMet() const {
    return GoalDone(*this);
}

// While Limit is at least 1 this can only win the level; a loss is decided once the limit has run
// out.
void LevelManager::CheckWinLose() {
    const bool done = GoalDone(*this);
    if (Limit >= 1) {
        // Goals other than SCORE also need the first star: with no blocks left but Score 300 and
        // star1 500, play goes on so the player can still earn it.
        if (done && (target == Target::SCORE || Score >= star1)) gameStatus(GameState::PreWinAnimations);
        return;
    }
    // Limit can arrive below zero. Starting from exactly 0 lets GoOnFailed grant its full extra
    // amount.
    Limit = 0;
    const bool missing = GoalMissing(*this);
    // Out of limit and below star1 loses even with the goal met, unless the goal was the score
    // itself. BLOCKS with TargetBlocks 0, Score 400 and star1 500 ends in GameOver.
    if (Score < star1 && !(target == Target::SCORE && !missing))
        gameStatus(GameState::GameOver);
    else if (missing)
        gameStatus(GameState::GameOver);
    else if (done)
        gameStatus(GameState::PreWinAnimations);
    // Otherwise a BOMBS level with bombs left plays on at Limit 0 until one is defused or bursts.
}

// Sends a picture of the collected object flying for each goal entry it matches. No goal counter
// is changed in this method; the entry index goes to StartAnimateIngredient with the copy.
void LevelManager::CheckCollectedTarget(fern::GameObject* obj) {
    if (!obj) return;
    auto fly = [this](fern::Vector3 at, fern::SpriteRef image, float scale, int i) {
        fern::GameObject* copy = engine().CreateObject("TargetImage");
        copy->transform()->SetPosition(at);
        copy->transform()->localScale = fern::Vector3(scale, scale, 1);
        auto* r = copy->AddComponent<fern::SpriteRenderer>();
        r->sprite = image;
        r->sortingLayerName = "UI";
        r->sortingOrder = 1;
        StartRoutine(StartAnimateIngredient(copy, i));
    };
    auto imageOf = [](const fern::GameObject& o) -> fern::SpriteRef {
        const auto* r = o.GetComponentInChildren<fern::SpriteRenderer>(true);
        return r ? r->sprite : nullptr;
    };
    Item* piece = obj->GetComponent<Item>();
    if (piece) {
        // Bounded by both numbers, because the loop indexes ingrTarget unchecked.
        const int entries = std::min(NumIngredients, static_cast<int>(ingrTarget.size()));
        for (int i = 0; i < entries; ++i) {
            if (ingrTarget[static_cast<std::size_t>(i)].count <= 0) continue;
            const fern::Vector3 at = obj->transform()->position();
            // Plain pieces match by colour, one below the collectItems value: value 3 matches
            // COLOR 2. Ingredients carry 1000 plus their entry index instead, so COLOR 1001
            // belongs to entry 1.
            if (piece->CurrentType == ItemsTypes::NONE && i < static_cast<int>(collectItems.size()) &&
                piece->COLOR == static_cast<int>(collectItems[static_cast<std::size_t>(i)]) - 1) {
                fly(at, piece->sprRenderer ? piece->sprRenderer->sprite : imageOf(*obj), 0.5f, i);
            } else if (piece->CurrentType == ItemsTypes::INGREDIENT && piece->COLOR == 1000 + i) {
                fern::GameObject* first =
                    obj->transform()->childCount() > 0 ? obj->transform()->GetChild(0)->gameObject() : obj;
                fly(at, imageOf(*first), 0.5f, i);
            }
        }
    }
    if (target == Target::BLOCKS && TargetBlocks > 0 && !piece && obj->GetComponent<Square>())
        fly(obj->transform()->position(), imageOf(*obj), 0.5f, 0);
    if (target == Target::BOMBS && piece && piece->CurrentType == ItemsTypes::BOMB)
        fly(obj->transform()->position(), imageOf(*obj), obj->transform()->localScale.x * 0.25f, 0);
}

// Stops a running timer first, since two TimeTick routines would each take from Limit every
// second.
void LevelManager::RestartTimer() {
    if (limitType != LIMIT::TIME) return;
    if (engine().routines.IsRunning(timerRoutine)) StopRoutine(timerRoutine);
    timerRoutine = StartRoutine(TimeTick());
}

// Counts before it waits, so a Limit of 30 drops to 29 on the first pass. In states such as Pause
// it keeps looping without counting.
fern::Routine LevelManager::TimeTick() {
    while (true) {
        if (GameStatus == GameState::Playing && limitType == LIMIT::TIME) {
            --Limit;
            CheckWinLose();
        }
        // Read after CheckWinLose, which may just have changed the state. Once the routine has
        // ended here, only RestartTimer gets the clock going again.
        if (GameStatus == GameState::Map || GameStatus == GameState::GameOver || Limit <= 0) co_return;
        co_await fern::WaitSeconds(1.0);
    }
}

// The popup gets the first chance to continue the level itself; the plain continuation, which just
// hides it, runs only if SendMessage returns nothing above zero.
void LevelManager::GoOnFailed() {
    fern::GameObject* canvas = engine().Find("CanvasGlobal");
    fern::Transform* popup = canvas ? canvas->transform()->Find("MenuFailed") : nullptr;
    if (popup && popup->gameObject()->SendMessage("GoOnFailed") > 0) return;
    GoOnFailed([popup] {
        if (popup) popup->gameObject()->SetActive(false);
    });
}

void LevelManager::GoOnFailed(const std::function<void()>& closing) {
    if (limitType == LIMIT::MOVES)
        Limit += ExtraFailedMoves;
    else
        Limit += ExtraFailedSecs;
    if (target == Target::BOMBS) RechargeBombs();
    if (MusicBase* music = MusicBase::Instance) music->PlayMusic(1);
    if (closing) closing();
    gameStatus(GameState::Playing);
    // Comes last because TimeTick quits in GameOver or with Limit at 0; both must have been
    // changed before it starts.
    if (limitType == LIMIT::TIME) RestartTimer();
}

bool LevelManager::BuyFailed() {
    InitScript* store = InitScript::Instance;
    // Having exactly FailedCost gems is enough. Otherwise the shop opens, nothing is spent and the
    // level stays lost.
    if (!store || InitScript::Gems < FailedCost) {
        if (fern::GameObject* canvas = engine().Find("CanvasGlobal"))
            if (fern::Transform* shop = canvas->transform()->Find("GemsShop"))
                shop->gameObject()->SetActive(true);
        return false;
    }
    store->SpendGems(FailedCost);
    GoOnFailed();
    return true;
}

}  // namespace fizz
