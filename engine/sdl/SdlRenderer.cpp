#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <SDL2/SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <tuple>
#include <unordered_map>

#include "engine/sdl/Sdl.h"
#include "engine/sdl/SdlBlit.h"

namespace fern {

namespace {

constexpr int kBucket = 8;                         // sprite sizes are rounded up to this many pixels
constexpr std::int64_t kKeepFrames = 600;          // a texture unused this long is dropped (10 s at 60 fps)
constexpr std::size_t kTextureBudget = 64u << 20;  // past this, drop whatever the last frames did not use
constexpr std::size_t kMaxTextEntries = 512;
constexpr float kSmallSprite = 32;  // px; smaller sprites reuse a picture within 25% of their size
constexpr double kRasterBudgetSeconds = 0.0004;  // per frame, once a sprite has some texture to fall back on
// px; the software renderer draws sprites up to this size at any angle as a textured quad
// (effects, particles) and larger ones through a turned copy, which is smoother and slower.
constexpr float kTurnedQuad = 192;
// A sprite whose size changes from frame to frame (a scale animation) is drawn from pictures of
// a few sizes only, this many per doubling; once it holds a size for kHoldFrames frames in a row
// it gets a picture of its own (a slow shrink holds each size for a frame or two).
constexpr int kStepsPerOctave = 6;
constexpr std::int64_t kHoldFrames = 5;
constexpr std::int64_t kRestFrames = 8;  // the same, with a picture a few per cent larger at hand

// A picture as SDL's texture, or as pixels of our own that we draw ourselves (software
// renderer), with an SDL texture made from them only when SDL has to draw it.
struct Texture {
    SDL_Texture* texture = nullptr;
    SDL_Surface* pixels = nullptr;  // SDL_PIXELFORMAT_ARGB8888
    int width = 0, height = 0;
    std::int64_t lastUsed = 0;
    bool opaque = false;  // no pixel lets what lies below show through
    std::size_t Bytes() const {
        return static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4 *
               ((texture ? 1u : 0u) + (pixels ? 1u : 0u));
    }
};

void Free(Texture& t) {
    if (t.texture) SDL_DestroyTexture(t.texture);
    if (t.pixels) SDL_FreeSurface(t.pixels);
    t.texture = nullptr;
    t.pixels = nullptr;
}

SDL_Color ToSdl(Color c) {
    auto u8 = [](float v) { return static_cast<Uint8>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
    return {u8(c.r), u8(c.g), u8(c.b), u8(c.a)};
}

int Bucket(float pixels, int maxSize) {
    const int n = static_cast<int>(std::ceil(std::max(pixels, 1.0f) - 1e-3f));
    return std::clamp((n + kBucket - 1) / kBucket * kBucket, kBucket, maxSize);
}

// The size of the picture a sprite drawn at `w` x `h` px is taken from while its size keeps
// changing: the next step up of a ladder of kStepsPerOctave sizes per doubling, same shape.
std::pair<int, int> LadderSize(int w, int h, int maxSize) {
    const int longest = std::max(w, h);
    const double steps = std::ceil(std::log2(static_cast<double>(longest)) * kStepsPerOctave - 1e-6);
    const double scale = std::exp2(steps / kStepsPerOctave) / static_cast<double>(longest);
    auto up = [&](int v) { return std::clamp(static_cast<int>(std::ceil(v * scale - 1e-6)), 1, maxSize); };
    return {up(w), up(h)};
}

// The target's own layout with an alpha channel, for the software renderer: its blitter blends
// such textures without converting each pixel. 0 when the target has no such twin.
Uint32 TextureFormatFor(SDL_Renderer* renderer) {
    SDL_Window* window = SDL_RenderGetWindow(renderer);
    Uint32 target = window ? SDL_GetWindowPixelFormat(window) : static_cast<Uint32>(SDL_PIXELFORMAT_UNKNOWN);
    if (SDL_Texture* t = SDL_GetRenderTarget(renderer)) SDL_QueryTexture(t, &target, nullptr, nullptr, nullptr);
    int bpp = 0;
    Uint32 rm = 0, gm = 0, bm = 0, am = 0;
    if (target == SDL_PIXELFORMAT_UNKNOWN || !SDL_PixelFormatEnumToMasks(target, &bpp, &rm, &gm, &bm, &am) ||
        bpp < 24 || (rm | gm | bm) != 0xffffffu)
        return 0;
    return SDL_MasksToPixelFormatEnum(32, rm, gm, bm, 0xff000000u);
}

bool Opaque(const SDL_Surface* s) {
    if (!s->format->Amask || s->format->BytesPerPixel != 4) return !s->format->Amask;
    for (int y = 0; y < s->h; ++y) {
        const auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(s->pixels) + y * s->pitch);
        for (int x = 0; x < s->w; ++x)
            if ((row[x] & s->format->Amask) != s->format->Amask) return false;
    }
    return true;
}

// An offset from a command's centre, turned by the command's rotation (counter-clockwise on
// screen, where y grows downwards).
SDL_FPoint Turn(float x, float y, float degrees) {
    if (degrees == 0) return {x, y};
    const float a = degrees * kDeg2Rad, c = std::cos(a), s = std::sin(a);
    return {x * c + y * s, -x * s + y * c};
}

// The whole pixels of a box, each edge rounded on its own: renderers that cut a rectangle's
// position and size to whole pixels separately would otherwise drop its last column or row, so
// that two boxes sharing an edge did not meet.
SDL_FRect PixelBox(float x0, float y0, float x1, float y1) {
    const float l = std::round(x0), t = std::round(y0), rt = std::round(x1), b = std::round(y1);
    return {l, t, rt - l, b - t};
}

std::optional<std::string> ReadBytes(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

}  // namespace

struct SdlRenderer::Impl {
    SDL_Renderer* r = nullptr;
    Log* log = nullptr;
    int maxTexture = 4096;
    // The software renderer blits a texture fast only at its own size and turns it by making a
    // new surface on every call: there, sprites are rasterised at their exact pixel size and
    // quarter turns and flips are baked into the cached texture.
    bool software = false;
    // The pixel format of the target's surface with an alpha channel: textures in it blend
    // without converting every pixel (software renderer; 0 leaves the choice to SDL).
    Uint32 textureFormat = 0;
    std::int64_t frame = 0;
    Stats stats;
    double rasterSeconds = 0;

    // The software renderer keeps its picture between frames, so only what changed is drawn
    // again. Every command is planned first (its texture, the pixels it may touch); commands are
    // matched against the last frame's in order, and the rectangles where one is gone or new are
    // cleared and drawn again, cut to each rectangle, from every command that touches it.
    struct Plan {
        Texture* texture = nullptr;  // sprites and text; in the last frame's plans only compared
        SDL_Rect bounds{};           // every pixel it may touch, within the target
        bool exact = false;          // cut to a rectangle it draws the same pixels there as uncut
        float scale = 1;             // text drawn from a picture of another size: its size to it
        std::uint64_t digest = 0;    // equal commands have equal digests
    };
    std::vector<DrawCommand> last, cur;  // `cur` holds `count` commands and spare slots
    std::vector<Plan> lastPlans, plans;
    std::size_t count = 0;
    bool lastValid = false;     // the target holds the last frame, drawn from `last`
    bool regions = false;       // the target can be drawn in parts (drawn at its own size)
    bool makeshift = false;     // this frame drew a sprite from a picture of another size
    std::vector<SDL_Rect> dirty;
    Color clear;
    int width = 0, height = 0;
    // The leading commands that have stayed the same for a while (the garden, the board's cells)
    // are also kept drawn on a picture of their own, so a rectangle drawn again starts from a
    // copy of it instead of drawing them again.
    SDL_Texture* base = nullptr;
    bool noBase = false;          // no texture of the target's format could be made: no base
    std::size_t baseCount = 0;    // leading commands the base holds; 0: none
    std::size_t blockLeast = 0;   // fewest leading commands equal to the last frame's, this block
    int blockFrames = 0;
    std::size_t wantBase = 0;     // leading commands to draw into the base at the next light frame
    std::int64_t wantSince = 0;
    // Where the last base was cut short: the group there changed once, so it and those after it
    // are left out of the bases made for a while (the chain line drawn among the blockers).
    std::size_t ceiling = SIZE_MAX;
    std::int64_t ceilingSince = 0;
    std::size_t GroupStart(std::size_t at) const;
    std::size_t SameStart() const;
    void NoteSameStart(std::size_t same);
    void BuildBase();
    void DropBase();
    bool Changes(std::size_t from);
    bool SpreadOverUncut();
    void AddDirty(SDL_Rect r);
    void Redraw(const SDL_Rect* clip);
    Plan PlanOf(const DrawCommand& c);
    void DrawPlanned(const DrawCommand& c, const Plan& p);
    SDL_Rect Cover(float x0, float y0, float x1, float y1) const;
    SDL_Rect Around(float cx, float cy, float radius) const;

    // Sprites: the SVG text is read once; textures per (sprite, size, baked turn and flips).
    struct SpriteKey {
        const Sprite* sprite;
        int w, h;
        int look;  // quarter turns (bits 0-1), flipX (bit 2), flipY (bit 3); 0 on GPU renderers
        bool operator==(const SpriteKey&) const = default;
    };
    struct SpriteKeyHash {
        std::size_t operator()(const SpriteKey& k) const {
            return std::hash<const void*>()(k.sprite) ^ (static_cast<std::size_t>(k.w) * 73856093u) ^
                   (static_cast<std::size_t>(k.h) * 19349663u) ^
                   (static_cast<std::size_t>(k.look) * 83492791u);
        }
    };
    std::unordered_map<const Sprite*, std::string> svgText;
    std::unordered_map<const Sprite*, bool> badSprite;  // logged once
    std::unordered_map<SpriteKey, Texture, SpriteKeyHash> spriteTextures;
    // The same entries by sprite, to find the nearest size made without looking at every entry.
    std::unordered_map<const Sprite*, std::vector<std::pair<SpriteKey, Texture*>>> sizesOf;
    Texture* Keep(const SpriteKey& key, const Texture& t);
    // Sizes asked for that had no picture of their own: the frames of their run of asks.
    struct Asked {
        std::int64_t first = 0, last = -2;
    };
    std::unordered_map<SpriteKey, Asked, SpriteKeyHash> asked;

    // Text: font files in memory, font objects per (bold, size, outline), textures per look.
    std::string fontBytes[2];
    std::map<std::tuple<bool, int, int>, TTF_Font*> fonts;
    std::unordered_map<std::string, Texture> textTextures;
    // Per text and look, the size asked for last and since when.
    struct AskedText {
        int px = 0;
        std::int64_t first = 0, last = -2;
        bool settling = false;  // the size came right after another
        std::vector<std::pair<int, int>> made;  // font and outline sizes pictures were made at
    };
    std::unordered_map<std::string, AskedText> textAsked;
    float textScale = 1;  // set by TextTexture: the drawn size to the picture's

    std::vector<SDL_Vertex> verts;
    std::vector<int> indices;

    ~Impl() {
        DropBase();
        for (auto& [k, t] : spriteTextures)
            Free(t);
        for (auto& [k, t] : textTextures)
            Free(t);
        for (auto& [k, f] : fonts)
            TTF_CloseFont(f);
    }

    int SizeFor(float pixels) const {
        if (!software) return Bucket(pixels, maxTexture);
        return std::clamp(static_cast<int>(std::lround(pixels)), 1, maxTexture);
    }
    Texture* SpriteTexture(const SpriteKey& key, bool small);
    Texture* Rasterise(const SpriteKey& key);
    std::unordered_map<const Sprite*, std::string>::iterator SvgText(const Sprite& sprite);
    SDL_Texture* CreateTexture(SDL_Surface* surface);
    // Takes `surface` over as the picture of `t` (pixels of our own or an SDL texture).
    bool Make(Texture& t, SDL_Surface* surface);
    // The SDL texture of `t`, made from its pixels the first time SDL is to draw it.
    SDL_Texture* Tex(Texture& t);

    // Drawing of our own, straight into the pixels of the software renderer's target, where
    // SDL's blitter is slow (tinted, faded, scaled or turned sprites). Drawn by us or by SDL, a
    // command gives the same picture to the eye.
    bool own = false;               // pictures are kept as pixels of our own
    SDL_Surface* target = nullptr;  // this frame's target, when we can draw on it
    SDL_Surface* dest = nullptr;    // where our own drawing goes: the target or the base picture
    SDL_Rect clipNow{};             // what the drawing is cut to
    bool queued = false;            // SDL holds drawing not yet done
    SDL_Surface* probed = nullptr;  // the target found to be the renderer's own pixels, or not
    int probedW = 0, probedH = 0;
    bool probeOk = false;
    SDL_Surface* baseSurface = nullptr;  // the base picture, when we draw it ourselves
    SDL_Surface* FrameTarget();
    bool Probe(SDL_Surface* s);
    static bool DrawnByUs(const DrawCommand& c, const Plan& p);
    bool DrawOwn(const DrawCommand& c, const Plan& p);
    void Flush();
    TTF_Font* Font(bool bold, int px, int outline);
    Texture* TextTexture(const DrawCommand& c, int px, int outline);
    SDL_Surface* RenderTextLine(const std::string& line, bool bold, int px, SDL_Color fill, int outline,
                                SDL_Color outlineColor);
    Plan PlanSprite(const DrawCommand& c);
    void DrawSprite(const DrawCommand& c, Texture& t);
    void DrawTurned(const DrawCommand& c, SDL_Texture* texture, const Texture& t, const SDL_Rect& src,
                    const SDL_FRect& dst, SDL_Color col);
    void DrawFilled(const DrawCommand& c, SDL_Texture* texture, SDL_FRect uv);
    void DrawUprightFill(const DrawCommand& c, SDL_Texture* texture, SDL_FRect uv, float a);
    void DrawLine(const DrawCommand& c);
    void DrawQuad(const DrawCommand& c);
    Plan PlanText(const DrawCommand& c);
    void DrawText(const DrawCommand& c, Texture& t);
    void Sweep();
    std::size_t textureBytes = 0;  // of both caches, kept as entries come and go
    std::size_t TextureBytes() const { return textureBytes; }
};

// ---- sprites ----

namespace {

// A copy of a 32-bit surface flipped, then turned by quarter turns counter-clockwise on screen
// (the order SDL_RenderCopyEx applies them in).
SDL_Surface* Baked(SDL_Surface* src, int look) {
    const int turns = look & 3;
    const bool fx = (look & 4) != 0, fy = (look & 8) != 0;
    const int w = src->w, h = src->h;
    const int ow = turns % 2 ? h : w, oh = turns % 2 ? w : h;
    SDL_Surface* out = SDL_CreateRGBSurfaceWithFormat(0, ow, oh, 32, src->format->format);
    if (!out) return nullptr;
    auto in = [&](int x, int y) {
        return static_cast<const Uint32*>(src->pixels)[static_cast<std::ptrdiff_t>(y) * (src->pitch / 4) + x];
    };
    for (int y = 0; y < oh; ++y) {
        auto* row = static_cast<Uint32*>(out->pixels) + static_cast<std::ptrdiff_t>(y) * (out->pitch / 4);
        for (int x = 0; x < ow; ++x) {
            // Undo the turn, then the flip, to find the source pixel.
            int sx = x, sy = y;
            switch (turns) {
                case 1:
                    sx = w - 1 - y, sy = x;
                    break;
                case 2:
                    sx = w - 1 - x, sy = h - 1 - y;
                    break;
                case 3:
                    sx = y, sy = h - 1 - x;
                    break;
                default:
                    break;
            }
            if (fx) sx = w - 1 - sx;
            if (fy) sy = h - 1 - sy;
            row[x] = in(sx, sy);
        }
    }
    return out;
}

// A surface holding a copy of pixels made at run time; drawn scaled, so the requested size is
// not needed here. Null when there are no pixels (a headless decode).
SDL_Surface* FromPixels(const Texture2D& t) {
    if (t.rgba.empty() || t.rgba.size() != static_cast<std::size_t>(t.width) * static_cast<std::size_t>(t.height) * 4)
        return nullptr;
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, t.width, t.height, 32, SDL_PIXELFORMAT_RGBA32);
    if (!s) return nullptr;
    const std::size_t row = static_cast<std::size_t>(t.width) * 4;
    for (int y = 0; y < t.height; ++y)
        std::memcpy(static_cast<std::uint8_t*>(s->pixels) + static_cast<std::ptrdiff_t>(y) * s->pitch,
                    t.rgba.data() + row * static_cast<std::size_t>(y), row);
    return s;
}

}  // namespace

std::unordered_map<const Sprite*, std::string>::iterator SdlRenderer::Impl::SvgText(const Sprite& sprite) {
    auto text = svgText.find(&sprite);
    if (text == svgText.end()) {
        auto bytes = ReadBytes(sprite.file);
        text = svgText.emplace(&sprite, bytes.value_or(std::string())).first;
    }
    return text;
}

Texture* SdlRenderer::Impl::Rasterise(const SpriteKey& key) {
    const Sprite& sprite = *key.sprite;
    SDL_Surface* surface = nullptr;
    if (key.look != 0 && own) {
        // A turned or flipped picture is the upright one's pixels moved: made from it instead of
        // from the SVG again (an effect shown at random quarter turns needs one rasterisation).
        const SpriteKey upright{key.sprite, key.w, key.h, 0};
        auto it = spriteTextures.find(upright);
        Texture* from = it != spriteTextures.end() ? &it->second : Rasterise(upright);
        if (!from || !from->pixels) return nullptr;
        surface = Baked(from->pixels, key.look);
        if (!surface) return nullptr;
        Texture t;
        if (!Make(t, surface)) return nullptr;
        return Keep(key, t);
    }
    if (sprite.texture) {
        surface = FromPixels(*sprite.texture);
    } else if (auto text = SvgText(sprite); !text->second.empty()) {
        SDL_RWops* rw = SDL_RWFromConstMem(text->second.data(), static_cast<int>(text->second.size()));
        surface = IMG_LoadSizedSVG_RW(rw, key.w, key.h);
        SDL_RWclose(rw);
    }
    if (surface && key.look != 0) {
        SDL_Surface* baked = surface->format->BytesPerPixel == 4 ? Baked(surface, key.look) : nullptr;
        SDL_FreeSurface(surface);
        surface = baked;
    }
    if (!surface) {
        if (!badSprite[&sprite])
            log->Warning("sprite '" + sprite.name + "' (" + sprite.file +
                         "): cannot be drawn: " + IMG_GetError());
        badSprite[&sprite] = true;
        return nullptr;
    }
    Texture t;
    if (!Make(t, surface)) return nullptr;
    ++stats.rasterised;
    return Keep(key, t);
}

Texture* SdlRenderer::Impl::Keep(const SpriteKey& key, const Texture& t) {
    Texture* kept = &(spriteTextures[key] = t);
    kept->lastUsed = frame;
    sizesOf[key.sprite].push_back({key, kept});
    return kept;
}

bool SdlRenderer::Impl::Make(Texture& t, SDL_Surface* surface) {
    t.width = surface->w;
    t.height = surface->h;
    t.opaque = Opaque(surface);
    if (own) {
        t.pixels = surface->format->format == SDL_PIXELFORMAT_ARGB8888
                       ? surface
                       : SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_ARGB8888, 0);
        if (t.pixels != surface) SDL_FreeSurface(surface);
        if (!t.pixels) return false;
    } else {
        t.texture = CreateTexture(surface);
        SDL_FreeSurface(surface);
        if (!t.texture) return false;
        SDL_SetTextureBlendMode(t.texture, SDL_BLENDMODE_BLEND);
    }
    textureBytes += t.Bytes();
    return true;
}

SDL_Texture* SdlRenderer::Impl::Tex(Texture& t) {
    if (!t.texture && t.pixels) {
        t.texture = SDL_CreateTextureFromSurface(r, t.pixels);
        if (!t.texture) return nullptr;
        SDL_SetTextureBlendMode(t.texture, SDL_BLENDMODE_BLEND);
        textureBytes += static_cast<std::size_t>(t.width) * static_cast<std::size_t>(t.height) * 4;
    }
    return t.texture;
}

SDL_Texture* SdlRenderer::Impl::CreateTexture(SDL_Surface* surface) {
    if (!textureFormat || surface->format->format == textureFormat) return SDL_CreateTextureFromSurface(r, surface);
    SDL_Surface* converted = SDL_ConvertSurfaceFormat(surface, textureFormat, 0);
    if (!converted) return SDL_CreateTextureFromSurface(r, surface);
    SDL_Texture* t = SDL_CreateTextureFromSurface(r, converted);
    SDL_FreeSurface(converted);
    return t;
}

Texture* SdlRenderer::Impl::SpriteTexture(const SpriteKey& key, bool small) {
    if (auto it = spriteTextures.find(key); it != spriteTextures.end()) return &it->second;
    if (badSprite.count(key.sprite)) return nullptr;
    // The nearest size already made (larger preferred), and whether it is close enough that
    // drawing it scaled cannot be told apart.
    Texture* best = nullptr;
    SpriteKey bestKey{};
    int bestScore = 0;
    bool close = false;
    for (const auto& [k, t] : sizesOf[key.sprite]) {
        if (k.look != key.look) continue;
        const int score = std::abs(k.w - key.w) + std::abs(k.h - key.h) + (k.w < key.w ? 4096 : 0);
        if (!best || score < bestScore) {
            best = t, bestKey = k, bestScore = score;
            close = std::abs(k.w - key.w) * 4 <= key.w && std::abs(k.h - key.h) * 4 <= key.h;
        }
    }
    // A size asked for in the last kHoldFrames frames is held: on the software renderer it gets
    // its own picture. A size seen once (a scale animation asks for a new one every frame) is drawn from
    // a picture of the ladder's next size up. A sprite with no picture yet is most likely at rest
    // and gets its own at once. Small sprites of many sizes (particles) share a few pictures.
    // Drawn by our own blitter, a picture a few per cent larger cannot be told apart: a size
    // held for a few frames within a slow pulse makes no picture of its own, one at rest does.
    const bool larger = best && bestKey.w >= key.w && bestKey.h >= key.h;
    const bool nearly = target && larger && bestKey.w * 100 <= key.w * 106 && bestKey.h * 100 <= key.h * 106;
    bool held = !software || !best;
    if (!held) {
        Asked& seen = asked[key];
        if (seen.last < frame - 1) seen.first = frame;
        seen.last = frame;
        held = frame - seen.first >= (nearly ? kRestFrames : kHoldFrames) - 1;
    }
    if (best && small && close) return best;
    // Small sprites of many sizes (particles) are drawn from any picture up to twice as large.
    if ((target && small && larger && bestKey.w <= 2 * key.w && bestKey.h <= 2 * key.h) || (nearly && !held)) {
        makeshift = true;
        return best;
    }
    // Past the frame's budget a sprite waits for its picture, and the frame shows a stand-in.
    if (best && rasterSeconds > kRasterBudgetSeconds) {
        makeshift = true;
        return best;
    }
    SpriteKey make = key;
    if (!held) {
        makeshift = true;
        // Our own blitter draws a size on the way from any picture up to twice as large (from one
        // much larger it averages four texels a pixel); a sprite growing from frame to frame gets
        // its next one two ladder steps ahead, which serves the frames after it too.
        double ahead = 1;
        if (target && best) {
            const double steps = std::exp2(2.0 / kStepsPerOctave);
            if (larger && bestKey.w <= key.w * 2 && bestKey.h <= key.h * 2) return best;
            if (!larger) ahead = steps;
        }
        std::tie(make.w, make.h) = LadderSize(static_cast<int>(std::ceil(key.w * ahead)),
                                               static_cast<int>(std::ceil(key.h * ahead)), maxTexture);
        if (auto it = spriteTextures.find(make); it != spriteTextures.end()) return &it->second;
    }
    const Uint64 start = SDL_GetPerformanceCounter();
    Texture* t = Rasterise(make);
    rasterSeconds += static_cast<double>(SDL_GetPerformanceCounter() - start) /
                     static_cast<double>(SDL_GetPerformanceFrequency());
    if (t && make == key) asked.erase(key);
    if (!t && best) makeshift = true;
    return t ? t : best;
}

namespace {

bool SpriteShows(const DrawCommand& c) {
    if (!c.sprite || c.color.a <= 0 || c.size.x < 0.5f || c.size.y < 0.5f) return false;
    return c.fillMethod == 0 || c.fillAmount > 0;
}

struct SpriteShape {
    float uw = 1, uh = 1;
    bool filled = false;
    int look = 0;  // quarter turns and flips baked into the texture
    int flip = 0;  // SDL_RendererFlip
};

SpriteShape ShapeOf(const DrawCommand& c, bool software) {
    SpriteShape s;
    s.uw = std::max(c.uv.width, 1e-4f), s.uh = std::max(c.uv.height, 1e-4f);
    s.filled = c.fillMethod != 0 && c.fillAmount < 1;
    const bool wholeImage = c.uv.x == 0 && c.uv.y == 0 && s.uw == 1 && s.uh == 1;
    // Quarter turns and flips of whole images are baked into the texture on the software renderer.
    const float quarters = c.rotation / 90.0f;
    const bool quarterTurn = std::fabs(quarters - std::round(quarters)) < 1e-3f;
    if (software && wholeImage && !s.filled && quarterTurn) {
        s.look = ((static_cast<int>(std::lround(quarters)) % 4) + 4) % 4;
        s.look |= (c.flipX ? 4 : 0) | (c.flipY ? 8 : 0);
    }
    s.flip = (c.flipX ? SDL_FLIP_HORIZONTAL : 0) | (c.flipY ? SDL_FLIP_VERTICAL : 0);
    return s;
}

// The texels of `t` a sprite command shows and where they go on screen.
void SpriteRects(const DrawCommand& c, const SpriteShape& s, const Texture& t, SDL_Rect& src, SDL_FRect& dst) {
    // Sheet tiles are numbered from the top-left, so uv.y counts from the top of the image.
    const float tw = static_cast<float>(t.width), th = static_cast<float>(t.height);
    src = {static_cast<int>(std::lround(c.uv.x * tw)), static_cast<int>(std::lround(c.uv.y * th)),
           std::max(1, static_cast<int>(std::lround(s.uw * tw))),
           std::max(1, static_cast<int>(std::lround(s.uh * th)))};
    dst = {c.center.x - c.size.x * 0.5f, c.center.y - c.size.y * 0.5f, c.size.x, c.size.y};
    if (s.look & 1) dst = {c.center.x - c.size.y * 0.5f, c.center.y - c.size.x * 0.5f, c.size.y, c.size.x};
    // Within a pixel of the texture's own size: draw it texel for texel, on whole pixels.
    if (std::fabs(dst.w - static_cast<float>(src.w)) < 1 && std::fabs(dst.h - static_cast<float>(src.h)) < 1) {
        dst.x = std::round(dst.x + (dst.w - static_cast<float>(src.w)) * 0.5f);
        dst.y = std::round(dst.y + (dst.h - static_cast<float>(src.h)) * 0.5f);
        dst.w = static_cast<float>(src.w);
        dst.h = static_cast<float>(src.h);
    }
}

// Half the diagonal of a box: how far a turned box reaches from its centre.
float Reach(float w, float h) {
    return 0.5f * std::sqrt(w * w + h * h);
}

}  // namespace

namespace {

bool Upright(const DrawCommand& c, const SpriteShape& s) {
    return s.look != 0 || (c.rotation == 0 && s.flip == 0);
}

// Whether the software renderer draws a sprite turned at any angle itself (or as a textured
// quad) instead of through SDL's turned copy, which is smoother and much slower.
bool SmallTurned(const SDL_FRect& dst) {
    return std::max(dst.w, dst.h) <= kTurnedQuad;
}

}  // namespace

SdlRenderer::Impl::Plan SdlRenderer::Impl::PlanSprite(const DrawCommand& c) {
    Plan p;
    if (!SpriteShows(c)) return p;
    const SpriteShape s = ShapeOf(c, software);
    // Small both ways: a thin line shows a picture of another size at once.
    const bool small = std::max(c.size.x, c.size.y) <= kSmallSprite;
    p.texture = SpriteTexture({c.sprite, SizeFor(c.size.x / s.uw), SizeFor(c.size.y / s.uh), s.look}, small);
    if (!p.texture) return p;
    p.texture->lastUsed = frame;
    if (s.filled) {
        p.bounds = c.rotation == 0 && !c.flipX && !c.flipY
                       ? Cover(c.center.x - c.size.x * 0.5f, c.center.y - c.size.y * 0.5f,
                               c.center.x + c.size.x * 0.5f, c.center.y + c.size.y * 0.5f)
                       : Around(c.center.x, c.center.y, Reach(c.size.x, c.size.y));
        return p;
    }
    SDL_Rect src;
    SDL_FRect dst;
    SpriteRects(c, s, *p.texture, src, dst);
    if (Upright(c, s)) {
        p.bounds = Cover(dst.x, dst.y, dst.x + dst.w, dst.y + dst.h);
        // A copy at the texture's own size is cut exactly; SDL's scaled one may place its texels
        // anew, ours places each from where its pixel is.
        p.exact = dst.w == static_cast<float>(src.w) && dst.h == static_cast<float>(src.h);
    } else {
        p.bounds = Around(dst.x + dst.w * 0.5f, dst.y + dst.h * 0.5f, Reach(dst.w, dst.h));
    }
    if (target && DrawnByUs(c, p)) p.exact = true;
    return p;
}

void SdlRenderer::Impl::DrawSprite(const DrawCommand& c, Texture& t) {
    SDL_Texture* texture = Tex(t);
    if (!texture) return;
    const SpriteShape s = ShapeOf(c, software);
    const SDL_Color col = ToSdl(c.color);
    SDL_SetTextureColorMod(texture, col.r, col.g, col.b);
    SDL_SetTextureAlphaMod(texture, col.a);
    // An opaque picture drawn opaque is copied: blending it would change nothing.
    SDL_SetTextureBlendMode(texture, t.opaque && col.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    if (s.filled) {
        DrawFilled(c, texture, {c.uv.x, c.uv.y, s.uw, s.uh});
        return;
    }
    SDL_Rect src;
    SDL_FRect dst;
    SpriteRects(c, s, t, src, dst);
    if (Upright(c, s)) {
        SDL_RenderCopyF(r, texture, &src, &dst);
    } else {
        ++stats.turned;
        if (software && SmallTurned(dst))
            DrawTurned(c, texture, t, src, dst, col);
        else
            SDL_RenderCopyExF(r, texture, &src, &dst, -c.rotation, nullptr, static_cast<SDL_RendererFlip>(s.flip));
    }
}

// A sprite at any angle as a textured quad: the software renderer turns a copy by making a
// turned picture on every call, many times the cost of the quad.
void SdlRenderer::Impl::DrawTurned(const DrawCommand& c, SDL_Texture* texture, const Texture& t,
                                   const SDL_Rect& src, const SDL_FRect& dst, SDL_Color col) {
    SDL_SetTextureColorMod(texture, 255, 255, 255);
    SDL_SetTextureAlphaMod(texture, 255);
    const float tw = static_cast<float>(t.width), th = static_cast<float>(t.height);
    float u0 = static_cast<float>(src.x) / tw, u1 = static_cast<float>(src.x + src.w) / tw;
    float v0 = static_cast<float>(src.y) / th, v1 = static_cast<float>(src.y + src.h) / th;
    if (c.flipX) std::swap(u0, u1);
    if (c.flipY) std::swap(v0, v1);
    const float hw = dst.w * 0.5f, hh = dst.h * 0.5f, cx = dst.x + hw, cy = dst.y + hh;
    verts.clear();
    for (auto [x, y, u, v] : {std::tuple{-hw, -hh, u0, v0}, {hw, -hh, u1, v0}, {hw, hh, u1, v1}, {-hw, hh, u0, v1}}) {
        const SDL_FPoint p = Turn(x, y, c.rotation);
        verts.push_back({{cx + p.x, cy + p.y}, col, {u, v}});
    }
    indices = {0, 1, 2, 0, 2, 3};
    SDL_RenderGeometry(r, texture, verts.data(), 4, indices.data(), 6);
}

// Fill amounts (interface images): horizontal and vertical fills crop the picture from their
// origin side; the radial fill sweeps clockwise from its origin (0 bottom, 1 right, 2 top,
// 3 left). Drawn as geometry so rotation and flips still apply; without a texture (a plain
// colour panel) only the colour is drawn.
void SdlRenderer::Impl::DrawFilled(const DrawCommand& c, SDL_Texture* texture, SDL_FRect uv) {
    const float a = std::clamp(c.fillAmount, 0.0f, 1.0f);
    const float hw = c.size.x * 0.5f, hh = c.size.y * 0.5f;
    if ((c.fillMethod == 1 || c.fillMethod == 2) && c.rotation == 0 && !c.flipX && !c.flipY) {
        DrawUprightFill(c, texture, uv, a);
        return;
    }
    // Geometry is tinted through its vertices; the texture's own tint is cleared so no backend
    // applies it twice.
    const SDL_Color col = ToSdl(c.color);
    if (texture) {
        SDL_SetTextureColorMod(texture, 255, 255, 255);
        SDL_SetTextureAlphaMod(texture, 255);
    }
    verts.clear();
    indices.clear();
    // A local point in the box ([-hw, hw] x [-hh, hh], y down) as a vertex.
    auto vertex = [&](float x, float y) {
        // SDL refuses coordinates a rounding error outside 0..1.
        float u = std::clamp((x + hw) / (2 * hw), 0.0f, 1.0f),
              v = std::clamp((y + hh) / (2 * hh), 0.0f, 1.0f);
        if (c.flipX) u = 1 - u;
        if (c.flipY) v = 1 - v;
        const SDL_FPoint p = Turn(x, y, c.rotation);
        verts.push_back({{c.center.x + p.x, c.center.y + p.y},
                         col,
                         {std::clamp(uv.x + u * uv.w, 0.0f, 1.0f), std::clamp(uv.y + v * uv.h, 0.0f, 1.0f)}});
    };
    if (c.fillMethod == 1 || c.fillMethod == 2) {
        float x0 = -hw, x1 = hw, y0 = -hh, y1 = hh;
        if (c.fillMethod == 1) {
            if (c.fillOrigin == 0)
                x1 = -hw + 2 * hw * a;
            else
                x0 = hw - 2 * hw * a;
        } else {
            if (c.fillOrigin == 0)
                y0 = hh - 2 * hh * a;  // from the bottom
            else
                y1 = -hh + 2 * hh * a;
        }
        vertex(x0, y0);
        vertex(x1, y0);
        vertex(x1, y1);
        vertex(x0, y1);
        indices = {0, 1, 2, 0, 2, 3};
    } else {
        static constexpr float kStart[4] = {90, 0, -90, 180};  // screen angles of the origins (y down)
        const float start = kStart[std::min<int>(c.fillOrigin, 3)] * kDeg2Rad;
        const float sweep = a * 2 * kPi;
        const float corner = std::atan2(hh, hw);
        // Sample the sweep finely and at the box's corners so the edge stays exact.
        std::vector<float> angles;
        const int steps = std::max(4, static_cast<int>(std::ceil(sweep / (5 * kDeg2Rad))));
        for (int i = 0; i <= steps; ++i)
            angles.push_back(start + sweep * static_cast<float>(i) / static_cast<float>(steps));
        for (float k : {corner, kPi - corner, kPi + corner, 2 * kPi - corner})
            for (float turn = -2 * kPi; turn <= 4 * kPi; turn += 2 * kPi) {
                const float x = k + turn;
                if (x > start && x < start + sweep) angles.push_back(x);
            }
        std::sort(angles.begin(), angles.end());
        vertex(0, 0);
        for (float ang : angles) {
            const float dx = std::cos(ang), dy = std::sin(ang);
            const float s = std::min(std::fabs(dx) > 1e-6f ? hw / std::fabs(dx) : 1e9f,
                                     std::fabs(dy) > 1e-6f ? hh / std::fabs(dy) : 1e9f);
            vertex(dx * s, dy * s);
        }
        for (int i = 1; i + 1 < static_cast<int>(verts.size()); ++i)
            indices.insert(indices.end(), {0, i, i + 1});
    }
    SDL_RenderGeometry(r, texture, verts.data(), static_cast<int>(verts.size()), indices.data(),
                       static_cast<int>(indices.size()));
}

// An upright horizontal or vertical fill is a rectangle, drawn as one on whole pixels, so that
// its open end meets the pixels of the unfilled image exactly.
void SdlRenderer::Impl::DrawUprightFill(const DrawCommand& c, SDL_Texture* texture, SDL_FRect uv, float a) {
    // The part kept, as fractions of the box from its top-left corner.
    float u0 = 0, u1 = 1, v0 = 0, v1 = 1;
    if (c.fillMethod == 1 && c.fillOrigin == 0) u1 = a;
    if (c.fillMethod == 1 && c.fillOrigin != 0) u0 = 1 - a;
    if (c.fillMethod == 2 && c.fillOrigin == 0) v0 = 1 - a;  // from the bottom
    if (c.fillMethod == 2 && c.fillOrigin != 0) v1 = a;
    const float left = c.center.x - c.size.x * 0.5f, top = c.center.y - c.size.y * 0.5f;
    const SDL_FRect dst = PixelBox(left + u0 * c.size.x, top + v0 * c.size.y, left + u1 * c.size.x,
                                   top + v1 * c.size.y);
    const SDL_Color col = ToSdl(c.color);
    if (!texture) {
        SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_BLEND);
        SDL_SetRenderDrawColor(r, col.r, col.g, col.b, col.a);
        SDL_RenderFillRectF(r, &dst);
        return;
    }
    int tw = 0, th = 0;
    SDL_QueryTexture(texture, nullptr, nullptr, &tw, &th);
    auto texel = [](float f, int size) { return static_cast<int>(std::lround(f * static_cast<float>(size))); };
    const int sx0 = texel(uv.x + u0 * uv.w, tw), sx1 = texel(uv.x + u1 * uv.w, tw);
    const int sy0 = texel(uv.y + v0 * uv.h, th), sy1 = texel(uv.y + v1 * uv.h, th);
    const SDL_Rect src{sx0, sy0, std::max(1, sx1 - sx0), std::max(1, sy1 - sy0)};
    SDL_SetTextureColorMod(texture, col.r, col.g, col.b);
    SDL_SetTextureAlphaMod(texture, col.a);
    SDL_RenderCopyF(r, texture, &src, &dst);
}

// ---- quads and lines ----

void SdlRenderer::Impl::DrawQuad(const DrawCommand& c) {
    const SDL_Color col = ToSdl(c.color);
    if (col.a == 0) return;
    if (c.fillMethod != 0 && c.fillAmount < 1) {
        if (c.fillAmount > 0) DrawFilled(c, nullptr, {0, 0, 1, 1});
        return;
    }
    const float hw = c.size.x * 0.5f, hh = c.size.y * 0.5f;
    if (c.rotation == 0) {
        SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_BLEND);
        SDL_SetRenderDrawColor(r, col.r, col.g, col.b, col.a);
        const SDL_FRect rect = PixelBox(c.center.x - hw, c.center.y - hh, c.center.x + hw, c.center.y + hh);
        SDL_RenderFillRectF(r, &rect);
        return;
    }
    verts.clear();
    for (auto [x, y] : {std::pair{-hw, -hh}, {hw, -hh}, {hw, hh}, {-hw, hh}}) {
        const SDL_FPoint p = Turn(x, y, c.rotation);
        verts.push_back({{c.center.x + p.x, c.center.y + p.y}, col, {0, 0}});
    }
    indices = {0, 1, 2, 0, 2, 3};
    SDL_RenderGeometry(r, nullptr, verts.data(), 4, indices.data(), 6);
}

// A polyline of the command's width: a quad per segment, round joins on the outer side of each
// turn and round caps, coloured from `color` at the start to `endColor` at the end.
void SdlRenderer::Impl::DrawLine(const DrawCommand& c) {
    std::vector<Vector2> pts;
    for (const Vector2& p : c.points)
        if (pts.empty() || (p - pts.back()).Magnitude() > 0.01f) pts.push_back(p);
    if (pts.size() < 2 || (c.color.a <= 0 && c.endColor.a <= 0)) return;
    const float radius = std::max(c.width, 1.0f) * 0.5f;
    std::vector<float> along{0};
    for (std::size_t i = 1; i < pts.size(); ++i)
        along.push_back(along.back() + (pts[i] - pts[i - 1]).Magnitude());
    const float total = along.back();
    auto colourAt = [&](float s) {
        return ToSdl(Color::Lerp(c.color, c.endColor, total > 0 ? s / total : 0));
    };
    verts.clear();
    indices.clear();
    auto add = [&](Vector2 p, SDL_Color col) {
        verts.push_back({{p.x, p.y}, col, {0, 0}});
        return static_cast<int>(verts.size()) - 1;
    };
    const float perHalfTurn = std::clamp(radius * 0.5f, 4.0f, 16.0f);  // arc segments per 180 degrees
    // A pie slice around `at` from direction angle a0 sweeping by `sweep` radians.
    auto arc = [&](Vector2 at, float a0, float sweep, SDL_Color col) {
        const int n = std::max(1, static_cast<int>(std::ceil(std::fabs(sweep) / kPi * perHalfTurn)));
        const int centre = add(at, col);
        int prev = add(at + Vector2{std::cos(a0), std::sin(a0)} * radius, col);
        for (int i = 1; i <= n; ++i) {
            const float ang = a0 + sweep * static_cast<float>(i) / static_cast<float>(n);
            const int cur = add(at + Vector2{std::cos(ang), std::sin(ang)} * radius, col);
            indices.insert(indices.end(), {centre, prev, cur});
            prev = cur;
        }
    };
    auto dirOf = [&](std::size_t i) { return (pts[i + 1] - pts[i]) / (pts[i + 1] - pts[i]).Magnitude(); };
    for (std::size_t i = 0; i + 1 < pts.size(); ++i) {
        const Vector2 d = dirOf(i), n{-d.y * radius, d.x * radius};
        const SDL_Color c0 = colourAt(along[i]), c1 = colourAt(along[i + 1]);
        const int a = add(pts[i] + n, c0), b = add(pts[i] - n, c0);
        const int e = add(pts[i + 1] + n, c1), f = add(pts[i + 1] - n, c1);
        indices.insert(indices.end(), {a, b, e, b, f, e});
        if (i + 2 < pts.size()) {
            const Vector2 next = dirOf(i + 1);
            const float cross = d.x * next.y - d.y * next.x;
            const float turn = std::atan2(cross, d.x * next.x + d.y * next.y);
            // The outer side of the turn is opposite to the way it bends.
            const float a0 = std::atan2(d.x, -d.y) + (cross > 0 ? kPi : 0);
            arc(pts[i + 1], a0, turn, c1);
        }
    }
    const Vector2 d0 = dirOf(0), dn = dirOf(pts.size() - 2);
    arc(pts.front(), std::atan2(d0.x, -d0.y), kPi, colourAt(0));
    arc(pts.back(), std::atan2(-dn.x, dn.y), kPi, colourAt(total));
    SDL_RenderGeometry(r, nullptr, verts.data(), static_cast<int>(verts.size()), indices.data(),
                       static_cast<int>(indices.size()));
}

// ---- text ----

TTF_Font* SdlRenderer::Impl::Font(bool bold, int px, int outline) {
    const auto key = std::make_tuple(bold, px, outline);
    if (auto it = fonts.find(key); it != fonts.end()) return it->second;
    const std::string& bytes = fontBytes[bold ? 1 : 0];
    TTF_Font* font = TTF_OpenFontRW(SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size())), 1, px);
    if (font && outline > 0) TTF_SetFontOutline(font, outline);
    fonts[key] = font;
    return font;
}

SDL_Surface* SdlRenderer::Impl::RenderTextLine(const std::string& line, bool bold, int px, SDL_Color fill,
                                               int outline, SDL_Color outlineColor) {
    TTF_Font* font = Font(bold, px, 0);
    if (!font) return nullptr;
    // An empty line still takes a line's height.
    const char* text = line.empty() ? " " : line.c_str();
    SDL_Surface* body = TTF_RenderUTF8_Blended(font, text, {fill.r, fill.g, fill.b, 255});
    if (!body || outline <= 0) return body;
    TTF_Font* outer = Font(bold, px, outline);
    SDL_Surface* back = outer ? TTF_RenderUTF8_Blended(outer, text, outlineColor) : nullptr;
    if (!back) return body;
    SDL_SetSurfaceBlendMode(body, SDL_BLENDMODE_BLEND);
    SDL_Rect at{outline, outline, body->w, body->h};
    SDL_BlitSurface(body, nullptr, back, &at);
    SDL_FreeSurface(body);
    return back;
}

Texture* SdlRenderer::Impl::TextTexture(const DrawCommand& c, int px, int outline) {
    textScale = 1;
    const SDL_Color fill = ToSdl(c.color);
    // The texture is made opaque and faded by its alpha mod; a fade that dims the fill and the
    // outline together keeps their ratio, and so its cached picture.
    Color outlineLook = c.outlineColor;
    outlineLook.a = std::clamp(c.color.a > 0 ? c.outlineColor.a / c.color.a : 0.0f, 0.0f, 1.0f);
    const SDL_Color oc = ToSdl(outlineLook);
    const int hAlign = c.alignment % 3;
    std::string key = c.text;
    key.push_back('\0');
    for (int v : {int(c.bold), hAlign, int(fill.r), int(fill.g), int(fill.b), int(oc.r), int(oc.g), int(oc.b),
                  int(oc.a)})
        key += std::to_string(v) + ',';
    // A text whose size changes from frame to frame (a popping score) is drawn from pictures of
    // a few sizes only, as sprites are, until it holds one size for kHoldFrames frames.
    AskedText* seen = nullptr;
    if (target && c.rotation == 0) {
        seen = &textAsked[key];
        const bool recent = seen->last >= frame - 1, growing = recent && seen->px < px;
        // A new size right after another one is a size on the way; a text that shows anew is at rest.
        if (!recent || seen->px != px) seen->first = frame, seen->settling = recent;
        seen->px = px, seen->last = frame;
        if (seen->settling && frame - seen->first < kHoldFrames - 1) {
            // The smallest picture made of it up to two ladder steps larger, else one of the
            // ladder's next size up (two steps ahead while it grows).
            const double steps = std::exp2(2.0 / kStepsPerOctave);
            const auto outlineAt = [&](int size) {
                return static_cast<int>(std::lround(static_cast<double>(outline) * size / px));
            };
            // An outline growing with the text is a pixel or so off in a picture made at another
            // size: it still serves.
            std::pair<int, int> use{0, 0};
            for (const auto& [size, edge] : seen->made)
                if (size >= px && size <= px * steps && std::abs(edge - outlineAt(size)) <= 1 &&
                    (use.first == 0 || size < use.first) &&
                    textTextures.count(key + std::to_string(size) + ',' + std::to_string(edge)))
                    use = {size, edge};
            if (use.first == 0) {
                use.first = LadderSize(static_cast<int>(std::ceil(px * (growing ? steps : 1))), 1, 1000).first;
                use.second = outlineAt(use.first);
            }
            if (use.first != px) {
                textScale = static_cast<float>(px) / static_cast<float>(use.first);
                std::tie(px, outline) = use;
                makeshift = true;
            }
        }
    }
    key += std::to_string(px) + ',' + std::to_string(outline);
    if (auto it = textTextures.find(key); it != textTextures.end()) return &it->second;
    if (seen) seen->made.emplace_back(px, outline);

    std::vector<SDL_Surface*> lines;
    std::size_t from = 0;
    while (true) {
        const std::size_t nl = c.text.find('\n', from);
        lines.push_back(
            RenderTextLine(c.text.substr(from, nl == std::string::npos ? std::string::npos : nl - from),
                           c.bold, px, fill, outline, oc));
        if (nl == std::string::npos) break;
        from = nl + 1;
    }
    TTF_Font* font = Font(c.bold, px, 0);
    const int skip = font ? TTF_FontLineSkip(font) : px;
    int width = 1, height = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i]) width = std::max(width, lines[i]->w);
        height += i + 1 < lines.size() ? skip : (lines[i] ? lines[i]->h : skip);
    }
    SDL_Surface* block =
        SDL_CreateRGBSurfaceWithFormat(0, width, std::max(1, height), 32, SDL_PIXELFORMAT_ARGB8888);
    Texture* result = nullptr;
    if (block) {
        SDL_FillRect(block, nullptr, 0);
        int y = 0;
        for (SDL_Surface* s : lines) {
            if (s) {
                SDL_SetSurfaceBlendMode(s, SDL_BLENDMODE_NONE);  // lines do not overlap: copy as they are
                const int x = hAlign == 0 ? 0 : hAlign == 1 ? (width - s->w) / 2 : width - s->w;
                SDL_Rect at{x, y, s->w, s->h};
                SDL_BlitSurface(s, nullptr, block, &at);
            }
            y += skip;
        }
        Texture t;
        if (Make(t, block)) {
            ++stats.textsRendered;
            result = &(textTextures[key] = t);
        }
    }
    for (SDL_Surface* s : lines)
        if (s) SDL_FreeSurface(s);
    return result;
}

namespace {

// The size in px of a text picture's side drawn at `scale`.
float TextSize(int side, float scale) {
    return scale == 1 ? static_cast<float>(side) : std::round(static_cast<float>(side) * scale);
}

// Where a text block of `w` x `h` px is put in its command's box.
SDL_FRect TextBox(const DrawCommand& c, float w, float h) {
    const int hAlign = c.alignment % 3, vAlign = std::min(c.alignment / 3, 2);
    const float left = c.center.x - c.size.x * 0.5f, top = c.center.y - c.size.y * 0.5f;
    const float x = hAlign == 0 ? left : hAlign == 1 ? c.center.x - w * 0.5f : left + c.size.x - w;
    const float y = vAlign == 0 ? top : vAlign == 1 ? c.center.y - h * 0.5f : top + c.size.y - h;
    return {std::round(x), std::round(y), w, h};
}

}  // namespace

SdlRenderer::Impl::Plan SdlRenderer::Impl::PlanText(const DrawCommand& c) {
    Plan p;
    if (c.text.empty() || c.color.a <= 0) return p;
    const int px = std::clamp(static_cast<int>(std::lround(c.fontSize)), 1, 1000);
    const int outline =
        c.outlineColor.a > 0 ? std::clamp(static_cast<int>(std::lround(c.outlineWidth)), 0, 64) : 0;
    p.texture = TextTexture(c, px, outline);
    if (!p.texture) return p;
    p.texture->lastUsed = frame;
    p.scale = textScale;
    const SDL_FRect dst = TextBox(c, TextSize(p.texture->width, p.scale), TextSize(p.texture->height, p.scale));
    p.exact = c.rotation == 0;
    if (p.exact) {
        p.bounds = Cover(dst.x, dst.y, dst.x + dst.w, dst.y + dst.h);
    } else {
        // Turned about the box's centre: as far as the block's farthest corner.
        const float dx = std::max(std::fabs(dst.x - c.center.x), std::fabs(dst.x + dst.w - c.center.x));
        const float dy = std::max(std::fabs(dst.y - c.center.y), std::fabs(dst.y + dst.h - c.center.y));
        p.bounds = Around(c.center.x, c.center.y, std::sqrt(dx * dx + dy * dy));
    }
    return p;
}

// The text block is placed in the command's box by its alignment (0..8: upper-left to
// lower-right, row by row) and turned with the box about the box's centre.
void SdlRenderer::Impl::DrawText(const DrawCommand& c, Texture& t) {
    SDL_Texture* texture = Tex(t);
    if (!texture) return;
    SDL_SetTextureColorMod(texture, 255, 255, 255);
    SDL_SetTextureAlphaMod(texture, ToSdl(c.color).a);
    const SDL_FRect dst = TextBox(c, static_cast<float>(t.width), static_cast<float>(t.height));
    if (c.rotation == 0) {
        SDL_RenderCopyF(r, texture, nullptr, &dst);
    } else {
        const SDL_FPoint pivot{c.center.x - dst.x, c.center.y - dst.y};
        SDL_RenderCopyExF(r, texture, nullptr, &dst, -c.rotation, &pivot, SDL_FLIP_NONE);
    }
}

// ---- cache upkeep ----

void SdlRenderer::Impl::Sweep() {
    const bool overBudget = TextureBytes() > kTextureBudget;
    if (frame % 60 != 0 && !overBudget && textTextures.size() <= kMaxTextEntries) return;
    const std::int64_t keep = overBudget ? 2 : kKeepFrames;
    const std::int64_t keepText = textTextures.size() > kMaxTextEntries ? 2 : keep;
    auto drop = [this](auto& cache, std::int64_t frames) {
        for (auto it = cache.begin(); it != cache.end();) {
            if (frame - it->second.lastUsed > frames) {
                textureBytes -= it->second.Bytes();
                Free(it->second);
                it = cache.erase(it);
            } else {
                ++it;
            }
        }
    };
    const std::size_t sprites = spriteTextures.size();
    drop(spriteTextures, keep);
    drop(textTextures, keepText);
    if (spriteTextures.size() != sprites) {
        sizesOf.clear();
        for (auto& [k, t] : spriteTextures)
            sizesOf[k.sprite].push_back({k, &t});
    }
    std::erase_if(asked, [this](const auto& entry) { return entry.second.last < frame - 1; });
    std::erase_if(textAsked, [this](const auto& entry) { return entry.second.last < frame - kKeepFrames; });
}

// ---- SdlRenderer ----

SdlRenderer::SdlRenderer(SDL_Renderer* renderer, Log& log) : impl_(std::make_unique<Impl>()) {
    impl_->r = renderer;
    impl_->log = &log;
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(renderer, &info) == 0) {
        if (info.max_texture_width > 0)
            impl_->maxTexture = std::min(info.max_texture_width,
                                         info.max_texture_height > 0 ? info.max_texture_height : 4096);
        impl_->software =
            (info.flags & SDL_RENDERER_SOFTWARE) != 0 || std::strcmp(info.name, "software") == 0;
    }
    if (impl_->software) impl_->textureFormat = TextureFormatFor(renderer);
    impl_->own = impl_->software && impl_->textureFormat == SDL_PIXELFORMAT_ARGB8888;
}

SdlRenderer::~SdlRenderer() = default;

Result<std::unique_ptr<SdlRenderer>> SdlRenderer::Create(SDL_Renderer* renderer, Log& log,
                                                         const SdlFonts& fonts) {
    auto out = std::unique_ptr<SdlRenderer>(new SdlRenderer(renderer, log));
    const std::filesystem::path* files[2] = {&fonts.regular, &fonts.bold};
    for (int i = 0; i < 2; ++i) {
        auto bytes = ReadBytes(*files[i]);
        if (!bytes || bytes->empty())
            return Error{"font " + files[i]->string() +
                         " is missing or unreadable (install the fonts-dejavu-core package)"};
        out->impl_->fontBytes[i] = std::move(*bytes);
    }
    if (!out->impl_->Font(false, 16, 0) || !out->impl_->Font(true, 16, 0))
        return Error{"font " + fonts.regular.string() + " cannot be opened: " + TTF_GetError()};
    return out;
}

void SdlRenderer::Begin(const Screen&, Color clear) {
    Impl& m = *impl_;
    m.stats = {};
    m.rasterSeconds = 0;
    m.makeshift = false;
    m.count = 0;
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(m.r, &w, &h);
    // Only the software renderer's target keeps its pixels once presented, and only a target
    // drawn at its own size (no logical size) can be cut to rectangles of its pixels.
    int lw = 0, lh = 0;
    if (m.software) SDL_RenderGetLogicalSize(m.r, &lw, &lh);
    if (!m.software || w != m.width || h != m.height || clear != m.clear || lw != 0 || lh != 0) m.lastValid = false;
    m.width = w, m.height = h, m.clear = clear;
    m.regions = lw == 0 && lh == 0;
    SDL_Surface* target = m.regions ? m.FrameTarget() : nullptr;
    // The last frame's plans and base were made for the other way of drawing.
    if ((target != nullptr) != (m.target != nullptr)) m.lastValid = false;
    m.target = m.dest = target;
    if (!m.software) {
        const SDL_Color c = ToSdl(clear);
        SDL_SetRenderDrawBlendMode(m.r, SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(m.r, c.r, c.g, c.b, 255);
        SDL_RenderClear(m.r);
    }
}

void SdlRenderer::Draw(const DrawCommand& c) {
    Impl& m = *impl_;
    ++m.stats.commands;
    if (!m.software) {
        m.DrawPlanned(c, m.PlanOf(c));
        return;
    }
    // Slots are assigned over so their strings and points keep their memory.
    if (m.count < m.cur.size())
        m.cur[m.count] = c;
    else
        m.cur.push_back(c);
    ++m.count;
}

SdlRenderer::Impl::Plan SdlRenderer::Impl::PlanOf(const DrawCommand& c) {
    switch (c.kind) {
        case DrawCommand::Kind::Sprite:
            return PlanSprite(c);
        case DrawCommand::Kind::Text:
            return PlanText(c);
        case DrawCommand::Kind::Line: {
            Plan p;
            if (c.points.empty()) return p;
            float x0 = c.points[0].x, x1 = x0, y0 = c.points[0].y, y1 = y0;
            for (const Vector2& q : c.points) {
                x0 = std::min(x0, q.x), x1 = std::max(x1, q.x);
                y0 = std::min(y0, q.y), y1 = std::max(y1, q.y);
            }
            const float reach = std::max(c.width, 1.0f) * 0.5f;
            p.bounds = Cover(x0 - reach, y0 - reach, x1 + reach, y1 + reach);
            return p;
        }
        case DrawCommand::Kind::Quad: {
            Plan p;
            if (ToSdl(c.color).a == 0 || (c.fillMethod != 0 && c.fillAmount <= 0)) return p;
            const float hw = c.size.x * 0.5f, hh = c.size.y * 0.5f;
            if (c.rotation != 0) {
                p.bounds = Around(c.center.x, c.center.y, Reach(c.size.x, c.size.y));
                return p;
            }
            p.bounds = Cover(c.center.x - hw, c.center.y - hh, c.center.x + hw, c.center.y + hh);
            // A plain rectangle is filled pixel by pixel, cut or not.
            p.exact = c.fillMethod == 0 || c.fillAmount >= 1;
            return p;
        }
    }
    return {};
}

void SdlRenderer::Impl::DrawPlanned(const DrawCommand& c, const Plan& p) {
    if (dest && DrawOwn(c, p)) return;
    queued = true;
    switch (c.kind) {
        case DrawCommand::Kind::Sprite:
            if (p.texture) DrawSprite(c, *p.texture);
            break;
        case DrawCommand::Kind::Text:
            if (p.texture) DrawText(c, *p.texture);
            break;
        case DrawCommand::Kind::Line:
            DrawLine(c);
            break;
        case DrawCommand::Kind::Quad:
            DrawQuad(c);
            break;
    }
}

void SdlRenderer::Impl::Flush() {
    if (queued) SDL_RenderFlush(r);
    queued = false;
}

bool SdlRenderer::Impl::DrawnByUs(const DrawCommand& c, const Plan& p) {
    switch (c.kind) {
        case DrawCommand::Kind::Sprite: {
            if (!p.texture || !p.texture->pixels) return false;
            const SpriteShape s = ShapeOf(c, true);
            if (s.filled) return false;
            if (Upright(c, s)) return true;
            SDL_Rect src;
            SDL_FRect dst;
            SpriteRects(c, s, *p.texture, src, dst);
            return SmallTurned(dst);
        }
        case DrawCommand::Kind::Text:
            return p.texture && p.texture->pixels && c.rotation == 0;
        case DrawCommand::Kind::Quad:
            return c.rotation == 0 && (c.fillMethod == 0 || c.fillAmount >= 1);
        case DrawCommand::Kind::Line:
            return false;
    }
    return false;
}

// Draws on `dest` within `clipNow` what DrawnByUs says we draw; false for the rest.
bool SdlRenderer::Impl::DrawOwn(const DrawCommand& c, const Plan& p) {
    if (!DrawnByUs(c, p)) return false;
    if (dest == target) Flush();
    const SDL_Color col = ToSdl(c.color);
    switch (c.kind) {
        case DrawCommand::Kind::Sprite: {
            const Texture& t = *p.texture;
            const SpriteShape s = ShapeOf(c, true);
            SDL_Rect src;
            SDL_FRect dst;
            SpriteRects(c, s, t, src, dst);
            // An opaque picture drawn opaque is copied: blending it would change nothing.
            const blit::Tint tint{col.r, col.g, col.b, col.a, !(t.opaque && col.a == 255)};
            if (Upright(c, s)) {
                // Whole pixels as SDL's software renderer takes them: position and size cut.
                const SDL_Rect to{static_cast<int>(dst.x), static_cast<int>(dst.y), static_cast<int>(dst.w),
                                  static_cast<int>(dst.h)};
                blit::Copy(dest, clipNow, t.pixels, src, to, tint);
            } else {
                ++stats.turned;
                blit::Turned(dest, clipNow, t.pixels, src, dst.x + dst.w * 0.5f, dst.y + dst.h * 0.5f, dst.w, dst.h,
                             c.rotation, c.flipX, c.flipY, tint);
            }
            return true;
        }
        case DrawCommand::Kind::Text: {
            const Texture& t = *p.texture;
            const float w = TextSize(t.width, p.scale), h = TextSize(t.height, p.scale);
            const SDL_FRect dst = TextBox(c, w, h);
            blit::Copy(dest, clipNow, t.pixels, {0, 0, t.width, t.height},
                       {static_cast<int>(dst.x), static_cast<int>(dst.y), static_cast<int>(w), static_cast<int>(h)},
                       {255, 255, 255, col.a, true});
            return true;
        }
        case DrawCommand::Kind::Quad: {
            const float hw = c.size.x * 0.5f, hh = c.size.y * 0.5f;
            const SDL_FRect box = PixelBox(c.center.x - hw, c.center.y - hh, c.center.x + hw, c.center.y + hh);
            const SDL_Rect rect{static_cast<int>(box.x), static_cast<int>(box.y), static_cast<int>(box.w),
                                static_cast<int>(box.h)};
            blit::Fill(dest, clipNow, rect, col);
            return true;
        }
        case DrawCommand::Kind::Line:
            break;
    }
    return false;
}

// The window's pixels, when they are what the renderer draws on and we can draw there too.
SDL_Surface* SdlRenderer::Impl::FrameTarget() {
    if (!own || SDL_GetRenderTarget(r)) return nullptr;
    SDL_Window* window = SDL_RenderGetWindow(r);
    SDL_Surface* s = window ? SDL_GetWindowSurface(window) : nullptr;
    if (!s || s->w != width || s->h != height || !blit::Drawable(s->format->format) || SDL_MUSTLOCK(s)) return nullptr;
    float sx = 0, sy = 0;
    SDL_RenderGetScale(r, &sx, &sy);
    SDL_Rect view{};
    SDL_RenderGetViewport(r, &view);
    if (sx != 1 || sy != 1 || view.x != 0 || view.y != 0 || view.w != width || view.h != height) return nullptr;
    if (s != probed || s->w != probedW || s->h != probedH) {
        probed = s, probedW = s->w, probedH = s->h;
        probeOk = Probe(s);
        if (!probeOk)
            log->Info("the software renderer draws elsewhere than the window's pixels: SDL draws every sprite");
    }
    return probeOk ? s : nullptr;
}

// Whether a point SDL draws shows in `s`; the pixel is put back as it was.
bool SdlRenderer::Impl::Probe(SDL_Surface* s) {
    Uint32* pixel = static_cast<Uint32*>(s->pixels);
    const Uint32 kept = *pixel;
    bool ok = true;
    SDL_RenderSetClipRect(r, nullptr);
    SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_NONE);
    for (Uint8 v : {Uint8{0x12}, Uint8{0xed}}) {
        SDL_SetRenderDrawColor(r, v, 0x34, 0x56, 255);
        SDL_RenderDrawPoint(r, 0, 0);
        SDL_RenderFlush(r);
        ok = ok && (*pixel & 0xffffffu) == (Uint32{v} << 16 | 0x3456u);
    }
    *pixel = kept;
    return ok;
}

// The pixels of a box, a pixel more each side for rounding, within the target.
SDL_Rect SdlRenderer::Impl::Cover(float x0, float y0, float x1, float y1) const {
    const float l = std::max(std::floor(x0) - 1, 0.0f), t = std::max(std::floor(y0) - 1, 0.0f);
    const float rt = std::min(std::ceil(x1) + 1, static_cast<float>(width));
    const float b = std::min(std::ceil(y1) + 1, static_cast<float>(height));
    if (!(rt > l && b > t)) return {};
    return {static_cast<int>(l), static_cast<int>(t), static_cast<int>(rt - l), static_cast<int>(b - t)};
}

SDL_Rect SdlRenderer::Impl::Around(float cx, float cy, float radius) const {
    return Cover(cx - radius - 1, cy - radius - 1, cx + radius + 1, cy + radius + 1);
}

namespace {

// Commands added or removed in one place (a burst of particles) that are matched past.
constexpr std::size_t kLookAhead = 64;
constexpr std::size_t kMaxRegions = 12;
constexpr int kJoin = 8;  // px; rectangles this close are drawn as one
constexpr double kMostOfTheScreen = 0.8;  // more changed than this: the frame is drawn whole

std::uint64_t Mix(std::uint64_t h, std::uint64_t v) {
    h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
    return h;
}

std::uint64_t Mix(std::uint64_t h, float v) {
    std::uint32_t bits;
    v += 0.0f;  // -0 and 0 compare equal
    std::memcpy(&bits, &v, sizeof bits);
    return Mix(h, static_cast<std::uint64_t>(bits));
}

// A digest of the fields that tell commands apart most often, so that most unequal pairs are told
// apart without comparing every field.
std::uint64_t Digest(const DrawCommand& c) {
    std::uint64_t h = Mix(static_cast<std::uint64_t>(c.kind), reinterpret_cast<std::uintptr_t>(c.sprite));
    for (float v : {c.center.x, c.center.y, c.size.x, c.size.y, c.rotation, c.color.r, c.color.g, c.color.b,
                    c.color.a, c.fillAmount})
        h = Mix(h, v);
    for (const Vector2& p : c.points)
        h = Mix(Mix(h, p.x), p.y);
    if (!c.text.empty()) h = Mix(h, static_cast<std::uint64_t>(std::hash<std::string>()(c.text)));
    return h;
}

bool Touch(const SDL_Rect& a, const SDL_Rect& b, int margin) {
    return a.x < b.x + b.w + margin && b.x < a.x + a.w + margin && a.y < b.y + b.h + margin &&
           b.y < a.y + a.h + margin;
}

bool Inside(const SDL_Rect& in, const SDL_Rect& box) {
    return in.x >= box.x && in.y >= box.y && in.x + in.w <= box.x + box.w && in.y + in.h <= box.y + box.h;
}

SDL_Rect Union(const SDL_Rect& a, const SDL_Rect& b) {
    SDL_Rect u;
    SDL_UnionRect(&a, &b, &u);
    return u;
}

long long Area(const SDL_Rect& a) {
    return static_cast<long long>(a.w) * a.h;
}

}  // namespace

// Kept apart from each other: a rectangle that meets others swallows them.
void SdlRenderer::Impl::AddDirty(SDL_Rect add) {
    if (add.w <= 0 || add.h <= 0) return;
    for (bool grew = true; grew;) {
        grew = false;
        for (std::size_t i = 0; i < dirty.size(); ++i) {
            if (!Touch(dirty[i], add, kJoin)) continue;
            add = Union(dirty[i], add);
            dirty[i] = dirty.back();
            dirty.pop_back();
            grew = true;
            break;
        }
    }
    if (dirty.size() < kMaxRegions) {
        dirty.push_back(add);
        return;
    }
    // Too many pieces: the one whose union with it grows least takes it.
    std::size_t best = 0;
    long long growth = 0;
    for (std::size_t i = 0; i < dirty.size(); ++i) {
        const long long g = Area(Union(dirty[i], add)) - Area(dirty[i]) - Area(add);
        if (i == 0 || g < growth) best = i, growth = g;
    }
    const SDL_Rect joined = Union(dirty[best], add);
    dirty[best] = dirty.back();
    dirty.pop_back();
    AddDirty(joined);
}

// Matches this frame's commands against the last one's, in order, and gathers where they differ.
// False when the whole frame is to be drawn.
bool SdlRenderer::Impl::Changes(std::size_t from) {
    dirty.clear();
    const std::size_t n = last.size(), m = count;
    auto same = [&](std::size_t i, std::size_t j) {
        return lastPlans[i].digest == plans[j].digest && lastPlans[i].texture == plans[j].texture &&
               last[i] == cur[j];
    };
    std::size_t i = from, j = from;
    while (i < n && j < m) {
        if (same(i, j)) {
            ++i, ++j;
            continue;
        }
        std::size_t added = 0, removed = 0;
        for (std::size_t d = 1; d <= kLookAhead && !added && !removed; ++d) {
            if (j + d < m && same(i, j + d))
                added = d;
            else if (i + d < n && same(i + d, j))
                removed = d;
        }
        if (!added && !removed) added = removed = 1;
        for (; added; --added)
            AddDirty(plans[j++].bounds);
        for (; removed; --removed)
            AddDirty(lastPlans[i++].bounds);
    }
    for (; i < n; ++i)
        AddDirty(lastPlans[i].bounds);
    for (; j < m; ++j)
        AddDirty(plans[j].bounds);
    return SpreadOverUncut();
}

// A command that a clip would draw differently is drawn whole: a rectangle that cuts it grows
// to hold it. False when the frame is better drawn whole.
bool SdlRenderer::Impl::SpreadOverUncut() {
    for (int round = 0; round < 4; ++round) {
        bool grew = false;
        for (std::size_t j = baseCount; j < count; ++j) {
            const Plan& p = plans[j];
            if (p.exact || p.bounds.w <= 0) continue;
            for (const SDL_Rect& d : dirty)
                if (Touch(d, p.bounds, 0) && !Inside(p.bounds, d)) {
                    AddDirty(p.bounds);
                    grew = true;
                    break;
                }
        }
        long long area = 0;
        for (const SDL_Rect& d : dirty)
            area += Area(d);
        if (static_cast<double>(area) > kMostOfTheScreen * width * height) return false;
        if (!grew) return true;
    }
    return false;
}

// Clears `clip` (null: the whole target) and draws every command that reaches into it.
void SdlRenderer::Impl::Redraw(const SDL_Rect* clip) {
    const SDL_Color c = ToSdl(clear);
    if (clip) SDL_RenderSetClipRect(r, clip);
    clipNow = clip ? *clip : SDL_Rect{0, 0, width, height};
    if (baseCount > 0) {
        if (target && baseSurface) {
            Flush();
            blit::CopyPlace(target, baseSurface, clipNow);
        } else {
            SDL_RenderCopy(r, base, clip, clip);
            queued = true;
        }
        stats.fromBase = static_cast<int>(baseCount);
    } else if (target) {
        Flush();
        blit::Fill(target, clipNow, clipNow, {c.r, c.g, c.b, 255});
    } else {
        SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(r, c.r, c.g, c.b, 255);
        if (clip)
            SDL_RenderFillRect(r, clip);
        else
            SDL_RenderClear(r);
        queued = true;
    }
    stats.redrawnPixels += clip ? static_cast<std::size_t>(Area(*clip))
                                : static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    for (std::size_t j = baseCount; j < count; ++j)
        if (!clip || Touch(*clip, plans[j].bounds, 0)) DrawPlanned(cur[j], plans[j]);
    if (clip) SDL_RenderSetClipRect(r, nullptr);
}

std::size_t SdlRenderer::Impl::SameStart() const {
    std::size_t same = 0;
    const std::size_t n = std::min(last.size(), count);
    while (same < n && lastPlans[same].digest == plans[same].digest &&
           lastPlans[same].texture == plans[same].texture && last[same] == cur[same])
        ++same;
    return same;
}

namespace {
constexpr int kSettleFrames = 30;    // a start the same for this long is worth a base picture
constexpr std::size_t kMinBase = 8;  // commands; fewer are not worth one
constexpr double kLightFrame = 0.2;  // of the screen drawn again: room for drawing the base too
// Frames without a base that wait for a light one; then the base is drawn in a heavy frame, which
// the heavy frames after it make up for (the cascade after a chain).
constexpr std::int64_t kWaitForLight = 8;
}  // namespace

// The first command of the sorting group the command at `at` belongs to.
std::size_t SdlRenderer::Impl::GroupStart(std::size_t at) const {
    at = std::min(at, count);
    while (at > 0 && at < count && cur[at - 1].layerOrder == cur[at].layerOrder &&
           cur[at - 1].sortingOrder == cur[at].sortingOrder)
        --at;
    return at;
}

void SdlRenderer::Impl::NoteSameStart(std::size_t same) {
    if (same < baseCount) {
        baseCount = 0;
        // The groups before the one that changed make a new base at once, and that group is left
        // out of the bases made for a while; a change in the first group (a blocker gone) leaves
        // no such mark.
        const std::size_t group = GroupStart(same);
        if (group >= kMinBase && !noBase) ceiling = wantBase = group, ceilingSince = wantSince = frame;
    }
    if (frame - ceilingSince > kKeepFrames) ceiling = SIZE_MAX;
    if (same < wantBase) wantBase = 0;
    blockLeast = blockFrames == 0 ? same : std::min(blockLeast, same);
    if (++blockFrames < kSettleFrames) return;
    // The base ends where a sorting group starts: a group (the pieces) that stayed put for a
    // while is still likely to move, the groups before it (the cells) much less.
    const std::size_t want = GroupStart(std::min(blockLeast, ceiling));
    if (want >= kMinBase && want > baseCount && !noBase && want != wantBase) wantBase = want, wantSince = frame;
    blockFrames = 0;
}

// Draws the first wantBase commands, whole, on the base picture.
void SdlRenderer::Impl::BuildBase() {
    if (target) {
        // Only what we draw ourselves goes into a base of our own pixels.
        std::size_t ours = 0;
        while (ours < wantBase && DrawnByUs(cur[ours], plans[ours]))
            ++ours;
        if (ours < wantBase) wantBase = GroupStart(ours);
        if (wantBase < kMinBase) {
            wantBase = 0;
            return;
        }
        if (!baseSurface) baseSurface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, target->format->format);
        if (!baseSurface) {
            noBase = true;
            wantBase = 0;
            return;
        }
        const SDL_Color c = ToSdl(clear);
        dest = baseSurface;
        clipNow = {0, 0, width, height};
        blit::Fill(baseSurface, clipNow, clipNow, {c.r, c.g, c.b, 255});
        for (std::size_t j = 0; j < wantBase; ++j)
            DrawOwn(cur[j], plans[j]);
        dest = target;
        baseCount = wantBase;
        wantBase = 0;
        return;
    }
    if (!base) {
        SDL_Window* window = SDL_RenderGetWindow(r);
        const Uint32 format = window ? SDL_GetWindowPixelFormat(window) : Uint32{SDL_PIXELFORMAT_UNKNOWN};
        base = format == SDL_PIXELFORMAT_UNKNOWN
                   ? nullptr
                   : SDL_CreateTexture(r, format, SDL_TEXTUREACCESS_TARGET, width, height);
        if (!base) {
            noBase = true;
            wantBase = 0;
            return;
        }
        SDL_SetTextureBlendMode(base, SDL_BLENDMODE_NONE);
    }
    if (SDL_SetRenderTarget(r, base) != 0) {
        DropBase();
        noBase = true;
        return;
    }
    const SDL_Color c = ToSdl(clear);
    SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(r, c.r, c.g, c.b, 255);
    SDL_RenderClear(r);
    for (std::size_t j = 0; j < wantBase; ++j)
        DrawPlanned(cur[j], plans[j]);
    SDL_SetRenderTarget(r, nullptr);
    baseCount = wantBase;
    wantBase = 0;
}

void SdlRenderer::Impl::DropBase() {
    if (base) SDL_DestroyTexture(base);
    base = nullptr;
    if (baseSurface) SDL_FreeSurface(baseSurface);
    baseSurface = nullptr;
    baseCount = wantBase = 0;
    blockFrames = 0;
    ceiling = SIZE_MAX;
}

void SdlRenderer::End() {
    Impl& m = *impl_;
    if (m.software) {
        const Uint64 start = SDL_GetPerformanceCounter();
        m.plans.resize(m.count);
        for (std::size_t j = 0; j < m.count; ++j) {
            m.plans[j] = m.PlanOf(m.cur[j]);
            m.plans[j].digest = Digest(m.cur[j]);
        }
        const Uint64 planned = SDL_GetPerformanceCounter();
        const bool comparable = m.lastValid && m.regions;
        if (!comparable) m.DropBase();
        const std::size_t same = comparable ? m.SameStart() : 0;
        if (comparable) m.NoteSameStart(same);
        if (!comparable || !m.Changes(same)) {
            m.Redraw(nullptr);
        } else {
            long long area = 0;
            for (const SDL_Rect& d : m.dirty)
                area += Area(d);
            const bool light = static_cast<double>(area) < kLightFrame * m.width * m.height;
            if (m.wantBase && (light || (m.baseCount == 0 && m.frame - m.wantSince >= kWaitForLight)))
                m.BuildBase();
            for (const SDL_Rect& d : m.dirty)
                m.Redraw(&d);
        }
        SDL_RenderFlush(m.r);
        m.queued = false;
        const double tick = 1.0 / static_cast<double>(SDL_GetPerformanceFrequency());
        m.stats.planSeconds = static_cast<double>(planned - start) * tick;
        m.stats.drawSeconds = static_cast<double>(SDL_GetPerformanceCounter() - planned) * tick;
        m.stats.reused = m.stats.redrawnPixels == 0;
        m.cur.resize(m.count);
        std::swap(m.last, m.cur);
        std::swap(m.lastPlans, m.plans);
        m.lastValid = true;
    }
    m.stats.makeshift = m.makeshift;
    m.stats.rasterSeconds = m.rasterSeconds;
    if (present) {
        // Commands are batched: flushing first keeps drawing out of the time spent presenting.
        SDL_RenderFlush(m.r);
        const Uint64 start = SDL_GetPerformanceCounter();
        SDL_RenderPresent(m.r);
        m.stats.presentSeconds = static_cast<double>(SDL_GetPerformanceCounter() - start) /
                                 static_cast<double>(SDL_GetPerformanceFrequency());
    }
    ++m.frame;
    m.Sweep();
    m.stats.spriteTextures = static_cast<int>(m.spriteTextures.size());
    m.stats.textTextures = static_cast<int>(m.textTextures.size());
    m.stats.textureBytes = m.TextureBytes();
    lastStats_ = m.stats;
}

void SdlRenderer::RedrawWhole() {
    Impl& m = *impl_;
    if (!m.software || !m.lastValid) return;
    const std::size_t count = m.count;
    std::swap(m.last, m.cur);
    std::swap(m.lastPlans, m.plans);
    m.count = m.cur.size();
    const std::size_t baseCount = m.baseCount;
    m.baseCount = 0;
    m.Redraw(nullptr);
    m.baseCount = baseCount;
    std::swap(m.last, m.cur);
    std::swap(m.lastPlans, m.plans);
    m.count = count;
    SDL_RenderFlush(m.r);
}

void SdlRenderer::DropCaches() {
    Impl& m = *impl_;
    for (auto& [k, t] : m.spriteTextures)
        Free(t);
    for (auto& [k, t] : m.textTextures)
        Free(t);
    m.spriteTextures.clear();
    m.sizesOf.clear();
    m.textTextures.clear();
    m.textureBytes = 0;
    // The last frame's plans name textures that are gone.
    m.DropBase();
    m.last.clear();
    m.lastPlans.clear();
    m.lastValid = false;
}

Result<void> SdlRenderer::SavePng(const std::filesystem::path& file) const {
    SDL_Renderer* r = impl_->r;
    int w = 0, h = 0;
    if (SDL_GetRendererOutputSize(r, &w, &h) != 0 || w <= 0 || h <= 0)
        return Error{std::string("screenshot: no picture to save: ") + SDL_GetError()};
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    if (!s) return Error{std::string("screenshot: ") + SDL_GetError()};
    if (SDL_RenderReadPixels(r, nullptr, SDL_PIXELFORMAT_RGBA32, s->pixels, s->pitch) != 0) {
        Error e{std::string("screenshot: cannot read the frame: ") + SDL_GetError()};
        SDL_FreeSurface(s);
        return e;
    }
    // The frame is opaque whatever the back buffer keeps in its alpha channel.
    for (int y = 0; y < h; ++y) {
        auto* row = static_cast<Uint8*>(s->pixels) + static_cast<std::ptrdiff_t>(y) * s->pitch;
        for (int x = 0; x < w; ++x)
            row[x * 4 + 3] = 255;
    }
    const int rc = IMG_SavePNG(s, file.c_str());
    SDL_FreeSurface(s);
    if (rc != 0) return Error{"screenshot: cannot write " + file.string() + ": " + IMG_GetError()};
    return Ok();
}

}  // namespace fern
