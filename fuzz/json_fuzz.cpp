// Fuzz target: the JSON readers of the engine — object trees (prefabs and scenes) built into
// live objects with the game's component classes, and animator controllers. The first byte
// chooses the reader ('p' prefab, 's' scene, anything else a controller), the rest is the file.
// A built tree runs a few frames, so its components wake, start and update once.
#include <string>

#include "engine/anim/Animation.h"
#include "engine/engine/Engine.h"
#include "fuzz/FuzzInput.h"
#include "game/GameTypes.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const char kind = static_cast<char>(data[0]);
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    fern::Engine engine;
    engine.prefs.OpenInMemory();
    fizz::RegisterGameTypes(engine.types);
    engine.log.capacity = 100;
    if (kind == 'p') {
        engine.resources.texts["Prefabs/Fuzz"] = text;
        auto prefab = engine.resources.LoadPrefab("Prefabs/Fuzz");
        if (prefab.ok()) (void)engine.resources.Instantiate(**prefab);
    } else if (kind == 's') {
        engine.resources.texts["scenes/fuzz"] = text;
        (void)engine.resources.LoadScene("fuzz");
    } else {
        const fern::Json json = fern::Json::parse(text, nullptr, false, true);
        if (json.is_discarded()) return 0;
        fern::LoadContext ctx(engine, "anims/fuzz.json");
        (void)fern::AnimatorController::Parse(json, ctx);
        return 0;
    }
    for (int i = 0; i < 3; ++i)
        engine.Frame(0.02);
    return 0;
}
