/*
 * Turns control characters into visible escapes and keeps the log's lines in memory, oldest first,
 * echoing them to stderr when asked.
 */
#include "engine/base/Base.h"

namespace fern {

std::string Escaped(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        // Where char is signed, bytes above 0x7f would be negative and count as control
        // characters; as unsigned they pass through, so UTF-8 text stays intact.
        const auto u = static_cast<unsigned char>(c);
        if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (u < 0x20 || u == 0x7f) {
            static constexpr char kHex[] = "0123456789abcdef";
            out += "\\x";
            out += kHex[u >> 4];
            out += kHex[u & 15];
        } else {
            out += c;
        }
    }
    return out;
}

void Log::Write(LogLevel level, std::string text) {
    // Lines often quote outside input (file names, file contents): each stays one visible line.
    for (const char c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
            // The loop must end here, since the assignment invalidates its iterators.
            text = Escaped(text);
            break;
        }
    if (echo) {
        const char* tag = level == LogLevel::Error     ? "error: "
                          : level == LogLevel::Warning ? "warning: "
                                                       : "";
        std::fprintf(stderr, "%s%s\n", tag, text.c_str());
    }
    // Drops a batch, not one line, so the costly shift is rare: at 10000 lines, 1001 go.
    if (lines_.size() >= capacity) lines_.erase(lines_.begin(), lines_.begin() + capacity / 10 + 1);
    lines_.push_back({level, std::move(text)});
}

// Searches the stored, escaped text, so a fragment with a raw newline finds nothing.
bool Log::Contains(const std::string& fragment) const {
    for (const auto& l : lines_)
        if (l.text.find(fragment) != std::string::npos) return true;
    return false;
}

}  // namespace fern
