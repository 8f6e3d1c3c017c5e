// Our own blitter for the software renderer: a sprite drawn cut to a rectangle shows there what
// it shows drawn whole, quarter turns move pixels exactly, and blending keeps to its formula.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/sdl/SdlBlit.h"

namespace fern::blit {
namespace {

using Pixels = std::vector<Uint32>;

// Owns its SDL surface and frees it when it goes, so the helpers take it by reference; a copy
// would free the same surface twice.
struct Surface {
    SDL_Surface* s;
    Surface(int w, int h, Uint32 format) : s(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, format)) {}
    ~Surface() { SDL_FreeSurface(s); }
    // The pitch is in bytes and may include padding, so it is divided by the four bytes of a pixel
    // to step down a row.
    Uint32& at(int x, int y) { return static_cast<Uint32*>(s->pixels)[y * (s->pitch / 4) + x]; }
    // Leaves row padding out, so pixel (x, y) is at index y * w + x and two surfaces of one size
    // can be compared whole.
    Pixels All() {
        Pixels p;
        for (int y = 0; y < s->h; ++y)
            for (int x = 0; x < s->w; ++x)
                p.push_back(at(x, y));
        return p;
    }
};

// A picture every texel of which differs, with transparent, see-through and opaque parts.
void Paint(Surface& picture) {
    for (int y = 0; y < picture.s->h; ++y)
        for (int x = 0; x < picture.s->w; ++x) {
            // The first column wins over the row rule: (0, 3) is transparent, (4, 3) is half
            // see-through with red 52 and green 51, and (4, 4) is opaque.
            const Uint32 alpha = x == 0 ? 0 : y % 3 == 0 ? 0x80 : 0xff;
            picture.at(x, y) =
                alpha << 24 | static_cast<Uint32>(x * 13) << 16 | static_cast<Uint32>(y * 17) << 8 | 0x40;
        }
}

// The colour changes with the position, so a pixel blended with the wrong place underneath shows
// up, which a flat colour would hide. At (10, 4) it is red 30, green 20, blue 0x99.
void Background(Surface& target) {
    for (int y = 0; y < target.s->h; ++y)
        for (int x = 0; x < target.s->w; ++x)
            target.at(x, y) =
                0xff000000u | static_cast<Uint32>(x * 3) << 16 | static_cast<Uint32>(y * 5) << 8 | 0x99;
}

// One drawing to try: the callable gets the target, the rectangle to cut to and the picture, and
// the text names the case when it fails.
struct Draw {
    const char* what;
    std::function<void(SDL_Surface*, const SDL_Rect&, const SDL_Surface*)> draw;
};

class CutDrawing : public ::testing::TestWithParam<Draw> {};

TEST_P(CutDrawing, ShowsInsideItsCutWhatItShowsDrawnWholeAndNothingOutside) {
    Surface picture(23, 17, SDL_PIXELFORMAT_ARGB8888);
    Paint(picture);
    Surface whole(80, 70, SDL_PIXELFORMAT_RGB888);
    Background(whole);
    // With a cut as large as the target nothing is cut away, which makes this the reference for
    // the smaller cuts.
    GetParam().draw(whole.s, {0, 0, 80, 70}, picture.s);
    const Pixels drawn = whole.All();
    // The cuts slice through the drawings at odd places: a corner, a narrow column, three rows, a
    // block touching the right and bottom edges (44 + 36 = 80, 20 + 50 = 70), and one that starts
    // outside the target and leaves rows 0 to 6.
    for (const SDL_Rect cut : {SDL_Rect{0, 0, 31, 29}, SDL_Rect{31, 5, 9, 50}, SDL_Rect{17, 33, 40, 3},
                               SDL_Rect{44, 20, 36, 50}, SDL_Rect{-5, -5, 200, 12}}) {
        // A fresh target for each cut, so that nothing drawn through the previous one can hide a
        // missing pixel.
        Surface part(80, 70, SDL_PIXELFORMAT_RGB888);
        Background(part);
        const Pixels before = part.All();
        GetParam().draw(part.s, cut, picture.s);
        const Pixels got = part.All();
        int wrong = 0;
        for (int y = 0; y < 70; ++y)
            for (int x = 0; x < 80; ++x) {
                const bool inside = x >= cut.x && x < cut.x + cut.w && y >= cut.y && y < cut.y + cut.h;
                const std::size_t i = static_cast<std::size_t>(y * 80 + x);
                // Inside the cut the pixel must equal the whole drawing, even where that shows
                // only background; outside it must be as it was before the call.
                if (got[i] != (inside ? drawn[i] : before[i])) ++wrong;
            }
        EXPECT_EQ(wrong, 0) << GetParam().what << ", cut at " << cut.x << "," << cut.y << " " << cut.w << "x"
                            << cut.h;
    }
    EXPECT_NE(drawn, Surface(80, 70, SDL_PIXELFORMAT_RGB888).All()) << "something was drawn";
}

// GoogleTest allows only letters, digits and underscores in these names, so the cases run as Case0
// to Case7 and the description appears in the failure message.
INSTANTIATE_TEST_SUITE_P(
    Blit, CutDrawing,
    ::testing::Values(Draw{"a copy at its own size",
                           [](SDL_Surface* t, const SDL_Rect& c, const SDL_Surface* p) {
                               Copy(t, c, p, {0, 0, 23, 17}, {20, 15, 23, 17}, {});
                           }},
                      Draw{"a copy at its own size, tinted and faded",
                           [](SDL_Surface* t, const SDL_Rect& c, const SDL_Surface* p) {
                               Copy(t, c, p, {0, 0, 23, 17}, {29, 22, 23, 17}, {90, 200, 255, 140, true});
                           }},
                      Draw{"a copy scaled up and tinted",
                           [](SDL_Surface* t, const SDL_Rect& c, const SDL_Surface* p) {
                               // 23 texels spread over 61 pixels is no whole factor, so a blitter
                               // that counted its steps from the cut's edge instead of the
                               // destination's would pick other texels.
                               Copy(t, c, p, {0, 0, 23, 17}, {3, 4, 61, 45}, {200, 255, 120, 180, true});
                           }},
                      Draw{"a sheet tile scaled down, off the edge",
                           [](SDL_Surface* t, const SDL_Rect& c, const SDL_Surface* p) {
                               // Sixteen columns shrink to 11 while 12 rows grow to 29. Four
                               // columns fall off the left edge and nine rows off the bottom (50 +
                               // 29 = 79 of 70).
                               Copy(t, c, p, {5, 2, 16, 12}, {-4, 50, 11, 29}, {});
                           }},
                      Draw{"an opaque copy",
                           [](SDL_Surface* t, const SDL_Rect& c, const SDL_Surface* p) {
                               Copy(t, c, p, {0, 0, 23, 17}, {30, 30, 40, 20}, {255, 255, 255, 255, false});
                           }},
                      Draw{"a turned sprite",
                           [](SDL_Surface* t, const SDL_Rect& c, const SDL_Surface* p) {
                               // The centre lies between pixels and the size is twice the
                               // picture's, so the turned sampling has fractions in both axes.
                               Turned(t, c, p, {0, 0, 23, 17}, 40.3f, 35.7f, 46, 34, 33.0f, false, false,
                                      {255, 255, 255, 200, true});
                           }},
                      Draw{"a flipped sprite turned the other way, off the edge",
                           [](SDL_Surface* t, const SDL_Rect& c, const SDL_Surface* p) {
                               // Centred at (75, 8) with a size of 30 x 25, it reaches past the
                               // right and top edges.
                               Turned(t, c, p, {2, 1, 20, 15}, 75.0f, 8.0f, 30, 25, -121.5f, true, true, {});
                           }},
                      Draw{"a translucent panel",
                           [](SDL_Surface* t, const SDL_Rect& c, const SDL_Surface*) {
                               // A fill needs no picture; its alpha of 170 lets the background
                               // through, so painting a pixel twice would show.
                               Fill(t, c, {10, 12, 50, 40}, {30, 60, 90, 170});
                           }}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

TEST(Blit, AQuarterTurnMovesEveryPixelAsTheTurnedPictureHasIt) {
    Surface picture(5, 3, SDL_PIXELFORMAT_ARGB8888);
    // Each texel holds its own number, 0 to 14, and is opaque, so the value found in the target
    // tells which texel landed there.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            picture.at(x, y) = 0xff000000u | static_cast<Uint32>(y * 5 + x);
    Surface target(9, 9, SDL_PIXELFORMAT_RGB888);
    Background(target);
    // Turned counter-clockwise on screen about (4.5, 4.5): the picture's top row becomes its
    // left column, read from the bottom up.
    Turned(target.s, {0, 0, 9, 9}, picture.s, {0, 0, 5, 3}, 4.5f, 4.5f, 5, 3, 90, false, false, {});
    // The turned picture is 3 wide and 5 high and covers x 3 to 5 and y 2 to 6. Texel (0, 0) lands
    // at (3, 6), texel (4, 0) at (3, 2) and texel (0, 2) at (5, 6).
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(target.at(3 + y, 6 - x) & 0xffffffu, static_cast<Uint32>(y * 5 + x)) << x << "," << y;
    Surface upright(9, 9, SDL_PIXELFORMAT_RGB888);
    Background(upright);
    Turned(upright.s, {0, 0, 9, 9}, picture.s, {0, 0, 5, 3}, 4.5f, 4.5f, 5, 3, 0, false, false, {});
    Surface copied(9, 9, SDL_PIXELFORMAT_RGB888);
    Background(copied);
    // The same place given by its corner: 4.5 - 5 / 2 = 2 and 4.5 - 3 / 2 = 3.
    Copy(copied.s, {0, 0, 9, 9}, picture.s, {0, 0, 5, 3}, {2, 3, 5, 3}, {});
    EXPECT_EQ(upright.All(), copied.All()) << "unturned, it is the plain copy";
}

// One blending case: an ARGB texel drawn with a tint over one pixel, and the colour wanted, whose
// top byte is not compared.
struct Blend {
    Uint32 texel;
    Tint tint;
    Uint32 under, want;
};

TEST(Blit, BlendingWeighsTheTintedTexelByItsAlphaAgainstWhatLiesUnder) {
    const Blend cases[] = {
        {0xff336699, {}, 0xff102030, 0x336699},                           // opaque: replaces
        {0x00336699, {}, 0xff102030, 0x102030},                           // transparent: leaves
        {0x80ffffff, {}, 0xff000000, 0x808080},                           // half over black
        {0xff808080, {255, 255, 255, 128, true}, 0xffffffff, 0xc0c0c0},   // faded by the tint
        {0xffffffff, {255, 128, 0, 255, true}, 0xff000000, 0xff8000},     // coloured by the tint
        {0x40ff0000, {255, 255, 255, 255, false}, 0xff00ff00, 0xff0000},  // copied: alpha ignored
    };
    for (const Blend& b : cases) {
        Surface texel(1, 1, SDL_PIXELFORMAT_ARGB8888);
        texel.at(0, 0) = b.texel;
        Surface target(1, 1, SDL_PIXELFORMAT_RGB888);
        target.at(0, 0) = b.under;
        Copy(target.s, {0, 0, 1, 1}, texel.s, {0, 0, 1, 1}, {0, 0, 1, 1}, b.tint);
        const Uint32 got = target.at(0, 0);
        // Channels are compared one by one with room for rounding. White faded to alpha 128 works
        // this way: 128 * 128 / 255 + 255 * 127 / 255 is about 191, while the table says 0xc0,
        // which is 192.
        for (int shift : {0, 8, 16})
            EXPECT_NEAR(static_cast<int>((got >> shift) & 255), static_cast<int>((b.want >> shift) & 255), 1)
                << std::hex << "texel " << b.texel << " over " << b.under << ": " << got;
    }
}

TEST(Blit, APictureDrawnAtHalfItsSizeShowsTheAverageOfItsTexels) {
    // Black and white columns, one texel each, and a transparent half that must lend no colour.
    Surface picture(16, 16, SDL_PIXELFORMAT_ARGB8888);
    // Above row 8 black and white columns alternate, all opaque. Below it the even columns are
    // opaque white and the odd ones are red with alpha 0.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            picture.at(x, y) =
                y < 8 ? (x % 2 ? 0xffffffffu : 0xff000000u) : (x % 2 ? 0x00ff0000u : 0xffffffffu);
    Surface target(8, 8, SDL_PIXELFORMAT_RGB888);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            target.at(x, y) = 0xff000000u;
    Copy(target.s, {0, 0, 8, 8}, picture.s, {0, 0, 16, 16}, {0, 0, 8, 8}, {});
    // Each target pixel covers two by two texels. Rows 1 and 6 stand for texel rows 2 to 3 and 12
    // to 13, well away from the border between the halves.
    for (int x = 0; x < 8; ++x) {
        EXPECT_NEAR(static_cast<int>(target.at(x, 1) & 255), 128, 2)
            << "black and white make grey, column " << x;
        // Colours must be weighed by their alpha before averaging: white at half strength over
        // black is 0x80 in each channel. A plain average of colour and alpha would give about
        // (128, 64, 64), a red tinge.
        EXPECT_EQ(target.at(x, 6) & 0xffffffu, 0x808080u)
            << "white half seen through, never red, column " << x;
    }
}

TEST(Blit, AFillCoversItsRectangleWhateverClipSdlLeftOnTheSurface) {
    Surface target(20, 20, SDL_PIXELFORMAT_RGB888);
    Background(target);
    const SDL_Rect left{0, 0, 3, 3};
    // SDL's own fill would stop at this 3 x 3 clip; ours must go by the rectangle passed to it.
    SDL_SetClipRect(target.s, &left);
    Fill(target.s, {0, 0, 20, 20}, {0, 0, 20, 20}, {1, 2, 3, 255});
    for (Uint32 p : target.All())
        ASSERT_EQ(p & 0xffffffu, 0x010203u);
}

}  // namespace
}  // namespace fern::blit
