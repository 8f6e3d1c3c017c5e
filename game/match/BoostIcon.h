// BoostIcon: one boost button, in the level's boost strip or in a slot of the pre-play popup.
// A press arms a tap boost, applies extra moves or time at once, marks a pre-game boost as
// chosen, or opens the boost shop when the stock is empty; the badge shows the stock, a plus
// when there is none, or a check mark once chosen.
// Not here: what an armed boost does on the board and when the stock is spent (LevelManager's
// boost state), the shop popup itself.
// Depends on: the engine (interface image and text), game/match/BoostType.h; LevelManager and
// the player store in the source.
#pragma once

#include "engine/engine/Engine.h"
#include "game/match/BoostType.h"

namespace fern {
class Image;
class Text;
}  // namespace fern

namespace fizz {

class InitScript;

class BoostIcon : public fern::Cloneable<BoostIcon> {
public:
    fern::Ref<fern::Text> boostCount;  ///< shows the stock of this boost
    BoostType type = BoostType::None;
    bool check = false;  ///< chosen as a pre-game boost for the coming level

    /// The button's press.
    void ActivateBoost();
    /// Disarms this boost without spending it and unlocks the in-play buttons.
    void UnCheckBoost();
    /// Marks the boost as chosen: the check mark replaces the count.
    void Check();
    /// Clears a pre-game choice: the count is back, and neither pre-game boost is taken along.
    void InitBoost();
    /// The number shown on the badge; 0 when it shows none.
    int BoostCount() const;
    /// Opens the boost shop for `boost`.
    void OpenBoostShop(BoostType boost);
    /// Dims the button and hides its badge while another boost is armed.
    void LockBoost();
    void UnLockBoost();
    /// A locked button can still be pressed.
    bool IsLocked() const { return false; }
    /// The plus badge instead of the count when `show`.
    void ShowPlus(bool show);

    static void Register(fern::TypeRegistry& types);

protected:
    void OnEnable() override;
    void Update() override;

private:
    fern::GameObject* ShowChild(const char* path, bool show);
    // The badge's two children as ShowPlus last found them, so the per-frame refresh can see
    // that nothing changed without looking them up by name. A copy made by Instantiate still
    // names the original's children, which the check of the parents catches.
    fern::Ref<fern::GameObject> shownPlus_, shownCount_;
    // The stock and its text as last read, with the store's version and the kind they were read
    // for: the store changes far less often than once a frame.
    int stock_ = 0;
    std::string stockText_;
    const InitScript* stockFrom_ = nullptr;
    std::uint64_t stockVersion_ = 0;
    BoostType stockType_ = BoostType::None;
    bool stockRead_ = false;
    bool KeepsBadge(bool plus) const;
    fern::Image* OwnImage() const;
};

}  // namespace fizz
