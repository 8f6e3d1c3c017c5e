/*
 * Fills one boost's shop from the product entry at the boost type's index, and turns a pack's
 * labels back into numbers when it is bought. The labels link the two steps: SetBoost writes
 * counts and prices as text, and BuyBoost parses that text and hands the amounts, with the stored
 * boostType, to the AnimationManager on the same object. SetBoost therefore has to run before
 * BuyBoost.
 */
#include "game/ui/menus/BoostShop.h"

#include "engine/ui/UI.h"
#include "game/ui/menus/AnimationManager.h"
#include "game/ui/menus/MenuCommon.h"

namespace fizz {

namespace {

fern::Text* TextAt(fern::GameObject* root, const std::string& path) {
    fern::Transform* t = root->transform()->Find(path);
    return t ? t->gameObject()->GetComponent<fern::Text>() : nullptr;
}

}  // namespace

void BoostShop::SetBoost(BoostType type) {
    // Kept for BuyBoost, which learns only the pack's path from its button.
    boostType = type;
    gameObject()->SetActive(true);
    const int index = static_cast<int>(type);
    if (index < 0 || index >= static_cast<int>(boostProducts.size())) return;
    const BoostProduct& product = boostProducts[static_cast<std::size_t>(index)];
    if (fern::Image* image = icon.get()) image->sprite = product.icon;
    if (fern::Text* text = description.get()) text->text = product.description;
    for (int i = 1; i <= 3; ++i) {
        const std::string pack = menus::Numbered("Image/BuyBoost", i);
        // Packs are named from 1 but stored from 0, so "BuyBoost2" takes entry 1. A list shorter
        // than three leaves the remaining labels unchanged.
        const std::size_t k = static_cast<std::size_t>(i - 1);
        if (fern::Text* count = TextAt(gameObject(), pack + "/Count"); count && k < product.count.size())
            count->text = menus::Numbered("x", product.count[k]);
        if (fern::Text* price = TextAt(gameObject(), pack + "/Price"); price && k < product.GemPrices.size())
            price->text = std::to_string(product.GemPrices[k]);
    }
}

void BoostShop::BuyBoost(const std::string& button) {
    const fern::Text* count = TextAt(gameObject(), button + "/Count");
    const fern::Text* price = TextAt(gameObject(), button + "/Price");
    if (!count || !price) return;
    // The labels "x3" and "12" are read back as 3 and 12; the "x" skipped here has to match the
    // prefix SetBoost writes.
    if (AnimationManager* popup = GetComponent<AnimationManager>())
        popup->BuyBoost(boostType, menus::NumberIn(price->text), menus::NumberIn(count->text, "x"));
}

void BoostShop::Register(fern::TypeRegistry& types) {
    types.Register<BoostShop>("BoostShop")
        .Field("icon", &BoostShop::icon)
        .Field("description", &BoostShop::description)
        .Field("boostType", &BoostShop::boostType)
        .Field("boostProducts", &BoostShop::boostProducts)
        .Method("SetBoost", &BoostShop::SetBoost)
        .Method("BuyBoost", &BoostShop::BuyBoost);
}

}  // namespace fizz

namespace fern {

// Members are read in a fixed order and the first failure is returned, so v may already hold the
// earlier ones.
Result<void> FieldCodec<fizz::BoostProduct>::Read(const Json& j, fizz::BoostProduct& v, LoadContext& ctx) {
    if (!j.is_object()) return ctx.Fail("expected a boost product {\"icon\", \"description\", \"count\", \"GemPrices\"}");
    if (auto r = ReadMember(j, "icon", v.icon, ctx); !r.ok()) return r;
    if (auto r = ReadMember(j, "description", v.description, ctx); !r.ok()) return r;
    if (auto r = ReadMember(j, "count", v.count, ctx); !r.ok()) return r;
    return ReadMember(j, "GemPrices", v.GemPrices, ctx);
}

}  // namespace fern
