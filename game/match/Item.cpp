/*
 * Drives one piece from creation through its changes of look and kind. Start lets GenColor choose
 * a colour or an ingredient and begin the flight of FallingCor, or takes over a kind preset in
 * NextType and places the piece at once. Later conversions put the wanted kind in NextType and
 * call ChangeType, whose routine waits until SetAppeared reports the end of the animation before
 * it commits the kind. Update compares CurrentType with debugType, starts a conversion when they
 * differ, and sleeps until a write to either one wakes it.
 */
#include "game/match/Item.h"

#include <algorithm>

#include "engine/anim/Animation.h"
#include "engine/ui/UI.h"
#include "game/board/LevelManager.h"
#include "game/board/Square.h"
#include "game/board/StripesWrappEffect.h"
#include "game/common/SoundBase.h"

namespace fizz {

namespace {

bool IsPlain(ItemsTypes t) {
    return t == ItemsTypes::NONE;
}

// Gives null for an index outside the table, so marker colours such as 555 or 1000 need no special
// case as long as the tables are shorter than that.
template <typename T>
const T* At(const std::vector<T>& table, int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= table.size()) return nullptr;
    return &table[static_cast<std::size_t>(index)];
}

}  // namespace

// Each kind field stores its byte distance from the start of the piece, and its assignment
// subtracts that distance to find the piece and wake Update. The distance is the same in every
// Item, so it stays right when a piece is copied. Until it is set here, a write just stores the
// value.
Item::Item() {
    const char* self = reinterpret_cast<const char*>(this);
    CurrentType.at_ = static_cast<std::uint32_t>(reinterpret_cast<const char*>(&CurrentType) - self);
    debugType.at_ = static_cast<std::uint32_t>(reinterpret_cast<const char*>(&debugType) - self);
}

bool Item::IsExtraItem() const {
    return CurrentType == ItemsTypes::VERTICAL_STRIPPED || CurrentType == ItemsTypes::HORIZONTAL_STRIPPED;
}

// Without a renderer or a matching entry, the sprite on show stays as it is.
void Item::SetSprite(const std::vector<fern::SpriteRef>& table, int index) {
    if (!sprRenderer) return;
    if (const fern::SpriteRef* s = At(table, index)) sprRenderer->sprite = *s;
}

void Item::SetColor(int col) {
    COLOR = col;
    colorChosen_ = true;
    SetSprite(items, col);
}

// Fills only the references that are still empty, so those set with the template are kept.
void Item::Awake() {
    if (!anim) anim = GetComponent<fern::Animator>();
    if (!sprRenderer)
        if (fern::Transform* t = transform()->Find("Sprite"))
            sprRenderer = t->gameObject()->GetComponent<fern::SpriteRenderer>();
}

void Item::Start() {
    falling = true;
    LevelManager* lm = LevelManager::THIS;
    if (lm) ingredientItems = lm->ingrediendSprites;
    const bool preset = NextType != ItemsTypes::NONE;
    GenColor(-1, false);
    if (preset) {
        // Both kinds are written together; if debugType kept its old value, Update would see a
        // difference during play and start a conversion of its own.
        CurrentType = debugType = NextType;
        NextType = ItemsTypes::NONE;
        if (Square* s = square.get())
            transform()->SetPosition(s->transform()->position() + fern::Vector3(0, 0, -0.2f));
        falling = false;
        // A striped piece is drawn plain with its stripes laid over it, also when it is born so.
        if (IsExtraItem()) StripeEffect(CurrentType, false);
    }
    // The idle breathing starts from these values and moves them, so they are taken from the
    // transform before it can run.
    xScale = transform()->localScale.x;
    yScale = transform()->localScale.y;
    // GenColor above may have turned the piece into an ingredient, so this test has to come after
    // it.
    if (CurrentType == ItemsTypes::INGREDIENT) {
        auto prefab = engine().resources.LoadPrefab("Prefabs/arrow_ingredients");
        if (!prefab.ok()) {
            engine().log.Error(prefab.error().message);
        } else if (auto arrow = engine().resources.Instantiate(**prefab, transform()); arrow.ok()) {
            (*arrow)->transform()->localPosition = fern::Vector3(0.66f, -0.53f, 0);
            (*arrow)->transform()->localScale = fern::Vector3(0.6f, 0.6f, 0.6f);
        }
    }
}

// Avoids the colours of the left, right and lower neighbours, then takes one of three ways out: a
// preset special kind gets its look and no flight, a collecting level may turn the piece into an
// ingredient, and otherwise a plain piece starts falling. Without a level or a cell nothing
// changes.
void Item::GenColor(int exceptColor, bool onlyNONEType) {
    LevelManager* lm = LevelManager::THIS;
    Square* sq = square.get();
    if (!lm || !sq) return;
    const int col = sq->col, row = sq->row;
    auto& random = engine().random;

    // The colour of a neighbour to avoid, or -1 when it does not restrict the choice.
    auto colourOf = [&](const Square* s, bool (Square::*passes)() const) {
        if (!s || !(s->*passes)()) return -1;
        const Item* it = s->item.get();
        if (!it || it == this || !it->colorChosen_) return -1;
        return it->COLOR;
    };
    const int left = col >= 2 ? colourOf(lm->GetSquare(col - 1, row), &Square::CanGoInto) : -1;
    const int right = col < lm->maxCols - 1 ? colourOf(lm->GetSquare(col + 1, row), &Square::CanGoOut) : -1;
    const int below = row < lm->maxRows ? colourOf(lm->GetSquare(col, row + 1), &Square::CanGoOut) : -1;

    // With colorLimit 5, a left neighbour of colour 1 and a lower one of colour 3, the candidates
    // are 0, 2 and 4, and a draw from 0 to 2 picks among them.
    std::vector<int> candidates;
    for (int c = 0; c < lm->colorLimit; ++c)
        if (c != exceptColor && c != left && c != right && c != below) candidates.push_back(c);
    // This draw stands only if the neighbours rule out every colour, for example 0, 1 and 2 with
    // colorLimit 3; the piece then repeats a neighbour's colour.
    int chosen = random.Range(0, lm->colorLimit);
    if (!candidates.empty())
        chosen = candidates[static_cast<std::size_t>(random.Range(0, static_cast<int>(candidates.size())))];

    lm->lastRandColor = chosen;
    SetSprite(items, chosen);

    // Special looks are picked by the COLOR the piece already holds; the colour drawn above is not
    // stored in this branch. CurrentType is left to the caller, as Start does after this returns.
    if (!IsPlain(NextType)) {
        switch (NextType) {
            case ItemsTypes::VERTICAL_STRIPPED:
                if (const StripedItem* s = At(stripedItems, COLOR); s && sprRenderer)
                    sprRenderer->sprite = s->vertical;
                break;
            case ItemsTypes::HORIZONTAL_STRIPPED:
                if (const StripedItem* s = At(stripedItems, COLOR); s && sprRenderer)
                    sprRenderer->sprite = s->horizontal;
                break;
            case ItemsTypes::PACKAGE:
                SetSprite(packageItems, COLOR);
                break;
            case ItemsTypes::CHOCOBOMB:
                SetSprite(ChocoBombItems, 0);
                break;
            default:
                break;
        }
        colorChosen_ = true;
        return;
    }

    if (lm->target == Target::COLLECT) {
        // NumIngredients may still hold its default when no level was read: never look past
        // the real goal entries.
        const int entries = std::min(lm->NumIngredients, static_cast<int>(lm->ingrTarget.size()));
        for (int i = 0; i < entries; ++i) {
            int onBoard = 0, ofThisKind = 0;
            for (const Item* it : lm->GetItems()) {
                if (it->CurrentType != ItemsTypes::INGREDIENT) continue;
                ++onBoard;
                if (it->COLOR == 1000 + i) ++ofThisKind;
            }
            const int wanted = lm->ingrTarget[static_cast<std::size_t>(i)].count;
            // The chance falls as ingredients gather: one in 10 with none on the board, one in 30
            // with two. The bottom row gets none, and a kind stops appearing once the board holds
            // as many as the goal still counts.
            if (random.Range(0, 10 + 10 * onBoard) == 0 && row + 1 < lm->maxRows && !onlyNONEType &&
                wanted >= 1 && ofThisKind < wanted) {
                SetIngr(i);
                return;
            }
        }
    }
    StartRoutine(FallingCor(sq, true));
    const fern::SpriteRef current = sprRenderer ? sprRenderer->sprite : nullptr;
    const auto found = std::find(items.begin(), items.end(), current);
    // COLOR follows the sprite on show, not the draw. If 5 was drawn but the table has four
    // entries, the sprite did not change; should it be entry 0, COLOR becomes 0. The draw counts
    // only when the sprite is not in the table.
    COLOR = current && found != items.end() ? static_cast<int>(found - items.begin()) : chosen;
    colorChosen_ = true;
}

void Item::SetIngr(int i) {
    LevelManager* lm = LevelManager::THIS;
    if (Square* sq = square.get()) StartRoutine(FallingCor(sq, true));
    // Entry 2 gives 1002, outside the range of normal colours, so it never blocks a candidate when
    // a neighbour chooses. GenColor counts ingredients on the board by this same code.
    COLOR = 1000 + i;
    colorChosen_ = true;
    CurrentType = ItemsTypes::INGREDIENT;
    if (lm && sprRenderer)
        if (const CollectedIngredients* e = At(lm->ingrTarget, i)) sprRenderer->sprite = e->sprite;
}

// An inactive piece starts no routine, and NextType keeps its request.
void Item::ChangeType() {
    if (!gameObject() || !gameObject()->activeInHierarchy()) return;
    StartRoutine(ChangeTypeCor());
}

// Works in two halves around the wait: first the stripes, scale, trigger and sound, then the new
// sprite and the kind itself. Until the second half, CurrentType still reports the old kind.
fern::Routine Item::ChangeTypeCor() {
    switch (NextType) {
        case ItemsTypes::HORIZONTAL_STRIPPED:
        case ItemsTypes::VERTICAL_STRIPPED:
            StripeEffect(NextType, true);
            break;
        case ItemsTypes::CHOCOBOMB:
            // Set before the wait, so from here on the piece no longer matches any normal colour,
            // though its kind is not yet CHOCOBOMB.
            COLOR = 555;
            break;
        case ItemsTypes::BOMB:
            xScale /= 2;
            yScale /= 2;
            transform()->localScale = transform()->localScale / 1.5f;
            break;
        default:
            break;
    }
    if (NextType != ItemsTypes::NONE && NextType != ItemsTypes::INGREDIENT) {
        if (anim) anim->SetTrigger("appear");
        if (SoundBase* sound = SoundBase::Instance) sound->PlaySound(sound->appearStipedColorBomb);
    }
    // SetAppeared ends this loop. The flag is not cleared here, so a piece that has already
    // appeared passes straight through on a later conversion.
    while (!appeared)
        co_await fern::WaitFixedStep();
    // NextType may have been rewritten during the wait, so it is read afresh; NONE means there is
    // nothing left to commit.
    if (NextType == ItemsTypes::NONE) co_return;
    switch (NextType) {
        case ItemsTypes::PACKAGE:
            SetSprite(packageItems, COLOR);
            break;
        case ItemsTypes::CHOCOBOMB:
            SetSprite(ChocoBombItems, 0);
            break;
        case ItemsTypes::BOMB:
            SetSprite(bombItems, COLOR);
            SetupBomb();
            break;
        default:
            break;
    }
    // Writing both kinds keeps them equal, so Update does not take the finished conversion for a
    // new request. NextType is cleared last because it is the source of both.
    debugType = CurrentType = NextType;
    NextType = ItemsTypes::NONE;
}

// Hangs the stripes under the "Sprite" child so that they move and scale with it. The flash is for
// conversions; a piece born striped passes false. A prefab that fails to load or build is logged,
// and the piece stays without stripes.
void Item::StripeEffect(ItemsTypes kind, bool flash) {
    fern::Transform* spriteChild = transform()->Find("Sprite");
    if (!spriteChild) return;
    auto prefab = engine().resources.LoadPrefab("Prefabs/StripeEffect");
    if (!prefab.ok()) {
        engine().log.Error(prefab.error().message);
        return;
    }
    auto built = engine().resources.Instantiate(**prefab, spriteChild);
    if (!built.ok()) {
        engine().log.Error(built.error().message);
        return;
    }
    fern::GameObject* fx = *built;
    fx->transform()->localScale = fern::Vector3(1, 1, 1);
    fx->transform()->localPosition = fern::Vector3(0, 0, 0);
    auto* spriteRenderer = spriteChild->gameObject()->GetComponent<fern::SpriteRenderer>();
    if (auto* wrap = fx->GetComponent<StripesWrappEffect>()) wrap->itemSprite = spriteRenderer;
    // Only the horizontal kind is turned, so the prefab has to be drawn with vertical stripes.
    if (kind == ItemsTypes::HORIZONTAL_STRIPPED)
        fx->transform()->SetLocalEulerAngles(fern::Vector3(0, 0, 90));
    if (spriteRenderer) spriteRenderer->sortingOrder = 3;
    if (!flash) return;
    if (fern::GameObject* effect = engine().resources.Instantiate(appearingEffect, transform()->position()))
        engine().Destroy(effect, 2);
}

void Item::SetupBomb() {
    if (anim) anim->SetBool("package_idle", true);
    if (fern::GameObject* label = engine().resources.Instantiate(timerTextTemplate, transform())) {
        label->transform()->localPosition = fern::Vector3(1.5f, -0.8f, 0);
        label->transform()->localScale = fern::Vector3(1, 1, 1);
        if (label->transform()->childCount() > 0)
            timerText = label->transform()->GetChild(0)->gameObject()->GetComponent<fern::Text>();
    }
    // A count already set, for example from the piece's data, is kept; a value below 1 takes the
    // level's default.
    if (bombTimer < 1 && LevelManager::THIS) bombTimer = LevelManager::THIS->bombTimer;
    if (fern::GameObject* wick = engine().resources.Instantiate(wickBurningTemplate, transform())) {
        wick->transform()->localPosition = fern::Vector3(0.69f, 0.85f, 0);
        wick->transform()->localScale = fern::Vector3(0.2f, 0.2f, 0.2f);
    }
}

void Item::AwakeItem() {
    awaken = true;
    if (anim) anim->SetTrigger("Idle");
    // A bomb keeps its sprite and shows the light marker instead, which is why SleepItem does not
    // restore a plain sprite for it.
    if (CurrentType == ItemsTypes::BOMB)
        SetLight();
    else
        SetSprite(itemsAnimation, COLOR);
}

void Item::SleepItem() {
    awaken = false;
    if (!anim) return;
    anim->SetTrigger("IdleStop");
    if (CurrentType != ItemsTypes::BOMB) SetSprite(items, COLOR);
    if (fern::GameObject* l = light.get()) l->SetActive(false);
}

void Item::SetLight() {
    if (!light) {
        fern::GameObject* l = engine().resources.Instantiate(bombSelection, transform());
        if (!l) return;
        l->name = "BombSelection";
        l->transform()->localPosition = fern::Vector3(0, 0, 0);
        // The size is fixed when the marker is created; later calls merely switch the same object
        // back on.
        const float s = CurrentType == ItemsTypes::BOMB ? 3.6f : 2.0f;
        l->transform()->localScale = fern::Vector3(s, s, s);
        light = l;
    }
    light->SetActive(true);
}

void Item::SetAppeared() {
    appeared = true;
    // NextType still names the kind being taken, since the waiting conversion clears it only after
    // this call. A piece turning into a bomb therefore does not start breathing.
    if (NextType != ItemsTypes::BOMB) StartIdleAnim();
    // Called while a conversion still waits for this very moment, so the kind being taken
    // counts as well as the kind held.
    if (anim && (CurrentType == ItemsTypes::PACKAGE || NextType == ItemsTypes::PACKAGE))
        anim->SetBool("package_idle", true);
}

void Item::StartIdleAnim() {
    StartRoutine(AnimIdleStart());
}

// Lets the piece breathe without end: with xScale 1 the width shrinks to about 0.95 and returns to
// about 1 while the height moves the opposite way. Limits are tested before each move, so a value
// can pass them by one step at most, and the turn itself takes one step without movement.
fern::Routine Item::AnimIdleStart() {
    const float lower = xScale - 0.05f, upper = xScale;
    // Drawn from the cosmetic generator, so the breathing does not use up draws from the one that
    // decides colours and ingredients.
    const float speed = engine().cosmetic.Range(0.02f, 0.07f);
    bool shrinking = true;
    while (true) {
        co_await fern::WaitFixedStep();
        const auto dt = static_cast<float>(engine().time.deltaTime);
        if (shrinking) {
            if (xScale <= lower) {
                shrinking = false;
            } else {
                xScale -= dt * speed;
                yScale += dt * speed;
            }
        } else {
            if (xScale >= upper) {
                shrinking = true;
            } else {
                xScale += dt * speed;
                yScale -= dt * speed;
            }
        }
        transform()->localScale = fern::Vector3(xScale, yScale, 1);
    }
}

void Item::Update() {
    // Ingredients are left out because SetIngr writes CurrentType alone, which leaves the two
    // kinds different on purpose.
    if (CurrentType != ItemsTypes::INGREDIENT && debugType != CurrentType && LevelManager::THIS &&
        LevelManager::THIS->gameStatus() == GameState::Playing) {
        NextType = debugType;
        ChangeType();
    }
    // A bomb never reaches the pause below, as its label has to follow bombTimer. Kinds that
    // differ while the game is not Playing also keep the check awake, so the conversion starts
    // once play resumes.
    if (CurrentType == ItemsTypes::BOMB) {
        if (fern::Text* label = timerText.get()) label->text = std::to_string(bombTimer);
    } else if (CurrentType == ItemsTypes::INGREDIENT || debugType == CurrentType) {
        // Nothing to do until one of the two kinds is written, which wakes this check.
        PauseHook(fern::FrameHook::Update, true);
    }
}

// Moves the piece along a straight line from its present position to a point fixed at the start; a
// target that moves later is not followed. Progress comes from elapsed time multiplied by a speed
// that grows by 0.2 per step. With a distance of 4, 0.2 s elapsed and v at 12, covered is 2.4 and
// f is 0.6.
fern::Routine Item::FallingCor(Square* _square, bool animate) {
    falling = true;
    fern::Ref<Square> target = _square;
    const double t0 = engine().time.time;
    const fern::Vector3 p0 = transform()->position();
    float v = 10;
    if (!target) {
        falling = false;
        co_return;
    }
    const fern::Vector3 cell = target->transform()->position();
    const fern::Vector3 end = cell + fern::Vector3(0, 0, -0.2f);
    const float d = fern::Vector3::Distance(p0, cell);
    // So short a way ends at once, without moving the piece, playing a sound or firing the
    // trigger. It also guarantees that d is above zero in the division below.
    if (d <= kLandedDistance) {
        falling = false;
        justCreatedItem = false;
        co_return;
    }
    while (true) {
        v += 0.2f;
        const float covered = static_cast<float>(engine().time.time - t0) * v;
        const float f = covered / d;
        transform()->SetPosition(fern::Vector3::Lerp(p0, end, f));
        co_await fern::WaitFixedStep();
        // The piece stops counting as falling after 30 percent of the way, well before it arrives;
        // code that needs the landing itself cannot rely on this flag.
        if (f > 0.3f) falling = false;
        if (f >= 1) break;
    }
    if (animate) {
        if (anim) anim->SetTrigger("stop");
        if (SoundBase* sound = SoundBase::Instance) sound->PlaySoundsRandom(sound->drop);
    }
    falling = false;
    justCreatedItem = false;
}

// The strings are the names by which data and animations reach these members, so renaming one
// means changing its users too.
void Item::Register(fern::TypeRegistry& types) {
    types.Register<Item>("Item")
        .Field("items", &Item::items)
        .Field("itemsAnimation", &Item::itemsAnimation)
        .Field("stripedItems", &Item::stripedItems)
        .Field("packageItems", &Item::packageItems)
        .Field("ChocoBombItems", &Item::ChocoBombItems)
        .Field("bombItems", &Item::bombItems)
        .Field("ingredientItems", &Item::ingredientItems)
        .Field("sprRenderer", &Item::sprRenderer)
        .Field("NextType", &Item::NextType)
        .Field("CurrentType", &Item::CurrentType)
        .Field("debugType", &Item::debugType)
        .Field("COLOR", &Item::COLOR)
        .Field("timerTextTemplate", &Item::timerTextTemplate)
        .Field("bombTimer", &Item::bombTimer)
        .Field("bombSelection", &Item::bombSelection)
        .Field("wickBurningTemplate", &Item::wickBurningTemplate)
        .Field("appearingEffect", &Item::appearingEffect)
        .Method("SetAppeared", &Item::SetAppeared)
        .Method("StartIdleAnim", &Item::StartIdleAnim);
}

}  // namespace fizz

namespace fern {
// Stops at the first member that fails, so the horizontal sprite may already be filled in when the
// vertical one is rejected.
Result<void> FieldCodec<fizz::StripedItem>::Read(const Json& j, fizz::StripedItem& v, LoadContext& ctx) {
    if (!j.is_object()) return ctx.Fail("expected {\"horizontal\": sprite, \"vertical\": sprite}");
    if (auto r = ReadMember(j, "horizontal", v.horizontal, ctx); !r.ok()) return r;
    return ReadMember(j, "vertical", v.vertical, ctx);
}
}  // namespace fern
