/*
 * Runs a boost button: its badge, its press and its locked look. Update copies the player store's
 * stock into the label, and ActivateBoost reads the number back from that label to choose between
 * the shop and using the boost. Tap boosts are armed through the level manager, while the two
 * pre-game boosts set counters there and show a check mark. InitBoost undoes such a choice.
 */
#include "game/match/BoostIcon.h"

#include <charconv>
#include <string_view>

#include "engine/ui/UI.h"
#include "game/board/LevelManager.h"
#include "game/common/SoundBase.h"
#include "game/progress/InitScript.h"

namespace fizz {

namespace {

// Pre-game boosts are chosen for the coming level and are never armed for a tap.
bool IsPreGame(BoostType t) {
    return t == BoostType::Stripes || t == BoostType::Colorful_bomb;
}

// The length decides at once where a text's == would count the letters, and the letters are
// compared in place (the badge is checked every frame).
bool Named(const fern::GameObject& go, std::string_view name) {
    const std::string& n = go.name;
    return n.size() == name.size() && std::char_traits<char>::compare(n.data(), name.data(), name.size()) == 0;
}

}  // namespace

fern::Image* BoostIcon::OwnImage() const {
    return GetComponent<fern::Image>();
}

// Returns the child found under the path, or null when there is none, so callers can switch
// optional parts without checking first.
fern::GameObject* BoostIcon::ShowChild(const char* path, bool show) {
    fern::Transform* t = transform()->Find(path);
    if (!t) return nullptr;
    t->gameObject()->SetActive(show);
    return t->gameObject();
}

void BoostIcon::OnEnable() {
    // The placeholder of the armed-boost state sits on the camera, which must never hide.
    if (gameObject()->name == "Main Camera") return;
    const LevelManager* lm = LevelManager::THIS;
    if (!lm) return;
    if (lm->gameStatus() == GameState::Map) ShowChild("Indicator/Count/Check", false);
    // With in-app purchases off, the button hides itself as soon as it is enabled.
    if (!lm->enableInApps) gameObject()->SetActive(false);
}

void BoostIcon::Update() {
    fern::Text* label = boostCount.get();
    if (!label) return;
    const InitScript* init = InitScript::Instance;
    const std::uint64_t version = init ? init->StoreVersion() : 0;
    // The store is read again only if nothing was read yet, or the store object, its version or
    // this icon's type changed. Without a store the stock counts as 0.
    if (!stockRead_ || init != stockFrom_ || version != stockVersion_ || type != stockType_) {
        stock_ = init ? init->GetBoost(type) : 0;
        stockText_ = std::to_string(stock_);
        stockFrom_ = init;
        stockVersion_ = version;
        stockType_ = type;
        stockRead_ = true;
    }
    if (label->text != stockText_) label->SetText(stockText_);
    // A chosen icon is left alone, since its check mark sits inside the count badge that ShowPlus
    // could hide.
    if (!check && !KeepsBadge(stock_ < 1)) ShowPlus(stock_ < 1);
}

// True only if the remembered children already show the wanted state and still sit under this
// icon's own Indicator with their expected names. For a stock of 0, plus is true, so Plus must be
// active and Count inactive; otherwise ShowPlus looks both up again.
bool BoostIcon::KeepsBadge(bool plus) const {
    const fern::GameObject* p = shownPlus_.get();
    const fern::GameObject* c = shownCount_.get();
    if (!p || !c || p->activeSelf() != plus || c->activeSelf() == plus) return false;
    const fern::Transform* indicator = p->transform()->parent();
    return indicator && indicator == c->transform()->parent() && indicator->parent() == transform() &&
           Named(*indicator->gameObject(), "Indicator") && Named(*p, "Plus") && Named(*c, "Count");
}

void BoostIcon::ActivateBoost() {
    LevelManager* lm = LevelManager::THIS;
    if (!lm) return;
    // A second press on the armed boost disarms it. This comes before the stock check, so it works
    // whatever the badge says.
    if (lm->ActivatedBoost() == this) {
        UnCheckBoost();
        return;
    }
    if (check) return;
    if (lm->gameStatus() != GameState::Playing && lm->gameStatus() != GameState::Map) return;
    if (BoostCount() < 1) {
        OpenBoostShop(type);
        return;
    }
    // A tap boost is armed only while dragging is not blocked; otherwise the press does nothing
    // more.
    if (!IsPreGame(type) && !lm->DragBlocked()) lm->ActivatedBoost(this);
    if (type == BoostType::Colorful_bomb) {
        lm->BoostColorfullBomb = 1;
        Check();
    }
    if (type == BoostType::Stripes) {
        // The choice is stored as a count on the level manager: 2 for stripes, 1 for the colour
        // bomb above. The stock is not reduced here.
        lm->BoostStriped = 2;
        Check();
    }
}

void BoostIcon::UnCheckBoost() {
    LevelManager* lm = LevelManager::THIS;
    if (!lm) return;
    lm->activatedBoost = nullptr;
    lm->UnLockBoosts();
}

void BoostIcon::Check() {
    check = true;
    ShowChild("Indicator/Count/Check", true);
    ShowChild("Indicator/Count/Count", false);
}

void BoostIcon::InitBoost() {
    ShowChild("Indicator/Count/Check", false);
    ShowChild("Indicator/Count/Count", true);
    if (LevelManager* lm = LevelManager::THIS) {
        // Both counts are cleared whatever this icon's type is.
        lm->BoostColorfullBomb = 0;
        lm->BoostStriped = 0;
    }
    check = false;
}

int BoostIcon::BoostCount() const {
    const fern::Text* label = boostCount.get();
    if (!label) return 0;
    int value = 0;
    const std::string& t = label->text;
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), value);
    // The whole label must be a number that fits an int: "12" gives 12, while "3x", "+3", an empty
    // text or an overflowing number give 0, which ActivateBoost treats as no stock.
    return ec == std::errc() && end == t.data() + t.size() ? value : 0;
}

void BoostIcon::OpenBoostShop(BoostType boost) {
    if (SoundBase* sound = SoundBase::Instance) sound->PlaySound(sound->click);
    fern::GameObject* canvas = engine().Find("CanvasGlobal");
    fern::Transform* shop = canvas ? canvas->transform()->Find("BoostShop") : nullptr;
    if (!shop) return;
    // The shop is reached by method name, so this code needs no shop type; the boost travels as
    // its integer, for example 3 for Bomb.
    for (const auto& c : shop->gameObject()->components())
        if (const fern::ClassInfo* info = c->classInfo())
            info->Invoke(*c, "SetBoost", static_cast<int>(boost));
}

void BoostIcon::LockBoost() {
    if (fern::Image* image = OwnImage()) image->color.a = 0.5f;
    ShowChild("Indicator", false);
}

void BoostIcon::UnLockBoost() {
    // Locking changes only the alpha, but unlocking resets the whole colour to white, so a tint
    // set on the image is lost.
    if (fern::Image* image = OwnImage()) image->color = fern::Color::white();
    ShowChild("Indicator", true);
}

void BoostIcon::ShowPlus(bool show) {
    // Both lookups are remembered for KeepsBadge; a missing child is stored as null and makes the
    // next refresh look again.
    shownPlus_ = ShowChild("Indicator/Plus", show);
    shownCount_ = ShowChild("Indicator/Count", !show);
}

void BoostIcon::Register(fern::TypeRegistry& types) {
    // In a scene file "type" names the component's class, so the boost is set as "boostType".
    types.Register<BoostIcon>("BoostIcon")
        .Field("boostCount", &BoostIcon::boostCount)
        .Field("boostType", &BoostIcon::type)
        .Field("check", &BoostIcon::check)
        .Method("ActivateBoost", &BoostIcon::ActivateBoost)
        .Method("UnCheckBoost", &BoostIcon::UnCheckBoost)
        .Method("Check", &BoostIcon::Check)
        .Method("InitBoost", &BoostIcon::InitBoost)
        .Method("OpenBoostShop", &BoostIcon::OpenBoostShop)
        .Method("LockBoost", &BoostIcon::LockBoost)
        .Method("UnLockBoost", &BoostIcon::UnLockBoost)
        .Method("ShowPlus", &BoostIcon::ShowPlus);
}

}  // namespace fizz
