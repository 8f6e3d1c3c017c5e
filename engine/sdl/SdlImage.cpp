/*
 * Decodes PNG or JPG bytes into tightly packed RGBA rows and refuses a picture whose decoded size
 * differs from the one its header gave. Failures come back as an Error, and both SDL surfaces are
 * freed before returning, whichever way that happens.
 */
#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include <cstring>

#include "engine/sdl/Sdl.h"

namespace fern {

Result<Texture2D> SdlImageDecoder::Decode(std::span<const std::uint8_t> bytes, const ImageInfo& info) {
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    if (!rw) return Error{std::string("cannot read the image: ") + SDL_GetError()};
    // The type was settled by the header check: SDL_image must not guess another one.
    SDL_Surface* loaded = IMG_LoadTyped_RW(rw, 1, info.type == PictureFormat::Png ? "PNG" : "JPG");
    if (!loaded) return Error{std::string(PictureFormatName(info.type)) + " cannot be decoded: " + IMG_GetError()};
    // RGBA32 means the bytes lie in memory as R, G, B, A on little- and big-endian machines alike,
    // the four bytes a pixel that the copy below counts on.
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    if (!rgba) return Error{std::string("cannot convert the image: ") + SDL_GetError()};
    if (rgba->w != info.width || rgba->h != info.height) {
        const std::string got = std::to_string(rgba->w) + "x" + std::to_string(rgba->h);
        SDL_FreeSurface(rgba);
        return Error{"image decodes to " + got + " pixels, its header says " + std::to_string(info.width) + "x" +
                     std::to_string(info.height)};
    }
    Texture2D out{rgba->w, rgba->h, {}};
    const std::size_t row = static_cast<std::size_t>(rgba->w) * 4;
    out.rgba.resize(row * static_cast<std::size_t>(rgba->h));
    SDL_LockSurface(rgba);
    // Copied row by row, since SDL may pad a row (pitch) beyond width * 4 bytes and the output has
    // no padding.
    for (int y = 0; y < rgba->h; ++y)
        std::memcpy(out.rgba.data() + row * static_cast<std::size_t>(y),
                    static_cast<const std::uint8_t*>(rgba->pixels) + static_cast<std::ptrdiff_t>(y) * rgba->pitch, row);
    SDL_UnlockSurface(rgba);
    SDL_FreeSurface(rgba);
    return out;
}

}  // namespace fern
