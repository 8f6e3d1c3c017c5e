/*
 * Makes the shop's types known to the registry it is given by calling the static Register of each
 * in turn; the fields and method names are declared there, next to each type's code. It keeps no
 * state of its own. A new shop type needs both its header and its call in this list to be
 * registered along with the others.
 */
#include "game/GameTypes.h"
#include "game/progress/shop/FitToScreen.h"
#include "game/progress/shop/PackageShop.h"
#include "game/progress/shop/PromoOffer.h"
#include "game/progress/shop/PromoOfferView.h"
#include "game/progress/shop/PurchaseButton.h"
#include "game/progress/shop/RecordedPurchases.h"
#include "game/progress/shop/RestoreButton.h"
#include "game/progress/shop/Shop.h"
#include "game/progress/shop/ShopCallbackView.h"
#include "game/progress/shop/ShopItemsController.h"
#include "game/progress/shop/ShopReward.h"
#include "game/progress/shop/ShopView.h"
#include "game/progress/shop/VipButton.h"
#include "game/progress/shop/VipInfoView.h"
#include "game/progress/shop/VipStatus.h"

namespace fizz {

void RegisterShopTypes(fern::TypeRegistry& types) {
    Shop::Register(types);
    FitToScreen::Register(types);
    ShopView::Register(types);
    ShopReward::Register(types);
    ShopCallbackView::Register(types);
    ShopItemsController::Register(types);
    PackageShop::Register(types);
    PurchaseButton::Register(types);
    RestoreButton::Register(types);
    RecordedPurchases::Register(types);
    VipStatus::Register(types);
    VipButton::Register(types);
    VipInfoView::Register(types);
    PromoOffer::Register(types);
    PromoOfferView::Register(types);
}

}  // namespace fizz
