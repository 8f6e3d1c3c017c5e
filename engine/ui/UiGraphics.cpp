// Images and texts: what an interface object puts on the screen.
#include <algorithm>
#include <cmath>

#include "engine/ui/UiDetail.h"

namespace fern {

namespace {

// Pixels per local canvas unit along the object's y axis: font sizes and outline widths follow it.
float PixelsPerUnit(const UiDrawContext& ctx) {
    // ScaleOf gives a negative y for a mirrored matrix, and a font size or outline width must not
    // turn negative with it, hence the absolute value.
    const float s = std::fabs(uidetail::ScaleOf(ctx.world).y);
    return ctx.worldSpace && ctx.view ? s * ctx.view->unitsToPixels : s;
}

}  // namespace

Color Graphic::FinalColor(const UiDrawContext& ctx) const {
    Color c = color * tint_;
    // Three fades multiply: the alpha inherited from canvas groups, the graphic's own multiplier
    // and, through the line above, the tint. With 0.5 from a group and 0.5 here a solid colour
    // comes out at 0.25.
    c.a *= ctx.alpha * alphaMultiplier_;
    return c;
}

bool Graphic::Place(const UiDrawContext& ctx, Rect local, DrawCommand& c) const {
    // Written as a negated test so that a NaN size is turned away along with zero and negative
    // ones. The callers drop the command when this returns false, so fields already written to it
    // do not matter.
    if (!(local.width > 0 && local.height > 0)) return false;
    // The local origin is the pivot, not the middle: a rectangle 100 wide with its pivot at the
    // left edge has its centre at x = 50.
    const Vector3 centre = ctx.world.Apply({local.x + local.width * 0.5f, local.y + local.height * 0.5f, 0});
    const Vector2 scale = uidetail::ScaleOf(ctx.world);
    const float px = ctx.worldSpace && ctx.view ? ctx.view->unitsToPixels : 1;
    c.size = {std::fabs(local.width * scale.x) * px, std::fabs(local.height * scale.y) * px};
    if (!(c.size.x > 0 && c.size.y > 0)) return false;
    // Canvas-world y grows upwards from the bottom of the window, while the command counts it from
    // the top: in a window 1080 high, y = 100 becomes 980.
    c.center = ctx.worldSpace && ctx.view ? ctx.view->ToScreen(centre)
                                          : Vector2{centre.x, ctx.screenSize.y - centre.y};
    c.rotation = uidetail::AngleOf(ctx.world);
    c.flipY = scale.y < 0;  // a mirrored matrix reads as a half turn plus a vertical flip
    // Skip what lies wholly outside the window (long scroll views keep most of it there).
    const float rad = c.rotation * kDeg2Rad;
    const float cs = std::fabs(std::cos(rad)), sn = std::fabs(std::sin(rad));
    // Half the sides of the upright box around the turned rectangle: 100 by 20 at 90 degrees gives
    // halfW 10 and halfH 50.
    const float halfW = (cs * c.size.x + sn * c.size.y) * 0.5f,
                halfH = (sn * c.size.x + cs * c.size.y) * 0.5f;
    if (c.center.x + halfW < 0 || c.center.x - halfW > ctx.screenSize.x || c.center.y + halfH < 0 ||
        c.center.y - halfH > ctx.screenSize.y)
        return false;
    if (ctx.objectName) c.object = *ctx.objectName;
    c.sortingOrder = ctx.sortingOrder;
    c.layerOrder = ctx.layerOrder;
    return true;
}

// ---- Image ----

void Image::Emit(const UiDrawContext& ctx, std::vector<DrawCommand>& out) const {
    const Color final = FinalColor(ctx);
    if (final.a <= 0) return;
    DrawCommand c;
    Rect r = ctx.rect;
    if (sprite) {
        Vector2 tile = sprite->size;
        // A sheet with no columns or no rows counts as one tile, and the whole picture is drawn.
        const int tiles = std::max(1, sprite->sheetColumns * sprite->sheetRows);
        if (tiles > 1) {
            const int cols = std::max(1, sprite->sheetColumns);
            // A frame outside the sheet shows the nearest end instead of reading beyond it.
            const int f = std::clamp(sheetFrame, 0, tiles - 1);
            const float w = 1.0f / static_cast<float>(cols),
                        h = 1.0f / static_cast<float>(std::max(1, sprite->sheetRows));
            // Frames run along a row and then on to the next: with 4 columns and 2 rows, frame 5
            // is column 1 of row 1, so uv is {0.25, 0.5, 0.25, 0.5}.
            c.uv = {static_cast<float>(f % cols) * w, static_cast<float>(f / cols) * h, w, h};
            // From here on the size is that of one cell, so preserveAspect follows the frame and
            // not the whole sheet.
            tile = {tile.x * w, tile.y * h};
        }
        if (preserveAspect && tile.x > 0 && tile.y > 0 && r.width > 0 && r.height > 0) {
            const float aspect = tile.x / tile.y;
            // The longer side shrinks and the rest is split evenly: a square tile in a 200 by 100
            // rectangle becomes 100 wide and moves in by 50.
            if (r.width / r.height > aspect) {
                const float w = r.height * aspect;
                r.x += (r.width - w) * 0.5f;
                r.width = w;
            } else {
                const float h = r.width / aspect;
                r.y += (r.height - h) * 0.5f;
                r.height = h;
            }
        }
    }
    // Covering the window bypasses Place, so the object's rectangle, rotation and aspect fit have
    // no effect. On a world canvas the flag is ignored.
    if (coverWindow && !ctx.worldSpace) {
        if (!(ctx.screenSize.x > 0 && ctx.screenSize.y > 0)) return;
        c.center = ctx.screenSize * 0.5f;
        c.size = ctx.screenSize;
        if (ctx.objectName) c.object = *ctx.objectName;
        c.sortingOrder = ctx.sortingOrder;
        c.layerOrder = ctx.layerOrder;
    } else if (!Place(ctx, r, c)) {
        return;
    }
    c.kind = sprite ? DrawCommand::Kind::Sprite : DrawCommand::Kind::Quad;
    c.sprite = sprite;
    c.color = final;
    if (type == ImageType::Filled) {
        // The method is stored one above its enum value. Images of another type leave the three
        // fill fields at the command's defaults.
        c.fillMethod = static_cast<std::uint8_t>(static_cast<int>(fillMethod) + 1);
        c.fillOrigin = static_cast<std::uint8_t>(std::clamp(fillOrigin, 0, 3));
        c.fillAmount = Mathf::Clamp01(fillAmount);
    }
    out.push_back(std::move(c));
}

void Image::Register(TypeRegistry& types) {
    // The member `type` is registered as "imageType"; the other names match their members.
    types.Register<Image>("Image")
        .Field("sprite", &Image::sprite)
        .Field("color", &Image::color)
        .Field("raycastTarget", &Image::raycastTarget)
        .Field("coverWindow", &Image::coverWindow)
        .Field("preserveAspect", &Image::preserveAspect)
        .Field("imageType", &Image::type)
        .Field("fillMethod", &Image::fillMethod)
        .Field("fillOrigin", &Image::fillOrigin)
        .Field("fillAmount", &Image::fillAmount)
        .Field("sheetFrame", &Image::sheetFrame);
}

// ---- Text ----

namespace {

// Average advance of a glyph in ems; good enough to size boxes and badges.
constexpr float kGlyphWidth = 0.52f;
// Ten bold characters at size 20 measure 116 units, against 104 for regular ones.
constexpr float kBoldGlyphWidth = 0.58f;
constexpr float kLineHeight = 1.15f;

// Code points per line (UTF-8 continuation bytes do not count).
template <typename Fn>
void ForEachLineLength(const std::string& s, Fn&& fn) {
    int count = 0;
    for (const char ch : s) {
        if (ch == '\n') {
            fn(count);
            count = 0;
        } else if ((static_cast<unsigned char>(ch) & 0xC0) != 0x80) {
            ++count;
        }
    }
    // The last line has no newline after it and is reported here: "a\n" gives 1 and then 0, and an
    // empty string still gives one line of length 0.
    fn(count);
}

}  // namespace

float Text::preferredWidth() const {
    if (text.empty()) return 0;
    int longest = 0;
    ForEachLineLength(text, [&](int n) { longest = std::max(longest, n); });
    return static_cast<float>(longest) * fontSize * (bold ? kBoldGlyphWidth : kGlyphWidth);
}

float Text::preferredHeight() const {
    // Without this an empty text would be one line high, since ForEachLineLength reports a line
    // even then.
    if (text.empty()) return 0;
    int lines = 0;
    ForEachLineLength(text, [&](int) { ++lines; });
    return static_cast<float>(lines) * fontSize * kLineHeight * lineSpacing;
}

void Text::Emit(const UiDrawContext& ctx, std::vector<DrawCommand>& out) const {
    if (text.empty() || fontSize <= 0) return;
    const Color final = FinalColor(ctx);
    if (final.a <= 0) return;
    DrawCommand c;
    if (!Place(ctx, ctx.rect, c)) return;
    const float px = PixelsPerUnit(ctx);
    c.kind = DrawCommand::Kind::Text;
    c.text = text;
    c.color = final;
    c.fontSize = fontSize * px;
    c.alignment = static_cast<std::uint8_t>(alignment);
    c.bold = bold;
    if (outlineWidth > 0 && outlineColor.a > 0) {
        c.outlineColor = outlineColor;
        // The outline keeps its own colour but fades with the tint, the groups and the multiplier.
        // The text's own color.a is not applied to it, though a fully transparent text has already
        // returned above.
        c.outlineColor.a *= tint().a * ctx.alpha * alphaMultiplier();
        c.outlineWidth = outlineWidth * px;
    }
    out.push_back(std::move(c));
}

void Text::Register(TypeRegistry& types) {
    types.Register<Text>("Text")
        .Field("text", &Text::text)
        .Field("fontSize", &Text::fontSize)
        .Field("color", &Text::color)
        .Field("alignment", &Text::alignment)
        .Field("bold", &Text::bold)
        .Field("lineSpacing", &Text::lineSpacing)
        .Field("outlineColor", &Text::outlineColor)
        .Field("outlineWidth", &Text::outlineWidth)
        .Field("raycastTarget", &Text::raycastTarget)
        .Method("SetText", &Text::SetText);
}

}  // namespace fern
