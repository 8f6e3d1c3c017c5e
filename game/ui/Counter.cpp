/*
 * Gives the counters their shared ways of writing text. The number, slash and clock forms all end
 * in SetTextWithString, which gets its text element through label(), as the colour and scale
 * setters do. With no text element found, each of these calls does nothing.
 */
#include "game/ui/Counter.h"

#include <cstdio>

namespace fizz {

void Counter::Awake() {
    if (!txt) txt = GetComponent<fern::Text>();
}

void Counter::TellDone() {
    // A tile set with the scene wins over the parent object. With neither, no message is sent.
    fern::GameObject* tile = parentGUI.get();
    if (!tile)
        if (fern::Transform* up = transform()->parent()) tile = up->gameObject();
    if (tile) tile->SendMessage("Done");
}

void Counter::SetTextWithNumber(int n) {
    SetTextWithString(std::to_string(n));
}

void Counter::SetTextWithForwardSlash(int a, int b) {
    SetTextWithString(std::to_string(a) + "/" + std::to_string(b));
}

void Counter::SetTextAsClock(int a, int b) {
    char buf[32];
    // Pads each part to two digits, so 1 and 5 give "01:05". Two ints of any value need at most 24
    // characters with the terminator, so the buffer holds them.
    std::snprintf(buf, sizeof buf, "%02d:%02d", a, b);
    SetTextWithString(buf);
}

fern::Text* Counter::label() {
    // A counter set up before its object was first shown has not looked for its text yet.
    if (!txt) txt = GetComponent<fern::Text>();
    return txt.get();
}

void Counter::SetTextWithString(std::string s) {
    if (fern::Text* t = label()) t->text = std::move(s);
}

void Counter::SetTextColor(fern::Color color) {
    if (fern::Text* t = label(); t && !(t->color == color)) t->color = color;
}

void Counter::SetTextScale(fern::Vector3 scale) {
    if (fern::Text* t = label(); t && !(t->transform()->localScale == scale))
        t->transform()->localScale = scale;
}

}  // namespace fizz
