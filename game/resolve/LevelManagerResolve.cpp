// LevelManager: the resolution routine of a move, its entry points, and the reshuffle of a
// board that offers no chain.
#include <cmath>

#include "game/board/LevelManager.h"
#include "game/board/Square.h"
#include "game/common/SoundBase.h"
#include "game/match/Item.h"
#include "game/match/TipsManager.h"

namespace fizz {

// Resolves a move in rounds until the board is at rest, and reshuffles a board without a chain.
// Each round destroys the queued pieces, waits for their animations, drops and refills the
// columns, then lets pieces slide diagonally; another round follows if something slid or was
// queued meanwhile. destroyAnyway carries work from one round to the next. After the last round
// come growth, the win check, the bomb tick and the tip search, in that order. A reshuffle goes
// through RegenLevel status back to Playing.
fern::Routine LevelManager::FallingDown() {
    extraCageAddItem = 0;
    reshufflesInARow = 0;
    int combo = 0;
    bool nearEmptySquareDetected = false;
    const std::size_t piecesAtStart = GetItems().size();
    co_await fern::WaitSeconds(0.1);

    while (true) {
        combo = static_cast<int>(destroyAnyway.size());
        // The walk takes the queue as it stands; cage damage reads its length meanwhile.
        std::vector<fern::Ref<Item>> queue(destroyAnyway.begin(), destroyAnyway.end());
        const int n = static_cast<int>(queue.size());
        // Counts from 1 so that the remainder test picks every extraItemEvery-th piece: a value of
        // 6 would pick the 6th and 12th. A value of 0 gives NaN, which equals nothing, so no
        // flower is thrown.
        for (int i = 1; i <= n; ++i) {
            Item* piece = queue[static_cast<std::size_t>(i - 1)].get();
            // Skips pieces already gone and those with a change of type pending.
            if (!piece || piece->NextType != ItemsTypes::NONE) continue;
            Square* cell = piece->square.get();
            // A piece without a cell has no cage to hold it, so it goes.
            const bool goes = !cell || cell->IsCageGoingToBroke(0);
            if (goes) {
                if (i == n) DestroyGatheredExtraItems(piece);
                if (std::fmod(static_cast<float>(i), extraItemEvery) == 0) ThrowFlower(piece);
                co_await fern::WaitSeconds(0.03);
                // Looked up again because the piece may have been destroyed during the wait.
                if (Item* still = queue[static_cast<std::size_t>(i - 1)].get())
                    still->DestroyItem(true, "", false, false);
            } else {
                if (i == n) DestroyGatheredExtraItems(piece);
                // The cage still holds: the piece stays on the board and is put back to rest.
                piece->SleepItem();
            }
        }
        destroyAnyway.clear();

        // Dropping starts only after the destroy animations end, so cells are not refilled under
        // pieces still disappearing.
        while (!IsAllDestoyFinished())
            co_await fern::WaitSeconds(0.1);
        DropPass();
        if (!nearEmptySquareDetected) co_await fern::WaitSeconds(0.2);
        // Runs after the drop, when pieces already belong to their new cells, so an ingredient
        // that just reached the bottom is queued for the next round.
        CheckIngredient();
        StartFallingItems();
        co_await fern::WaitSeconds(0.2);
        GenerateNewItems(true);
        co_await fern::WaitSeconds(0.1);
        while (!IsAllItemsFallDown())
            co_await fern::WaitSeconds(0.1);
        // Has to wait for the landing above: GetNearEmptySquares does not move a piece that is
        // still falling.
        nearEmptySquareDetected = SlideSweep();
        while (!IsAllItemsFallDown())
            co_await fern::WaitSeconds(0.1);

        if (!destroyAnyway.empty()) {
            // Also makes the next round skip the 0.2 second pause after its drop.
            nearEmptySquareDetected = true;
            co_await fern::WaitSeconds(0.1);
        } else if (nearEmptySquareDetected) {
            co_await fern::WaitSeconds(0.1);
        } else {
            break;
        }
    }

    // A piece whose own cell holds another piece (or none) has lost its place: it goes.
    const std::vector<Item*> now = GetItems();
    for (std::size_t k = 0; k < piecesAtStart && k < now.size(); ++k) {
        Item* piece = now[k];
        const Square* own = piece->square.get();
        if (!own || own->item.get() != piece) engine().Destroy(piece->gameObject());
    }

    GrowThriving();
    // With a collected picture still in flight the check is left to StartAnimateIngredient, which
    // makes it on landing.
    if (GameStatus == GameState::Playing && !ingredientFly) CheckWinLose();
    if (GameStatus == GameState::Playing) {
        const int word = combo >= 12 ? 2 : combo >= 9 ? 1 : combo >= 6 ? 0 : -1;
        if (word >= 0 && static_cast<std::size_t>(word) < gratzWords.size())
            if (fern::GameObject* banner = gratzWords[static_cast<std::size_t>(word)].get())
                banner->SetActive(true);
    }
    gatheredTypes.clear();
    DragBlocked(false);

    // Bombs tick once per resolution, after the win check. The counts left are then stored for
    // InitBombs, which gives them to the bombs it puts back.
    co_await fern::WaitEndOfFrame();
    if (fern::GameObject* field = GameField.get()) field->BroadcastMessage("BombTick");
    bombTimers.clear();
    for (const Item* piece : GetItems())
        if (piece->CurrentType == ItemsTypes::BOMB) bombTimers.push_back(piece->bombTimer);
    // Tested again, since a bomb reaching 0 in the tick changes the status.
    if (GameStatus == GameState::Playing)
        if (TipsManager* tips = TipsManager::THIS) tips->StartSearch();
}

void LevelManager::FindMatches() {
    StartRoutine(FallingDown());
}

fern::Routine LevelManager::FindMatchDelay() {
    co_await fern::WaitSeconds(0.2);
    // Uses whichever manager is current after the wait, and does nothing if there is none.
    if (LevelManager* lm = THIS) lm->StartRoutine(lm->FallingDown());
}

// Pieces not being destroyed count as finished. A tagged object without an Item counts as
// unfinished and keeps FallingDown waiting.
bool LevelManager::IsAllDestoyFinished() {
    // The tag index itself, not a copy of it: nothing here changes tags or removes objects.
    for (fern::GameObject* go : engine().TaggedObjects("Item")) {
        if (go->destroying()) continue;
        const Item* piece = go->GetComponent<Item>();
        if (!piece || (piece->destroying && !piece->animationFinished)) return false;
    }
    return true;
}

void LevelManager::NoMatches() {
    StartRoutine(NoMatchesCor());
}

fern::Routine LevelManager::NoMatchesCor() {
    if (GameStatus != GameState::Playing) co_return;
    if (reshufflesInARow >= kMaxReshufflesInARow) {
        if (reshufflesInARow == kMaxReshufflesInARow)
            engine().log.Warning("no chain found after " + std::to_string(kMaxReshufflesInARow) +
                                 " reshuffles in a row; the board stays as it is");
        // One past the limit, so the warning is logged once and later calls return silently until
        // FallingDown resets the counter.
        reshufflesInARow = kMaxReshufflesInARow + 1;
        co_return;
    }
    ++reshufflesInARow;
    if (SoundBase* sound = SoundBase::Instance) sound->PlaySound(sound->noMatch);
    if (fern::GameObject* canvas = engine().Find("Level/Canvas"))
        if (fern::Transform* banner = canvas->transform()->Find("NoMoreMatches"))
            banner->gameObject()->SetActive(true);
    // Set before ReGenLevel, which reads this status to remove the old pieces smoothly instead of
    // through DestroyItem.
    gameStatus(GameState::RegenLevel);
    co_await fern::WaitSeconds(1.0);
    ReGenLevel();
}

void LevelManager::ReGenLevel() {
    itemsHided = false;
    DragBlocked(true);
    // When the status is Playing nothing is wiped, and GenerateNewItems runs on the board as it
    // is.
    if (GameStatus != GameState::Playing) DestroyItems(GameStatus == GameState::RegenLevel);
    GenerateNewItems(false);
    // Only a bombs level has bombs to put back; other levels keep the bomb settings of the last
    // bombs level played, which must not place bombs on them.
    if (target == Target::BOMBS) StartRoutine(InitBombs());
    DragBlocked(false);
    gameStatus(GameState::Playing);
    OnLevelLoaded.Emit();
}

}  // namespace fizz
