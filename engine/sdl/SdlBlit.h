// SdlBlit: our own drawing into 32-bit surfaces for the software renderer (used by SdlRenderer
// only). What it is for: the sprite copies SDL's own blitter does slowly — tinted or faded,
// scaled, or turned at any angle — done in a few plain loops (blending four pixels at a time
// where SSE2 is there), and translucent rectangles.
// Every pixel is worked out from where it lies on the target, never from where a clip starts,
// so a sprite drawn cut to a rectangle shows the same pixels there as drawn whole.
// What it does not do: no locking (surfaces that must be locked are not drawn on), no formats
// but a source of SDL_PIXELFORMAT_ARGB8888 on a target whose colour bytes lie the same way.
// Depends on: SDL2.
#pragma once

#include <SDL2/SDL.h>

namespace fern::blit {

/// Colour and alpha the source is multiplied by (255: unchanged), and whether it is blended.
struct Tint {
    Uint8 r = 255, g = 255, b = 255, a = 255;
    bool blend = true;  ///< off: the source's colour replaces the target's, its alpha ignored
};

/// True when a target of `format` can be drawn on by these functions.
bool Drawable(Uint32 format);

/// Copies `src` (texels of `from`) onto the whole pixels of `to` in `onto`, scaled by nearest
/// texel, tinted, within `clip`.
void Copy(SDL_Surface* onto, const SDL_Rect& clip, const SDL_Surface* from, const SDL_Rect& src,
          const SDL_Rect& to, Tint tint);

/// Draws `src` of `from` as a box of `w` x `h` px centred on (cx, cy), turned by `degrees`
/// counter-clockwise on screen and flipped after its own axes first, nearest texel, within `clip`.
void Turned(SDL_Surface* onto, const SDL_Rect& clip, const SDL_Surface* from, const SDL_Rect& src, float cx,
            float cy, float w, float h, float degrees, bool flipX, bool flipY, Tint tint);

/// Blends a colour over the pixels of `rect` within `clip` (an opaque one fills them).
void Fill(SDL_Surface* onto, const SDL_Rect& clip, const SDL_Rect& rect, SDL_Color color);

/// Copies the pixels of `rect` from `from` to the same place of `onto` (same size and format).
void CopyPlace(SDL_Surface* onto, const SDL_Surface* from, const SDL_Rect& rect);

}  // namespace fern::blit
