// ShowcaseText: a line of world-space text for the showcase scene, drawn as a Text command
// through the engine's overlays.
// What it is for: labelling the showcase until its text is an interface Text on a canvas.
// What it does not do: no layout, no pointer handling, no screen canvases.
// Depends on: engine/engine, engine/render.
#pragma once

#include <string>

#include "engine/engine/Engine.h"

namespace fizz::app {

class ShowcaseText : public fern::Cloneable<ShowcaseText> {
public:
    std::string text;
    float fontSize = 0.5f;      ///< world units
    fern::Vector2 size{10, 1};  ///< the text box, world units, centred on the object
    fern::Color color;
    fern::Color outlineColor = fern::Color::clear();
    float outlineWidth = 0;  ///< world units
    int alignment = 4;       ///< 0..8, upper-left to lower-right
    bool bold = false;

    /// The command for this text through the main camera's view.
    fern::DrawCommand Command(const fern::Renderer::View& view) const;
    static void Register(fern::TypeRegistry& types);

protected:
    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace fizz::app
