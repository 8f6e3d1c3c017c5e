/*
 * Draws world-space labels through a single overlay callback of the engine. Enabling a
 * ShowcaseText puts it on a list kept in an engine module and disabling takes it off; the callback
 * turns each listed text into a draw command with the main camera's view. Texts are added to the
 * output in the order they were enabled.
 */
#include "app/fernfizz/ShowcaseText.h"

#include <algorithm>

namespace fizz::app {

namespace {

// The live texts of one engine, drawn after the world.
struct ShowcaseTextLayer : fern::ModuleBase {
    // The callback captures this, so the layer must stay at its address for as long as the overlay
    // can run. Without a main camera no text is drawn.
    explicit ShowcaseTextLayer(fern::Engine& engine) {
        engine.graphics.overlays.push_back([this, &engine](std::vector<fern::DrawCommand>& out) {
            const fern::Camera* cam = fern::Camera::main(engine);
            if (!cam) return;
            const fern::Renderer::View view = cam->MakeView();
            for (const ShowcaseText* t : live)
                out.push_back(t->Command(view));
        });
    }
    // Borrowed pointers: a text has to leave the list in OnDisable before it is destroyed.
    std::vector<const ShowcaseText*> live;
};

}  // namespace

fern::DrawCommand ShowcaseText::Command(const fern::Renderer::View& view) const {
    fern::DrawCommand c;
    c.kind = fern::DrawCommand::Kind::Text;
    c.text = text;
    c.center = view.ToScreen(transform()->position());
    const fern::Vector3 scale = transform()->lossyScale();
    // World units times the object's scale times pixels per unit: a fontSize of 0.5 at scale 2 and
    // 50 pixels per unit gives 50 pixels. Font and outline follow the vertical scale only.
    c.size = {size.x * scale.x * view.unitsToPixels, size.y * scale.y * view.unitsToPixels};
    c.fontSize = fontSize * scale.y * view.unitsToPixels;
    c.outlineWidth = outlineWidth * scale.y * view.unitsToPixels;
    c.outlineColor = outlineColor;
    c.color = color;
    // Clamped before narrowing, so that -1 becomes 0 and not 255.
    c.alignment = static_cast<std::uint8_t>(std::clamp(alignment, 0, 8));
    c.bold = bold;
    c.object = gameObject()->name;
    return c;
}

void ShowcaseText::OnEnable() {
    engine().Module<ShowcaseTextLayer>().live.push_back(this);
}

void ShowcaseText::OnDisable() {
    std::erase(engine().Module<ShowcaseTextLayer>().live, this);
}

void ShowcaseText::Register(fern::TypeRegistry& types) {
    types.Register<ShowcaseText>("ShowcaseText")
        .Field("text", &ShowcaseText::text)
        .Field("fontSize", &ShowcaseText::fontSize)
        .Field("size", &ShowcaseText::size)
        .Field("color", &ShowcaseText::color)
        .Field("outlineColor", &ShowcaseText::outlineColor)
        .Field("outlineWidth", &ShowcaseText::outlineWidth)
        .Field("alignment", &ShowcaseText::alignment)
        .Field("bold", &ShowcaseText::bold);
}

}  // namespace fizz::app
