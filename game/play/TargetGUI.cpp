/*
 * Switches the parts of one goal tile between its panel, popup and completed looks. SetBack picks
 * panel or popup and stores the choice, which OnEnable reads at each later activation, so the look
 * outlasts hiding and showing the tile.
 */
#include "game/play/TargetGUI.h"

#include "engine/ui/UI.h"

namespace fizz {

namespace {

void Show(const fern::Ref<fern::GameObject>& o, bool on) {
    // An empty reference is skipped, so a tile may lack some of its parts.
    if (fern::GameObject* g = o.get()) g->SetActive(on);
}

}  // namespace

void TargetGUI::Done() {
    Show(text, false);
    Show(check, true);
}

void TargetGUI::SetSprite(fern::SpriteRef sprite) {
    if (fern::Image* picture = image.get()) picture->sprite = sprite;
}

void TargetGUI::SetBack(bool show) {
    // Kept for OnEnable: without it, a popup tile that is shown again would get its progress
    // counter back.
    forDialog_ = show;
    Show(bigBack, show);
    Show(small, !show);
    Show(text, !show);
    Show(textForMenu, show);
}

void TargetGUI::OnEnable() {
    // The popup never shows progress, so it never shows a check either.
    Show(text, !forDialog_);
    Show(check, false);
}

void TargetGUI::Register(fern::TypeRegistry& types) {
    types.Register<TargetGUI>("TargetGUI")
        .Field("star", &TargetGUI::star)
        .Field("bomb", &TargetGUI::bomb)
        .Field("block", &TargetGUI::block)
        .Field("cage", &TargetGUI::cage)
        .Field("colours", &TargetGUI::colours)
        .Field("bigBack", &TargetGUI::bigBack)
        .Field("small", &TargetGUI::small)
        .Field("check", &TargetGUI::check)
        .Field("text", &TargetGUI::text)
        .Field("textForMenu", &TargetGUI::textForMenu)
        .Field("image", &TargetGUI::image)
        .Method("Done", &TargetGUI::Done)
        .Method("SetBack", &TargetGUI::SetBack);
}

}  // namespace fizz
