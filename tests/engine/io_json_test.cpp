// The game's JSON reader must give nlohmann's tree, or nlohmann's refusal, for every text.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/io/JsonReader.h"

namespace fern {
namespace {

using Json = nlohmann::json;

// Same values with the same number types all the way down (== alone takes 1 and 1u as equal).
void ExpectSameTree(const Json& got, const Json& want, const std::string& where) {
    ASSERT_EQ(got.type(), want.type()) << where;
    if (got.is_object()) {
        ASSERT_EQ(got.size(), want.size()) << where;
        for (auto it = want.begin(); it != want.end(); ++it) {
            ASSERT_TRUE(got.contains(it.key())) << where << "/" << it.key();
            ExpectSameTree(got[it.key()], *it, where + "/" + it.key());
        }
    } else if (got.is_array()) {
        ASSERT_EQ(got.size(), want.size()) << where;
        for (std::size_t i = 0; i < want.size(); ++i)
            ExpectSameTree(got[i], want[i], where + "/" + std::to_string(i));
    } else {
        EXPECT_EQ(got.dump(), want.dump()) << where;
    }
}

// The table reads what the reader reads, to the same tree; it leaves to the reader only what
// nlohmann's parser judges (deep nesting, a NUL it takes for the end).
void ExpectDocAsReader(const std::string& text, const Json& want, bool wantOk, const std::string& name) {
    JsonDoc doc;
    const bool ok = doc.Read(text);
    const bool judged = text.find(std::string(257, '[')) != std::string::npos || text.find('\0') != std::string::npos;
    ASSERT_EQ(ok, wantOk && !judged) << name << " (table): " << text;
    if (ok) ExpectSameTree(doc.ToJson(JsonDoc::root()), want, name + " (table)");
}

void ExpectAsNlohmann(const std::string& text, const std::string& name) {
    const Json want = Json::parse(text, nullptr, false, true);
    Json got;
    const bool ok = ReadJson(text, got);
    ASSERT_EQ(ok, !want.is_discarded()) << name << ": " << text;
    if (ok) ExpectSameTree(got, want, name);
    ExpectDocAsReader(text, want, ok, name);
}

TEST(JsonReader, ReadsEveryTextAsNlohmannDoes) {
    const std::string deep = std::string(300, '[') + "1" + std::string(300, ']');
    const char* cases[] = {
        // numbers and their types
        "0", "-0", "7", "-7", "18446744073709551615", "18446744073709551616", "-9223372036854775808",
        "-9223372036854775809", "123456789012345678", "1234567890123456789", "1.5", "-0.0", "1e3", "1E+3",
        "2.5e-3", "0.1", "3.14159", "-273.15", "0.30000000000000004", "1e22", "1e23", "4.35e-22", "1.5e-23",
        "9007199254740993.0", "9007199254740992.5", "12345678901234567890.5", "1.7976931348623157e308",
        "5e-324", "2.2250738585072014e-308", "0.000001", "100e-2", "1e0001", "[0.5, [1.25, [2.125]], -0.75]", "1e999", "-1e999", "1e-400", "01", "-01", "1.", ".5", "+1", "-", "1e", "1e+", "0x10",
        // literals
        "true", "false", "null", "tru", "nul", "True", "truex", "[true1]",
        // strings
        R"("")", R"("plain")", R"("a\"b\\c\/d\b\f\n\r\t")", R"("\u0041\u00e9\u4e2d")", R"("\ud83d\ude00")",
        R"("\ud83d")", R"("\ude00")", R"("\ud83dx")", R"("\u12")", R"("\uZZZZ")", R"("\x")", "\"caf\xc3\xa9\"",
        "\"\xe2\x82\xac\xf0\x9f\x98\x80\"", "\"\xc3\"", "\"\xc0\x80\"", "\"\xe0\x80\x80\"", "\"\xed\xa0\x80\"",
        "\"\xf4\x90\x80\x80\"", "\"\xf5\x80\x80\x80\"", "\"\x80\"", "\"tab\there\"", "\"del\x7f\"", "\"open",
        // objects and arrays
        "{}", "[]", R"({"a": 1, "b": [1, 2, {"c": null}]})", R"({"a": 1, "a": 2})", R"({"a": {"x": 1}, "a": [2]})",
        R"({"a" 1})", R"({"a": 1,})", "[1, 2,]", "[1 2]", R"({1: 2})", "{", "[", "]", R"({"a": })",
        // space, comments, the byte order mark and what follows the value
        " \t\r\n[ 1 , 2 ] \n", "// head\n[1, /* inline */ 2] // tail", "/* only */ 3", "[1] /* open", "[1] /",
        "/", "[1]/x", "\xef\xbb\xbf{\"bom\": 1}", "\xef\xbb{}", " \xef\xbb\xbf{}", "", "   ", "[1] [2]", "[1] x",
        "{\"a\": 1}\n// last line without a newline",
    };
    for (const char* text : cases)
        ExpectAsNlohmann(text, "case");
    ExpectAsNlohmann(std::string("[\"nul\0inside\"]", 14), "a NUL in a string");
    ExpectAsNlohmann(std::string("[1]\0", 4), "a NUL after the value");
    ExpectAsNlohmann(deep, "nested 300 deep");
    ExpectAsNlohmann(deep.substr(0, 450), "nested 300 deep, cut short");
}

TEST(JsonReader, ReadsEveryAssetAsNlohmannDoes) {
    int files = 0;
    for (const char* root : {FERN_ASSET_DIR, FERN_GEN_ASSET_DIR}) {
        if (!std::filesystem::is_directory(root)) continue;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
            if (entry.path().extension() != ".json") continue;
            std::ifstream in(entry.path(), std::ios::binary);
            std::ostringstream text;
            text << in.rdbuf();
            ExpectAsNlohmann(text.str(), entry.path().string());
            ++files;
        }
    }
    EXPECT_GT(files, 50) << "the asset folders were not found";
}

TEST(JsonDoc, WalksMembersAndItemsInTheirWrittenOrder) {
    JsonDoc doc;
    ASSERT_TRUE(doc.Read(R"({"b": [1, {"x": "a\"q"}, []], "a": "plain", "b": 7, "c": {}})"));
    const JsonDoc::Index root = JsonDoc::root();
    ASSERT_TRUE(doc.is_object(root));
    EXPECT_EQ(doc.size(root), 4u);
    std::vector<std::string> keys;
    for (JsonDoc::Index m = JsonDoc::first(root); m < doc.next(root); m = doc.next(m))
        keys.emplace_back(doc.key(m));
    EXPECT_EQ(keys, (std::vector<std::string>{"b", "a", "b", "c"}));
    // A repeated key finds its last value, as the tree keeps it.
    const JsonDoc::Index b = doc.find(root, "b");
    ASSERT_NE(b, 0u);
    EXPECT_EQ(doc.ToJson(b), Json(7));
    EXPECT_EQ(doc.find(root, "missing"), 0u);
    // The first "b": its array's second item is an object whose string had an escape.
    const JsonDoc::Index list = JsonDoc::first(root);
    ASSERT_TRUE(doc.is_array(list));
    EXPECT_EQ(doc.size(list), 3u);
    const JsonDoc::Index object = doc.next(JsonDoc::first(list));
    const JsonDoc::Index x = doc.find(object, "x");
    ASSERT_TRUE(doc.is_string(x));
    EXPECT_EQ(doc.string(x), "a\"q");
    EXPECT_EQ(doc.string(doc.find(root, "a")), "plain");
    const JsonDoc::Index empty = doc.next(object);
    EXPECT_TRUE(doc.is_array(empty));
    EXPECT_EQ(doc.size(empty), 0u);
    EXPECT_EQ(doc.next(empty), doc.next(list));
}

TEST(JsonDoc, AValueMadeIntoKeptStorageIsTheValueAlone) {
    // Each value is made into what the one before left, as a builder's field values are.
    const char* texts[] = {
        "[1, 2, 3]", "[4]", "[[1, 2], \"long enough to be kept on the heap\"]", "[[3], \"short\"]", "\"text\"",
        "[]", "{\"a\": [1]}", "7", "[-1.5, null, true]", "\"\"", "[{\"b\": 2}, [[]]]", "[1, 2, 3, 4, 5]",
    };
    Json kept;
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        JsonDoc doc;
        ASSERT_TRUE(doc.Read(text));
        doc.ToJsonInto(JsonDoc::root(), kept);
        ExpectSameTree(kept, Json::parse(text), text);
    }
}

}  // namespace
}  // namespace fern
