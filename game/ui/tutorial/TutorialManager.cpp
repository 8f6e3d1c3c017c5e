/*
 * Shows the hint chain of level 1, driven by two LevelManager signals. OnLevelLoaded starts a
 * routine that waits for the hint finder, sorts its pieces into items and then shows the overlay;
 * OnStartPlay puts the drawing orders back and sets showed. That flag and the level number are
 * tested on both paths, so a dismissed tutorial stays away from later boards. ChangeLayerNum and
 * GetItemsPositions both read items, so the list has to be filled before the overlay appears.
 */
#include "game/ui/tutorial/TutorialManager.h"

#include <algorithm>

#include "game/board/LevelManager.h"
#include "game/board/Square.h"
#include "game/match/Item.h"
#include "game/match/TipsManager.h"

namespace fizz {

namespace {

bool OnLevelOne() {
    const LevelManager* lm = LevelManager::THIS;
    return lm && lm->currentLevel == 1;
}

}  // namespace

TutorialManager::~TutorialManager() {
    Unsubscribe();
}

void TutorialManager::OnEnable() {
    // Connecting again would overwrite the tokens and leave the old handlers connected, so those
    // go first.
    Unsubscribe();
    levelLoaded_ = LevelManager::OnLevelLoaded.Connect([this] { CheckNewTarget(); });
    startPlay_ = LevelManager::OnStartPlay.Connect([this] { DisableTutorial(); });
}

void TutorialManager::OnDisable() {
    Unsubscribe();
}

void TutorialManager::Unsubscribe() {
    // A zero token means not connected, so a repeated call finds nothing to disconnect.
    if (levelLoaded_ != 0) LevelManager::OnLevelLoaded.Disconnect(levelLoaded_);
    if (startPlay_ != 0) LevelManager::OnStartPlay.Disconnect(startPlay_);
    levelLoaded_ = startPlay_ = 0;
}

void TutorialManager::CheckNewTarget() {
    if (OnLevelOne() && !showed) StartRoutine(WaitForCombine());
}

fern::Routine TutorialManager::WaitForCombine() {
    // The hint of this board: a scan begun after it was built (an earlier board's list names
    // pieces that are gone).
    const int scansBefore = TipsManager::THIS ? TipsManager::THIS->scanCount : 0;
    co_await fern::WaitUntil(
        [scansBefore] { return TipsManager::THIS && TipsManager::THIS->scanCount != scansBefore; });
    items = TipsManager::THIS->nextMoveItems;
    if (items.empty()) co_return;
    // Nearest the first piece first, so the chain reads from one end to the other.
    const Item* first = items.front().get();
    const fern::Vector3 origin = first ? first->transform()->position() : fern::Vector3();
    auto distance = [&origin](const fern::Ref<Item>& piece) {
        return piece ? (piece->transform()->position() - origin).Magnitude() : 0.0f;
    };
    // Equal distances keep the finder's order, and a null reference counts as 0, so it stays near
    // the front; distances 0, 3.2, 1.6 become 0, 1.6, 3.2.
    std::stable_sort(items.begin(), items.end(),
                     [&distance](const fern::Ref<Item>& a, const fern::Ref<Item>& b) {
                         return distance(a) < distance(b);
                     });
    // The tutorial may have been dismissed or the level changed during the wait, so both
    // conditions are tested again.
    if (OnLevelOne() && !showed) ShowStarsTutorial();
}

void TutorialManager::DisableTutorial() {
    if (showed || !OnLevelOne()) return;
    ChangeLayerNum(0);
    if (fern::GameObject* overlay = tutorial.get()) overlay->SetActive(false);
    showed = true;
}

void TutorialManager::ChangeLayerNum(int n) {
    for (const auto& ref : items) {
        Item* piece = ref.get();
        if (!piece) continue;
        if (Square* cell = piece->square.get())
            if (auto* r = cell->GetComponent<fern::SpriteRenderer>()) r->sortingOrder = n;
        if (fern::SpriteRenderer* r = piece->sprRenderer.get()) r->sortingOrder = n + 2;
    }
}

void TutorialManager::ShowStarsTutorial() {
    if (fern::GameObject* overlay = tutorial.get()) overlay->SetActive(true);
    // Cells go to order 4 and pieces to 6; the 0 in DisableTutorial brings them back to 0 and 2.
    ChangeLayerNum(4);
}

std::vector<fern::Vector3> TutorialManager::GetItemsPositions() const {
    std::vector<fern::Vector3> out;
    for (const auto& ref : items)
        if (const Item* piece = ref.get())
            out.push_back(piece->transform()->position() + fern::Vector3(1, -1, 0));
    return out;
}

void TutorialManager::Register(fern::TypeRegistry& types) {
    types.Register<TutorialManager>("TutorialManager")
        .Field("tutorial", &TutorialManager::tutorial)
        .Method("DisableTutorial", &TutorialManager::DisableTutorial)
        .Method("ShowStarsTutorial", &TutorialManager::ShowStarsTutorial);
}

}  // namespace fizz
