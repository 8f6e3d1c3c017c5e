// FitToScreen: shrinks a window that is taller or wider than its canvas (the shop in a wide
// window, whose portrait column is only 720 canvas units tall) so that it stays whole, keeping
// its proportions; it never grows one.
// Not here: where the window is (its RectTransform and slides).
// Depends on: the engine's interface (canvas sizes).
#pragma once

#include "engine/engine/Engine.h"

namespace fizz {

class FitToScreen : public fern::Cloneable<FitToScreen> {
public:
    /// Canvas units kept free around the window.
    float margin = 16;

    static void Register(fern::TypeRegistry& types);

protected:
    void LateUpdate() override;
};

}  // namespace fizz
