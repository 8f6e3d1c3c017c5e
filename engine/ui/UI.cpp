// The interface classes and the names scenes use for their enumerations.
#include "engine/ui/UI.h"

namespace fern {

// Passes one registry to each interface class in turn, and each class registers itself through its
// own static Register. A new interface class needs its own line here to be registered with the
// rest.
void RegisterUiTypes(TypeRegistry& types) {
    Canvas::Register(types);
    CanvasGroup::Register(types);
    RectTransform::Register(types);
    Image::Register(types);
    Text::Register(types);
    Button::Register(types);
    Toggle::Register(types);
    ToggleGroup::Register(types);
    ScrollRect::Register(types);
    EventSystem::Register(types);
}

// Specialises the name table for one enumeration as pairs of value and text. Scenes use the texts,
// so changing one changes the spelling a scene has to use, while the order of the pairs carries no
// value: each pair names its enumerator explicitly.
const std::vector<std::pair<RenderMode, const char*>>& EnumNames<RenderMode>::Get() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid and later calls build nothing. The texts are literals, which live just as long.
    static const std::vector<std::pair<RenderMode, const char*>> names{
        {RenderMode::ScreenSpaceOverlay, "ScreenSpaceOverlay"}, {RenderMode::WorldSpace, "WorldSpace"}};
    return names;
}

const std::vector<std::pair<ScaleMode, const char*>>& EnumNames<ScaleMode>::Get() {
    static const std::vector<std::pair<ScaleMode, const char*>> names{
        {ScaleMode::ConstantPixelSize, "ConstantPixelSize"},
        {ScaleMode::ScaleWithScreenSize, "ScaleWithScreenSize"}};
    return names;
}

const std::vector<std::pair<ImageType, const char*>>& EnumNames<ImageType>::Get() {
    static const std::vector<std::pair<ImageType, const char*>> names{{ImageType::Simple, "Simple"},
                                                                      {ImageType::Filled, "Filled"}};
    return names;
}

const std::vector<std::pair<FillMethod, const char*>>& EnumNames<FillMethod>::Get() {
    // A fill method added to the enumeration needs a pair here too; without one this table holds
    // no text for it.
    static const std::vector<std::pair<FillMethod, const char*>> names{{FillMethod::Horizontal, "Horizontal"},
                                                                       {FillMethod::Vertical, "Vertical"},
                                                                       {FillMethod::Radial360, "Radial360"}};
    return names;
}

const std::vector<std::pair<TextAnchor, const char*>>& EnumNames<TextAnchor>::Get() {
    // Laid out by height, then left to right, with the vertical part first in the text: the bottom
    // left corner is "LowerLeft", not "LeftLower".
    static const std::vector<std::pair<TextAnchor, const char*>> names{
        {TextAnchor::UpperLeft, "UpperLeft"},       {TextAnchor::UpperCenter, "UpperCenter"},
        {TextAnchor::UpperRight, "UpperRight"},     {TextAnchor::MiddleLeft, "MiddleLeft"},
        {TextAnchor::MiddleCenter, "MiddleCenter"}, {TextAnchor::MiddleRight, "MiddleRight"},
        {TextAnchor::LowerLeft, "LowerLeft"},       {TextAnchor::LowerCenter, "LowerCenter"},
        {TextAnchor::LowerRight, "LowerRight"}};
    return names;
}

const std::vector<std::pair<Transition, const char*>>& EnumNames<Transition>::Get() {
    static const std::vector<std::pair<Transition, const char*>> names{{Transition::None, "None"},
                                                                       {Transition::ColorTint, "ColorTint"}};
    return names;
}

const std::vector<std::pair<MovementType, const char*>>& EnumNames<MovementType>::Get() {
    static const std::vector<std::pair<MovementType, const char*>> names{
        {MovementType::Unrestricted, "Unrestricted"},
        {MovementType::Elastic, "Elastic"},
        {MovementType::Clamped, "Clamped"}};
    return names;
}

const std::vector<std::pair<ScrollbarVisibility, const char*>>& EnumNames<ScrollbarVisibility>::Get() {
    // The reference handed out is const, so callers can read the pairs but cannot add to the
    // shared table.
    static const std::vector<std::pair<ScrollbarVisibility, const char*>> names{
        {ScrollbarVisibility::Permanent, "Permanent"}, {ScrollbarVisibility::AutoHide, "AutoHide"}};
    return names;
}

}  // namespace fern
