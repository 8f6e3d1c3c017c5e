// AutoHide: hides its object a while after it was shown, so banners that the board only ever
// switches on (praise words, "no more matches") go away by themselves.
// Not here: how the banner looks or moves (its animator does that).
// Depends on: the engine.
#pragma once

#include "engine/engine/Engine.h"

namespace fizz {

class AutoHide : public fern::Cloneable<AutoHide> {
public:
    float seconds = 1.5f;  ///< game seconds the object stays shown

    static void Register(fern::TypeRegistry& types);

protected:
    void OnEnable() override;

private:
    fern::Routine HideLater();
};

}  // namespace fizz
