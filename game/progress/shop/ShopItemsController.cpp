/*
 * Swaps a short product list for a long one by sliding rows to and from the x of hidePosition.
 * OnEnable puts the long list away and connects the switch. Each press flips itemsHidden, starts
 * the tweens of the outgoing list and leaves a routine to bring in the other list a moment later.
 * waiting_ counts those routines and moves_ holds the tweens; IsMoving needs both to cover a whole
 * switch. SlideOutBasic records the places that SlideInBasic later returns the rows to.
 */
#include "game/progress/shop/ShopItemsController.h"

#include <algorithm>
#include <cmath>

namespace fizz {

namespace {

constexpr float kSwitchRest = 1.0f;

}  // namespace

void ShopItemsController::OnEnable() {
    SwitchMoreLess(true);
    if (fern::Button* button = moreLessButton.get()) {
        // The press is meant to arrive through onClicked alone; a binding left here that also
        // called the switch would flip the list twice.
        button->onClick.clear();
        // Drops the connection of an earlier enable. With two handlers connected, one press would
        // switch the list there and back.
        if (switchToken_ != 0) button->onClicked.Disconnect(switchToken_);
        // The handler holds a Ref and tests it, instead of capturing a bare this that could
        // outlive the controller.
        fern::Ref<ShopItemsController> self(this);
        switchToken_ = button->onClicked.Connect([self] {
            if (ShopItemsController* c = self.get()) c->OnSwitchPressed();
        });
    }
}

void ShopItemsController::OnDisable() {
    // A routine that ends with the component never reaches its decrement in After, and a leftover
    // count would keep IsMoving true.
    waiting_ = 0;
    // Likewise, SwitchRest may not get to unlock the button.
    if (fern::Button* button = moreLessButton.get()) button->interactable = true;
}

void ShopItemsController::OnSwitchPressed() {
    SwitchMoreLess(false);
    if (fern::Button* button = moreLessButton.get()) button->interactable = false;
    StartRoutine(SwitchRest());
}

fern::Routine ShopItemsController::SwitchRest() {
    co_await fern::WaitRealSeconds(kSwitchRest);
    if (fern::Button* button = moreLessButton.get()) button->interactable = true;
}

bool ShopItemsController::IsMoving() const {
    return waiting_ > 0 ||
           std::any_of(moves_.begin(), moves_.end(), [](const fern::Tween& t) { return t.IsActive(); });
}

void ShopItemsController::SwitchMoreLess(bool hide) {
    if (hide) {
        itemsHidden = true;
        for (const auto& row : items)
            if (fern::GameObject* r = row.get()) {
                fern::Transform* t = r->transform();
                // Placed at the exit x without a tween, so the next SlideInItems starts from
                // there; y is kept.
                t->localPosition = {hidePosition.x, t->localPosition.y, 0};
                r->SetActive(false);
            }
        SetScrolling(false);
        return;
    }
    if (itemsHidden) {
        // Flipped before any row moves, so during a switch it tells which list is coming, not what
        // is on screen.
        itemsHidden = false;
        if (fern::Text* label = moreLessLabel.get()) label->text = "Show less";
        const float last = SlideOutBasic();
        // Waits until the last basic row starts, not until it has left. With the defaults that is
        // 0.2 s, and the first long row adds its own 0.2 s, so it starts at 0.4 s while the basic
        // rows are still moving until 0.5 s.
        StartRoutine(After(last, &ShopItemsController::SlideInItems));
    } else {
        itemsHidden = true;
        if (fern::Text* label = moreLessLabel.get()) label->text = "Show more";
        SlideOutItems();
        // The way back does not wait for the last long row: the basic rows start at 0.4 s by
        // default, while the fourth long row starts only at 0.5 s.
        StartRoutine(After(DefaultDelay, &ShopItemsController::SlideInBasic));
    }
}

fern::Routine ShopItemsController::After(float seconds, void (ShopItemsController::*then)()) {
    ++waiting_;
    co_await fern::WaitRealSeconds(seconds);
    // Lowered just before the slide begins; the tweens that the slide adds to moves_ then keep
    // IsMoving true.
    --waiting_;
    (this->*then)();
}

float ShopItemsController::BasicDelay(std::size_t k) const {
    if (areBasicItemsInGrid) return DefaultDelay;
    // The integer division pairs the rows: with the defaults, rows 0 and 1 start at 0.2 s, rows 2
    // and 3 at 0.3 s.
    return DefaultDelay + static_cast<float>(k / 2) * DelayRise;
}

void ShopItemsController::SlideRow(fern::GameObject* row, fern::Vector3 to, float delay, bool hidesRow) {
    if (!row) return;
    // An incoming row was switched off when it left, so it has to be active again to be seen
    // sliding.
    if (!hidesRow) row->SetActive(true);
    fern::Tween move = engine()
                           .Module<fern::Tweens>()
                           .MoveLocal(row, to, AnimationTime)
                           .SetEase(fern::Ease::InOutBack)
                           .SetDelay(delay)
                           .SetUpdate(true);
    // Out of the window a row is put away, so a wide window does not show it beside the shop.
    if (hidesRow) {
        fern::Ref<fern::GameObject> ref(row);
        const float x = to.x;
        // The row is switched off only if it ended within 0.5 of the exit x; one that another move
        // has taken elsewhere by then stays visible.
        move.OnComplete([ref, x] {
            if (fern::GameObject* r = ref.get(); r && std::fabs(r->transform()->localPosition.x - x) < 0.5f)
                r->SetActive(false);
        });
    }
    // Finished tweens are dropped at each new move, so the list does not grow with every switch.
    std::erase_if(moves_, [](const fern::Tween& t) { return !t.IsActive(); });
    moves_.push_back(move);
}

float ShopItemsController::SlideOutBasic() {
    // Keeps slot k for row k, even where an empty reference is skipped below.
    basicItemsStartPosition.resize(basicItems.size());
    float last = 0;
    for (std::size_t k = 0; k < basicItems.size(); ++k) {
        fern::GameObject* row = basicItems[k].get();
        if (!row) continue;
        const fern::Vector3 at = row->transform()->localPosition;
        basicItemsStartPosition[k] = at;
        // The last value is also the largest as long as DelayRise is not negative.
        last = BasicDelay(k);
        SlideRow(row, {hidePosition.x, at.y, 0}, last, true);
    }
    SetScrolling(false);
    return last;
}

void ShopItemsController::SlideOutItems() {
    for (std::size_t k = 0; k < items.size(); ++k)
        if (fern::GameObject* row = items[k].get()) {
            // The long list goes one by one: with the defaults, row 3 starts at 0.2 + 3 * 0.1 =
            // 0.5 s.
            const float delay = DefaultDelay + static_cast<float>(k) * DelayRise;
            SlideRow(row, {hidePosition.x, row->transform()->localPosition.y, 0}, delay, true);
        }
    SetScrolling(false);
}

void ShopItemsController::SlideInItems() {
    for (std::size_t k = 0; k < items.size(); ++k)
        if (fern::GameObject* row = items[k].get()) {
            // A row that was never shown takes its place from the layout when it wakes.
            row->SetActive(true);
            const float delay = DefaultDelay + static_cast<float>(k) * DelayRise;
            SlideRow(row, {0, row->transform()->localPosition.y, 0}, delay, false);
        }
    SetScrolling(true);
}

void ShopItemsController::SlideInBasic() {
    for (std::size_t k = 0; k < basicItems.size(); ++k)
        if (fern::GameObject* row = basicItems[k].get()) {
            // A row without a recorded place goes to x 0 at its present height.
            const fern::Vector3 to = k < basicItemsStartPosition.size()
                                         ? basicItemsStartPosition[k]
                                         : fern::Vector3{0, row->transform()->localPosition.y, 0};
            SlideRow(row, to, BasicDelay(k), false);
        }
}

void ShopItemsController::SetScrolling(bool on) {
    fern::ScrollRect* scroll = scrollBar.get();
    if (!scroll) return;
    // The long list scrolls, with a bar that shows only when it is needed; out of sight it
    // does not, and the bar stays.
    scroll->vertical = on;
    scroll->verticalScrollbarVisibility = on ? fern::ScrollbarVisibility::AutoHide : fern::ScrollbarVisibility::Permanent;
    // Ends the momentum of a flick, which could otherwise carry the content on after scrolling is
    // off.
    if (!on) scroll->StopMovement();
}

void ShopItemsController::Register(fern::TypeRegistry& types) {
    types.Register<ShopItemsController>("ShopItemsController")
        .Field("DefaultDelay", &ShopItemsController::DefaultDelay)
        .Field("DelayRise", &ShopItemsController::DelayRise)
        .Field("AnimationTime", &ShopItemsController::AnimationTime)
        .Field("areBasicItemsInGrid", &ShopItemsController::areBasicItemsInGrid)
        .Field("basicItems", &ShopItemsController::basicItems)
        .Field("basicItemsStartPosition", &ShopItemsController::basicItemsStartPosition)
        .Field("items", &ShopItemsController::items)
        .Field("scrollBar", &ShopItemsController::scrollBar)
        .Field("hidePosition", &ShopItemsController::hidePosition)
        .Field("itemsHidden", &ShopItemsController::itemsHidden)
        .Field("moreLessButton", &ShopItemsController::moreLessButton)
        .Field("moreLessLabel", &ShopItemsController::moreLessLabel)
        .Method("SwitchMoreLess", &ShopItemsController::SwitchMoreLess)
        .Method("OnSwitchPressed", &ShopItemsController::OnSwitchPressed);
}

}  // namespace fizz
