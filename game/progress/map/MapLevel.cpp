/*
 * Turns a marker's lock and star count into a picture from the map's shared sprite list, and
 * pointer events into size changes and a level selection. UpdateState stores the values and then
 * refreshes through UpdateStars, which also moves the map's single play-next mark. The pointer
 * handlers first ask LevelsMap whether clicks are taken, and resizing goes through ScaleBy, which
 * relies on the scale remembered in Awake.
 */
#include "game/progress/map/MapLevel.h"

#include <algorithm>

#include "game/progress/map/LevelsMap.h"

namespace fizz {

void MapLevel::Awake() {
    normalScale_ = transform()->localScale;
}

fern::Vector3 MapLevel::PathPivotPosition() const {
    if (fern::GameObject* pivot = PathPivot.get()) return pivot->transform()->position();
    return transform()->position();
}

void MapLevel::UpdateState(int starsCount, bool isLocked) {
    StarsCount = starsCount;
    IsLocked = isLocked;
    UpdateStars();
}

void MapLevel::UpdateStars() {
    LevelsMap* map = LevelsMap::_instance;
    if (!map) return;
    const auto& sprites = map->solidStarsSprites;
    // Sprites 0 to 3 stand for the star count and 4 for a locked level. Five stars clamp to 3, and
    // with stars switched off an open level shows sprite 0.
    const int index = IsLocked ? 4 : std::clamp(LevelsMap::IsStarsEnabled() ? StarsCount : 0, 0, 3);
    // Markers made while the map wakes are refreshed before they wake themselves.
    if (!spriteRenderer) spriteRenderer = GetComponent<fern::SpriteRenderer>();
    if (fern::SpriteRenderer* picture = spriteRenderer.get();
        picture && index < static_cast<int>(sprites.size()) && sprites[static_cast<std::size_t>(index)])
        picture->sprite = sprites[static_cast<std::size_t>(index)];
    // The map has one mark, so if several open levels have no stars, the one refreshed last holds
    // it.
    if (!IsLocked && StarsCount == 0)
        if (fern::GameObject* mark = map->lastUnlockedLevelMark.get()) {
            // The mark keeps the local place and size it was given in the map.
            mark->transform()->SetParent(transform(), false);
            mark->SetActive(true);
        }
}

void MapLevel::ScaleBy(float factor) {
    // Scales from the remembered size, not the current one, so factors don't pile up: 1.1 followed
    // by 0.92 gives 0.92 of normal, not 1.012.
    transform()->localScale = normalScale_ * factor;
}

void MapLevel::OnPointerEnter() {
    if (LevelsMap::GetIsClickEnabled()) ScaleBy(OverScale);
}

void MapLevel::OnPointerDown() {
    if (LevelsMap::GetIsClickEnabled()) ScaleBy(ClickScale);
}

void MapLevel::OnPointerExit() {
    if (LevelsMap::GetIsClickEnabled()) ScaleBy(1);
}

void MapLevel::OnPointerClick() {
    if (!LevelsMap::GetIsClickEnabled()) return;
    ScaleBy(1);
    LevelsMap::OnLevelSelected(Number);
}

void MapLevel::ResetScale() {
    // Unlike OnPointerExit, this works even while the map refuses clicks.
    ScaleBy(1);
}

void MapLevel::Register(fern::TypeRegistry& types) {
    types.Register<MapLevel>("MapLevel")
        .Field("Number", &MapLevel::Number)
        .Field("IsLocked", &MapLevel::IsLocked)
        .Field("StarsCount", &MapLevel::StarsCount)
        .Field("OverScale", &MapLevel::OverScale)
        .Field("ClickScale", &MapLevel::ClickScale)
        .Field("PathPivot", &MapLevel::PathPivot)
        .Field("SceneName", &MapLevel::SceneName)
        .Field("spriteRenderer", &MapLevel::spriteRenderer);
}

}  // namespace fizz
