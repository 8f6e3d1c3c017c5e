// LevelManager and Item: the timed bombs of a BOMBS level — placing the missing ones, the tick
// at the end of every move, and the bomb that reaches 0.
#include "engine/ui/UI.h"
#include "game/board/LevelManager.h"
#include "game/match/Item.h"
#include "game/match/TipsManager.h"
#include "game/resolve/AnimatorHelper.h"

namespace fizz {

fern::Routine LevelManager::InitBombs() {
    co_await fern::WaitWhile([] { return TipsManager::THIS && TipsManager::THIS->gotTip; });
    co_await fern::WaitSeconds(1.0);
    int onBoard = 0;
    for (const Item* piece : GetItems())
        if (piece->CurrentType == ItemsTypes::BOMB) ++onBoard;
    const int missing = bombsCollect - onBoard - TargetBombs;
    if (missing < 1) co_return;
    const std::vector<Item*> chosen = GetRandomItems(missing);
    for (std::size_t k = 0; k < chosen.size(); ++k) {
        Item* piece = chosen[k];
        piece->NextType = ItemsTypes::BOMB;
        // Bombs beyond the remembered counts (several burst at once) start afresh.
        if (!bombTimers.empty()) piece->bombTimer = k < bombTimers.size() ? bombTimers[k] : bombTimer;
        piece->ChangeType();
    }
}

void LevelManager::RechargeBombs() {
    StartRoutine(InitBombs());
}

void Item::BombTick() {
    --bombTimer;
    LevelManager* lm = LevelManager::THIS;
    if (bombTimer >= 1 || CurrentType != ItemsTypes::BOMB || !lm || lm->gameStatus() != GameState::Playing)
        return;
    lm->gameStatus(GameState::PreFailedBomb);
    AwakeItem();
    if (fern::SpriteRenderer* image = sprRenderer.get()) image->sortingOrder = 4;
    if (fern::Text* label = timerText.get()) label->gameObject()->SetActive(false);
    square = nullptr;
    if (AnimatorHelper* helper = AnimatorHelper::Get(engine())) {
        fern::Ref<Item> self = this;
        helper->BombFailed(gameObject(), transform()->position(), fern::Vector3(0, 0, 0), 20, [self] {
            if (Item* piece = self.get())
                piece->BombFailedAnimCallBack();
            else if (LevelManager* owner = LevelManager::THIS)
                owner->gameStatus(GameState::GameOver);
        });
    }
}

void Item::BombFailedAnimCallBack() {
    if (LevelManager* lm = LevelManager::THIS) lm->gameStatus(GameState::GameOver);
}

}  // namespace fizz
