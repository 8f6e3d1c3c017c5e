/*
 * Turns a started piece into the fixture it was placed as, then removes its own component. An
 * ingredient gets its index and an arrow; other types are first made plain in the given colour,
 * and a bomb is built on top of that.
 */
#include "game/resolve/FixturePiece.h"

#include "game/match/Item.h"

namespace fizz {

void FixturePiece::Start() {
    Item* piece = GetComponent<Item>();
    if (piece) {
        // On a collecting level the piece may have drawn itself an ingredient when it started.
        fern::Transform* arrow = transform()->Find("arrow_ingredients");
        if (type == ItemsTypes::INGREDIENT) {
            piece->SetIngr(color);
            // An arrow that is already there is kept, so there are never two from here. If the
            // prefab fails to load, the piece simply has none.
            if (!arrow)
                if (auto prefab = engine().resources.LoadPrefab("Prefabs/arrow_ingredients"); prefab.ok())
                    if (auto made = engine().resources.Instantiate(**prefab, transform()); made.ok()) {
                        (*made)->transform()->localPosition = fern::Vector3(0.66f, -0.53f, 0);
                        (*made)->transform()->localScale = fern::Vector3(0.6f, 0.6f, 0.6f);
                    }
        } else {
            if (arrow) engine().Destroy(arrow->gameObject());
            piece->CurrentType = piece->debugType = ItemsTypes::NONE;
            piece->SetColor(color);
            if (type == ItemsTypes::BOMB) {
                piece->CurrentType = piece->debugType = ItemsTypes::BOMB;
                // A colour with no entry in bombItems leaves the sprite as it is: with 6 pictures,
                // colour 6 is out of range.
                if (fern::SpriteRenderer* r = piece->sprRenderer.get();
                    r && color >= 0 && color < static_cast<int>(piece->bombItems.size()))
                    r->sprite = piece->bombItems[static_cast<std::size_t>(color)];
                piece->SetupBomb();
            }
        }
    }
    engine().Destroy(this);
}

void FixturePiece::Register(fern::TypeRegistry& types) {
    types.Register<FixturePiece>("FixturePiece")
        .Field("type", &FixturePiece::type)
        .Field("color", &FixturePiece::color);
}

}  // namespace fizz
