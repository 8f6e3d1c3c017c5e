/*
 * Reads the type and pixel size of a PNG or JPEG from its header bytes and turns away pictures
 * above the caller's limits. CheckImage tests the byte count first, then ProbeImage picks a parser
 * by the leading signature bytes, and both parsers finish in Sized, which vets the dimensions.
 * Failures come back as Error values with a message, and no state is kept between calls. The
 * decoder here returns a texture that carries the size but no pixels.
 */
#include "engine/image/Image.h"

#include <algorithm>
#include <iterator>

namespace fern {

namespace {

// Big-endian, with no bounds check: the caller must first make sure that at + 3 lies inside b.
std::uint32_t Be32(std::span<const std::uint8_t> b, std::size_t at) {
    return (std::uint32_t{b[at]} << 24) | (std::uint32_t{b[at + 1]} << 16) | (std::uint32_t{b[at + 2]} << 8) |
           std::uint32_t{b[at + 3]};
}

std::uint32_t Be16(std::span<const std::uint8_t> b, std::size_t at) {
    return (std::uint32_t{b[at]} << 8) | std::uint32_t{b[at + 1]};
}

Result<ImageInfo> Sized(PictureFormat type, std::uint32_t w, std::uint32_t h) {
    // Sizes past int are as unusable as zero: refuse both here, so callers compare plain ints.
    if (w == 0 || h == 0 || w > 0x7fffffffu || h > 0x7fffffffu)
        return Error{std::string(PictureFormatName(type)) + " header gives the size " + std::to_string(w) + "x" +
                     std::to_string(h)};
    return ImageInfo{type, static_cast<int>(w), static_cast<int>(h)};
}

Result<ImageInfo> ProbePng(std::span<const std::uint8_t> b) {
    // Signature (8), then the first chunk must be IHDR: length (4), type (4), width, height.
    if (b.size() < 24) return Error{"PNG header is cut short"};
    // Offsets 16 and 20 hold the width and height only when IHDR comes first, so anything else is
    // refused before they are read. The size check above covers the last byte used, 23.
    if (Be32(b, 8) != 13 || b[12] != 'I' || b[13] != 'H' || b[14] != 'D' || b[15] != 'R')
        return Error{"PNG does not start with its IHDR chunk"};
    return Sized(PictureFormat::Png, Be32(b, 16), Be32(b, 20));
}

bool IsFrameMarker(std::uint8_t m) {
    // SOF0..SOF15 except DHT (C4), JPG (C8) and DAC (CC), which share the range.
    return m >= 0xc0 && m <= 0xcf && m != 0xc4 && m != 0xc8 && m != 0xcc;
}

Result<ImageInfo> ProbeJpeg(std::span<const std::uint8_t> b) {
    // Steps over the two-byte start marker that ProbeImage has already matched.
    std::size_t at = 2;
    while (at + 4 <= b.size()) {
        if (b[at] != 0xff) return Error{"JPEG segment does not start with a marker"};
        const std::uint8_t marker = b[at + 1];
        // Advances by one byte, not two, so the last 0xff of a run is still paired with the marker
        // code after it.
        if (marker == 0xff) {  // fill bytes before a marker
            ++at;
            continue;
        }
        if (marker == 0xd8 || (marker >= 0xd0 && marker <= 0xd7) || marker == 0x01) {
            at += 2;  // markers without a length
            continue;
        }
        if (marker == 0xd9 || marker == 0xda) break;  // end of image or scan data before any frame
        const std::size_t length = Be16(b, at + 2);
        if (length < 2) return Error{"JPEG segment has a length below 2"};
        if (IsFrameMarker(marker)) {
            // Length (2), precision (1), height (2), width (2).
            if (at + 9 > b.size() || length < 7) return Error{"JPEG frame header is cut short"};
            // The header stores height before width, while Sized takes width first, hence offset 7
            // before 5.
            return Sized(PictureFormat::Jpeg, Be16(b, at + 7), Be16(b, at + 5));
        }
        // The length counts its own two bytes but not the marker's: a segment at 2 with length 16
        // puts the next marker at 2 + 2 + 16 = 20.
        at += 2 + length;
    }
    return Error{"JPEG has no frame header"};
}

}  // namespace

const char* PictureFormatName(PictureFormat type) {
    return type == PictureFormat::Png ? "PNG" : "JPEG";
}

Result<ImageInfo> ProbeImage(std::span<const std::uint8_t> bytes) {
    static constexpr std::uint8_t kPng[8] = {0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a};
    if (bytes.size() >= 8 && std::equal(std::begin(kPng), std::end(kPng), bytes.begin())) return ProbePng(bytes);
    if (bytes.size() >= 3 && bytes[0] == 0xff && bytes[1] == 0xd8 && bytes[2] == 0xff) return ProbeJpeg(bytes);
    return Error{"not a PNG or JPEG image (" + std::to_string(bytes.size()) + " bytes)"};
}

Result<ImageInfo> CheckImage(std::span<const std::uint8_t> bytes, const ImageLimits& limits) {
    if (bytes.size() > limits.maxBytes)
        return Error{"image of " + std::to_string(bytes.size()) + " bytes is above the limit of " +
                     std::to_string(limits.maxBytes)};
    auto info = ProbeImage(bytes);
    if (!info.ok()) return info;
    // A picture exactly at a limit passes; one side over its limit is enough to refuse it.
    if (info->width > limits.maxWidth || info->height > limits.maxHeight)
        return Error{std::string(PictureFormatName(info->type)) + " of " + std::to_string(info->width) + "x" +
                     std::to_string(info->height) + " pixels is above the limit of " +
                     std::to_string(limits.maxWidth) + "x" + std::to_string(limits.maxHeight)};
    return info;
}

Result<Texture2D> SizeOnlyImageDecoder::Decode(std::span<const std::uint8_t>, const ImageInfo& info) {
    return Texture2D{info.width, info.height, {}};
}

}  // namespace fern
