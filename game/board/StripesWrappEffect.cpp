/*
 * Sets up a striped piece's decoration once, in Start: the two arrows get endless sliding tweens
 * and a glow object is created under this one. After that the tween module moves the arrows and
 * nothing here runs per frame. The glow's picture is chosen by the colour index of the Item found
 * through the parents.
 */
#include "game/board/StripesWrappEffect.h"

#include "engine/anim/Tween.h"
#include "game/match/Item.h"

namespace fizz {

void StripesWrappEffect::Start() {
    auto& tweens = engine().Module<fern::Tweens>();
    // One layer below the piece's picture puts the arrows behind it; without a picture they go to
    // layer 0.
    const int below = itemSprite ? itemSprite->sortingOrder - 1 : 0;
    for (auto [arrow, dir] : {std::pair{topArrow.get(), 1.0f}, std::pair{bottomArrow.get(), -1.0f}}) {
        if (!arrow) continue;
        // The slide is measured from the arrow's resting place: with offset 0.3 and a rest height
        // of 1.0, the top arrow swings between 1.0 and 1.3.
        const fern::Vector3 from = arrow->transform()->localPosition;
        tweens.MoveLocal(arrow, from + fern::Vector3::up() * (offset * dir), 1)
            .SetEase(fern::Ease::Linear)
            .SetLoops(-1, fern::LoopType::Yoyo);
        if (auto* r = arrow->GetComponent<fern::SpriteRenderer>()) r->sortingOrder = below;
    }
    if (fern::GameObject* glow = engine().resources.Instantiate(bombSelection1, transform())) {
        glow->name = "BombSelection";
        glow->transform()->localPosition = fern::Vector3(0, 0, 0);
        glow->transform()->localScale = fern::Vector3(2, 2, 2);
        const Item* piece = gameObject()->GetComponentInParent<Item>();
        if (auto* r = glow->GetComponentInChildren<fern::SpriteRenderer>();
            r && piece && piece->COLOR >= 0 && piece->COLOR < static_cast<int>(glowSprites.size()))
            r->sprite = glowSprites[static_cast<std::size_t>(piece->COLOR)];
    }
}

void StripesWrappEffect::Register(fern::TypeRegistry& types) {
    types.Register<StripesWrappEffect>("StripesWrappEffect")
        .Field("topArrow", &StripesWrappEffect::topArrow)
        .Field("bottomArrow", &StripesWrappEffect::bottomArrow)
        .Field("bombSelection1", &StripesWrappEffect::bombSelection1)
        .Field("itemSprite", &StripesWrappEffect::itemSprite)
        .Field("offset", &StripesWrappEffect::offset)
        .Field("glowSprites", &StripesWrappEffect::glowSprites);
}

}  // namespace fizz
