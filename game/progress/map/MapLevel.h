// MapLevel: one marker of the level map — its level number, whether it is locked, its stars and
// its picture, the point on the path where the character stands, and its answer to the pointer
// (a little larger while the pointer is over it, smaller while pressed, a click selects it).
// Not here: deciding what is locked or what a selection does (LevelsMap); finding which marker is
// under the pointer (LevelsMap calls the pointer handlers).
// Depends on: the engine (sprite renderer, interface text).
#pragma once

#include <string>

#include "engine/engine/Engine.h"
#include "engine/ui/UI.h"

namespace fizz {

class MapLevel : public fern::Cloneable<MapLevel> {
public:
    int Number = 0;
    bool IsLocked = false;
    int StarsCount = 0;
    /// Size factors while the pointer is over the marker and while it is pressed.
    float OverScale = 1.1f;
    float ClickScale = 0.92f;
    /// Where the character stands on the path at this level.
    fern::Ref<fern::GameObject> PathPivot;
    /// A scene loaded when the character arrives here; empty in this game.
    std::string SceneName;
    /// The marker's picture.
    fern::Ref<fern::SpriteRenderer> spriteRenderer;
    /// The number label, taken from the map's shared pool while the marker is on screen.
    fern::Ref<fern::Text> numberLabel;

    /// Takes on the stars and lock and refreshes the picture.
    void UpdateState(int starsCount, bool isLocked);
    /// Shows the picture for the stars or the locked one, and the play-next mark on the open
    /// level without stars.
    void UpdateStars();
    /// The world point where the character stands (the marker itself without a pivot).
    fern::Vector3 PathPivotPosition() const;

    // ---- the pointer: each does nothing while the map does not take clicks ----
    void OnPointerEnter();
    void OnPointerDown();
    void OnPointerExit();
    /// Released over the marker it was pressed on: back to normal size, then the level is selected.
    void OnPointerClick();
    /// Back to its normal size without selecting anything (a press that became a drag).
    void ResetScale();

    static void Register(fern::TypeRegistry& types);

protected:
    void Awake() override;

private:
    void ScaleBy(float factor);
    fern::Vector3 normalScale_ = fern::Vector3::one();
};

}  // namespace fizz
