// Fuzz target: the JSON readers of the engine — object trees (prefabs and scenes) built into
// live objects with the game's component classes, and animator controllers. The first byte
// chooses the reader ('p' prefab, 's' scene, anything else a controller), the rest is the file.
// A built tree runs a few frames, so its components wake, start and update once. Every text is
// also read by the game's own JSON reader, which must give nlohmann's tree or refuse it as well,
// and by the table the loaders build from, which must agree with the reader.
#include <string>

#include "engine/anim/Animation.h"
#include "engine/engine/Engine.h"
#include "engine/io/JsonReader.h"
#include "fuzz/FuzzInput.h"
#include "game/GameTypes.h"

namespace {

// The same values with the same number types (== alone takes 1 and 1u, or 0.0 and -0.0, as equal).
bool SameTree(const fern::Json& a, const fern::Json& b) {
    if (a.type() != b.type() || a.size() != b.size()) return false;
    if (a.is_object()) {
        for (auto it = a.begin(); it != a.end(); ++it)
            if (!b.contains(it.key()) || !SameTree(*it, b[it.key()])) return false;
        return true;
    }
    if (a.is_array()) {
        for (std::size_t i = 0; i < a.size(); ++i)
            if (!SameTree(a[i], b[i])) return false;
        return true;
    }
    return a.dump() == b.dump();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const char kind = static_cast<char>(data[0]);
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    {
        fern::Json ours;
        const bool read = fern::ReadJson(text, ours);
        const fern::Json theirs = fern::Json::parse(text, nullptr, false, true);
        fizz::fuzz::Expect(read == !theirs.is_discarded(), "the JSON reader and nlohmann's differ on validity");
        fizz::fuzz::Expect(!read || SameTree(ours, theirs), "the JSON reader's tree differs from nlohmann's");
        // The table that scenes and prefabs are built from reads no text the reader refuses, and
        // gives its tree.
        fern::JsonDoc doc;
        if (doc.Read(text)) {
            fizz::fuzz::Expect(read, "the JSON table reads a text the reader refuses");
            fizz::fuzz::Expect(SameTree(doc.ToJson(fern::JsonDoc::root()), ours), "the JSON table's tree differs");
        }
    }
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
