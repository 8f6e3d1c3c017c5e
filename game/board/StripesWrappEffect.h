// StripesWrappEffect: the striped look laid over a piece's picture — two arrows sliding out
// and back along the piece's line and a glow behind it.
// Not here: what a striped piece does when it is cleared (resolution code).
// Depends on: the engine (tweens), game/match/Item (the colour of the glow).
#pragma once

#include <vector>

#include "engine/engine/Engine.h"

namespace fizz {

class StripesWrappEffect : public fern::Cloneable<StripesWrappEffect> {
public:
    fern::Ref<fern::GameObject> topArrow;
    fern::Ref<fern::GameObject> bottomArrow;
    fern::Template bombSelection1;               ///< the glow
    fern::Ref<fern::SpriteRenderer> itemSprite;  ///< the picture being wrapped
    float offset = 0.3f;                         ///< how far the arrows slide out
    /// Glow image per piece colour; the glow keeps its template's image when the colour has none.
    std::vector<fern::SpriteRef> glowSprites;

    static void Register(fern::TypeRegistry& types);

protected:
    void Start() override;
};

}  // namespace fizz
