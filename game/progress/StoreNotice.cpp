/*
 * Builds the notice from its prefab, keeps it across scene loads and fills its label with the
 * sentence broken into two lines. A failure to load or to build is logged and ends in a null
 * result, so callers must test what they get.
 */
#include "game/progress/StoreNotice.h"

namespace fizz {

std::string StoreNotice::Wrapped(std::string_view sentence, std::size_t width) {
    std::string text(sentence);
    if (text.size() <= width) return text;
    // The space nearest the middle gives two lines of about equal length.
    const std::size_t middle = text.size() / 2;
    // With 40 characters the middle is 20; of spaces at 15 and 23 the second wins, 3 away against
    // 5. On a tie the earlier space stays.
    std::size_t best = std::string::npos;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (text[i] == ' ' && (best == std::string::npos || (i > middle ? i - middle : middle - i) <
                                                                 (best > middle ? best - middle : middle - best)))
            best = i;
    // A long sentence without a space stays on one line.
    if (best != std::string::npos) text[best] = '\n';
    return text;
}

fern::GameObject* StoreNotice::Show(fern::Engine& engine, std::string_view sentence) {
    auto prefab = engine.resources.LoadPrefab(kPrefab);
    if (!prefab.ok()) {
        engine.log.Error(prefab.error().message);
        return nullptr;
    }
    auto built = engine.resources.Instantiate(**prefab);
    if (!built.ok()) {
        engine.log.Error(built.error().message);
        return nullptr;
    }
    fern::GameObject* notice = *built;
    engine.DontDestroyOnLoad(notice);
    if (auto* self = notice->GetComponent<StoreNotice>())
        if (fern::Text* text = self->label.get()) text->text = Wrapped(sentence);
    return notice;
}

void StoreNotice::Register(fern::TypeRegistry& types) {
    types.Register<StoreNotice>("StoreNotice").Field("label", &StoreNotice::label);
}

}  // namespace fizz
