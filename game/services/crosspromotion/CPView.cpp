/*
 * Shows the advertised game in two places: a widget with its icon, and a window that asks the
 * player to confirm. Both look the game up in the model through CrossPromotion() and answer taps
 * by sending notifications, so the decisions stay outside. While enabled, the widget also runs a
 * routine that asks for a refresh once per period. Each Show() fills in its content and binds its
 * buttons before it makes its part visible, so it has to run again whenever the model's game
 * changes.
 */
#include "game/services/crosspromotion/CPView.h"

#include "game/services/crosspromotion/CPController.h"
#include "game/services/crosspromotion/CPNotification.h"

namespace fizz {

namespace {

void SetShown(const fern::Ref<fern::GameObject>& o, bool shown) {
    if (o) o->SetActive(shown);
}

// A button whose only action is `method` of the component `component` on `target`.
void BindOnly(fern::Button& button, fern::GameObject* target, const char* component, const char* method) {
    // The action is stored as names, so both strings must match the ones passed in the component's
    // Register().
    fern::MethodBinding b;
    b.target = target;
    b.component = component;
    b.method = method;
    // Assigning a one-element list replaces the earlier bindings; appending would make a button
    // fire once more per click after every Show().
    button.onClick = {b};
}

}  // namespace

void CPView::Register(fern::TypeRegistry& types) {
    types.Register<CPView>("CPView").Field("confirmationWindow", &CPView::confirmationWindow);
}

// ---- the widget ----

void CPWidget::OnEnable() {
    if (CPApplication* a = CrossPromotion(); a && a->view()) a->view()->widget = this;
    // Icon and label start hidden because Show() only turns them on: when it finds no icon it
    // hides the widget part and leaves these two alone.
    if (image) image->gameObject()->SetActive(false);
    SetShown(advertisngLabel, false);
    Show();
    refreshes_ = StartRoutine(RequestRefreshes());
}

void CPWidget::OnDisable() {
    // Only deactivation stops an object's routines; a disabled widget asks for nothing either.
    StopRoutine(refreshes_);
    refreshes_ = {};
}

fern::Routine CPWidget::RequestRefreshes() {
    // The rate is read every frame: the catalogue that sets it usually arrives after the map shows.
    const fern::Time& time = engine().time;
    for (;;) {
        // The start time is taken anew each round, so a period counts from the previous request.
        // With a rate of 180, a round begun at 20 s ends on the first frame at or after 200 s.
        const double from = time.time;
        co_await fern::WaitUntil([&time, from] {
            // 180 stands in until there is a model. If a catalogue lowers the rate to 60 when 100
            // s have already passed, the wait ends at the next check.
            CPApplication* a = CrossPromotion();
            return time.time - from >= (a && a->model() ? a->model()->WidgetRefreshRate : 180.0f);
        });
        Notify(CPNotification::AdvertiseWidgetRefreshRequest);
    }
}

void CPWidget::Show() {
    CPApplication* a = CrossPromotion();
    std::shared_ptr<Game> game = a && a->model() ? a->model()->currentGame : nullptr;
    // A game whose icon has not arrived counts as no game. Clearing shown_ as well keeps Clicked()
    // silent while nothing is on screen.
    if (!game || !game->IconAsSprite) {
        shown_ = nullptr;
        SetShown(widget, false);
        return;
    }
    // The widget holds on to the game it displays, so a click reports what the player saw even if
    // the model has moved on since.
    shown_ = game;
    if (image) {
        image->sprite = game->IconAsSprite;
        image->gameObject()->SetActive(true);
    }
    SetShown(advertisngLabel, true);
    if (button) BindOnly(*button, gameObject(), "CPWidget", "Clicked");
    SetShown(widget, true);
}

void CPWidget::Clicked() {
    if (shown_) Notify(CPNotification::AdvertiseWidgetClicked, shown_);
}

void CPWidget::Register(fern::TypeRegistry& types) {
    types.Register<CPWidget>("CPWidget")
        .Field("widget", &CPWidget::widget)
        .Field("image", &CPWidget::image)
        .Field("button", &CPWidget::button)
        .Field("advertisngLabel", &CPWidget::advertisngLabel)
        .Method("Clicked", &CPWidget::Clicked)
        .Method("Show", &CPWidget::Show);
}

// ---- the confirmation window ----

void CPConfirmationWindow::Awake() {
    // If the window is this component's own object, it is left active, since hiding it would
    // switch this component off too.
    if (window && window.get() != gameObject()) window->SetActive(false);
}

void CPConfirmationWindow::OnEnable() {
    Notify(CPNotification::AdvertiseWindowShowed);
}

void CPConfirmationWindow::Show(std::shared_ptr<Game> game) {
    if (!game)
        if (CPApplication* a = CrossPromotion(); a && a->model()) game = a->model()->currentGame;
    // With neither an argument nor a current game, the window and the game it was last opened for
    // stay as they were.
    if (!game) return;
    game_ = game;
    if (title) title->SetText(game->Name);
    if (icon) icon->sprite = game->IconAsSprite;
    if (description) {
        description->SetText(game->Description);
        // Set both ways each time, so a game with a description brings the text back after one
        // without.
        description->gameObject()->SetActive(!game->Description.empty());
    }
    if (okButtonLabel) okButtonLabel->SetText("OK");
    if (cancelButtonLabel) cancelButtonLabel->SetText("Cancel");
    if (okButton) BindOnly(*okButton, gameObject(), "CPConfirmationWindow", "Confirm");
    if (cancelButton) BindOnly(*cancelButton, gameObject(), "CPConfirmationWindow", "Cancel");
    SetShown(window, true);
}

void CPConfirmationWindow::Confirm() {
    Notify(CPNotification::AdvertiseWindowConfirmed, game_);
    Hide();
}

void CPConfirmationWindow::Cancel() {
    Notify(CPNotification::AdvertiseWindowCanceled, game_);
    Hide();
}

// Only hides the window: game_ is kept, so game() still names the last game asked about.
void CPConfirmationWindow::Hide() {
    SetShown(window, false);
}

void CPConfirmationWindow::Register(fern::TypeRegistry& types) {
    types.Register<CPConfirmationWindow>("CPConfirmationWindow")
        .Field("window", &CPConfirmationWindow::window)
        .Field("title", &CPConfirmationWindow::title)
        .Field("icon", &CPConfirmationWindow::icon)
        .Field("advertisingLabel", &CPConfirmationWindow::advertisingLabel)
        .Field("description", &CPConfirmationWindow::description)
        .Field("okButton", &CPConfirmationWindow::okButton)
        .Field("okButtonLabel", &CPConfirmationWindow::okButtonLabel)
        .Field("cancelButton", &CPConfirmationWindow::cancelButton)
        .Field("cancelButtonLabel", &CPConfirmationWindow::cancelButtonLabel)
        .Method("Confirm", &CPConfirmationWindow::Confirm)
        .Method("Cancel", &CPConfirmationWindow::Cancel);
}

}  // namespace fizz
