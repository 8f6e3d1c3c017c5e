/*
 * Guards whole numbers in JSON against silent loss. RefuseLongWholeNumbers scans the raw text,
 * because nlohmann::json turns an integer too long for 64 bits into a floating-point value, after
 * which the original digits are gone. WholeIn takes a number already parsed and returns it as a
 * signed 64-bit value or an error.
 */
#include "app/sim/JsonNumbers.h"

#include <cctype>
#include <charconv>

namespace fizz::sim {

namespace {

bool NumberChar(char c) {
    return std::isdigit(static_cast<unsigned char>(c)) || c == '.' || c == 'e' || c == 'E' || c == '+' ||
           c == '-';
}

}  // namespace

fern::Result<void> RefuseLongWholeNumbers(std::string_view text) {
    bool inString = false;
    int line = 1;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\n') ++line;
        if (inString) {
            // Skips the escaped character, so \" does not end the string.
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"') {
            inString = true;
            continue;
        }
        if (c != '-' && !std::isdigit(static_cast<unsigned char>(c))) continue;
        std::size_t end = i + 1;
        while (end < text.size() && NumberChar(text[end])) ++end;
        const std::string_view token = text.substr(i, end - i);
        // The loop's own ++i then lands on the first character after the token.
        i = end - 1;
        if (token.find_first_of(".eE") != std::string_view::npos) continue;
        std::int64_t asSigned = 0;
        std::uint64_t asUnsigned = 0;
        const char* first = token.data();
        const char* last = first + token.size();
        auto s = std::from_chars(first, last, asSigned);
        auto u = std::from_chars(first, last, asUnsigned);
        // Either type will do: -1 fits only the signed one, 9223372036854775808 only the unsigned
        // one.
        if ((s.ec == std::errc{} && s.ptr == last) || (u.ec == std::errc{} && u.ptr == last)) continue;
        // A malformed token such as 1-2 is not out of range, so it passes here without an error.
        if (s.ec != std::errc::result_out_of_range && u.ec != std::errc::result_out_of_range) continue;
        return fern::Error{"line " + std::to_string(line) + ": " + std::string(token) +
                           " is outside the 64-bit whole numbers"};
    }
    return fern::Ok();
}

fern::Result<std::int64_t> WholeIn(const nlohmann::json& number, std::int64_t min, std::int64_t max) {
    if (!number.is_number_integer()) return fern::Error{number.dump() + " is not a whole number"};
    const std::string outside = number.dump() + " is outside " + std::to_string(min) + " to " + std::to_string(max);
    if (number.is_number_unsigned()) {
        const std::uint64_t v = number.get<std::uint64_t>();
        // A negative max is tested before the cast, which would turn -1 into the largest unsigned
        // value and let everything through.
        if (max < 0 || v > static_cast<std::uint64_t>(max)) return fern::Error{outside};
        return static_cast<std::int64_t>(v);
    }
    const std::int64_t v = number.get<std::int64_t>();
    if (v < min || v > max) return fern::Error{outside};
    return v;
}

}  // namespace fizz::sim
