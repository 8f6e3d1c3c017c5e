#include "game/resolve/Cage.h"

#include <string>

#include "engine/ui/UI.h"
#include "game/board/Square.h"

namespace fizz {

void Cage::Start() {
    if (fern::Transform* parent = transform()->parent())
        square = parent->gameObject()->GetComponent<Square>();
}

void Cage::Update() {
    const Square* cell = square.get();
    fern::Text* label = HP.get();
    if (!cell || !label) return;
    label->text = std::to_string(cell->cageHPPreview);
}

void Cage::Register(fern::TypeRegistry& types) {
    types.Register<Cage>("Cage").Field("HP", &Cage::HP).Field("square", &Cage::square);
}

}  // namespace fizz
