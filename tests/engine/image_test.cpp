/*
 * Builds the first bytes of PNG and JPEG files by hand and checks how CheckImage reads their type
 * and size or refuses them. The two head builders feed the good cases, and many bad cases are the
 * same bytes with one part cut or changed. A passing check is also handed to the headless decoder,
 * whose result must carry the checked size.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/image/Image.h"

namespace fern {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Big-endian, high byte first: 1025 becomes 00 00 04 01.
void PutBe32(Bytes& b, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8)
        b.push_back(static_cast<std::uint8_t>(v >> shift));
}

// The start of a PNG: signature and IHDR; nothing after it is read by the check.
Bytes PngHead(std::uint32_t w, std::uint32_t h) {
    Bytes b = {0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a};
    PutBe32(b, 13);
    b.insert(b.end(), {'I', 'H', 'D', 'R'});
    PutBe32(b, w);
    PutBe32(b, h);
    // Five bytes complete the 13 declared for IHDR after the two 4-byte sizes; the last four fill
    // the place of the CRC. They are plain zeros, not computed from the data, so these heads pass
    // only while the check ignores the CRC.
    b.insert(b.end(), {8, 6, 0, 0, 0, 0, 0, 0, 0});
    return b;
}

// A JPEG start: SOI, an APP0 segment, then a baseline frame header of w x h.
Bytes JpegHead(std::uint16_t w, std::uint16_t h) {
    Bytes b = {0xff, 0xd8, 0xff, 0xe0, 0x00, 0x06, 'J', 'F', 'I', 'F'};
    // A JPEG frame header stores height before width. The length 0x11 promises three component
    // entries after the count, but the bytes end at the count.
    b.insert(b.end(), {0xff, 0xc0, 0x00, 0x11, 0x08, static_cast<std::uint8_t>(h >> 8), static_cast<std::uint8_t>(h),
                       static_cast<std::uint8_t>(w >> 8), static_cast<std::uint8_t>(w), 0x03});
    return b;
}

TEST(ImageCheck, ReadsTypeAndSizeFromTheHeader) {
    struct Case {
        Bytes bytes;
        PictureFormat type;
        int w, h;
    };
    const Case cases[] = {
        {PngHead(96, 64), PictureFormat::Png, 96, 64},
        {PngHead(1024, 1024), PictureFormat::Png, 1024, 1024},
        {JpegHead(300, 200), PictureFormat::Jpeg, 300, 200},
    };
    for (const Case& c : cases) {
        auto info = CheckImage(c.bytes, {});
        ASSERT_TRUE(info.ok()) << info.error().message;
        EXPECT_EQ(info->type, c.type);
        EXPECT_EQ(info->width, c.w);
        EXPECT_EQ(info->height, c.h);
    }
}

TEST(ImageCheck, RefusesWhatIsNotAPictureOrTooLarge) {
    Bytes cutPng = PngHead(10, 10);
    // Twenty bytes keep the signature, length, type and width, and lose the height.
    cutPng.resize(20);
    Bytes noFrame = {0xff, 0xd8, 0xff, 0xd9};
    // A segment length counts its own two bytes, so 1 is impossible.
    Bytes badSegment = {0xff, 0xd8, 0xff, 0xe0, 0x00, 0x01, 0x00, 0x00};
    Bytes longSegment = {0xff, 0xd8, 0xff, 0xe0, 0xff, 0xff, 0x00};
    Bytes html = {'<', 'h', 't', 'm', 'l', '>'};
    struct Case {
        const char* what;
        Bytes bytes;
        const char* says;
    };
    const Case cases[] = {
        {"text", html, "not a PNG or JPEG"},
        {"nothing", {}, "not a PNG or JPEG"},
        {"a cut PNG", cutPng, "cut short"},
        {"a PNG without IHDR first", [] { Bytes b = PngHead(5, 5); b[12] = 'X'; return b; }(), "IHDR"},
        {"a PNG of zero width", PngHead(0, 5), "size 0x5"},
        {"a PNG wider than 1024", PngHead(1025, 10), "above the limit of 1024x1024"},
        {"a PNG of 4 billion rows", PngHead(10, 0xffffffffu), "size"},
        {"a JPEG taller than 1024", JpegHead(10, 4000), "above the limit"},
        {"a JPEG with no frame", noFrame, "no frame"},
        {"a JPEG segment shorter than its length field", badSegment, "length below 2"},
        {"a JPEG segment running past the end", longSegment, "no frame"},
        {"too many bytes", Bytes(3u << 20, 0), "above the limit of 2097152"},
    };
    for (const Case& c : cases) {
        auto info = CheckImage(c.bytes, {});
        ASSERT_FALSE(info.ok()) << c.what;
        EXPECT_NE(info.error().message.find(c.says), std::string::npos) << c.what << ": " << info.error().message;
    }
}

TEST(ImageCheck, TheHeadlessDecoderKeepsTheCheckedSizeWithoutPixels) {
    const Bytes png = PngHead(48, 32);
    auto info = CheckImage(png, {});
    ASSERT_TRUE(info.ok());
    auto t = SizeOnlyImageDecoder().Decode(png, *info);
    ASSERT_TRUE(t.ok());
    EXPECT_EQ(t->width, 48);
    EXPECT_EQ(t->height, 32);
    EXPECT_TRUE(t->rgba.empty());
}

}  // namespace
}  // namespace fern
