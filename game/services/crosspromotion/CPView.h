// CPView, CPWidget, CPConfirmationWindow: what the cross-promotion shows. The widget sits on the
// map with the icon of the game advertised now and rotates to the next one at the catalogue's
// refresh rate; the confirmation window asks before the store page opens.
// Not here: which game is next (CPModel), what a tap leads to (CPController).
// Depends on: the engine and its interface components, game/services/crosspromotion.
#pragma once

#include <memory>

#include "engine/ui/UI.h"
#include "game/services/crosspromotion/BaseApplication.h"
#include "game/services/crosspromotion/Game.h"

namespace fizz {

class CPWidget;
class CPConfirmationWindow;

class CPView : public fern::Cloneable<CPView, BaseElement> {
public:
    fern::Ref<CPConfirmationWindow> confirmationWindow;
    fern::Ref<CPWidget> widget;  ///< set by the widget itself when it is enabled
    static void Register(fern::TypeRegistry& types);
};

class CPWidget : public fern::Cloneable<CPWidget, BaseElement> {
public:
    fern::Ref<fern::GameObject> widget;  ///< the part that is shown or hidden
    fern::Ref<fern::Image> image;
    fern::Ref<fern::Button> button;
    fern::Ref<fern::GameObject> advertisngLabel;  ///< the "advertising" tag

    /// Shows the current game's icon, or hides the widget when that game has none.
    void Show();
    /// The button's click: notifies widget_clicked with the game shown.
    void Clicked();
    /// The game shown now; null when hidden.
    const std::shared_ptr<Game>& shownGame() const { return shown_; }

    static void Register(fern::TypeRegistry& types);

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    fern::Routine RequestRefreshes();
    std::shared_ptr<Game> shown_;
    fern::RoutineHandle refreshes_;
};

class CPConfirmationWindow : public fern::Cloneable<CPConfirmationWindow, BaseElement> {
public:
    fern::Ref<fern::GameObject> window;
    fern::Ref<fern::Text> title;
    fern::Ref<fern::Image> icon;
    fern::Ref<fern::GameObject> advertisingLabel;
    fern::Ref<fern::Text> description;
    fern::Ref<fern::Button> okButton;
    fern::Ref<fern::Text> okButtonLabel;
    fern::Ref<fern::Button> cancelButton;
    fern::Ref<fern::Text> cancelButtonLabel;

    /// Opens the window for `game` (the current game when null).
    void Show(std::shared_ptr<Game> game = nullptr);
    /// The OK button: window_confirmed, then the window closes.
    void Confirm();
    /// The cancel button: window_canceled, then the window closes.
    void Cancel();
    /// The game the window was opened for.
    const std::shared_ptr<Game>& game() const { return game_; }

    static void Register(fern::TypeRegistry& types);

protected:
    void Awake() override;
    void OnEnable() override;

private:
    void Hide();
    std::shared_ptr<Game> game_;
};

}  // namespace fizz
