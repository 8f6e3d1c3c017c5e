/*
 * Writes a cell's cage strength into a text and sleeps between changes. Update registers the
 * counter with its cell and pauses its own hook; Square::WakeCageCounters resumes it through
 * StrengthMoved for one more write.
 */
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
    Square* cell = square.get();
    fern::Text* label = HP.get();
    // Returning before the pause keeps the hook running, so the next frame tries again.
    if (!cell || !label) return;
    label->text = std::to_string(cell->cageHPPreview);
    cell->WatchCageCounter(this);
    PauseHook(fern::FrameHook::Update, true);
}

void Square::WatchCageCounter(Cage* counter) {
    for (const fern::Ref<Cage>& c : cageCounters_)
        if (c.get() == counter) return;
    // Refs to destroyed counters are dropped here.
    std::erase_if(cageCounters_, [](const fern::Ref<Cage>& c) { return !c; });
    cageCounters_.emplace_back(counter);
}

void Square::WakeCageCounters() {
    for (const fern::Ref<Cage>& c : cageCounters_)
        if (Cage* counter = c.get()) counter->StrengthMoved();
}

void Cage::Register(fern::TypeRegistry& types) {
    types.Register<Cage>("Cage").Field("HP", &Cage::HP).Field("square", &Cage::square);
}

}  // namespace fizz
