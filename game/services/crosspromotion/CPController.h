// CPController and CPApplication: what the cross-promotion does on each notification, and the
// application object that holds its model, view and controller.
// Not here: the download (CPModel), what is drawn (CPView).
// Depends on: the engine (URL opener, analytics), game/services/crosspromotion.
#pragma once

#include <deque>
#include <functional>

#include "game/services/crosspromotion/BaseApplication.h"
#include "game/services/crosspromotion/CPModel.h"
#include "game/services/crosspromotion/CPView.h"

namespace fizz {

class CPController : public fern::Cloneable<CPController, BaseController> {
public:
    /// Actions waiting to run, at most one per frame.
    std::deque<std::function<void()>> queue;

    void OnNotification(const std::string& event, fern::Object* target, const std::any& data) override;

    static void Register(fern::TypeRegistry& types);

protected:
    void Update() override;

private:
    void QueuePrepareNext();
    void OpenStorePage(const Game& game);
};

class CPApplication : public fern::Cloneable<CPApplication, BaseApplication> {
public:
    /// The model, view and controller in this object's tree (found when it wakes); null when missing.
    CPModel* model() const { return model_.get(); }
    CPView* view() const { return view_.get(); }
    CPController* controller() const { return controller_.get(); }

    static void Register(fern::TypeRegistry& types);

protected:
    void Awake() override;

private:
    fern::Ref<CPModel> model_;
    fern::Ref<CPView> view_;
    fern::Ref<CPController> controller_;
};

/// The cross-promotion application of the running scene, or null.
CPApplication* CrossPromotion();

}  // namespace fizz
