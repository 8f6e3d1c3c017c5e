/*
 * Passes the end of an explosion animation on to the piece held in item. When that reference is
 * null, the call has no effect.
 */
#include "game/resolve/ItemAnimEvents.h"

#include "game/match/Item.h"

namespace fizz {

void ItemAnimEvents::SetAnimationDestroyingFinished() {
    if (Item* piece = item.get()) piece->SetAnimationDestroyingFinished();
}

void ItemAnimEvents::Register(fern::TypeRegistry& types) {
    types.Register<ItemAnimEvents>("ItemAnimEvents")
        .Field("item", &ItemAnimEvents::item)
        .Field("particals", &ItemAnimEvents::particals)
        .Method("SetAnimationDestroyingFinished", &ItemAnimEvents::SetAnimationDestroyingFinished);
}

}  // namespace fizz
