// FuzzInput: what the fuzz targets share — splitting one input into several files at a line
// "=====", and stopping the run on a broken property with a message.
// Depends on: the standard library only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace fizz::fuzz {

/// The input cut at every line "=====" into at most `most` parts (the last takes the rest).
inline std::vector<std::string> Parts(const std::uint8_t* data, std::size_t size, std::size_t most) {
    const std::string_view all(reinterpret_cast<const char*>(data), size);
    constexpr std::string_view kCut = "\n=====\n";
    std::vector<std::string> parts;
    std::size_t pos = 0;
    while (parts.size() + 1 < most) {
        const std::size_t at = all.find(kCut, pos);
        if (at == std::string_view::npos) break;
        parts.emplace_back(all.substr(pos, at - pos));
        pos = at + kCut.size();
    }
    parts.emplace_back(all.substr(pos));
    return parts;
}

/// Stops the run as a finding when `holds` is false.
inline void Expect(bool holds, const std::string& what) {
    if (holds) return;
    std::fprintf(stderr, "fuzz property broken: %s\n", what.c_str());
    std::abort();
}

/// True when the text has no control characters: messages quote outside input escaped.
inline bool Printable(std::string_view text) {
    for (const char c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return false;
    return true;
}

}  // namespace fizz::fuzz
