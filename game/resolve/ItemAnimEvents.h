// ItemAnimEvents: the component of one explosion object of the pool. It remembers the piece the
// explosion is lent to and hands the end of the explosion animation on to that piece.
// Not here: taking objects from the pool or hiding them again (the board controller does that).
// Depends on: the engine, game/match/Item.
#pragma once

#include "engine/engine/Engine.h"
#include "engine/resources/Resources.h"

namespace fizz {

class Item;

class ItemAnimEvents : public fern::Cloneable<ItemAnimEvents> {
public:
    /// The piece this explosion currently belongs to; null while the object is free.
    fern::Ref<Item> item;
    /// The particle burst shown with the explosion, set with the effect's template.
    fern::Template particals;

    /// Called by the explosion animation at its end: the piece may finish its destruction.
    void SetAnimationDestroyingFinished();

    static void Register(fern::TypeRegistry& types);
};

}  // namespace fizz
