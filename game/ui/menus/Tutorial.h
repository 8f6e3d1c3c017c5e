// Tutorial: a book of pictures; Next and Back turn its pages. A page may carry a caption.
// Not here: the first level's hand tutorial (TutorialManager).
// Depends on: the engine's interface.
#pragma once

#include <string>
#include <vector>

#include "engine/engine/Engine.h"

namespace fern {
class Image;
class Text;
}  // namespace fern

namespace fizz {

class Tutorial : public fern::Cloneable<Tutorial> {
public:
    std::vector<fern::SpriteRef> sprites;  ///< the pages
    fern::Ref<fern::Image> image;          ///< where the page shows
    int i = 0;                             ///< the page shown
    std::vector<std::string> captions;     ///< a text under each page (optional)
    fern::Ref<fern::Text> caption;         ///< where the caption shows

    void Next();
    void Back();

    static void Register(fern::TypeRegistry& types);

protected:
    /// The book opens on its first page.
    void OnEnable() override;

private:
    void Show();
};

}  // namespace fizz
