// JsonReader: the game's own JSON files (scenes, prefabs, animation controllers) read into
// nlohmann's tree several times faster than nlohmann's own parser, which reads a character at a
// time through a string it grows, and was the larger part of the playtester's start.
// What it does not do: no different tree and no looser grammar: it accepts exactly what
// nlohmann's parser accepts with comments allowed and gives the same tree (numbers with the same
// types, the last of repeated keys). It leaves malformed text, and nesting over 256 deep, to
// nlohmann's parser, so what is refused is refused by the same rules.
// JsonDoc reads a text once into a flat table of values that point into it, for a large file
// read once (a scene, a prefab's first build) where a tree costs an allocation per value.
// Depends on: nlohmann-json.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace fern {

/// Parses `text` (`//` and `/* */` comments allowed, a UTF-8 byte order mark skipped) into
/// `out`; false, with `out` discarded, when it is not valid JSON.
bool ReadJson(std::string_view text, nlohmann::json& out);

/// A JSON text as a table of its values in the order they are written: a value's items or
/// members follow it, and `end` skips its whole subtree. It reads what ReadJson reads, and
/// ToJson gives ReadJson's tree; a text it refuses (malformed, nesting over 256 deep, a key
/// over 65,535 bytes) is left to ReadJson to judge.
class JsonDoc {
public:
    using Index = std::uint32_t;
    using Type = nlohmann::json::value_t;

    /// Reads `text` (kept inside); false, with the table empty, when it is not read.
    bool Read(std::string text);
    bool empty() const { return values_.empty(); }
    /// The text last given to Read.
    const std::string& text() const { return text_; }
    static constexpr Index root() { return 0; }

    Type type(Index i) const { return values_[i].type; }
    bool is_object(Index i) const { return type(i) == Type::object; }
    bool is_array(Index i) const { return type(i) == Type::array; }
    bool is_string(Index i) const { return type(i) == Type::string; }
    /// Items of an array, members of an object.
    std::uint32_t size(Index i) const { return values_[i].count; }
    /// The first item or member of `i` (when it has one), and the one after item `i`.
    static Index first(Index i) { return i + 1; }
    Index next(Index i) const { return values_[i].end; }
    /// A member's key (empty for an array's item).
    std::string_view key(Index i) const { return View(values_[i].keyAt, values_[i].keyLength); }
    /// A string's text.
    std::string_view string(Index i) const { return View(values_[i].at, values_[i].count); }
    /// The last member of object `i` named `name` (as nlohmann keeps it), or 0.
    Index find(Index i, std::string_view name) const;
    /// The value as ReadJson would have read it.
    nlohmann::json ToJson(Index i) const;
    /// Makes `out` that value, keeping the storage of the arrays and strings it holds.
    void ToJsonInto(Index i, nlohmann::json& out) const;

private:
    static constexpr std::uint32_t kDecoded = 0x80000000u;  // in decoded_, not in the text
    // 24 bytes: the table is as large as a third of the text.
    struct Value {
        Index end = 0;            // the index after its subtree
        std::uint32_t count = 0;  // items, members, or a string's length
        std::uint32_t keyAt = 0;  // a member's key, with kDecoded
        std::uint16_t keyLength = 0;
        Type type = Type::null;
        union {
            bool boolean;
            std::int64_t integer;
            std::uint64_t unsigned_;
            double real;
            std::uint32_t at;  // a string's offset, with kDecoded
        };
        Value() : unsigned_(0) {}
    };
    friend class DocReader;
    std::string_view View(std::uint32_t at, std::uint32_t length) const {
        return (at & kDecoded) ? std::string_view(decoded_).substr(at & ~kDecoded, length)
                               : std::string_view(text_).substr(at, length);
    }
    std::string text_;
    std::string decoded_;  // strings with escapes, as they read
    std::vector<Value> values_;
};

}  // namespace fern
