// Looking things up: objects by tag in creation order whatever changed their tags, the main
// camera as cameras come, go and change depth, sprite sizes read from the SVG's root element and
// sound lengths from the WAV's header, or from the build's index of them while it holds.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/engine/Engine.h"
#include "engine/io/Files.h"
#include "engine/resources/AssetHeads.h"

using namespace fern;

namespace {

// Comparing names keeps the order visible and makes a failed check print words instead of
// pointers.
std::vector<std::string> Names(const std::vector<GameObject*>& objects) {
    std::vector<std::string> out;
    for (const GameObject* o : objects)
        out.push_back(o->name);
    return out;
}

struct Lookup : ::testing::Test {
    Engine engine;
    // Returns names in the order the engine gives them, unsorted, because that order is what the
    // tests check.
    std::vector<std::string> Tagged(const char* tag) { return Names(engine.FindGameObjectsWithTag(tag)); }
    // The object carries the "MainCamera" tag before its camera is added, and the depth is set
    // last, so a lookup must cope with a depth that changes after the camera joined.
    Camera* MakeCamera(const char* name, int depth) {
        GameObject* go = engine.CreateObject(name);
        go->tag = "MainCamera";
        auto* cam = go->AddComponent<Camera>();
        cam->depth = depth;
        return cam;
    }
};

}  // namespace

TEST_F(Lookup, ObjectsWithATagComeInCreationOrderHoweverTheyGotIt) {
    GameObject* a = engine.CreateObject("a");
    GameObject* b = engine.CreateObject("b");
    GameObject* c = engine.CreateObject("c");
    // Tags are given in the order c, a, b, by plain assignment and through SetTag, yet the result
    // must be a, b, c.
    c->tag = "Item";
    a->tag = "Item";
    b->SetTag("Item");
    EXPECT_EQ(Tagged("Item"), (std::vector<std::string>{"a", "b", "c"}));
    // One assignment has to take the object out of the old tag's list and put it into the new one.
    b->tag = "Other";
    EXPECT_EQ(Tagged("Item"), (std::vector<std::string>{"a", "c"}));
    EXPECT_EQ(Tagged("Other"), (std::vector<std::string>{"b"}));
    // The copy takes over the tag of its original but counts as created now, so it comes last.
    GameObject* copy = engine.Instantiate(*a);
    copy->name = "copy";
    EXPECT_EQ(Tagged("Item"), (std::vector<std::string>{"a", "c", "copy"}));
    engine.Destroy(a);
    EXPECT_EQ(Tagged("Item").size(), 3u) << "a destroyed object goes at the end of the frame";
    // Destroy has only marked the object; this frame's end removes it, and the list shrinks from
    // three to two.
    engine.Frame(0.02);
    EXPECT_EQ(Tagged("Item"), (std::vector<std::string>{"c", "copy"}));
    EXPECT_EQ(Tagged("Untagged"), (std::vector<std::string>{})) << "every object left has a tag";
    engine.CreateObject("plain");
    EXPECT_EQ(Tagged("Untagged"), (std::vector<std::string>{"plain"}));
    // An inactive object is passed over: c was created before the copy, but the copy is returned.
    c->SetActive(false);
    EXPECT_EQ(engine.FindWithTag("Item"), copy) << "the first active one";
    EXPECT_EQ(engine.FindWithTag("Nothing"), nullptr);
}

TEST_F(Lookup, TheMainCameraFollowsTagsActivityEnablingDepthAndDestruction) {
    EXPECT_EQ(Camera::main(engine), nullptr);
    Camera* first = MakeCamera("first", 0);
    EXPECT_EQ(Camera::main(engine), first);
    Camera* second = MakeCamera("second", 1);
    EXPECT_EQ(Camera::main(engine), second) << "the deepest";
    // Nothing but the field changes, 0 to 2 against the other camera's 1, so a remembered answer
    // would be wrong here.
    first->depth = 2;
    EXPECT_EQ(Camera::main(engine), first) << "depths are compared at every call";
    first->gameObject()->SetActive(false);
    EXPECT_EQ(Camera::main(engine), second);
    // The first camera's object is still inactive, so disabling the second leaves no camera to
    // choose.
    second->SetEnabled(false);
    EXPECT_EQ(Camera::main(engine), nullptr);
    second->SetEnabled(true);
    // An enabled camera on an active object still needs the tag to be the main one.
    second->gameObject()->tag = "Untagged";
    EXPECT_EQ(Camera::main(engine), nullptr);
    second->gameObject()->tag = "MainCamera";
    EXPECT_EQ(Camera::main(engine), second);
    engine.Destroy(second->gameObject());
    engine.Frame(0.02);
    EXPECT_EQ(Camera::main(engine), nullptr);
    // The first camera comes back into play by activity alone, after its rival has been destroyed.
    first->gameObject()->SetActive(true);
    EXPECT_EQ(Camera::main(engine), first);
}

TEST_F(Lookup, SpriteSizesComeFromTheRootElementsWidthAndHeightElseItsViewBox) {
    const char* base = std::getenv("FERN_TEST_TMP");
    const std::filesystem::path dir = std::filesystem::path(base && *base ? base : "/tmp") /
                                      ("svg-sizes-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "sprites");
    // Replaces the search folders, so that only the files written below can be found.
    engine.resources.roots = {dir};
    struct Case {
        std::string svg;
        Vector2 px;
    };
    const std::string padding(5000, 'x');  // the size comes after the first pieces read of the file
    // The root's own attributes count: the width of the inner rect and "stroke-width" must not be
    // taken for it. A width that is no number, such as "abc" or ".", sends the reader to the
    // viewBox, whose last two numbers are the size, with spaces or commas between. A viewBox with
    // a negative width is passed over for the next one, and with nothing usable the size is 100 by
    // 100.
    const Case cases[] = {
        {R"(<svg xmlns="http://www.w3.org/2000/svg" width="540" height="960"><rect width="1"/></svg>)", {540, 960}},
        {R"(<svg stroke-width="3" width = " 20.5" height="10">)", {20.5f, 10}},
        {"<?xml version=\"1.0\"?>\n<svg\n width=\"12\"\n\theight=\"34\">", {12, 34}},
        {R"(<svg viewBox="0 0 64,32">)", {64, 32}},
        {R"(<svg width="abc" viewBox="-5 -5 40 20">)", {40, 20}},
        {R"(<svg width="." height="7" viewBox="0 0 8 9">)", {8, 9}},
        {R"(<svg viewBox="0 0 -3 4" viewBox="0 0 7 8">)", {7, 8}},
        {"<svg data-x=\"" + padding + "\" width=\"30\" height=\"40\">", {30, 40}},
        {R"(<svg>)", {100, 100}},
        {"no picture here", {100, 100}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.svg.substr(0, 80));
        const std::string name = "sprites/case" + std::to_string(n++);
        // The stream is a temporary, closed at the end of this statement, so the file is complete
        // before it is loaded.
        std::ofstream(dir / (name + ".svg")) << c.svg;
        SpriteRef sprite = engine.resources.LoadSprite(name);
        ASSERT_NE(sprite, nullptr);
        // A hundred pixels make one unit: a picture 540 pixels wide gets a size of 5.4.
        EXPECT_FLOAT_EQ(sprite->size.x * 100, c.px.x);
        EXPECT_FLOAT_EQ(sprite->size.y * 100, c.px.y);
    }
    std::filesystem::remove_all(dir);
}

TEST_F(Lookup, ASoundsLengthComesFromItsHeaderWhereverItsChunksLie) {
    const char* base = std::getenv("FERN_TEST_TMP");
    const std::filesystem::path dir = std::filesystem::path(base && *base ? base : "/tmp") /
                                      ("wav-lengths-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "sounds");
    engine.resources.roots = {dir};
    // WAV numbers are stored lowest byte first: 4000, which is 0x0FA0, becomes A0 0F 00 00.
    const auto u32 = [](std::uint32_t v) {
        return std::string{static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF),
                           static_cast<char>((v >> 16) & 0xFF), static_cast<char>(v >> 24)};
    };
    // 8000 bytes a second: mono, 8 bits, 8 kHz.
    const std::string fmt = "fmt " + u32(16) + std::string("\x01\x00\x01\x00", 4) + u32(8000) + u32(8000) +
                            std::string("\x01\x00\x08\x00", 4);
    // 4000 bytes at 8000 bytes a second last 0.5 seconds, the length expected wherever both chunks
    // are present.
    const std::string data = "data" + u32(4000) + std::string(4000, '\x80');
    // RIFF chunks start at even offsets: the size says 1001, but 1002 bytes follow. A reader that
    // skips just 1001 would land one byte early and miss the next chunk.
    const std::string list = "LIST" + u32(1001) + std::string(1001, 'i') + '\0';  // odd: padded
    struct Case {
        const char* name;
        std::string chunks;
        float seconds;
    };
    // Other chunks before or between the two needed ones are skipped. Without a data chunk, or
    // with a format chunk that is missing or too short, the clip still loads, with length 0.
    const Case cases[] = {
        {"plain", fmt + data, 0.5f},
        {"notes first", list + fmt + data, 0.5f},
        {"notes between", fmt + list + data, 0.5f},
        {"no data", fmt + list, 0},
        {"no format", data, 0},
        {"short format", "fmt " + u32(8) + std::string(8, '\0') + data, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The RIFF size counts what follows the size field, so "WAVE" is part of the body.
        const std::string body = "WAVE" + c.chunks;
        std::ofstream(dir / "sounds" / (std::string(c.name) + ".wav"), std::ios::binary)
            << "RIFF" << u32(static_cast<std::uint32_t>(body.size())) << body;
        ClipRef clip = engine.resources.LoadClip(std::string("sounds/") + c.name);
        ASSERT_NE(clip, nullptr);
        EXPECT_FLOAT_EQ(clip->length, c.seconds);
    }
    // A file that is no sound gives a clip of length 0, while a file that does not exist gives
    // null.
    std::ofstream(dir / "sounds" / "text.wav") << "not a sound";
    ASSERT_NE(engine.resources.LoadClip("sounds/text"), nullptr);
    EXPECT_EQ(engine.resources.LoadClip("sounds/text")->length, 0);
    EXPECT_EQ(engine.resources.LoadClip("sounds/none"), nullptr);
    std::filesystem::remove_all(dir);
}

TEST_F(Lookup, AHeadFromTheIndexIsTakenOnlyWhileItsFileIsAsTheIndexSays) {
    const char* base = std::getenv("FERN_TEST_TMP");
    const std::filesystem::path dir = std::filesystem::path(base && *base ? base : "/tmp") /
                                      ("asset-heads-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "sprites");
    std::filesystem::create_directories(dir / "sounds");
    engine.resources.roots = {dir};
    const auto write = [&](const std::string& name, const std::string& text) {
        std::ofstream(dir / name, std::ios::binary) << text;
    };
    // Both pictures are really 10 by 10 but the index claims 20 by 30, so the size that comes back
    // tells which source was used.
    write("sprites/kept.svg", R"(<svg width="10" height="10">)");
    write("sprites/edited.svg", R"(<svg width="10" height="10">)");
    // Not a WAV, so reading it would give length 0; a length of 2.5 can come only from the index.
    write("sounds/kept.wav", "not read");
    // What the index says, for a file as it is now or as it was.
    const auto line = [&](const std::string& name, float a, float b, bool asItIs) {
        AssetHead head;
        if (auto real = HeadOfFile((dir / name).string())) head = *real;
        // One nanosecond of difference is enough to make the entry stale.
        head.changedNs += asItIs ? 0 : 1;
        return std::to_string(head.changedNs) + " " + std::to_string(head.bytes) + " " + std::to_string(a) + " " +
               std::to_string(b) + " " + (dir / name).string() + "\n";
    };
    // Written before the first load. The unreadable line stands before the sound's entry on
    // purpose: it must be skipped without losing the lines after it.
    write(kAssetHeadsFile, line("sprites/kept.svg", 20, 30, true) + line("sprites/edited.svg", 20, 30, false) +
                               line("sprites/gone.svg", 20, 30, true) + "a line it cannot read\n" +
                               line("sounds/kept.wav", 2.5f, 0, true));
    SpriteRef kept = engine.resources.LoadSprite("sprites/kept");
    ASSERT_NE(kept, nullptr);
    EXPECT_FLOAT_EQ(kept->size.x, 0.2f) << "as the index says";
    EXPECT_FLOAT_EQ(kept->size.y, 0.3f);
    SpriteRef edited = engine.resources.LoadSprite("sprites/edited");
    ASSERT_NE(edited, nullptr);
    EXPECT_FLOAT_EQ(edited->size.x, 0.1f) << "changed since: read from the file";
    // An index entry alone does not make a resource: the file has to exist.
    EXPECT_EQ(engine.resources.LoadSprite("sprites/gone"), nullptr) << "indexed but not there";
    ClipRef clip = engine.resources.LoadClip("sounds/kept");
    ASSERT_NE(clip, nullptr);
    EXPECT_FLOAT_EQ(clip->length, 2.5f);
    std::filesystem::remove_all(dir);
}

TEST(AssetHeads, TheIndexGivesBackWhatReadingEachFileGives) {
    const char* base = std::getenv("FERN_TEST_TMP");
    const std::filesystem::path dir = std::filesystem::path(base && *base ? base : "/tmp") /
                                      ("asset-index-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "sprites" / "deep");
    std::ofstream(dir / "sprites" / "a.svg") << R"(<svg width="20.5" height="0.123456789">)";
    std::ofstream(dir / "sprites" / "deep" / "b.svg") << R"(<svg viewBox="0 0 64 32">)";
    // A file of another type, which must not be indexed: the two pictures alone give the expected
    // size of 2.
    std::ofstream(dir / "sprites" / "notes.txt") << "not indexed";
    std::unordered_map<std::string, AssetHead> index;
    // The index goes straight from its text form back into a map, so the comparison below covers
    // both writing and reading it.
    ReadAssetHeads(WriteAssetHeads({dir.string()}), index);
    ASSERT_EQ(index.size(), 2u);
    for (const char* name : {"sprites/a.svg", "sprites/deep/b.svg"}) {
        SCOPED_TRACE(name);
        const std::string file = dir.string() + "/" + name;
        // Must come before index[file], which would quietly insert an empty head for a missing
        // key.
        ASSERT_TRUE(index.contains(file));
        const auto read = HeadOfFile(file);
        ASSERT_TRUE(read);
        EXPECT_EQ(index[file].changedNs, read->changedNs);
        EXPECT_EQ(index[file].bytes, read->bytes);
        EXPECT_EQ(index[file].a, read->a);
        EXPECT_EQ(index[file].b, read->b);
    }
    // The text must carry enough digits to restore the same float; cut to six decimals, it would
    // come back as 0.123457.
    EXPECT_EQ(index[dir.string() + "/sprites/a.svg"].b, 0.123456789f) << "a float comes back exactly";
    std::filesystem::remove_all(dir);
}

TEST(AssetHeads, TheBuildsIndexAgreesWithTheShippedFiles) {
    std::string text;
    ASSERT_EQ(ReadAssetFile(std::string(FERN_GEN_ASSET_DIR) + "/" + kAssetHeadsFile, text), AssetFile::Read);
    std::unordered_map<std::string, AssetHead> index;
    ReadAssetHeads(text, index);
    // An empty index would pass the loop below without checking a thing.
    EXPECT_GT(index.size(), 100u);
    for (const auto& [file, head] : index) {
        SCOPED_TRACE(file);
        // Each file is read again, so an index that no longer matches the pictures and sounds
        // fails here. Change times and byte counts are not compared.
        const auto read = HeadOfFile(file);
        ASSERT_TRUE(read);
        EXPECT_EQ(head.a, read->a);
        EXPECT_EQ(head.b, read->b);
    }
}

TEST_F(Lookup, AResourceNamedByAnAbsolutePathIsThatFileWhateverTheFolders) {
    const char* base = std::getenv("FERN_TEST_TMP");
    const std::filesystem::path dir = std::filesystem::path(base && *base ? base : "/tmp") /
                                      ("absolute-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "note.txt") << "written";
    // The first folder does not exist, so finding "note" by its relative name also shows that the
    // search goes on to the next folder.
    engine.resources.roots = {dir / "elsewhere", dir};
    auto text = engine.resources.LoadText((dir / "note").string());
    ASSERT_TRUE(text.ok()) << text.error().message;
    EXPECT_EQ(*text, "written");
    // The name is given without its extension, and Locate adds one from the list it is handed.
    EXPECT_EQ(engine.resources.Locate((dir / "note").string(), {".txt"}), dir / "note.txt");
    EXPECT_TRUE(engine.resources.LoadText("note").ok()) << "and by its path under a folder";
    std::filesystem::remove_all(dir);
}
