/*
 * Copies the state of the daily calendar into the scene's tiles and claim button. Start fills them
 * once through Refresh, which reads the calendar found by DailyRewardMenu; later changes show
 * after another Refresh. Claim passes the request to that calendar and then closes the scene
 * without redrawing.
 */
#include "game/progress/rewards/DailyCalendar.h"

#include "game/progress/rewards/DailyRewardMenu.h"

namespace fizz {

namespace {

// Null when the tile has no such child, so a tile may leave out parts and Refresh skips them.
fern::GameObject* ChildOf(fern::GameObject* tile, std::string_view name) {
    fern::Transform* t = tile->transform()->Find(name);
    return t ? t->gameObject() : nullptr;
}

}  // namespace

void DailyCalendar::Start() {
    Refresh();
}

void DailyCalendar::Refresh() {
    const fern::DailyRewards* calendar = DailyRewardMenu::Calendar();
    // Days count from 1, so 0 matches no tile when there is no calendar.
    const int today = calendar ? calendar->CurrentDay() : 0;
    const bool canClaim = calendar && calendar->CanClaim();
    for (std::size_t i = 0; i < tiles.size(); ++i) {
        fern::GameObject* tile = tiles[i].get();
        // An empty slot is skipped but keeps its place, so the tiles after it still show their own
        // day.
        if (!tile) continue;
        const int day = static_cast<int>(i) + 1;
        const fern::DailyPrize prize = calendar ? calendar->GetReward(day) : fern::DailyPrize{};
        // A day without a unit has no prize and its tile is hidden; without a calendar that hides
        // all tiles.
        tile->SetActive(!prize.unit.empty());
        if (fern::GameObject* icon = ChildOf(tile, "Icon"))
            if (auto* img = icon->GetComponent<fern::Image>()) img->sprite = prize.sprite;
        if (fern::GameObject* amount = ChildOf(tile, "Amount"))
            if (auto* text = amount->GetComponent<fern::Text>()) text->text = std::to_string(prize.amount);
        if (fern::GameObject* label = ChildOf(tile, "Day"))
            if (auto* text = label->GetComponent<fern::Text>()) text->text = "Day " + std::to_string(day);
        // With today = 3, tiles 1 and 2 are ticked while the prize can be claimed, and tile 3
        // joins them once it can't.
        if (fern::GameObject* mark = ChildOf(tile, "Today")) mark->SetActive(day == today);
        // Claimed: the days before the one to claim; today's too once it is taken.
        if (fern::GameObject* check = ChildOf(tile, "Check")) check->SetActive(day < today || (day == today && !canClaim));
    }
    if (fern::Button* b = claimButton.get()) b->interactable = canClaim;
}

void DailyCalendar::Claim() {
    if (fern::DailyRewards* calendar = DailyRewardMenu::Calendar()) calendar->Claim();
    Close();
}

void DailyCalendar::Close() {
    DailyRewardMenu::Close();
}

void DailyCalendar::Register(fern::TypeRegistry& types) {
    types.Register<DailyCalendar>("DailyCalendar")
        .Field("tiles", &DailyCalendar::tiles)
        .Field("claimButton", &DailyCalendar::claimButton)
        .Method("Claim", &DailyCalendar::Claim)
        .Method("Close", &DailyCalendar::Close);
}

}  // namespace fizz
