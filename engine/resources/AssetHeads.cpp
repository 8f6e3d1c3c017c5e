/*
 * Measures SVG and WAV files by scanning their bytes directly, and writes and reads a text index
 * of the results. HeadOfFile puts a file's change time and byte count beside its measured numbers;
 * WriteAssetHeads does this for the folders' pictures and sounds, one line each, and
 * ReadAssetHeads turns such lines back into a map keyed by path. The small scanners share a
 * position `at` that they move forward, so they are chained in the order the text is written.
 * SvgSize and WavLength take plain bytes, so they work on the start of a file as well as on a
 * whole one.
 */
#include "engine/resources/AssetHeads.h"

#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fern {

namespace {

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Reads a run of characters from `set` at `at`; false when there is none.
bool Run(std::string_view text, std::size_t& at, std::string_view set, std::string_view* out = nullptr) {
    const std::size_t from = at;
    while (at < text.size() && set.find(text[at]) != std::string_view::npos)
        ++at;
    // With no run, `at` has not moved and `out` is an empty view.
    if (out) *out = text.substr(from, at - from);
    return at > from;
}

void Spaces(std::string_view text, std::size_t& at) {
    while (at < text.size() && IsSpace(text[at]))
        ++at;
}

// The number a run of digits and dots starts with; 0 when it starts with none.
float Number(std::string_view digits) {
    // strtof needs a terminated string, which a view does not promise. It stops where the number
    // stops: "1.2.3" gives 1.2, and a lone "." converts nothing, so the answer is 0.
    const std::string s(digits);
    char* end = nullptr;
    const float v = std::strtof(s.c_str(), &end);
    return end == s.c_str() ? 0 : v;
}

// `= "` after an attribute's name, spaces allowed around both; moves `at` to the value.
bool OpenValue(std::string_view head, std::size_t& at) {
    Spaces(head, at);
    if (at >= head.size() || head[at] != '=') return false;
    ++at;
    Spaces(head, at);
    if (at >= head.size() || head[at] != '"') return false;
    ++at;
    Spaces(head, at);
    return true;
}

// `<space>name = " number` at `at`, as in width="540"; the number, or nothing.
std::optional<float> Attribute(std::string_view head, std::size_t at, std::string_view name) {
    // The white space before the name keeps "width" from being found inside "stroke-width". The
    // caller guarantees that at + 1 is inside `head`, as substr needs.
    if (!IsSpace(head[at]) || head.substr(at + 1, name.size()) != name) return std::nullopt;
    at += 1 + name.size();
    if (!OpenValue(head, at)) return std::nullopt;
    std::string_view digits;
    if (!Run(head, at, "0123456789.", &digits)) return std::nullopt;
    return Number(digits);
}

// `viewBox = " x y w h` at `at` (separated by spaces or commas); w and h, or nothing.
std::optional<Vector2> ViewBox(std::string_view head, std::size_t at) {
    // The caller has found "viewBox" at `at`; 7 is its length.
    at += 7;
    if (!OpenValue(head, at)) return std::nullopt;
    std::string_view w, h;
    // x and y may be negative and are only stepped over; w and h take no minus sign. "0 0 540 960"
    // gives 540 and 960.
    if (!Run(head, at, "-0123456789.") || !Run(head, at, " ,") || !Run(head, at, "-0123456789.") ||
        !Run(head, at, " ,") || !Run(head, at, "0123456789.", &w) || !Run(head, at, " ,") ||
        !Run(head, at, "0123456789.", &h))
        return std::nullopt;
    return Vector2{Number(w), Number(h)};
}

}  // namespace

bool HasSvgHead(std::string_view text) {
    const auto svg = text.find("<svg");
    return svg != std::string_view::npos && text.find('>', svg) != std::string_view::npos;
}

Vector2 SvgSize(std::string_view text) {
    const auto start = text.find("<svg");
    if (start == std::string_view::npos) return {100, 100};
    const auto end = text.find('>', start);
    const std::string_view head = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    // The first of each that is written out in full counts.
    auto attr = [&](std::string_view name) -> float {
        for (std::size_t at = 0; at + 1 < head.size(); ++at)
            if (auto v = Attribute(head, at, name)) return *v;
        return 0;
    };
    // Both numbers come from the attributes or both from the viewBox, never one from each:
    // width="200" without a height, beside viewBox="0 0 540 960", gives 540 x 960.
    float w = attr("width"), h = attr("height");
    if (w <= 0 || h <= 0) {
        for (std::size_t at = head.find("viewBox"); at != std::string_view::npos; at = head.find("viewBox", at + 1))
            if (auto box = ViewBox(head, at)) {
                w = box->x;
                h = box->y;
                break;
            }
    }
    if (w <= 0 || h <= 0) return {100, 100};
    return {w, h};
}

// Walks the chunks after the 12-byte RIFF header; each has a four-byte id, a four-byte size and
// its content. The length is the size of "data" over the byte rate from "fmt ": 176400 bytes at
// 88200 per second give 2 seconds. The samples need not be among the bytes given.
std::optional<float> WavLength(std::string_view bytes) {
    // Little-endian whatever the host's order. The casts through unsigned char keep bytes from
    // 0x80 up from being sign-extended. The caller checks that four bytes are there.
    const auto u32 = [&](std::size_t at) {
        return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at])) |
               (static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 8) |
               (static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 2])) << 16) |
               (static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 3])) << 24);
    };
    if (bytes.size() < 12 || bytes.substr(0, 4) != "RIFF" || bytes.substr(8, 4) != "WAVE") return 0.0f;
    std::uint32_t byteRate = 0;
    for (std::size_t at = 12; at + 8 <= bytes.size();) {
        const std::string_view id = bytes.substr(at, 4);
        const std::uint32_t size = u32(at + 4);
        at += 8;
        if (id == "fmt ") {
            if (size < 16) return 0.0f;
            if (at + 16 > bytes.size()) return std::nullopt;
            // The byte rate follows the format tag, channel count and sample rate, 2 + 2 + 4 bytes
            // in.
            byteRate = u32(at + 8);
            at += size;
        } else if (id == "data") {
            // A "data" chunk met before any "fmt " has no rate to divide by, so it gives 0.
            return byteRate ? static_cast<float>(size) / static_cast<float>(byteRate) : 0.0f;
        } else {
            // RIFF pads chunks to an even length: one of 5 bytes takes 6.
            at += size + (size & 1);
        }
    }
    return std::nullopt;
}


namespace {

bool EndsWith(std::string_view s, std::string_view tail) {
    return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

}  // namespace

std::int64_t ChangeTimeNs(const struct stat& st) {
    return static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

std::optional<AssetHead> HeadOfFile(const std::string& file) {
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    const std::string bytes = text.str();
    // The time and size come from the stat made before the read.
    AssetHead head{ChangeTimeNs(st), static_cast<std::uint64_t>(st.st_size), 0, 0};
    if (EndsWith(file, ".svg")) {
        const Vector2 px = SvgSize(bytes);
        head.a = px.x;
        head.b = px.y;
    } else if (EndsWith(file, ".wav")) {
        head.a = WavLength(bytes).value_or(0.0f);
    } else {
        return std::nullopt;
    }
    return head;
}

std::string WriteAssetHeads(const std::vector<std::string>& roots) {
    std::string out;
    char line[128];
    for (std::string root : roots) {
        if (!root.empty() && root.back() != '/') root += '/';
        std::error_code ec;
        std::vector<std::string> files;
        // With an error code instead of exceptions, a folder that is missing or fails midway just
        // ends the walk; the files found so far are still written.
        for (auto it = std::filesystem::recursive_directory_iterator(root, ec);
             !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
            const std::string relative = it->path().lexically_relative(root).generic_string();
            if (EndsWith(relative, ".svg") || EndsWith(relative, ".wav")) files.push_back(root + relative);
        }
        // A directory walk has no fixed order; sorting gives the same text for the same files.
        std::sort(files.begin(), files.end());
        for (const std::string& file : files)
            if (const auto head = HeadOfFile(file)) {
                // Nine digits give a float back exactly.
                std::snprintf(line, sizeof line, "%lld %llu %.9g %.9g ", static_cast<long long>(head->changedNs),
                              static_cast<unsigned long long>(head->bytes), static_cast<double>(head->a),
                              static_cast<double>(head->b));
                out += line;
                // The path bypasses `line`, whose 128 bytes only have to hold the four numbers. It
                // must be spelled exactly as Resources spells its candidates, since it is looked
                // up by string.
                out += file;
                out += '\n';
            }
    }
    return out;
}

void ReadAssetHeads(std::string_view text, std::unordered_map<std::string, AssetHead>& into) {
    while (!text.empty()) {
        const auto end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        AssetHead head;
        // Each number and the space after it; the rest of the line is the file.
        const auto number = [&line](auto& value) {
            // The end is tested before *next is read. Only the first four spaces separate, so a
            // path may contain spaces: "5 7 540 960 a/b c.svg" names "a/b c.svg".
            const auto [next, error] = std::from_chars(line.data(), line.data() + line.size(), value);
            if (error != std::errc() || next == line.data() + line.size() || *next != ' ') return false;
            line.remove_prefix(static_cast<std::size_t>(next - line.data()) + 1);
            return true;
        };
        if (number(head.changedNs) && number(head.bytes) && number(head.a) && number(head.b) && !line.empty())
            into[std::string(line)] = head;
    }
}

}  // namespace fern
