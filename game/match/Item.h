// Item: one playable piece on a cell — its colour, its kind and the kind it is turning into,
// its looks (plain, selected, striped, package, colour bomb, timed bomb, ingredient), the
// light marker, the idle breathing and the flight into its cell.
// Not here: destruction and special effects, the drop pass and the slide, bomb ticking
// (resolution code adds those to this class).
// Depends on: the engine (animator, tweens, interface text), game/board (LevelManager, Square).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/engine/Engine.h"
#include "game/board/BoardTypes.h"

namespace fern {
class Animator;
class Text;
}  // namespace fern

namespace fizz {

class Square;
class Item;

/// A piece's kind as the piece's per-frame check sees it: reads as an ItemsTypes, and a write
/// wakes the check, which rests while the kind held and the editable kind agree. It lives only
/// inside an Item (copied only with it): read it into an ItemsTypes to keep a value.
class ItemKind {
public:
    operator ItemsTypes() const { return value_; }
    ItemKind& operator=(ItemsTypes value);
    ItemKind& operator=(const ItemKind& other) { return *this = other.value_; }

private:
    friend class Item;
    explicit ItemKind(ItemsTypes value) : value_(value) {}
    ItemKind(const ItemKind&) = default;
    ItemsTypes value_;
    std::uint32_t at_ = 0;  // how far before this field its piece begins; 0 until the piece sets it
};

/// Striped sprites of one colour.
struct StripedItem {
    fern::SpriteRef horizontal = nullptr;
    fern::SpriteRef vertical = nullptr;
};

class Item : public fern::Cloneable<Item> {
public:
    Item();

    // ---- looks, set with the piece's template ----
    std::vector<fern::SpriteRef> items;           ///< plain sprite per colour
    std::vector<fern::SpriteRef> itemsAnimation;  ///< selected look per colour
    std::vector<StripedItem> stripedItems;
    std::vector<fern::SpriteRef> packageItems;
    std::vector<fern::SpriteRef> ChocoBombItems;  ///< entry 0 is used
    std::vector<fern::SpriteRef> bombItems;
    std::vector<fern::SpriteRef> ingredientItems;  ///< taken from the board controller on start
    fern::Ref<fern::SpriteRenderer> sprRenderer;

    // ---- state ----
    fern::Ref<Square> square;  ///< the cell the piece belongs to
    bool falling = false;      ///< moving towards its cell
    ItemsTypes NextType = ItemsTypes::NONE;
    ItemKind CurrentType{ItemsTypes::NONE};
    ItemKind debugType{ItemsTypes::NONE};  ///< editable mirror of CurrentType
    int COLOR = 0;                            ///< 0.. colours, 555 colour bomb, 1000 + i ingredient i
    fern::Ref<fern::Animator> anim;
    bool destroying = false;
    bool appeared = false;
    bool animationFinished = false;
    bool justCreatedItem = false;
    float xScale = 0, yScale = 0;  ///< resting scale, moved by the idle breathing
    fern::Template timerTextTemplate;
    fern::Ref<fern::Text> timerText;
    int bombTimer = 0;  ///< moves left before the bomb goes off
    fern::Template bombSelection;
    fern::Ref<fern::GameObject> light;
    fern::Template wickBurningTemplate;
    bool awaken = false;
    fern::Template appearingEffect;
    bool extraChecked = false;

    int color() const { return COLOR; }
    void color(int value) { COLOR = value; }
    ItemsTypes currentType() const { return CurrentType; }
    void currentType(ItemsTypes value) { CurrentType = value; }
    ItemsTypes nextType() const { return NextType; }
    void nextType(ItemsTypes value) { NextType = value; }

    /// Chooses the colour of a new piece (or makes it an ingredient) and starts its flight.
    void GenColor(int exceptColor = -1, bool onlyNONEType = false);
    /// Makes the piece ingredient i of the level's goal entries.
    void SetIngr(int i);
    /// Sets the colour and the plain sprite of that colour.
    void SetColor(int col);
    /// Starts the conversion of the piece into its NextType.
    void ChangeType();
    /// Dresses the piece as a timed bomb: counter label and burning wick.
    void SetupBomb();
    /// Enters the selected look (the piece joins the chain being drawn).
    void AwakeItem();
    /// Leaves the selected look.
    void SleepItem();
    /// Shows the light marker, creating it once.
    void SetLight();
    /// Called by the piece's "appear" animation at its end.
    void SetAppeared();
    /// Starts the idle breathing.
    void StartIdleAnim();
    /// A striped piece.
    bool IsExtraItem() const;
    /// The timed flight from where the piece is drawn to `_square`.
    fern::Routine FallingCor(Square* _square, bool animate);

    static void Register(fern::TypeRegistry& types);

protected:
    void Awake() override;
    void Start() override;
    void Update() override;

private:
    friend class ItemKind;
    // A kind was written: the per-frame check looks again.
    void KindWritten() {
        if (HookPaused(fern::FrameHook::Update)) PauseHook(fern::FrameHook::Update, false);
    }
    fern::Routine ChangeTypeCor();
    fern::Routine AnimIdleStart();
    void StripeEffect(ItemsTypes kind, bool flash);
    void SetSprite(const std::vector<fern::SpriteRef>& table, int index);
    bool colorChosen_ = false;  // a neighbour that has not chosen yet restricts nobody

    // ==== Resolution: destruction, special effects and gravity (game/resolve/ItemDestroy.cpp,
    // game/resolve/ItemFall.cpp) ====
public:
    /// Starts the destruction of this piece: marks it, empties its cell at once and runs its exit
    /// (DestroyCor) from this frame on. `showScore` grants the points of a piece; `directly`
    /// makes a striped piece fire its own line at the end. `anim_name` and `explEffect` are
    /// accepted and change nothing. Ignored while the piece is destroying or inactive.
    void DestroyItem(bool showScore = false, const std::string& anim_name = "", bool explEffect = false,
                     bool directly = false);
    /// Starts the striped fire along this piece's row / column; with `boost` the piece stays.
    void DestroyHorizontal(bool boost = false);
    void DestroyVertical(bool boost = false);
    /// The striped fire itself; start it on this piece (StartRoutine).
    fern::Routine DestroyStrippedCor(bool boost, bool horrizontal);
    /// The package blast over the nine cells around this piece's cell.
    void DestroyPackage();
    /// Destroys every piece of colour `p` on the board.
    void DestroyColor(int p);
    /// Resolves the colour bomb `item1` against the partner `item2`.
    void CheckChocoBomb(Item* item1, Item* item2);
    /// Removes the piece quietly: its cell empties at once, it fades for 1 s, no score or goal.
    void SmoothDestroy();
    /// Sets the animation trigger `anim_name`.
    void PlayDestroyAnimation(const std::string& anim_name);
    /// The explosion of this piece has played (called through the explosion's animation).
    void SetAnimationDestroyingFinished();
    /// True once SmoothDestroy has started: the piece has left its cell and fades out.
    bool leaving() const { return leaving_; }

    /// Hands the piece to `_square`: the cell takes it, the old cell lets it go.
    void CheckNeedToFall(Square* _square);
    /// Starts the flight to the piece's cell unless it is already flying.
    void StartFalling();
    /// Tries the diagonal slide, down-right first, then down-left; true when the piece moved.
    bool GetNearEmptySquares();

private:
    static constexpr float kLandedDistance = 0.5f;  // a flight this short ends before its first step
    fern::Routine DestroyCor(bool showScore, bool directly);
    fern::Routine SmoothDestroyCor();
    void ShowExplosion();
    void ShowFirework();
    bool leaving_ = false;

    // ==== Timed bombs (game/resolve/LevelManagerBombs.cpp) ====
public:
    /// One move has ended: the count drops by one; a bomb reaching 0 while Playing ends the level
    /// through its failure animation.
    void BombTick();
    /// End of the failure animation: the level is lost.
    void BombFailedAnimCallBack();
};

inline ItemKind& ItemKind::operator=(ItemsTypes value) {
    value_ = value;
    if (at_) reinterpret_cast<Item*>(reinterpret_cast<char*>(this) - at_)->KindWritten();
    return *this;
}

}  // namespace fizz

namespace fern {
/// As the kind it holds.
template <>
struct FieldCodec<fizz::ItemKind> {
    static Result<void> Read(const Json& j, fizz::ItemKind& v, LoadContext& ctx) {
        fizz::ItemsTypes value = v;
        auto r = FieldCodec<fizz::ItemsTypes>::Read(j, value, ctx);
        if (r.ok()) v = value;
        return r;
    }
};
/// {"horizontal": sprite, "vertical": sprite}
template <>
struct FieldCodec<fizz::StripedItem> {
    static Result<void> Read(const Json& j, fizz::StripedItem& v, LoadContext& ctx);
};
}  // namespace fern
