/*
 * Finds assets under the root folders, caches parsed JSON, sprites and sounds by the path asked
 * for, and builds object trees from the JSON. ParseJson yields a table or a tree; BuildFrom walks
 * either, creating an object, then applying its components, children and overrides, and entering
 * nested prefabs through BuildPrefab. From a prefab's second build on, BuildCompiled replays a
 * checked form of it where one could be made. Objects are created deferred: Instantiate and
 * BuildScene first run the postponed work, then awaken them. Cached assets are handed out as raw
 * pointers, so an entry must stay while anything refers to it.
 */
#include "engine/resources/Resources.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <optional>

#include "engine/engine/Engine.h"
#include "engine/io/Files.h"
#include "engine/io/JsonReader.h"
#include "engine/resources/AssetHeads.h"

namespace fern {

// Values a field's reader is given, made from a table.
struct Resources::FieldScratch {
    // One slot for each kind of value, so that a list reuses the last list's storage and a text
    // the last text's. A value lasts only until the next one of its kind at the same depth, so a
    // reader must copy what it keeps.
    Json list, text, other;
};

Resources::Resources(Engine& engine) : engine_(engine) {
    // The order matters: a file in the first folder hides one with the same path in the second.
    roots.emplace_back(FERN_ASSET_DIR);
    roots.emplace_back(FERN_GEN_ASSET_DIR);
}

namespace {

// The candidates for a resource path in the order they are tried: each root, each extension,
// the path as given and then with its first folder in lower case (when that differs).
template <typename Has, typename Try>
bool EachCandidate(const std::vector<std::filesystem::path>& roots, std::string_view path,
                   std::initializer_list<const char*> extensions, Has&& rootHas, Try&& attempt) {
    // "Sprites/Pieces/A" is tried as written and then as "sprites/Pieces/A". Without a slash
    // `slash` is npos, so the whole name is lowered; an absolute path has its slash at 0 and is
    // left as it is.
    std::string lowered(path);
    const auto slash = lowered.find('/');
    for (std::size_t i = 0; i < std::min(slash, lowered.size()); ++i)
        lowered[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(lowered[i])));
    const bool same = lowered == path;
    const bool absolute = !path.empty() && path.front() == '/';
    std::string candidate;
    for (const auto& root : roots) {
        const std::string& base = root.native();
        // A file under a folder the root does not have is not tried (a look costs a system call).
        bool there[2] = {true, true};
        // An absolute path, or one without a folder, has no first folder to look up: `there` stays
        // true and the file itself decides.
        if (!absolute && slash != std::string_view::npos)
            for (int i = 0; i < (same ? 1 : 2); ++i)
                there[i] = rootHas(base, std::string_view(i == 0 ? path : std::string_view(lowered)).substr(0, slash));
        for (const char* ext : extensions)
            for (int i = 0; i < (same ? 1 : 2); ++i) {
                if (!there[i]) continue;
                // As a path joined to a folder: an absolute one stands alone.
                candidate.clear();
                if (!absolute) {
                    candidate.assign(base);
                    if (!candidate.empty() && candidate.back() != '/') candidate += '/';
                }
                candidate += i == 0 ? path : std::string_view(lowered);
                candidate += ext;
                // `attempt` both tests the candidate and uses it. Its first true ends the search,
                // so earlier roots win over later ones, and within a root earlier extensions win.
                if (attempt(candidate)) return true;
            }
    }
    return false;
}

// A value of a parsed tree, or of a file's table: the builder reads either the same way.
struct TreeNode {
    const Json* j;
};
// A value is a position in the document's table. The node does not own the document, which must
// outlive it.
struct DocNode {
    const JsonDoc* doc;
    JsonDoc::Index i;
};

Json::value_t TypeOf(TreeNode n) { return n.j->type(); }
Json::value_t TypeOf(DocNode n) { return n.doc->type(n.i); }
template <typename Node>
bool Is(Node n, Json::value_t type) {
    return TypeOf(n) == type;
}
template <typename Node>
bool IsObject(Node n) {
    return Is(n, Json::value_t::object);
}

const Json& AsJson(TreeNode n) { return *n.j; }
// Made anew at each call, where the tree's overload returns a reference. Callers that keep the
// result declare it decltype(auto), which holds the new value in one case and avoids a copy in the
// other.
Json AsJson(DocNode n) { return n.doc->ToJson(n.i); }

std::string AsString(TreeNode n) { return n.j->get<std::string>(); }
std::string AsString(DocNode n) {
    if (n.doc->is_string(n.i)) return std::string(n.doc->string(n.i));
    return AsJson(n).get<std::string>();  // refused as the tree's would be
}

// A value that is no object simply has no members, so callers may ask for one before they have
// checked the kind, as ApplyComponent and BuildScene do.
std::optional<TreeNode> Member(TreeNode n, std::string_view key) {
    if (!n.j->is_object()) return std::nullopt;
    const auto& members = n.j->get_ref<const Json::object_t&>();
    auto it = members.find(key);
    if (it == members.end()) return std::nullopt;
    return TreeNode{&it->second};
}
std::optional<DocNode> Member(DocNode n, std::string_view key) {
    if (!n.doc->is_object(n.i)) return std::nullopt;
    const JsonDoc::Index m = n.doc->find(n.i, key);
    if (m == 0) return std::nullopt;
    return DocNode{n.doc, m};
}

// Members in the order they come.
template <typename Fn>
void EachMember(TreeNode n, Fn&& fn) {
    for (const auto& [key, value] : n.j->get_ref<const Json::object_t&>())
        fn(std::string_view(key), TreeNode{&value});
}
template <typename Fn>
void EachMember(DocNode n, Fn&& fn) {
    // next(m) steps over a member together with all it contains, so nested members are not
    // visited; next(n) is where the object ends. Repeated keys are all passed on, in file order.
    for (JsonDoc::Index m = JsonDoc::first(n.i); m < n.doc->next(n.i); m = n.doc->next(m))
        fn(n.doc->key(m), DocNode{n.doc, m});
}

// Keys in the tree's order; their first letters tell most apart.
inline bool Before(std::string_view a, std::string_view b) {
    // Compared as unsigned, because std::string_view orders bytes that way; with a signed char, a
    // key starting with a byte from 0x80 up would sort differently here than in the tree.
    if (!a.empty() && !b.empty() && a.front() != b.front())
        return static_cast<unsigned char>(a.front()) < static_cast<unsigned char>(b.front());
    return a < b;
}

// Members in the tree's order, by key with the last of repeated keys, until `fn` says stop.
template <typename Fn>
void EachSortedMember(TreeNode n, Fn&& fn) {
    for (const auto& [key, value] : n.j->get_ref<const Json::object_t&>())
        if (!fn(std::string_view(key), TreeNode{&value})) return;
}
template <typename Fn>
void EachSortedMember(DocNode n, Fn&& fn) {
    using Entry = std::pair<std::string_view, JsonDoc::Index>;
    // Objects of up to 32 members are sorted without touching the heap; larger ones go into
    // `heap`.
    constexpr std::size_t kOnStack = 32;
    std::array<Entry, kOnStack> stack;
    std::vector<Entry> heap;
    const std::size_t count = n.doc->size(n.i);
    Entry* entries = stack.data();
    if (count > kOnStack) {
        heap.resize(count);
        entries = heap.data();
    }
    std::size_t k = 0;
    for (JsonDoc::Index m = JsonDoc::first(n.i); m < n.doc->next(n.i); m = n.doc->next(m))
        entries[k++] = {n.doc->key(m), m};
    // Few members each: an insertion sort, stable so that repeated keys keep their order.
    for (std::size_t i = 1; i < count; ++i)
        for (std::size_t j = i; j > 0 && Before(entries[j].first, entries[j - 1].first); --j)
            std::swap(entries[j], entries[j - 1]);
    for (std::size_t i = 0; i < count; ++i) {
        // Equal keys are neighbours now, still in file order, and only the last of them goes on:
        // a=1, b=2, a=3 sorts to a=1, a=3, b=2, and `fn` sees a=3 and b=2.
        if (i + 1 < count && entries[i + 1].first == entries[i].first) continue;
        if (!fn(entries[i].first, DocNode{n.doc, entries[i].second})) return;
    }
}

// What a range-for over the value visits (an array's items), until `fn` says stop.
template <typename Fn>
void EachItem(TreeNode n, Fn&& fn) {
    for (const Json& item : *n.j)
        if (!fn(TreeNode{&item})) return;
}
template <typename Fn>
void EachItem(DocNode n, Fn&& fn) {
    if (n.doc->is_array(n.i)) {
        for (JsonDoc::Index m = JsonDoc::first(n.i); m < n.doc->next(n.i); m = n.doc->next(m))
            if (!fn(DocNode{n.doc, m})) return;
        return;
    }
    // Null gives no items, an object its values, and a single value itself once. `tree` lives only
    // for this call, so `fn` must not keep an item.
    const Json tree = AsJson(n);  // anything else goes as the tree's iteration goes
    EachItem(TreeNode{&tree}, fn);
}

// The value a field's reader is given: a tree's own, or one made from a table into storage kept
// from the last (an allocation less per list and long text).
const Json& FieldValue(TreeNode n, Resources::FieldScratch&) { return *n.j; }
const Json& FieldValue(DocNode n, Resources::FieldScratch& s) {
    Json& out = n.doc->is_array(n.i) ? s.list : n.doc->is_string(n.i) ? s.text : s.other;
    n.doc->ToJsonInto(n.i, out);
    return out;
}

// An override's "path", read as the tree's value("path", "") reads it.
std::string PathOf(TreeNode o) { return o.j->value("path", std::string()); }
std::string PathOf(DocNode o) {
    if (!o.doc->is_object(o.i)) return AsJson(o).value("path", std::string());
    const auto path = Member(o, "path");
    return path ? AsString(*path) : std::string();
}

// A node's members by what they say, found in one pass over the node instead of a search per key.
template <typename Node>
struct NodeMembers {
    std::optional<Node> name, prefab, active, tag, layer, position, rotation, scale, components, children, overrides;

    // `node` must be an object; BuildFrom checks that first. A repeated key overwrites the earlier
    // one, so the last counts, as it does in EachSortedMember. Unknown keys are passed over.
    explicit NodeMembers(Node node) {
        EachMember(node, [&](std::string_view k, Node v) {
            if (k == "name") name = v;
            else if (k == "prefab") prefab = v;
            else if (k == "active") active = v;
            else if (k == "tag") tag = v;
            else if (k == "layer") layer = v;
            else if (k == "position") position = v;
            else if (k == "rotation") rotation = v;
            else if (k == "scale") scale = v;
            else if (k == "components") components = v;
            else if (k == "children") children = v;
            else if (k == "override") overrides = v;
        });
    }
};

}  // namespace

// Lists a root's folder on the first question about it and answers from that list from then on, so
// a folder added to the root later is not noticed.
bool Resources::RootHas(const std::string& root, std::string_view name) const {
    auto it = rootEntries_.find(root);
    if (it == rootEntries_.end()) {
        std::optional<std::vector<std::string>> names;
        if (DIR* dir = ::opendir(root.c_str())) {
            names.emplace();
            while (const dirent* entry = ::readdir(dir))
                names->emplace_back(entry->d_name);
            ::closedir(dir);
            // Sorted for the binary search below.
            std::sort(names->begin(), names->end());
        }
        it = rootEntries_.emplace(root, std::move(names)).first;
    }
    const auto& names = it->second;
    // A root that could not be opened has no list and answers yes, leaving the decision to the
    // attempt on the file. A root that opened but is empty has a list, and answers no.
    return !names || std::binary_search(names->begin(), names->end(), name, std::less<>());
}

std::filesystem::path Resources::Locate(std::string_view path,
                                        std::initializer_list<const char*> extensions) const {
    // Stays empty when nothing is found.
    std::filesystem::path found;
    EachCandidate(roots, path, extensions, [this](const std::string& r, std::string_view n) { return RootHas(r, n); }, [&](const std::string& candidate) {
        struct stat st {};
        // A folder that happens to have the candidate's name is not a hit.
        if (::stat(candidate.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
        found = candidate;
        return true;
    });
    return found;
}

AssetFile Resources::ReadResource(std::string_view path, std::initializer_list<const char*> extensions,
                                  std::size_t limit, std::string& file, std::string& bytes) const {
    // Opening each candidate tells whether it is there and reads it in one go, where looking
    // first and reading after cost a system call more per file.
    AssetFile result = AssetFile::Absent;
    file.clear();
    EachCandidate(roots, path, extensions, [this](const std::string& r, std::string_view n) { return RootHas(r, n); }, [&](const std::string& candidate) {
        result = ReadAssetFile(candidate, bytes, limit);
        // Only an absent file lets the search go on. One that is there but cannot be read ends it
        // as Unreadable, with `file` naming it for the error message, rather than being quietly
        // replaced by a file from a later root.
        if (result == AssetFile::Absent) return false;
        file = candidate;
        return true;
    });
    return result;
}

std::string Resources::JsonSource(std::string_view path) const {
    // The same order as in ParseJson, where a text held in memory comes before a file.
    if (texts.contains(path)) return std::string(path) + " (in memory)";
    // What was read is named as it was when read.
    if (auto it = json_.find(path); it != json_.end()) return it->second->file;
    if (auto it = prefabs_.find(path); it != prefabs_.end()) return it->second->file;
    return Locate(path, {".json"}).string();
}

AssetFile Resources::ReadHead(std::string_view path, const char* extension, std::size_t limit, std::string& file,
                              std::string& bytes, std::optional<AssetHead>& known) {
    // The index of each folder is read once, when the folder is first searched for a head.
    for (const auto& root : roots) {
        if (std::find(headRoots_.begin(), headRoots_.end(), root.native()) != headRoots_.end()) continue;
        // Noted before the index is read, so a folder without one is not asked again. Since every
        // call compares the roots with this list, a root added later still gets its index read.
        headRoots_.push_back(root.native());
        std::string text;
        if (ReadAssetFile((root / kAssetHeadsFile).native(), text) == AssetFile::Read) ReadAssetHeads(text, heads_);
    }
    AssetFile result = AssetFile::Absent;
    known.reset();
    file.clear();
    EachCandidate(roots, path, {extension}, [this](const std::string& r, std::string_view n) { return RootHas(r, n); }, [&](const std::string& candidate) {
        if (auto it = heads_.find(candidate); it != heads_.end()) {
            // Only a file the index describes as it is now is taken from it.
            struct stat st {};
            // A file that is gone is absent, and the next candidate is tried. On any other stat
            // error, and when the time or size differs from the index, control falls through to
            // the read below, which decides.
            if (::stat(candidate.c_str(), &st) != 0) {
                if (errno == ENOENT || errno == ENOTDIR) return false;
            } else if (!S_ISREG(st.st_mode)) {
                return false;
            } else if (ChangeTimeNs(st) == it->second.changedNs &&
                       static_cast<std::uint64_t>(st.st_size) == it->second.bytes) {
                // `bytes` is not filled on this way out, so callers must look at `known` before
                // they use it.
                known = it->second;
                result = AssetFile::Read;
                file = candidate;
                return true;
            }
        }
        result = ReadAssetFile(candidate, bytes, limit);
        if (result == AssetFile::Absent) return false;
        file = candidate;
        return true;
    });
    return result;
}

Result<std::string> Resources::LoadText(std::string_view path) const {
    // A text in memory hides any file of the same path. Files are not cached here: each call reads
    // again, trying "a/b.txt" before "a/b" in each root.
    if (auto it = texts.find(path); it != texts.end()) return it->second;
    std::string file, text;
    const AssetFile read = ReadResource(path, {".txt", ""}, SIZE_MAX, file, text);
    if (read == AssetFile::Absent) return Error{"no resource '" + std::string(path) + "'"};
    if (read == AssetFile::Unreadable) return Error{file + ": cannot be read"};
    return text;
}

Result<void> Resources::ParseJson(std::string_view path, ParsedJson& out, std::string& source, bool table) const {
    std::string text;
    if (auto it = texts.find(path); it != texts.end()) {
        source = std::string(path) + " (in memory)";
        text = it->second;
    } else {
        const AssetFile found = ReadResource(path, {".json"}, SIZE_MAX, source, text);
        if (found == AssetFile::Absent) return Error{"no resource '" + std::string(path) + "'"};
        if (found == AssetFile::Unreadable) return Error{source + ": cannot be read"};
    }
    // Without `table` the tree is built at once and `doc` stays null, which is how the users of a
    // ParsedJson tell the two forms apart.
    if (!table) {
        if (!ReadJson(text, out.tree)) return Error{source + ": not valid JSON"};
        return Ok();
    }
    auto doc = std::make_shared<JsonDoc>();
    if (doc->Read(std::move(text))) {
        out.doc = std::move(doc);
        return Ok();
    }
    // The text was moved into the table's reader, so it is taken back from there. What that reader
    // refuses, ReadJson may still accept; only its refusal makes the file invalid. The result then
    // has a tree and no table.
    if (!ReadJson(doc->text(), out.tree)) return Error{source + ": not valid JSON"};
    return Ok();
}

const Json& Resources::Tree(const ParsedJson& parsed) {
    // The tree is made from the table at the first request and then kept, so the references handed
    // out stay good. Parsed JSON without a table already has its tree.
    if (parsed.doc && !parsed.treeMade) {
        parsed.tree = parsed.doc->ToJson(JsonDoc::root());
        parsed.treeMade = true;
    }
    return parsed.tree;
}

Result<const Resources::JsonAsset*> Resources::LoadJsonAsset(std::string_view path, bool table) {
    // `table` counts only for the first load of a path. Later callers get the form that was
    // cached, so they must check `doc` or go through Tree.
    if (auto it = json_.find(path); it != json_.end()) return it->second.get();
    auto owned = std::make_unique<JsonAsset>();
    // A failure is not cached; the next call looks for the file again.
    if (auto r = ParseJson(path, *owned, owned->file, table); !r.ok()) return r.error();
    const JsonAsset* raw = owned.get();
    json_.emplace(std::string(path), std::move(owned));
    return raw;
}

Result<const Json*> Resources::LoadJson(std::string_view path) {
    // A file already parsed as a prefab lends its tree, which saves parsing it a second time.
    if (auto it = prefabs_.find(path); it != prefabs_.end() && !json_.contains(path)) return &Tree(*it->second);
    auto asset = LoadJsonAsset(path, false);
    if (!asset.ok()) return asset.error();
    return &Tree(**asset);
}

SpriteRef Resources::LoadSprite(std::string_view path) {
    if (auto it = sprites_.find(path); it != sprites_.end()) return it->second.get();
    std::string file, head;
    std::optional<AssetHead> known;
    // A head of exactly kSvgHeadBytes may have been cut short, which is why only that size is
    // considered for a second, full read; a shorter one is already the whole file.
    AssetFile read = ReadHead(path, ".svg", kSvgHeadBytes, file, head, known);
    // A root element that does not open within the first bytes is looked for in the whole file.
    if (!known && read == AssetFile::Read && head.size() == kSvgHeadBytes && !HasSvgHead(head))
        read = ReadAssetFile(file, head);
    if (read == AssetFile::Absent) {
        engine_.log.Warning("no sprite '" + std::string(path) + "'");
        // The null is cached as well, so a missing sprite is warned about once and the folders are
        // not searched for it again.
        sprites_.emplace(std::string(path), nullptr);
        return nullptr;
    }
    auto sprite = std::make_unique<Sprite>();
    sprite->name = std::string(path);
    sprite->file = std::move(file);
    // An SVG that cannot be read has the size of one with no size written.
    const Vector2 px = known ? Vector2{known->a, known->b}
                             : SvgSize(read == AssetFile::Read ? std::string_view(head) : std::string_view());
    // 100 px make one world unit: 540 x 960 px become 5.4 x 9.6.
    sprite->size = px / 100.0f;
    // A sheet is recognised by its name and by being wider than tall, and is taken as one row of
    // square tiles: 600 x 100 px give 6 columns. The test on px.y keeps the division from meeting
    // zero.
    if (sprite->name.find("sheet") != std::string::npos && px.y > 0 && px.x > px.y) {
        sprite->sheetColumns = std::max(1, static_cast<int>(std::lround(px.x / px.y)));
    }
    SpriteRef raw = sprite.get();
    sprites_.emplace(std::string(path), std::move(sprite));
    return raw;
}

SpriteRef Resources::CreateSprite(std::string_view name, std::shared_ptr<const Texture2D> texture, Vector2 pivot,
                                 float pixelsPerUnit) {
    auto sprite = std::make_unique<Sprite>();
    // The number counts all sprites made so far, whatever their names: with two already made,
    // "photo" becomes "photo#3". Nothing is looked up by name, so every call makes a new sprite.
    sprite->name = std::string(name) + "#" + std::to_string(madeSprites_.size() + 1);
    const float ppu = pixelsPerUnit > 0 ? pixelsPerUnit : 100.0f;
    // The size must be read before the texture is moved into the sprite. Without a texture the
    // sprite keeps its default size.
    if (texture)
        sprite->size = Vector2{static_cast<float>(texture->width), static_cast<float>(texture->height)} / ppu;
    sprite->pivot = pivot;
    sprite->texture = std::move(texture);
    madeSprites_.push_back(std::move(sprite));
    return madeSprites_.back().get();
}

ClipRef Resources::LoadClip(std::string_view path) {
    if (auto it = clips_.find(path); it != clips_.end()) return it->second.get();
    std::string file, head;
    std::optional<AssetHead> known;
    const AssetFile read = ReadHead(path, ".wav", kWavHeadBytes, file, head, known);
    if (read == AssetFile::Absent) {
        engine_.log.Warning("no sound '" + std::string(path) + "'");
        // As with sprites, the miss is remembered and warned about once.
        clips_.emplace(std::string(path), nullptr);
        return nullptr;
    }
    auto clip = std::make_unique<AudioClip>();
    clip->name = std::string(path);
    clip->file = std::move(file);
    // Three outcomes: a length from the index or the header; 0 for a file that could not be read,
    // which counts as an answer and causes no second try; or nothing, when the header runs past
    // the bytes read, which makes the next step read the whole file.
    std::optional<float> length = known ? known->a : read == AssetFile::Read ? WavLength(head) : 0.0f;
    // Chunks before the sound's own push its header past the first bytes.
    if (!length && ReadAssetFile(clip->file, head) == AssetFile::Read) length = WavLength(head);
    clip->length = length.value_or(0.0f);
    ClipRef raw = clip.get();
    clips_.emplace(std::string(path), std::move(clip));
    return raw;
}

Result<const PrefabAsset*> Resources::LoadPrefab(std::string_view path) {
    if (auto it = prefabs_.find(path); it != prefabs_.end()) return it->second.get();
    auto asset = std::make_unique<PrefabAsset>();
    asset->path = std::string(path);
    // Parsed straight into the asset: copying a prefab's tree cost a sixth of parsing it.
    if (auto it = json_.find(path); it != json_.end()) {
        asset->file = it->second->file;
        // A path loaded earlier as plain JSON is copied from there instead of being parsed again.
        // The asset then has no table, so BuildPrefab takes the tree's way.
        asset->tree = Tree(*it->second);
    } else if (auto r = ParseJson(path, *asset, asset->file, true); !r.ok()) {
        return r.error();
    }
    // The asset is held by pointer, so its address stays the same while the map grows. compiled_
    // uses that address as its key, and templates and compiled nodes keep it.
    const PrefabAsset* raw = asset.get();
    prefabs_.emplace(std::string(path), std::move(asset));
    return raw;
}

// Finds or adds the component named by "type" and hands each other member to the reader registered
// for the field of that name. With `allowExisting`, as overrides pass it, the first component of
// exactly that class is changed, and one is added only when there is none. The first failure stops
// the walk; fields set before it keep their new values.
template <typename Node>
Result<void> Resources::ApplyComponent(GameObject& go, Node comp, LoadContext& ctx, bool allowExisting) {
    const auto typeMember = Member(comp, "type");
    if (!IsObject(comp) || !typeMember || !Is(*typeMember, Json::value_t::string))
        return ctx.Fail("a component needs a \"type\"");
    const std::string type = AsString(*typeMember);
    const ClassInfo* info = engine_.types.Find(type);
    if (!info) return ctx.Fail("unknown component class '" + type + "'");
    Component* target = nullptr;
    if (allowExisting)
        for (const auto& c : go.components())
            if (c->classInfo() == info) {
                target = c.get();
                break;
            }
    if (!target) {
        // Checked only when a component has to be made: a class without a factory can still be
        // overridden on an object that already has it.
        if (!info->factory) return ctx.Fail("class '" + type + "' cannot be created from a scene");
        target = go.AddComponent(info->factory());
    }
    // Each depth has its own values, should a field's reader build objects.
    if (fieldScratch_.size() <= applying_) fieldScratch_.push_back(std::make_unique<FieldScratch>());
    // A reader that builds objects comes back into this method and may grow the vector. The
    // scratch itself stays where it is, because the vector holds only pointers, and the deeper
    // call uses the next one instead of overwriting the value still being read here.
    FieldScratch* scratch = fieldScratch_[applying_].get();
    ++applying_;
    // Lowers the depth again on every way out, early returns and exceptions included.
    struct Leave {
        std::size_t& depth;
        ~Leave() { --depth; }
    } leave{applying_};
    Result<void> failed;
    // Key order makes the result independent of the file's order and the same for a table and a
    // tree. "enabled" takes its turn among the fields: after "color", before "sprite".
    EachSortedMember(comp, [&](std::string_view k, auto value) {
        // "type" has chosen the class and "path" names the child an override applies to; neither
        // is a field.
        if (k == "type" || k == "path") return true;
        if (k == "enabled") {
            if (!Is(value, Json::value_t::boolean)) {
                failed = ctx.Fail("\"enabled\" must be true or false");
                return false;
            }
            target->SetEnabled(AsJson(value).template get<bool>());
            return true;
        }
        auto f = info->fields.find(k);
        if (f == info->fields.end()) {
            failed = ctx.Fail("class '" + type + "' has no field '" + std::string(k) + "'");
            return false;
        }
        auto r = f->second(*target, FieldValue(value, *scratch), ctx);
        if (!r.ok()) failed = Error{r.error().message + " (field '" + std::string(k) + "' of " + type + ")"};
        return r.ok();
    });
    return failed;
}
// ---- compiled prefabs ----

struct Resources::CompiledComponent {
    const ClassInfo* info = nullptr;
    std::string type;
    // In the order of the JSON's keys: a field's reader and value, or the "enabled" flag.
    struct Step {
        // `key` and `value` point into the prefab's tree, and `read` into the class's field table.
        // The steps are therefore only good while the asset stays cached and the registry keeps
        // the version they were compiled against.
        const std::string* key = nullptr;
        const Json* value = nullptr;
        const std::function<Result<void>(Component&, const Json&, LoadContext&)>* read = nullptr;
        // The value read once at compiling, when it reads the same for every instance.
        FieldSetter preset;
    };
    std::vector<Step> steps;
};

struct Resources::CompiledNode {
    std::string name = "GameObject";
    // Tells a written name from the default one, so that a node without a name leaves a nested
    // prefab's own name alone. The optionals below do the same for the other values.
    bool named = false;
    const PrefabAsset* prefab = nullptr;
    std::optional<bool> active;
    std::optional<std::string> tag;
    std::optional<int> layer;
    // Kept as a name and turned into a number at every build, where a numeric layer is stored as
    // it is.
    std::optional<std::string> layerName;
    std::optional<Vector3> position;
    std::optional<float> rotation;
    std::optional<Vector3> scale;
    std::vector<CompiledComponent> components;
    std::vector<CompiledNode> children;
    // Each with the path of the child it changes; an empty path means the node itself.
    std::vector<std::pair<std::string, CompiledComponent>> overrides;
};

struct Resources::CompiledPrefab {
    std::uint64_t types = 0;  // the registry it was read against
    int builds = 0;           // builds asked for since
    // True with a null `root` means that compiling was tried and refused, so it is not tried
    // again.
    bool compiled = false;
    std::unique_ptr<CompiledNode> root;
};

// Defined here, where the nested types are complete: the unique_ptrs that hold them need that to
// delete them.
Resources::~Resources() = default;

namespace {

// Reads what BuildNode would; false for anything it would refuse or choke on, which is then
// left to BuildNode to report.
bool CompileComponent(const Json& comp, Resources::CompiledComponent& out, const TypeRegistry& types,
                      LoadContext& ctx) {
    if (!comp.is_object() || !comp.contains("type") || !comp["type"].is_string()) return false;
    out.type = comp["type"].get<std::string>();
    out.info = types.Find(out.type);
    // The plain way can apply an override for a class without a factory to an existing component.
    // Refusing here leaves the whole prefab to that way, and lets ApplyCompiled call the factory
    // without a check.
    if (!out.info || !out.info->factory) return false;
    for (auto it = comp.begin(); it != comp.end(); ++it) {
        const std::string& key = it.key();
        const std::string_view k = key;
        if (k == "type" || k == "path") continue;
        if (k == "enabled") {
            if (!it->is_boolean()) return false;
            // A step without a reader is the "enabled" flag; ApplyCompiled tells it by that.
            out.steps.push_back({&key, &*it, nullptr});
            continue;
        }
        auto f = out.info->fields.find(key);
        if (f == out.info->fields.end()) return false;
        // The sprites, controllers and templates an instance would look up by name each time.
        FieldSetter preset;
        // The maker of a preset may return an empty setter, in which case the value is read again
        // for each instance.
        if (auto p = out.info->presets.find(key); p != out.info->presets.end()) preset = p->second(*it, ctx);
        out.steps.push_back({&key, &*it, &f->second, std::move(preset)});
    }
    return true;
}

bool CompileNode(const Json& node, Resources::CompiledNode& out, Resources& res, const TypeRegistry& types,
                        LoadContext& ctx) {
    if (!node.is_object()) return false;
    if (node.contains("name")) {
        if (!node["name"].is_string()) return false;
        out.name = node["name"].get<std::string>();
        out.named = true;
    }
    if (node.contains("prefab")) {
        if (!node["prefab"].is_string()) return false;
        // The nested prefab is only loaded here, not compiled; it counts its own builds. So a
        // prefab that includes itself does not recurse at this point, and the depth limit stops it
        // when it is built.
        auto prefab = res.LoadPrefab(node["prefab"].get<std::string>());
        if (!prefab.ok()) return false;
        out.prefab = *prefab;
    }
    if (node.contains("active")) {
        if (!node["active"].is_boolean()) return false;
        out.active = node["active"].get<bool>();
    }
    if (node.contains("tag")) {
        if (!node["tag"].is_string()) return false;
        out.tag = node["tag"].get<std::string>();
    }
    if (node.contains("layer")) {
        const Json& l = node["layer"];
        if (l.is_number_integer())
            out.layer = l.get<int>();
        else if (l.is_string())
            out.layerName = l.get<std::string>();
        else
            return false;
    }
    if (node.contains("position")) {
        Vector3 v;
        if (!FieldCodec<Vector3>::Read(node["position"], v, ctx).ok()) return false;
        out.position = v;
    }
    if (node.contains("rotation")) {
        float v = 0;
        if (!FieldCodec<float>::Read(node["rotation"], v, ctx).ok()) return false;
        out.rotation = v;
    }
    if (node.contains("scale")) {
        Vector3 v;
        if (node["scale"].is_number()) {
            // A single number scales all axes: 2 gives {2, 2, 2}.
            const float s = node["scale"].get<float>();
            v = {s, s, s};
        } else if (!FieldCodec<Vector3>::Read(node["scale"], v, ctx).ok()) {
            return false;
        }
        out.scale = v;
    }
    if (node.contains("components")) {
        if (!node["components"].is_array()) return false;
        for (const Json& comp : node["components"])
            if (!CompileComponent(comp, out.components.emplace_back(), types, ctx)) return false;
    }
    if (node.contains("children")) {
        if (!node["children"].is_array()) return false;
        for (const Json& child : node["children"])
            if (!CompileNode(child, out.children.emplace_back(), res, types, ctx)) return false;
    }
    if (node.contains("override")) {
        if (!node["override"].is_array()) return false;
        for (const Json& o : node["override"]) {
            if (!o.is_object() || (o.contains("path") && !o["path"].is_string())) return false;
            auto& [path, comp] = out.overrides.emplace_back();
            path = o.value("path", std::string());
            if (!CompileComponent(o, comp, types, ctx)) return false;
        }
    }
    return true;
}

}  // namespace

const Resources::CompiledNode* Resources::Compiled(const PrefabAsset& prefab) {
    auto& slot = compiled_[&prefab];
    // After a change in the registry the readers kept in the steps may no longer hold, so the slot
    // starts over, its count of builds included.
    if (!slot || slot->types != engine_.types.version()) {
        slot = std::make_unique<CompiledPrefab>();
        slot->types = engine_.types.version();
    }
    if (!slot->compiled) {
        // Most of a scene's prefabs (its popups, its panels) are built once: reading their JSON
        // into steps first would cost as much as building from it again.
        if (++slot->builds < 2) return nullptr;
        // Set before the attempt, so that a refusal is remembered as well.
        slot->compiled = true;
        auto root = std::make_unique<CompiledNode>();
        // A context of its own: what fails while compiling is not reported from here, since the
        // plain build that follows meets the same JSON and reports it with the right object path.
        LoadContext scratch(engine_, prefab.file);
        if (CompileNode(Tree(prefab), *root, *this, engine_.types, scratch)) slot->root = std::move(root);
    }
    // Null tells BuildPrefab to build from the JSON.
    return slot->root.get();
}

Result<void> Resources::ApplyCompiled(GameObject& go, const CompiledComponent& comp, LoadContext& ctx,
                                      bool allowExisting) {
    Component* target = nullptr;
    if (allowExisting)
        for (const auto& c : go.components())
            if (c->classInfo() == comp.info) {
                target = c.get();
                break;
            }
    if (!target) target = go.AddComponent(comp.info->factory());
    // Class and field names were checked when compiling, so the readers are all that can still
    // fail here.
    for (const auto& step : comp.steps) {
        if (!step.read) {
            target->SetEnabled(step.value->get<bool>());
            continue;
        }
        if (step.preset) {
            step.preset(*target);
            continue;
        }
        auto r = (*step.read)(*target, *step.value, ctx);
        if (!r.ok()) return Error{r.error().message + " (field '" + *step.key + "' of " + comp.type + ")"};
    }
    return Ok();
}

// BuildNode's steps from a compiled node.
Result<GameObject*> Resources::BuildCompiled(const CompiledNode& node, Transform* parent, LoadContext& ctx) {
    const std::string savedPath = ctx.objectPath;
    // "Piece" under "Board" becomes "Board/Piece", the path that messages about this node can
    // give.
    ctx.objectPath = savedPath.empty() ? node.name : savedPath + "/" + node.name;
    GameObject* go = nullptr;
    if (node.prefab) {
        // depth_ is 0 in an outermost build, so 17 nested levels can be entered and the next is
        // refused. Without this, a prefab that includes itself would recurse until the stack ran
        // out.
        if (depth_ > 16) return ctx.Fail("prefabs nest too deeply (a prefab includes itself?)");
        // The nested prefab gets its own context: messages name its file, and its deferred work
        // runs with its own root, before the outer node renames the object or applies components
        // and overrides to it.
        LoadContext inner(engine_, node.prefab->file);
        ++depth_;
        auto built = BuildPrefab(*node.prefab, parent, inner);
        --depth_;
        if (!built.ok()) return built;
        go = *built;
        inner.root = go;
        inner.RunDeferred();
        if (node.named) go->name = node.name;
    } else {
        go = engine_.CreateDeferred(node.name, parent);
    }
    // The first object made in a context becomes its root at once, before anything below it can
    // fail, so that Instantiate has something to destroy. Children find it set and leave it.
    if (!ctx.root) ctx.root = go;
    Transform* t = go->transform();
    if (node.active) go->SetActive(*node.active);
    if (node.tag) go->tag = *node.tag;
    if (node.layer) go->layer = *node.layer;
    if (node.layerName) go->layer = engine_.NameToLayer(*node.layerName);
    if (node.position) t->localPosition = *node.position;
    if (node.rotation) t->localRotation = *node.rotation;
    if (node.scale) t->localScale = *node.scale;
    for (const CompiledComponent& comp : node.components) {
        auto r = ApplyCompiled(*go, comp, ctx, false);
        if (!r.ok()) return r.error();
    }
    for (const CompiledNode& child : node.children) {
        auto r = BuildCompiled(child, t, ctx);
        if (!r.ok()) return r;
    }
    for (const auto& [path, comp] : node.overrides) {
        // Overrides come after the children, so a path can reach a child added by this node as
        // well as one from the nested prefab.
        Transform* at = path.empty() ? t : t->Find(path);
        if (!at) return ctx.Fail("override: no child '" + path + "'");
        auto r = ApplyCompiled(*at->gameObject(), comp, ctx, true);
        if (!r.ok()) return r.error();
    }
    ctx.objectPath = savedPath;
    return go;
}

// One body for both forms of JSON. BuildCompiled repeats these steps, and the order in the two
// must stay the same, or a prefab's second build would differ from its first.
template <typename Node>
Result<GameObject*> Resources::BuildFrom(Node node, Transform* parent, LoadContext& ctx) {
    if (!IsObject(node)) return ctx.Fail("an object must be a JSON object");
    const NodeMembers<Node> m(node);
    // The path grows by this node's name and is cut back when it is built.
    const std::size_t savedPath = ctx.objectPath.size();
    std::string name = m.name ? AsString(*m.name) : std::string("GameObject");
    if (savedPath > 0) ctx.objectPath += '/';
    ctx.objectPath += name;
    GameObject* go = nullptr;
    if (m.prefab) {
        if (!Is(*m.prefab, Json::value_t::string)) return ctx.Fail("\"prefab\" must be a resource path");
        if (depth_ > 16) return ctx.Fail("prefabs nest too deeply (a prefab includes itself?)");
        auto prefab = LoadPrefab(AsString(*m.prefab));
        if (!prefab.ok()) return ctx.Fail(prefab.error().message);
        LoadContext inner(engine_, (*prefab)->file);
        ++depth_;
        auto built = BuildPrefab(**prefab, parent, inner);
        --depth_;
        if (!built.ok()) return built;
        go = *built;
        inner.root = go;
        inner.RunDeferred();
        // Only a written name replaces the prefab's. Moving it is possible because the object path
        // already has its copy.
        if (m.name) go->name = std::move(name);
    } else {
        go = engine_.CreateDeferred(std::move(name), parent);
    }
    // From here on a failed build can be cleaned up through the context.
    if (!ctx.root) ctx.root = go;
    Transform* t = go->transform();
    if (m.active) go->SetActive(AsJson(*m.active).template get<bool>());
    if (m.tag) go->tag = AsString(*m.tag);
    if (m.layer) {
        decltype(auto) l = AsJson(*m.layer);
        // A number is the layer itself; anything else is read as a layer's name.
        go->layer = l.is_number_integer() ? l.template get<int>() : engine_.NameToLayer(l.template get<std::string>());
    }
    if (m.position) {
        Vector3 position = t->localPosition;
        auto r = FieldCodec<Vector3>::Read(AsJson(*m.position), position, ctx);
        t->localPosition = position;
        if (!r.ok()) return r.error();
    }
    if (m.rotation) {
        float rotation = t->localRotation;
        auto r = FieldCodec<float>::Read(AsJson(*m.rotation), rotation, ctx);
        t->localRotation = rotation;
        if (!r.ok()) return r.error();
    }
    if (m.scale) {
        decltype(auto) scale = AsJson(*m.scale);
        if (scale.is_number()) {
            const float s = scale.template get<float>();
            t->localScale = {s, s, s};
        } else {
            Vector3 v = t->localScale;
            auto r = FieldCodec<Vector3>::Read(scale, v, ctx);
            t->localScale = v;
            if (!r.ok()) return r.error();
        }
    }
    // Carries an error out of the walks below: returning false from their callbacks stops a walk
    // but does not say why. It is tested after each walk, so a failed component keeps the children
    // from being built.
    Result<void> failed;
    if (m.components)
        EachItem(*m.components, [&](auto comp) {
            failed = ApplyComponent(*go, comp, ctx, false);
            return failed.ok();
        });
    if (!failed.ok()) return failed.error();
    if (m.children)
        EachItem(*m.children, [&](auto child) {
            auto r = BuildFrom(child, t, ctx);
            if (!r.ok()) failed = r.error();
            return r.ok();
        });
    if (!failed.ok()) return failed.error();
    if (m.overrides)
        EachItem(*m.overrides, [&](auto o) {
            const std::string path = PathOf(o);
            Transform* at = path.empty() ? t : t->Find(path);
            failed = at ? ApplyComponent(*at->gameObject(), o, ctx, true) : ctx.Fail("override: no child '" + path + "'");
            return failed.ok();
        });
    if (!failed.ok()) return failed.error();
    ctx.objectPath.resize(savedPath);
    return go;
}

Result<GameObject*> Resources::BuildNode(const Json& node, Transform* parent, LoadContext& ctx) {
    return BuildFrom(TreeNode{&node}, parent, ctx);
}

// Picks the quickest form there is: compiled steps, else the table, else the tree. Asking Compiled
// also counts this build, so call it once per instance. A prefab that could not be compiled takes
// one of the other two ways every time.
Result<GameObject*> Resources::BuildPrefab(const PrefabAsset& prefab, Transform* parent, LoadContext& ctx) {
    if (const CompiledNode* compiled = Compiled(prefab)) return BuildCompiled(*compiled, parent, ctx);
    if (prefab.doc) return BuildFrom(DocNode{prefab.doc.get(), JsonDoc::root()}, parent, ctx);
    return BuildNode(prefab.tree, parent, ctx);
}

Result<GameObject*> Resources::Instantiate(const PrefabAsset& prefab, Transform* parent) {
    LoadContext ctx(engine_, prefab.file);
    auto built = BuildPrefab(prefab, parent, ctx);
    if (!built.ok()) {
        // ctx.root is the half-built top object; destroying it takes along what was already
        // attached below it. It is null when the build failed before making any object.
        if (ctx.root) engine_.Destroy(ctx.root);
        return built.error();
    }
    ctx.root = *built;
    // Deferred work comes before awakening, so components wake with their references already
    // resolved.
    ctx.RunDeferred();
    engine_.Awaken(*built);
    return *built;
}

GameObject* Resources::Instantiate(const Template& t, Transform* parent) {
    // A prefab is preferred over a live object. A template with neither gives null without a
    // message, whereas a prefab that fails to build is logged.
    if (t.prefab) {
        auto r = Instantiate(*t.prefab, parent);
        if (!r.ok()) {
            engine_.log.Error(r.error().message);
            return nullptr;
        }
        return *r;
    }
    if (GameObject* o = t.object.get()) return engine_.Instantiate(*o, parent);
    return nullptr;
}

GameObject* Resources::Instantiate(const Template& t, Vector3 position, Transform* parent) {
    GameObject* go = Instantiate(t, parent);
    // For a prefab this comes after the object has been awakened, so code that runs on awakening
    // still sees the position from the JSON.
    if (go) go->transform()->SetPosition(position);
    return go;
}

Result<int> Resources::LoadScene(std::string_view name, bool additive) {
    // "board" is looked for as "scenes/board.json" under each root.
    const std::string path = "scenes/" + std::string(name);
    const ParsedJson* parsed = nullptr;
    std::string file;
    if (auto it = prefabs_.find(path); it != prefabs_.end() && !json_.contains(path)) {
        parsed = it->second.get();
        file = it->second->file;
    } else {
        auto asset = LoadJsonAsset(path, true);
        if (!asset.ok()) return asset.error();
        parsed = *asset;
        file = (*asset)->file;
    }
    // A table is walked directly, which spares making a tree of a whole scene. When the tree
    // exists already, or the file had no table, the tree is used.
    if (parsed->doc && !parsed->treeMade) return BuildScene(DocNode{parsed->doc.get(), JsonDoc::root()}, name, file, additive);
    return BuildScene(TreeNode{&parsed->tree}, name, file, additive);
}

template <typename Node>
Result<int> Resources::BuildScene(Node doc, std::string_view name, const std::string& file, bool additive) {
    const auto roots = Member(doc, "roots");
    if (!IsObject(doc) || !roots || !Is(*roots, Json::value_t::array))
        return Error{file + ": a scene needs a \"roots\" list"};
    // The scene's form is checked before this, so a file without a "roots" list leaves the loaded
    // scenes as they are.
    if (!additive)
        for (int i = 0; i < engine_.SceneCount(); ++i)
            if (engine_.IsSceneLoaded(i)) engine_.UnloadScene(i);
    // Remembered because the active scene is given back to it after a failure and after an
    // additive load.
    const int previous = engine_.activeScene();
    const int scene = engine_.BeginScene(std::string(name));
    LoadContext ctx(engine_, file);
    std::vector<GameObject*> built;
    Result<void> failed;
    EachItem(*roots, [&](auto node) {
        // Each root starts with an empty context. When one fails, ctx.root is then the half-built
        // object alone, which is not yet in `built` and is destroyed separately below.
        ctx.root = nullptr;
        ctx.objectPath.clear();
        auto r = BuildFrom(node, nullptr, ctx);
        if (!r.ok()) {
            failed = r.error();
            return false;
        }
        built.push_back(*r);
        return true;
    });
    if (!failed.ok()) {
        // The finished roots go first, then the half-built one, then the new scene itself; none of
        // them has been awakened.
        for (GameObject* g : built)
            engine_.Destroy(g);
        if (ctx.root) engine_.Destroy(ctx.root);
        engine_.UnloadScene(scene);
        engine_.SetActiveScene(previous);
        return failed.error();
    }
    // References in a scene may point at any root: resolve them from the scene's top.
    ctx.root = nullptr;
    ctx.RunDeferred();
    // Awakened only when every root is built and the references are resolved, so the first root
    // can already use the last.
    for (GameObject* g : built)
        engine_.Awaken(g);
    if (additive) engine_.SetActiveScene(previous);
    // Raised last, so listeners find the scene awakened and the active scene settled.
    sceneLoaded.Emit(scene);
    return scene;
}

// ---- codecs that need the loader ----

Result<void> FieldCodec<SpriteRef>::Read(const Json& j, SpriteRef& v, LoadContext& ctx) {
    if (j.is_null()) {
        v = nullptr;
        return Ok();
    }
    if (!j.is_string()) return ctx.Fail("expected a sprite path, got " + j.dump());
    const std::string& path = j.get_ref<const std::string&>();
    v = ctx.engine().resources.LoadSprite(path);
    // A missing sprite fails the build at each use, although LoadSprite warns about it only once.
    if (!v) return ctx.Fail("no sprite '" + path + "'");
    return Ok();
}

Result<void> FieldCodec<ClipRef>::Read(const Json& j, ClipRef& v, LoadContext& ctx) {
    if (j.is_null()) {
        v = nullptr;
        return Ok();
    }
    if (!j.is_string()) return ctx.Fail("expected a sound path, got " + j.dump());
    const std::string& path = j.get_ref<const std::string&>();
    // `v` becomes null for a missing sound and the build goes on with it, unlike for a sprite.
    v = ctx.engine().resources.LoadClip(path);
    if (!v) ctx.Warn("no sound '" + path + "'");  // a missing sound is not fatal
    return Ok();
}

Result<void> FieldCodec<Template>::Read(const Json& j, Template& v, LoadContext& ctx) {
    // Cleared first, so an override replaces the old template whole instead of leaving its prefab
    // beside a new object.
    v = {};
    if (j.is_null()) return Ok();
    std::string prefab;
    if (j.is_string())
        prefab = j.get<std::string>();
    else if (j.is_object() && j.contains("prefab") && j["prefab"].is_string())
        prefab = j["prefab"].get<std::string>();
    if (!prefab.empty()) {
        // Loaded while reading, so a wrong path fails now and not when the template is first used.
        // Loading only parses; nothing is built, so a prefab may hold a template of itself.
        auto p = ctx.engine().resources.LoadPrefab(prefab);
        if (!p.ok()) return ctx.Fail(p.error().message);
        v.prefab = *p;
        return Ok();
    }
    // Also reached with an empty prefab path, which counts as none given.
    if (j.is_object() && j.contains("ref")) return FieldCodec<Ref<GameObject>>::Read(j, v.object, ctx);
    return ctx.Fail("expected a prefab path or {\"ref\": path}, got " + j.dump());
}

}  // namespace fern
