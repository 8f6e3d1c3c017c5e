// ButtonPress: a badge on a button that is shown only the first twelve times the button is
// shown; the count is kept in the preference store under `key`.
// Not here: the button's own action.
// Depends on: the engine (preference store).
#pragma once

#include <string>

#include "engine/engine/Engine.h"

namespace fizz {

class ButtonPress : public fern::Cloneable<ButtonPress> {
public:
    std::string key;  ///< where the count is kept, set on the object
    /// Past the twelfth showing the badge is hidden.
    bool disableWhenShowCountCommpete = true;

    static void Register(fern::TypeRegistry& types);

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    void ShowChildren(bool show);
};

}  // namespace fizz
