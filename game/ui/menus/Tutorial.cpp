/*
 * Steps a page index and redraws picture and caption; Show is the one place that brings the index
 * back into range.
 */
#include "game/ui/menus/Tutorial.h"

#include <algorithm>

#include "engine/ui/UI.h"

namespace fizz {

void Tutorial::Next() {
    ++i;
    Show();
}

void Tutorial::Back() {
    --i;
    Show();
}

void Tutorial::OnEnable() {
    i = 0;
    Show();
}

void Tutorial::Show() {
    // Also guards the clamp, whose upper bound would be -1 with no pages.
    if (sprites.empty()) return;
    // With three pages, Next on the last one makes i 3 and this brings it back to 2.
    i = std::clamp(i, 0, static_cast<int>(sprites.size()) - 1);
    const std::size_t page = static_cast<std::size_t>(i);
    if (fern::Image* picture = image.get()) picture->sprite = sprites[page];
    if (fern::Text* text = caption.get()) text->text = page < captions.size() ? captions[page] : std::string();
}

void Tutorial::Register(fern::TypeRegistry& types) {
    types.Register<Tutorial>("Tutorial")
        .Field("sprites", &Tutorial::sprites)
        .Field("image", &Tutorial::image)
        .Field("i", &Tutorial::i)
        .Field("captions", &Tutorial::captions)
        .Field("caption", &Tutorial::caption)
        .Method("Next", &Tutorial::Next)
        .Method("Back", &Tutorial::Back);
}

}  // namespace fizz
