// LevelManager: ingredients collected at the bottom, the flight of a collected picture to its
// goal counter, the chain's gathered stripes, and the flowers thrown by lit chain pieces.
#include <string>

#include "engine/anim/Animation.h"
#include "engine/ui/UI.h"
#include "game/board/LevelManager.h"
#include "game/board/Square.h"
#include "game/match/Item.h"
#include "game/resolve/Flower.h"

namespace fizz {

// Queues ingredients that reached the bottom row, counts what is still to collect, flies collected
// pictures to their counter and fires the extras gathered by a chain. CheckIngredient only adds to
// destroyAnyway; the next round of FallingDown does the destroying. The flight lowers the goal
// count when it starts but checks for a win or loss when it lands, and ingredientFly keeps
// FallingDown from making that check in between. Flowers come from a fixed pool in which a
// flower's own InUse state tells whether it can be thrown.
void LevelManager::CheckIngredient() {
    for (Square* cell : GetBottomRow())
        if (Item* piece = cell ? cell->item.get() : nullptr)
            if (piece->CurrentType == ItemsTypes::INGREDIENT) destroyAnyway.emplace_back(piece);
}

// A negative i takes ingredients of every kind. Otherwise the kind is read from COLOR, offset by
// 1000: i = 2 matches COLOR 1002.
std::vector<Item*> LevelManager::GetIngredients(int i) const {
    std::vector<Item*> out;
    for (Item* piece : GetItems())
        if (piece->CurrentType == ItemsTypes::INGREDIENT && (i < 0 || piece->COLOR == 1000 + i))
            out.push_back(piece);
    return out;
}

// Counts the goal's entries, not the pieces left to collect. On a COLLECT level with two entries
// of 3 and 2 this gives 2, while GetRestIngredients gives 5.
int LevelManager::GetActualIngredients() const {
    if (target == Target::COLLECT) return static_cast<int>(ingrTarget.size());
    if (target == Target::ITEMS) return static_cast<int>(collectItems.size());
    return 0;
}

int LevelManager::GetRestIngredients() const {
    int rest = 0;
    for (const CollectedIngredients& entry : ingrTarget)
        rest += entry.count;
    return rest;
}

// Gives the world point that lies under an interface element, so a board object can fly to it.
// Without a rectangle, a canvas or a main camera it falls back to the object's own position.
fern::Vector3 LevelManager::InterfaceInWorld(const fern::GameObject& object) const {
    const auto* rect = object.GetComponent<fern::RectTransform>();
    if (!rect || !fern::ResolvePlacement(object).canvas) return object.transform()->position();
    // The rectangle is laid out through its canvas for the window as it is now; its centre on
    // the screen is then taken back through the camera.
    const fern::Rect onScreen = rect->GetScreenRect();
    const fern::Vector2 centre(onScreen.x + onScreen.width * 0.5f, onScreen.y + onScreen.height * 0.5f);
    const fern::Camera* cam = fern::Camera::main(engine());
    return cam ? cam->ScreenToWorldPoint(centre) : object.transform()->position();
}

fern::Routine LevelManager::StartAnimateIngredient(fern::Ref<fern::GameObject> item, int i) {
    ingredientFly = true;
    fern::GameObject* counter = nullptr;
    if (target == Target::COLLECT || target == Target::ITEMS) {
        if (fern::GameObject* panel = ingrObject.get())
            if (fern::Transform* t = panel->transform()->Find("Ingr" + std::to_string(i)))
                counter = t->gameObject();
    } else if (target == Target::BLOCKS) {
        counter = blocksObject.get();
    } else if (target == Target::BOMBS) {
        counter = bombTargetObject.get();
    }
    // The count drops at the start of the flight, so GetRestIngredients already leaves this piece
    // out while it is in the air. The index and zero checks keep other goals and finished entries
    // untouched.
    if (!ingrTarget.empty() && i >= 0 && static_cast<std::size_t>(i) < ingrTarget.size() &&
        ingrTarget[static_cast<std::size_t>(i)].count > 0)
        --ingrTarget[static_cast<std::size_t>(i)].count;

    // Without a counter (SCORE and CAGES levels, or a panel without this entry) there is nowhere
    // to fly: the flight lands at once.
    if (counter && item) {
        const fern::Vector3 from = item->transform()->position();
        fern::Vector3 to = InterfaceInWorld(*counter);
        // Height of the path at p = 0.2, from 2 below the start to 0.5 above it, so that flights
        // differ.
        const float hop = from.y + engine().random.Range(-2.0f, 0.5f);
        const float v = engine().random.Range(0.4f, 0.6f);
        const fern::Ref<fern::GameObject> tile = counter;
        const double start = engine().time.time;
        float p = 0;
        fern::AnimationCurve curveX, curveY;
        bool aimed = false;
        // p is elapsed time times v, so the flight takes 0.5 / v seconds: about 0.83 at v = 0.6
        // and 1.25 at v = 0.4.
        while (p < 0.5f) {
            co_await fern::WaitFixedStep();
            fern::GameObject* copy = item.get();
            // The copy can be destroyed during the wait. Leaving the loop still runs the landing
            // steps below, so the flag is cleared and the goal checked.
            if (!copy) break;
            // The tile moves with the window (a resize, a turned phone): aim at where it is now.
            const fern::Vector3 before = to;
            if (const fern::GameObject* now = tile.get()) to = InterfaceInWorld(*now);
            // The curves are rebuilt only when the target moved, or on the first step. They keep
            // the original start and p, so the picture continues along the new path instead of
            // starting over.
            if (!aimed || to.x != before.x || to.y != before.y) {
                // The sideways move reaches the counter at p = 0.4, the height only at 0.5.
                curveX = fern::AnimationCurve({{0.0f, from.x}, {0.4f, to.x}});
                curveY = fern::AnimationCurve({{0.0f, from.y}, {0.5f, to.y}});
                curveY.AddKey(0.2f, hop);
                aimed = true;
            }
            p = static_cast<float>(engine().time.time - start) * v;
            copy->transform()->SetPosition(fern::Vector3(curveX.Evaluate(p), curveY.Evaluate(p), 0));
            copy->transform()->Rotate(1000.0f * static_cast<float>(engine().time.deltaTime));
        }
    }

    // Counted before CheckWinLose, so that the check already sees this bomb.
    if (target == Target::BOMBS) ++TargetBombs;
    if (fern::GameObject* copy = item.get()) engine().Destroy(copy);
    if (GameStatus == GameState::Playing) CheckWinLose();
    ingredientFly = false;
}

void LevelManager::DestroyGatheredExtraItems(Item* item) {
    if (!item) return;
    // A copy, so the loop does not depend on the member staying unchanged while lines are
    // destroyed.
    const std::vector<ItemsTypes> gathered = gatheredTypes;
    // Two or more gathered types clear a row and a column first; the loop below then adds one line
    // per entry. A single one gives just its own line.
    if (gathered.size() >= 2) {
        item->DestroyHorizontal(false);
        item->DestroyVertical(false);
    }
    for (ItemsTypes kind : gathered) {
        if (kind == ItemsTypes::HORIZONTAL_STRIPPED)
            item->DestroyHorizontal(false);
        else
            item->DestroyVertical(false);
    }
}

std::vector<Item*> LevelManager::GetAllExtraItems() const {
    std::vector<Item*> out;
    for (Item* piece : GetItems())
        if (piece->CurrentType != ItemsTypes::NONE) out.push_back(piece);
    return out;
}

// Does not reserve the flower, so the caller has to start it before asking for another.
fern::GameObject* LevelManager::GetFlowerFromPool() {
    for (const auto& entry : flowersPool)
        if (fern::GameObject* o = entry.get())
            if (Flower* f = o->GetComponent<Flower>(); f && !f->InUse()) return o;
    return nullptr;
}

bool LevelManager::CheckFlowerStillFly() const {
    for (const auto& entry : flowersPool)
        if (fern::GameObject* o = entry.get())
            if (Flower* f = o->GetComponent<Flower>(); f && f->InUse()) return true;
    return false;
}

void LevelManager::ThrowFlower(Item* from) {
    // With no piece on the board to pick, nothing is thrown and dragging is left as it was.
    if (!from || GetRandomItems(1).empty()) return;
    // Blocked even when the pool turns out to be empty; FallingDown unblocks dragging at its end.
    DragBlocked(true);
    // All flowers in the air: this one is not thrown.
    fern::GameObject* o = GetFlowerFromPool();
    if (!o) return;
    if (Flower* f = o->GetComponent<Flower>()) f->StartFly(from->transform()->position(), false);
}

}  // namespace fizz
