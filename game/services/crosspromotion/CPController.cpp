/*
 * Decides what follows each cross-promotion event. OnNotification shows the widget or the
 * confirmation window, reports to analytics and opens store pages, while moving on to the next
 * game is queued and done later by Update. CPApplication finds the model, view and controller when
 * it wakes, and the handlers reach them through CrossPromotion().
 */
#include "game/services/crosspromotion/CPController.h"

#include "game/services/crosspromotion/CPAnalytics.h"
#include "game/services/crosspromotion/CPNotification.h"

namespace fizz {

CPApplication* CrossPromotion() {
    // Null when no application is awake, and also when the current one is of another type.
    return dynamic_cast<CPApplication*>(BaseApplication::Current);
}

void CPApplication::Awake() {
    // The base call sets Current, without which CrossPromotion() would not find this object.
    BaseApplication::Awake();
    model_ = GetComponentInChildren<CPModel>(true);
    view_ = GetComponentInChildren<CPView>(true);
    controller_ = GetComponentInChildren<CPController>(true);
}

void CPApplication::Register(fern::TypeRegistry& types) {
    types.Register<CPApplication>("CPApplication");
}

void CPController::Update() {
    if (queue.empty()) return;
    auto action = std::move(queue.front());
    // Removed before it runs, so an action that queues another one leaves it for a later frame.
    queue.pop_front();
    action();
}

void CPController::QueuePrepareNext() {
    queue.push_back([this] {
        // The application and model are looked up when the action runs, as they may have gone
        // since it was queued.
        if (CPApplication* a = CrossPromotion(); a && a->model()) a->model()->PrepareNextAdvertisement();
    });
}

void CPController::OpenStorePage(const Game& game) {
    if (auto opened = engine().services.urlOpener->Open(game.GetDownloadUrl()); !opened.ok())
        engine().log.Warning("store page not opened: " + opened.error().message);
}

void CPController::OnNotification(const std::string& event, fern::Object*, const std::any& data) {
    namespace N = CPNotification;
    CPApplication* a = CrossPromotion();
    CPModel* model = a ? a->model() : nullptr;
    CPView* view = a ? a->view() : nullptr;
    if (event == N::AdvertiseLoaded) {
        // A widget that woke before the application has not found the view yet.
        if (view && !view->widget) view->widget = engine().FindObjectOfType<CPWidget>(true);
        if (view && view->widget) view->widget->Show();
    } else if (event == N::AdvertiseWidgetClicked) {
        const auto* game = std::any_cast<std::shared_ptr<Game>>(&data);
        // any_cast gives null unless the data is exactly a shared_ptr<Game>; such a click, or one
        // with a null game, is dropped.
        if (!game || !*game || !model) return;
        if (!model->ShowDirectlyFromWidget) {
            CPAnalytics::WidgetClicked(engine());
            if (view && view->confirmationWindow) view->confirmationWindow->Show(*game);
        } else {
            CPAnalytics::DirectGoToStore(engine());
            OpenStorePage(**game);
            // With no window to wait for, the next game is queued at once; otherwise that happens
            // when the window is confirmed or canceled.
            QueuePrepareNext();
        }
    } else if (event == N::AdvertiseWindowShowed) {
        CPAnalytics::WindowShowed(engine());
    } else if (event == N::AdvertiseWindowConfirmed) {
        CPAnalytics::WindowConfirmed(engine());
        // The game the window shows: the widget may have rotated while the window was open.
        std::shared_ptr<Game> shown = view && view->confirmationWindow ? view->confirmationWindow->game() : nullptr;
        if (!shown && model) shown = model->currentGame;
        if (shown) OpenStorePage(*shown);
        // Queued even when no game was found to open, so the rotation goes on.
        QueuePrepareNext();
    } else if (event == N::AdvertiseWindowCanceled) {
        CPAnalytics::WindowCanceled(engine());
        QueuePrepareNext();
    } else if (event == N::AdvertiseWidgetRefreshRequest) {
        QueuePrepareNext();
    } else if (event != N::SceneStart) {
        // SceneStart needs no action but is expected, so it is kept out of this message.
        engine().log.Info("Unhandled event: " + event);
    }
}

void CPController::Register(fern::TypeRegistry& types) {
    types.Register<CPController>("CPController");
}

}  // namespace fizz
