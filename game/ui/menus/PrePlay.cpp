#include "game/ui/menus/PrePlay.h"

#include "game/board/LevelManager.h"

namespace fizz {

void PrePlay::OnEnable() {
    InitTargets();
}

void PrePlay::InitTargets() {
    for (auto* panel : {&blocksObject, &ingrObject, &cage, &items, &bomb, &scoreTargetObject})
        if (fern::GameObject* p = panel->get()) p->SetActive(false);
    if (fern::GameObject* panel = ingrObject.get()) {
        const std::pair<const char*, float> placed[] = {{"Ingr1", -74.37f}, {"Ingr2", 50.1f}};
        for (const auto& [name, x] : placed)
            if (fern::Transform* t = panel->transform()->Find(name)) {
                t->gameObject()->SetActive(true);
                t->localPosition.x = x;
            }
    }
    const LevelManager* lm = LevelManager::THIS;
    if (!lm) return;
    auto show = [](const fern::Ref<fern::GameObject>& panel) {
        if (fern::GameObject* p = panel.get()) p->SetActive(true);
    };
    auto countOf = [lm](std::size_t i) { return i < lm->ingrTarget.size() ? lm->ingrTarget[i].count : 0; };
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
}

void PrePlay::Register(fern::TypeRegistry& types) {
    types.Register<PrePlay>("PrePlay")
        .Field("blocksObject", &PrePlay::blocksObject)
        .Field("ingrObject", &PrePlay::ingrObject)
        .Field("cage", &PrePlay::cage)
        .Field("items", &PrePlay::items)
        .Field("bomb", &PrePlay::bomb)
        .Field("scoreTargetObject", &PrePlay::scoreTargetObject)
        .Method("InitTargets", &PrePlay::InitTargets);
}

}  // namespace fizz
