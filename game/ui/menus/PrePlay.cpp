/*
 * Shows the level's goal when the banner is enabled. InitTargets hides the six panels, picks at
 * most one from the level's target data and ends with ShowAmounts, which writes amounts and
 * pictures into the panels whether they are shown or not. Both read the current level themselves
 * and stop without one, which leaves the panels hidden.
 */
#include "game/ui/menus/PrePlay.h"

#include <string>
#include <utility>

#include "engine/ui/UI.h"
#include "game/board/LevelManager.h"
#include "game/ui/CountIngrForMenuCounter.h"

namespace fizz {

void PrePlay::OnEnable() {
    InitTargets();
}

void PrePlay::InitTargets() {
    // Hiding all of them first lets a repeated call drop the panel of an earlier goal.
    for (auto* panel : {&blocksObject, &ingrObject, &cage, &items, &bomb, &scoreTargetObject})
        if (fern::GameObject* p = panel->get()) p->SetActive(false);
    // Both ingredient slots are switched on and put in place even if the panel itself stays
    // hidden.
    if (fern::GameObject* panel = ingrObject.get()) {
        const std::pair<const char*, float> placed[] = {{"Ingr1", -74.37f}, {"Ingr2", 50.1f}};
        for (const auto& [name, x] : placed)
            if (fern::Transform* t = panel->transform()->Find(name)) {
                t->gameObject()->SetActive(true);
                t->localPosition.Set(&fern::Vector3::x, x);
            }
    }
    const LevelManager* lm = LevelManager::THIS;
    if (!lm) return;
    auto show = [](const fern::Ref<fern::GameObject>& panel) {
        if (fern::GameObject* p = panel.get()) p->SetActive(true);
    };
    auto countOf = [lm](std::size_t i) { return i < lm->ingrTarget.size() ? lm->ingrTarget[i].count : 0; };
    // The order decides: blocks win over the target, so a CAGES level with TargetBlocks 20 shows
    // the blocks panel. The score panel is also the fallback when the first two ingredient counts
    // are zero; a target not named here with a non-zero count shows no panel.
    if (lm->TargetBlocks > 0)
        show(blocksObject);
    else if (lm->target == Target::CAGES)
        show(cage);
    else if (lm->target == Target::BOMBS)
        show(bomb);
    else if (lm->target == Target::COLLECT)
        show(ingrObject);
    else if (lm->target == Target::ITEMS)
        show(items);
    else if (lm->target == Target::SCORE || (countOf(0) == 0 && countOf(1) == 0))
        show(scoreTargetObject);
    ShowAmounts();
}

namespace {

// A picture's amount, through the same counter as the pre-play popup's goal tiles.
void SetAmount(fern::GameObject* picture, int total) {
    if (!picture) return;
    if (fern::Transform* label = picture->transform()->Find("CountIngrForMenu"))
        if (auto* counter = label->gameObject()->GetComponent<CountIngrForMenuCounter>())
            counter->totalCount(total);
}

void SetPicture(fern::GameObject* slot, fern::SpriteRef sprite) {
    if (fern::Transform* picture = slot->transform()->Find("Picture"))
        if (auto* image = picture->gameObject()->GetComponent<fern::Image>()) image->sprite = sprite;
}

}  // namespace

void PrePlay::ShowAmounts() {
    const LevelManager* lm = LevelManager::THIS;
    if (!lm) return;
    SetAmount(blocksObject.get(), lm->TargetBlocks);
    SetAmount(cage.get(), lm->TargetCages);
    SetAmount(bomb.get(), lm->bombsCollect);
    SetAmount(scoreTargetObject.get(), static_cast<int>(lm->starsTargetCount));
    if (fern::GameObject* panel = ingrObject.get())
        for (std::size_t i = 0; i < 2; ++i)
            if (fern::Transform* slot = panel->transform()->Find("Ingr" + std::to_string(i + 1))) {
                const bool entry = i < lm->ingrTarget.size();
                // Other goals keep the slot's current picture and change only the amount.
                if (entry && lm->target == Target::COLLECT)
                    SetPicture(slot->gameObject(), lm->ingrTarget[i].sprite);
                SetAmount(slot->gameObject(), entry ? lm->ingrTarget[i].count : 0);
            }
    // One slot per colour the goal asks for, side by side.
    fern::GameObject* panel = items.get();
    if (!panel) return;
    std::vector<std::pair<int, int>> wanted;  // colour, amount
    // The two lists run in parallel, and unused entries are dropped so the slots fill without
    // gaps. None is skipped and the value less one indexes colours: an item of value 1 takes
    // colours[0].
    for (std::size_t i = 0; i < lm->collectItems.size() && i < lm->ingrTarget.size(); ++i)
        if (lm->collectItems[i] != CollectItems::None && lm->ingrTarget[i].count > 0)
            wanted.emplace_back(static_cast<int>(lm->collectItems[i]) - 1, lm->ingrTarget[i].count);
    constexpr float kSpacing = 125;
    const int slots = panel->transform()->childCount();
    for (int k = 0; k < slots; ++k) {
        fern::GameObject* slot = panel->transform()->GetChild(k)->gameObject();
        // Slots beyond the wanted colours are hidden; wanted colours beyond the slots are not
        // shown.
        const bool shown = k < static_cast<int>(wanted.size());
        slot->SetActive(shown);
        if (!shown) continue;
        const auto [colour, amount] = wanted[static_cast<std::size_t>(k)];
        if (colour >= 0 && colour < static_cast<int>(colours.size()))
            SetPicture(slot, colours[static_cast<std::size_t>(colour)]);
        SetAmount(slot, amount);
        // Centres the row on 0: three colours stand at -125, 0 and 125, two at -62.5 and 62.5.
        // Only shown slots get here, so wanted holds at least one entry and size() - 1 does not
        // wrap.
        if (auto* rect = slot->GetComponent<fern::RectTransform>())
            rect->anchoredPosition.x =
                kSpacing * (static_cast<float>(k) - static_cast<float>(wanted.size() - 1) * 0.5f);
    }
}

void PrePlay::Register(fern::TypeRegistry& types) {
    types.Register<PrePlay>("PrePlay")
        .Field("blocksObject", &PrePlay::blocksObject)
        .Field("ingrObject", &PrePlay::ingrObject)
        .Field("cage", &PrePlay::cage)
        .Field("items", &PrePlay::items)
        .Field("bomb", &PrePlay::bomb)
        .Field("scoreTargetObject", &PrePlay::scoreTargetObject)
        .Field("colours", &PrePlay::colours)
        .Method("InitTargets", &PrePlay::InitTargets);
}

}  // namespace fizz
