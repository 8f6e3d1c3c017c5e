// Image: raster pictures that arrive at run time (downloaded icons), checked before decoding.
// What it is for: reading an image's type and pixel size from its header alone, refusing what
// is too large or not a picture, and handing the rest to a decoder that yields RGBA pixels.
// What it does not do: no decoding here (the SDL2 backend's decoder does that; headless engines
// keep only the checked size), no files, no resampling.
// Depends on: Base and the standard library.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/base/Base.h"

namespace fern {

enum class PictureFormat : std::uint8_t { Png, Jpeg };

/// What an image's header says.
struct ImageInfo {
    PictureFormat type = PictureFormat::Png;
    int width = 0;
    int height = 0;
};

/// What a caller accepts from outside.
struct ImageLimits {
    std::size_t maxBytes = 2u << 20;
    int maxWidth = 1024;
    int maxHeight = 1024;
};

/// The type and size from the header only (PNG: the IHDR chunk; JPEG: the first frame header).
/// Anything else, a cut header or a zero size is an Error. Reads only inside `bytes`.
Result<ImageInfo> ProbeImage(std::span<const std::uint8_t> bytes);

/// ProbeImage plus the limits: too many bytes or pixels is an Error naming the numbers.
Result<ImageInfo> CheckImage(std::span<const std::uint8_t> bytes, const ImageLimits& limits);

/// Decoded pixels, rows top to bottom, 4 bytes (R, G, B, A) per pixel. `rgba` is empty when the
/// engine has no decoder for pixels (headless): the size is then the checked one.
struct Texture2D {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;
};

/// Turns checked image bytes into pixels. Main thread.
class IImageDecoder {
public:
    virtual ~IImageDecoder() = default;
    /// `info` is what CheckImage said about `bytes`; a picture that decodes to another size is an Error.
    virtual Result<Texture2D> Decode(std::span<const std::uint8_t> bytes, const ImageInfo& info) = 0;
};

/// The headless decoder: nothing is drawn, so only the checked size is kept.
class SizeOnlyImageDecoder final : public IImageDecoder {
public:
    /// A texture of info's size without pixels.
    Result<Texture2D> Decode(std::span<const std::uint8_t> bytes, const ImageInfo& info) override;
};

/// The name of an image type for messages ("PNG", "JPEG").
const char* PictureFormatName(PictureFormat type);

}  // namespace fern
