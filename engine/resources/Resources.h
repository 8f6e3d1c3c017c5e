// Resources: the asset folders — level texts, sprites, sound clips, JSON prefabs and scenes —
// and the builder that turns a JSON object tree into game objects.
// What it is for: `LoadText("Levels/57")` reads assets/Levels/57.txt; prefabs and scenes are
// JSON trees of objects with their components' field values and bindings.
// What it does not do: no decoding of images or sounds (backends do that from the file
// paths); no writing.
// Depends on: engine/scene, engine/render (sprites), engine/audio (clips), nlohmann-json.
//
// Object tree format (one node):
//   {"name": "Item", "active": true, "tag": "Item", "layer": "Item",
//    "position": [x, y, z], "rotation": deg, "scale": [x, y, z],
//    "prefab": "Prefabs/Other",        // optional: this node is an instance of another prefab
//    "components": [{"type": "SpriteRenderer", "enabled": true, "<field>": value, ...}],
//    "override": [{"path": "Child/Path", "type": "Class", "<field>": value}],  // prefab instances
//    "children": [node, ...]}
// A scene file is {"roots": [node, ...]}. Resource paths look up <root>/<path>.<ext> in each
// asset root, then the same with the first folder name in lower case.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/audio/Audio.h"
#include "engine/base/Base.h"
#include "engine/core/Signal.h"
#include "engine/io/Files.h"
#include "engine/io/JsonReader.h"
#include "engine/resources/AssetHeads.h"
#include "engine/render/Render.h"
#include "engine/scene/Registry.h"

namespace fern {

/// A JSON file read for the engine's life: as a tree, or read into `doc` with the tree made
/// from it when first asked for (Resources::Tree); most are built once, from `doc`.
struct ParsedJson {
    mutable Json tree;
    std::shared_ptr<const JsonDoc> doc;
    mutable bool treeMade = false;  ///< with `doc`: `tree` has been made
};

/// A parsed prefab file, cached for the engine's life.
struct PrefabAsset : ParsedJson {
    std::string path;  ///< resource path, e.g. "Prefabs/StripeEffect"
    std::string file;  ///< file it was read from
};

/// An object template set with the scene: a prefab asset or a live object to copy.
struct Template {
    const PrefabAsset* prefab = nullptr;
    Ref<GameObject> object;
    explicit operator bool() const { return prefab != nullptr || static_cast<bool>(object); }
};

class Resources {
public:
    explicit Resources(Engine& engine);
    ~Resources();
    /// Asset folders searched in order (the source assets, then generated ones). What each holds
    /// at its top is listed at its first search, and a path under a folder not there is not
    /// looked for in it: a top folder made in a root after that is not seen.
    std::vector<std::filesystem::path> roots;
    /// Texts held in memory by resource path ("Levels/1000" -> a level's text), found before
    /// any folder by LoadText and LoadJson: a playtester's level, a fuzzed file. Set them
    /// before the first load of their path (parsed JSON is cached).
    std::map<std::string, std::string, std::less<>> texts;

    /// The text of a resource ("Levels/57" -> Levels/57.txt). Error names the path.
    Result<std::string> LoadText(std::string_view path) const;
    /// The parsed JSON of a resource (".json"), cached.
    Result<const Json*> LoadJson(std::string_view path);
    /// A sprite ("sprites/pieces/item_0" -> .svg); null (and a log line) when missing.
    SpriteRef LoadSprite(std::string_view path);
    /// A sprite made from pixels that arrived at run time, kept for the engine's life like every
    /// sprite (so a backend's cache keyed by the sprite never sees an address reused). Its name is
    /// `name` with a number added; size = pixels / pixelsPerUnit; pivot as given (0..1).
    SpriteRef CreateSprite(std::string_view name, std::shared_ptr<const Texture2D> texture, Vector2 pivot,
                           float pixelsPerUnit);
    /// A sound clip ("sounds/pops_0" -> .wav); null (and a log line) when missing.
    ClipRef LoadClip(std::string_view path);
    /// A prefab ("Prefabs/StripeEffect" -> .json), cached.
    Result<const PrefabAsset*> LoadPrefab(std::string_view path);
    /// Full path of an existing resource file with one of the extensions, or empty.
    std::filesystem::path Locate(std::string_view path, std::initializer_list<const char*> extensions) const;
    /// What messages call a JSON resource: its file, or "<path> (in memory)".
    std::string JsonSource(std::string_view path) const;

    /// Builds an object tree from a prefab under `parent` and runs its lifecycle.
    /// A failure (unknown class or field, bad value) names the file and object; nothing of a
    /// failed build stays in the scene.
    Result<GameObject*> Instantiate(const PrefabAsset& prefab, Transform* parent = nullptr);
    /// Builds from a template (prefab or live object); null when the template is empty or
    /// the build failed (logged).
    GameObject* Instantiate(const Template& t, Transform* parent = nullptr);
    /// Same, placed at a world position.
    GameObject* Instantiate(const Template& t, Vector3 position, Transform* parent = nullptr);
    /// Loads "scenes/<name>.json". Alone: every other scene is unloaded first (objects kept
    /// with DontDestroyOnLoad survive). Additive: on top, and the active scene stays active.
    /// Returns the scene index; sceneLoaded has been emitted by then.
    Result<int> LoadScene(std::string_view name, bool additive = false);
    /// Emitted with the scene's index when LoadScene has built a scene and woken its objects.
    Signal<int> sceneLoaded;
    /// Builds one node (and its subtree) without running the lifecycle; for the loaders.
    Result<GameObject*> BuildNode(const Json& node, Transform* parent, LoadContext& ctx);
    /// The tree of a parsed file, made from its table on the first call.
    static const Json& Tree(const ParsedJson& parsed);

    struct CompiledNode;
    struct CompiledComponent;
    struct FieldScratch;

private:
    struct JsonAsset : ParsedJson {
        std::string file;  // what messages call it (JsonSource)
    };
    // The first candidate file of a resource that is there, read (up to `limit` bytes) as it is
    // found; `file` names it unless Absent.
    AssetFile ReadResource(std::string_view path, std::initializer_list<const char*> extensions,
                           std::size_t limit, std::string& file, std::string& bytes) const;
    // ReadResource for a picture's or a sound's head: `known` is set instead of `bytes` being
    // read when a folder's index describes the file as it is now.
    AssetFile ReadHead(std::string_view path, const char* extension, std::size_t limit, std::string& file,
                       std::string& bytes, std::optional<AssetHead>& known);
    // Parses a JSON resource from memory or its file, into a table (for building objects from
    // it) or a tree; `source` is set to what messages call it, and errors name it.
    Result<void> ParseJson(std::string_view path, ParsedJson& out, std::string& source, bool table) const;
    Result<const JsonAsset*> LoadJsonAsset(std::string_view path, bool table);
    // BuildNode and its components' fields over a tree's value or a table's.
    template <typename Node>
    Result<GameObject*> BuildFrom(Node node, Transform* parent, LoadContext& ctx);
    template <typename Node>
    Result<void> ApplyComponent(GameObject& go, Node comp, LoadContext& ctx, bool allowExisting);
    // LoadScene's building, from the scene's tree or its table.
    template <typename Node>
    Result<int> BuildScene(Node doc, std::string_view name, const std::string& file, bool additive);
    // A prefab's object tree, by its compiled steps when it has them, else from what was read.
    Result<GameObject*> BuildPrefab(const PrefabAsset& prefab, Transform* parent, LoadContext& ctx);
    // A prefab read once into the steps that build it, so that an instance is made without
    // looking anything up in the JSON again; null when the prefab has something the steps do
    // not cover (it is then built from its JSON, which reports the problem), and for its first
    // build, also made from its JSON.
    const CompiledNode* Compiled(const PrefabAsset& prefab);
    Result<GameObject*> BuildCompiled(const CompiledNode& node, Transform* parent, LoadContext& ctx);
    Result<void> ApplyCompiled(GameObject& go, const CompiledComponent& comp, LoadContext& ctx,
                               bool allowExisting);
    // Whether folder `root` has `name` at its top (true when it cannot be listed).
    bool RootHas(const std::string& root, std::string_view name) const;
    // ApplyComponent's field values made from a table, by nesting depth: they keep their storage.
    std::vector<std::unique_ptr<FieldScratch>> fieldScratch_;
    std::size_t applying_ = 0;
    mutable std::unordered_map<std::string, std::optional<std::vector<std::string>>> rootEntries_;
    Engine& engine_;
    struct CompiledPrefab;
    std::map<const PrefabAsset*, std::unique_ptr<CompiledPrefab>> compiled_;
    struct TextHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
    };
    std::unordered_map<std::string, std::unique_ptr<Sprite>, TextHash, std::equal_to<>> sprites_;
    std::map<std::string, std::unique_ptr<AudioClip>, std::less<>> clips_;
    std::map<std::string, std::unique_ptr<PrefabAsset>, std::less<>> prefabs_;
    std::map<std::string, std::unique_ptr<JsonAsset>, std::less<>> json_;
    std::unordered_map<std::string, AssetHead> heads_;  // the folders' indexes, by file
    std::vector<std::string> headRoots_;                  // the folders whose index was read
    int depth_ = 0;  // nested prefab depth, to stop cycles
    std::vector<std::unique_ptr<Sprite>> madeSprites_;
};

template <>
struct FieldCodec<Template> {
    /// "Prefabs/X", {"prefab": "Prefabs/X"} or {"ref": "path"} (a live object), or null.
    static Result<void> Read(const Json& j, Template& v, LoadContext& ctx);
    static void Remap(Template& v, const std::function<Object*(Object*)>& m) {
        FieldCodec<Ref<GameObject>>::Remap(v.object, m);
    }
};
/// Read starts from an empty template.
template <>
struct FieldWritesWhole<Template> {
    static bool For(const Json&) { return true; }
};

}  // namespace fern
