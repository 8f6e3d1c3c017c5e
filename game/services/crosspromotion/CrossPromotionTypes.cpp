/*
 * Makes the cross-promotion's component classes known to the engine's type registry in one call,
 * by running the Register() of each class in turn. A new component needs its own Register() and a
 * line here.
 */
#include "game/GameTypes.h"
#include "game/services/crosspromotion/BaseApplication.h"
#include "game/services/crosspromotion/CPController.h"
#include "game/services/crosspromotion/CPModel.h"
#include "game/services/crosspromotion/CPView.h"
#include "game/services/crosspromotion/InputViews.h"

namespace fizz {

void RegisterCrossPromotionTypes(fern::TypeRegistry& types) {
    CPApplication::Register(types);
    CPDontDestroyOnLoad::Register(types);
    CPModel::Register(types);
    CPView::Register(types);
    CPWidget::Register(types);
    CPConfirmationWindow::Register(types);
    CPController::Register(types);
    CPRaycastView::Register(types);
    CPTimerView::Register(types);
    CPToggleView::Register(types);
}

}  // namespace fizz
