/*
 * Parses a downloaded settings text and returns the settings passed in, changed only if the text
 * holds a usable number. For "ShowAdEvery 5" the word is removed, " 5" is trimmed and showAdEvery
 * becomes 5.
 */
#include "game/services/RemoteSettings.h"

#include <charconv>
#include <string>

namespace fizz {

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

}  // namespace

RemoteSettings ReadRemoteSettings(std::string_view bytes, RemoteSettings current) {
    constexpr std::string_view kWord = "ShowAdEvery";
    std::string rest;
    rest.reserve(bytes.size());
    for (std::size_t at = 0; at < bytes.size();) {
        // One pass only: pieces that join up into the word after a removal stay in `rest` and make
        // the parse fail.
        if (bytes.substr(at, kWord.size()) == kWord) {
            at += kWord.size();
        } else {
            rest += bytes[at++];
        }
    }
    std::string_view number = rest;
    while (!number.empty() && IsBlank(number.front())) number.remove_prefix(1);
    while (!number.empty() && IsBlank(number.back())) number.remove_suffix(1);
    // from_chars takes a minus sign but no plus.
    if (!number.empty() && number.front() == '+') number.remove_prefix(1);
    int value = 0;
    const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
    // The whole text must be used up: "5 6" stops at the blank and keeps the current settings.
    if (number.empty() || ec != std::errc() || end != number.data() + number.size()) return current;
    // A cadence of 0 or less would divide by zero or never show an ad; the last good one stays.
    if (value >= 1) current.showAdEvery = value;
    return current;
}

}  // namespace fizz
