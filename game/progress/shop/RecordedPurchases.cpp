/*
 * On start, has the shop open if the purchase record still holds ungranted entries.
 */
#include "game/progress/shop/RecordedPurchases.h"

#include "game/progress/shop/Shop.h"

namespace fizz {

void RecordedPurchases::Start() {
    Shop::OpenForRecordedPurchases(engine());
}

void RecordedPurchases::Register(fern::TypeRegistry& types) {
    types.Register<RecordedPurchases>("RecordedPurchases");
}

}  // namespace fizz
