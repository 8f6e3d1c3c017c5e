/*
 * Makes a small PNG in memory and runs it through the two steps of decoding: CheckImage reads the
 * header into an ImageInfo, and SdlImageDecoder decodes the same bytes against that info. One test
 * follows the good path to the pixels, the other expects errors when info and picture disagree or
 * the pixel data is cut off.
 */
#include <gtest/gtest.h>
#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include <cstdint>
#include <vector>

#include "engine/image/Image.h"
#include "engine/sdl/Sdl.h"

namespace fern {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A real PNG of w x h pixels, the left half red and the right half blue, written by SDL_image.
Bytes MakePng(int w, int h) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_Rect left{0, 0, w / 2, h}, right{w / 2, 0, w - w / 2, h};
    SDL_FillRect(s, &left, SDL_MapRGBA(s->format, 255, 0, 0, 255));
    SDL_FillRect(s, &right, SDL_MapRGBA(s->format, 0, 0, 255, 255));
    Bytes out(1 << 16);
    SDL_RWops* rw = SDL_RWFromMem(out.data(), static_cast<int>(out.size()));
    IMG_SavePNG_RW(s, rw, 0);
    // The write position is the PNG's length, so it must be read before the stream closes.
    out.resize(static_cast<std::size_t>(SDL_RWtell(rw)));
    SDL_RWclose(rw);
    SDL_FreeSurface(s);
    return out;
}

TEST(SdlImageDecoder, DecodesACheckedPngIntoRgbaRowsTopToBottom) {
    const Bytes png = MakePng(6, 3);
    auto info = CheckImage(png, {});
    ASSERT_TRUE(info.ok()) << info.error().message;
    auto t = SdlImageDecoder().Decode(png, *info);
    ASSERT_TRUE(t.ok()) << t.error().message;
    ASSERT_EQ(t->width, 6);
    ASSERT_EQ(t->height, 3);
    ASSERT_EQ(t->rgba.size(), 6u * 3u * 4u);
    // Rows follow each other without padding, four bytes a pixel: (5, 0) starts at byte 20, (0, 2)
    // at byte 48.
    const auto px = [&](int x, int y) { return &t->rgba[static_cast<std::size_t>((y * 6 + x) * 4)]; };
    EXPECT_EQ(px(0, 2)[0], 255);
    EXPECT_EQ(px(0, 2)[2], 0);
    EXPECT_EQ(px(5, 0)[0], 0);
    EXPECT_EQ(px(5, 0)[2], 255);
    EXPECT_EQ(px(5, 0)[3], 255);
}

TEST(SdlImageDecoder, RefusesAPictureWhoseHeaderLiedOrThatIsBroken) {
    Bytes png = MakePng(6, 3);
    ImageInfo claimed{PictureFormat::Png, 5, 3};  // what a doctored check would have said
    auto lied = SdlImageDecoder().Decode(png, claimed);
    ASSERT_FALSE(lied.ok());
    EXPECT_NE(lied.error().message.find("header says 5x3"), std::string::npos) << lied.error().message;

    // Signature and IHDR chunk take 33 bytes, so 40 ends inside the next chunk's start.
    png.resize(40);  // the header survives, the pixels do not
    auto info = CheckImage(png, {});
    ASSERT_TRUE(info.ok());
    EXPECT_FALSE(SdlImageDecoder().Decode(png, *info).ok());
}

}  // namespace
}  // namespace fern
