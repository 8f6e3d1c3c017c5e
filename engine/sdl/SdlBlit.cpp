#include "engine/sdl/SdlBlit.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace fern::blit {

namespace {

// x / 255 rounded down, for x up to 65534: the products of two bytes.
inline Uint32 Div255(Uint32 x) {
    return (x + 1 + (x >> 8)) >> 8;
}

// One source texel over one target pixel: colour times tint, alpha times tint, then
// (src * a + dst * (256 - a)) / 256 with a in 0..256, channel by channel. The vector loop below
// does exactly the same sums, so a row gives the same pixels wherever a cut splits it.
template <bool kColour, bool kAlpha, bool kBlend>
inline Uint32 Over(Uint32 d, Uint32 s, const Tint& t) {
    if constexpr (kColour)
        s = (s & 0xff000000u) | Div255(((s >> 16) & 255) * t.r) << 16 | Div255(((s >> 8) & 255) * t.g) << 8 |
            Div255((s & 255) * t.b);
    if constexpr (!kBlend) {
        return 0xff000000u | s;
    } else {
        Uint32 a = s >> 24;
        if constexpr (kAlpha) a = Div255(a * t.a);
        a += a >> 7;  // 0..256, so that the weights of source and target add up to a whole
        const Uint32 ia = 256 - a;
        const auto mix = [&](int shift) {
            return (((s >> shift) & 255) * a + ((d >> shift) & 255) * ia) >> 8;
        };
        return 0xff000000u | mix(16) << 16 | mix(8) << 8 | mix(0);
    }
}

SDL_Rect Within(const SDL_Surface* onto, const SDL_Rect& clip, const SDL_Rect& r) {
    SDL_Rect bounds{0, 0, onto->w, onto->h}, a{}, b{};
    if (!SDL_IntersectRect(&bounds, &clip, &a) || !SDL_IntersectRect(&a, &r, &b)) return {};
    return b;
}

inline Uint32* Row(SDL_Surface* s, int y) {
    return reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) +
                                     static_cast<std::ptrdiff_t>(y) * s->pitch);
}

inline const Uint32* Row(const SDL_Surface* s, int y) {
    return reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(s->pixels) +
                                           static_cast<std::ptrdiff_t>(y) * s->pitch);
}

// The texel under the centre of each of `count` target pixels from `first`, for a source span
// of `srcSize` texels from `srcStart` stretched over `size` pixels from `start`.
void Texels(std::vector<int>& out, int first, int count, int start, int size, int srcStart, int srcSize) {
    out.resize(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        const long long at = (2LL * (first + i - start) + 1) * srcSize / (2LL * size);
        out[static_cast<std::size_t>(i)] =
            srcStart + static_cast<int>(std::clamp<long long>(at, 0, srcSize - 1));
    }
}

#if defined(__SSE2__)
// x / 255 rounded down in each 16-bit lane, for x up to 65534.
inline __m128i Div255(__m128i x) {
    return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(x, _mm_set1_epi16(1)), _mm_srli_epi16(x, 8)), 8);
}

// Two pixels widened to 16-bit lanes (B, G, R, A, B, G, R, A): tinted, then blended over two.
template <bool kTinted>
inline __m128i OverTwo(__m128i s, __m128i d, __m128i tint) {
    if constexpr (kTinted) s = Div255(_mm_mullo_epi16(s, tint));
    __m128i a = _mm_shufflehi_epi16(_mm_shufflelo_epi16(s, _MM_SHUFFLE(3, 3, 3, 3)), _MM_SHUFFLE(3, 3, 3, 3));
    a = _mm_add_epi16(a, _mm_srli_epi16(a, 7));
    const __m128i ia = _mm_sub_epi16(_mm_set1_epi16(256), a);
    return _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(s, a), _mm_mullo_epi16(d, ia)), 8);
}
#endif

// A row of texels over a row of pixels: side by side, four at a time where the processor can.
template <bool kColour, bool kAlpha, bool kBlend>
void OverRow(Uint32* d, const Uint32* s, int count, const Tint& tint) {
    int x = 0;
#if defined(__SSE2__)
    if constexpr (kBlend) {
        const __m128i zero = _mm_setzero_si128(), opaque = _mm_set1_epi32(static_cast<int>(0xff000000u));
        const auto lane = [](bool on, Uint8 v) { return static_cast<short>(on ? v : 255); };
        const short tb = lane(kColour, tint.b), tg = lane(kColour, tint.g), tr = lane(kColour, tint.r),
                    ta = lane(kAlpha, tint.a);
        const __m128i t = _mm_setr_epi16(tb, tg, tr, ta, tb, tg, tr, ta);
        constexpr bool kTinted = kColour || kAlpha;
        for (; x + 4 <= count; x += 4) {
            const __m128i sp = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + x));
            if constexpr (!kTinted) {
                // Inside a sprite four texels in a row are mostly all opaque, around it all clear.
                const __m128i alpha = _mm_and_si128(sp, opaque);
                if (_mm_movemask_epi8(_mm_cmpeq_epi32(alpha, opaque)) == 0xffff) {
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + x), sp);
                    continue;
                }
                if (_mm_movemask_epi8(_mm_cmpeq_epi32(alpha, zero)) == 0xffff) {
                    // What lies under stays, as the sums below leave it (made opaque, as they do).
                    __m128i* at = reinterpret_cast<__m128i*>(d + x);
                    _mm_storeu_si128(at, _mm_or_si128(_mm_loadu_si128(at), opaque));
                    continue;
                }
            }
            const __m128i dp = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + x));
            const __m128i lo = OverTwo<kTinted>(_mm_unpacklo_epi8(sp, zero), _mm_unpacklo_epi8(dp, zero), t);
            const __m128i hi = OverTwo<kTinted>(_mm_unpackhi_epi8(sp, zero), _mm_unpackhi_epi8(dp, zero), t);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + x),
                             _mm_or_si128(_mm_packus_epi16(lo, hi), opaque));
        }
    }
#endif
    for (; x < count; ++x)
        d[x] = Over<kColour, kAlpha, kBlend>(d[x], s[x], tint);
}

// Texels gathered for a scaled or turned row; one call at a time per thread.
std::vector<Uint32>& Gathered(int count) {
    thread_local std::vector<Uint32> row;
    if (row.size() < static_cast<std::size_t>(count)) row.resize(static_cast<std::size_t>(count));
    return row;
}

// The average of four texels, each weighed by its alpha (a transparent one lends no colour).
inline Uint32 Average(Uint32 p0, Uint32 p1, Uint32 p2, Uint32 p3) {
    const Uint32 a0 = p0 >> 24, a1 = p1 >> 24, a2 = p2 >> 24, a3 = p3 >> 24, a = a0 + a1 + a2 + a3;
    if (a == 0) return 0;
    const auto channel = [&](int shift) {
        const Uint32 sum = ((p0 >> shift) & 255) * a0 + ((p1 >> shift) & 255) * a1 +
                           ((p2 >> shift) & 255) * a2 + ((p3 >> shift) & 255) * a3;
        return (sum + a / 2) / a;
    };
    return (a + 2) / 4 << 24 | channel(16) << 16 | channel(8) << 8 | channel(0);
}

// For a picture drawn much smaller: per target pixel, two texels a quarter of its footprint
// either side of its centre, averaged two by two.
struct Footprint {
    std::vector<int> lo, hi;
    bool filtered = false;
};

template <bool kColour, bool kAlpha, bool kBlend>
void CopyRows(SDL_Surface* onto, const SDL_Rect& area, const SDL_Surface* from, const std::vector<int>& xs,
              const std::vector<int>& ys, const Footprint& fx, const Footprint& fy, Tint tint) {
    // At the picture's own size the texels of a row lie side by side.
    const bool sideBySide = xs.back() - xs.front() == area.w - 1;
    Uint32* gathered = sideBySide ? nullptr : Gathered(area.w).data();
    for (int y = 0; y < area.h; ++y) {
        Uint32* d = Row(onto, area.y + y) + area.x;
        const std::size_t row = static_cast<std::size_t>(y);
        const Uint32* s = Row(from, ys[row]);
        if (sideBySide) {
            OverRow<kColour, kAlpha, kBlend>(d, s + xs.front(), area.w, tint);
        } else if (fx.filtered) {
            const Uint32 *s0 = Row(from, fy.lo[row]), *s1 = Row(from, fy.hi[row]);
            for (std::size_t x = 0; x < static_cast<std::size_t>(area.w); ++x)
                gathered[x] = Average(s0[fx.lo[x]], s0[fx.hi[x]], s1[fx.lo[x]], s1[fx.hi[x]]);
            OverRow<kColour, kAlpha, kBlend>(d, gathered, area.w, tint);
        } else {
            for (int x = 0; x < area.w; ++x)
                gathered[x] = s[xs[static_cast<std::size_t>(x)]];
            OverRow<kColour, kAlpha, kBlend>(d, gathered, area.w, tint);
        }
    }
}

struct TurnedSpan {
    float lx, ly;  // local position of the row's first pixel, in px from the box's corner
    float dx, dy;  // its change per pixel along the row
    float w, h;    // the box
    float kx, ky;  // texels per px
    SDL_Rect src;
    bool flipX, flipY;
};

// The pixels i of a row, 0 <= i < count, with 0 <= v0 + dv * i < size.
void Inside(float v0, float dv, float size, int count, int& first, int& end) {
    if (dv == 0) {
        if (!(v0 >= 0 && v0 < size)) end = first;
        return;
    }
    float a = (0 - v0) / dv, b = (size - v0) / dv;
    if (a > b) std::swap(a, b);
    first = std::max(first, static_cast<int>(std::ceil(a)));
    end = std::min(end, std::min(count, static_cast<int>(std::ceil(b))));
}

template <bool kColour, bool kAlpha, bool kBlend>
void TurnedRow(Uint32* row, int x0, int lo, int hi, const SDL_Surface* from, TurnedSpan t, Tint tint) {
    // The span is found on the whole row of the turned box, then cut to [lo, hi): the texel of a
    // pixel does not depend on where the cut lies.
    int first = 0, end = hi;
    Inside(t.lx, t.dx, t.w, hi, first, end);
    Inside(t.ly, t.dy, t.h, hi, first, end);
    if (first >= end) return;
    const int maxX = t.src.w - 1, maxY = t.src.h - 1;
    // Texel positions in 1/65536ths, stepped along the row.
    const float one = 65536.0f;
    const int du = static_cast<int>(t.dx * t.kx * one), dv = static_cast<int>(t.dy * t.ky * one);
    int u = static_cast<int>(t.lx * t.kx * one) + du * first;
    int v = static_cast<int>(t.ly * t.ky * one) + dv * first;
    const auto* base = static_cast<const Uint32*>(from->pixels);
    const int pitch = from->pitch / 4;
    if (first < lo) u += du * (lo - first), v += dv * (lo - first), first = lo;
    if (first >= end) return;
    Uint32* gathered = Gathered(end - first).data();
    for (int x = first; x < end; ++x, u += du, v += dv) {
        // Rounding at the ends of the span may reach a hair outside the box.
        int tx = std::clamp(u >> 16, 0, maxX);
        int ty = std::clamp(v >> 16, 0, maxY);
        if (t.flipX) tx = maxX - tx;
        if (t.flipY) ty = maxY - ty;
        gathered[x - first] = base[(t.src.y + ty) * pitch + t.src.x + tx];
    }
    OverRow<kColour, kAlpha, kBlend>(row + x0 + first, gathered, end - first, tint);
}

// Picks the loop made for the tint at hand: most sprites are neither tinted nor faded.
template <template <bool, bool, bool> class Op, class... Args>
void Dispatch(const Tint& t, Args&&... args) {
    const bool colour = t.r != 255 || t.g != 255 || t.b != 255, alpha = t.a != 255;
    if (!t.blend) {
        if (colour)
            Op<true, false, false>::Run(args...);
        else
            Op<false, false, false>::Run(args...);
    } else if (colour) {
        if (alpha)
            Op<true, true, true>::Run(args...);
        else
            Op<true, false, true>::Run(args...);
    } else {
        if (alpha)
            Op<false, true, true>::Run(args...);
        else
            Op<false, false, true>::Run(args...);
    }
}

// Drawn more than this much smaller, a picture is sampled four times a pixel: the texel under
// the centre alone would skip whole rows and columns of it.
constexpr double kFilterAbove = 1.3;

// The two texels of each target pixel's footprint (both the one under its centre when the side
// is drawn at about its size).
void Spread(Footprint& out, const std::vector<int>& near, int first, int count, int start, int size,
            int srcStart, int srcSize) {
    const double k = static_cast<double>(srcSize) / size;
    out.lo.resize(near.size()), out.hi.resize(near.size());
    for (int i = 0; i < count; ++i) {
        const std::size_t at = static_cast<std::size_t>(i);
        if (k <= kFilterAbove) {
            out.lo[at] = out.hi[at] = near[at];
            continue;
        }
        const double centre = (first + i - start + 0.5) * k;
        const auto texel = [&](double v) {
            return srcStart + std::clamp(static_cast<int>(std::floor(v)), 0, srcSize - 1);
        };
        out.lo[at] = texel(centre - k / 4);
        out.hi[at] = texel(centre + k / 4);
    }
}

template <bool kColour, bool kAlpha, bool kBlend>
struct CopyOp {
    static void Run(SDL_Surface* onto, const SDL_Rect& area, const SDL_Surface* from,
                    const std::vector<int>& xs, const std::vector<int>& ys, const Footprint& fx,
                    const Footprint& fy, Tint tint) {
        CopyRows<kColour, kAlpha, kBlend>(onto, area, from, xs, ys, fx, fy, tint);
    }
};

template <bool kColour, bool kAlpha, bool kBlend>
struct TurnedOp {
    static void Run(Uint32* row, int x0, int lo, int hi, const SDL_Surface* from, const TurnedSpan& span,
                    Tint tint) {
        TurnedRow<kColour, kAlpha, kBlend>(row, x0, lo, hi, from, span, tint);
    }
};

}  // namespace

bool Drawable(Uint32 format) {
    return format == SDL_PIXELFORMAT_RGB888 || format == SDL_PIXELFORMAT_ARGB8888;
}

void Copy(SDL_Surface* onto, const SDL_Rect& clip, const SDL_Surface* from, const SDL_Rect& src,
          const SDL_Rect& to, Tint tint) {
    if (src.w <= 0 || src.h <= 0 || to.w <= 0 || to.h <= 0) return;
    const SDL_Rect area = Within(onto, clip, to);
    if (area.w <= 0 || area.h <= 0) return;
    // The tables keep their memory between calls.
    thread_local std::vector<int> xs, ys;
    thread_local Footprint fx, fy;
    Texels(xs, area.x, area.w, to.x, to.w, src.x, src.w);
    Texels(ys, area.y, area.h, to.y, to.h, src.y, src.h);
    // Both ways or neither: a side drawn at about its size takes the texel under the centre twice.
    const bool filtered =
        static_cast<double>(src.w) / to.w > kFilterAbove || static_cast<double>(src.h) / to.h > kFilterAbove;
    fx.filtered = fy.filtered = filtered;
    if (filtered) {
        Spread(fx, xs, area.x, area.w, to.x, to.w, src.x, src.w);
        Spread(fy, ys, area.y, area.h, to.y, to.h, src.y, src.h);
    }
    Dispatch<CopyOp>(tint, onto, area, from, xs, ys, fx, fy, tint);
}

void Turned(SDL_Surface* onto, const SDL_Rect& clip, const SDL_Surface* from, const SDL_Rect& src, float cx,
            float cy, float w, float h, float degrees, bool flipX, bool flipY, Tint tint) {
    if (src.w <= 0 || src.h <= 0 || !(w > 0) || !(h > 0)) return;
    const float rad = degrees * 3.14159265358979f / 180.0f, c = std::cos(rad), s = std::sin(rad);
    const float hw = w * 0.5f, hh = h * 0.5f;
    const float ex = std::fabs(hw * c) + std::fabs(hh * s), ey = std::fabs(hw * s) + std::fabs(hh * c);
    const int x0 = static_cast<int>(std::floor(cx - ex)), y0 = static_cast<int>(std::floor(cy - ey));
    const int x1 = static_cast<int>(std::ceil(cx + ex)), y1 = static_cast<int>(std::ceil(cy + ey));
    const SDL_Rect area = Within(onto, clip, {x0, y0, x1 - x0, y1 - y0});
    if (area.w <= 0 || area.h <= 0) return;
    // A screen offset (px, py) from the centre lies at (px c - py s, px s + py c) in the box's
    // own axes: the turn undone.
    TurnedSpan span{0,   0,     c,    s, w, h, static_cast<float>(src.w) / w, static_cast<float>(src.h) / h,
                    src, flipX, flipY};
    for (int y = area.y; y < area.y + area.h; ++y) {
        const float px = static_cast<float>(x0) + 0.5f - cx, py = static_cast<float>(y) + 0.5f - cy;
        span.lx = px * c - py * s + hw;
        span.ly = px * s + py * c + hh;
        Dispatch<TurnedOp>(tint, Row(onto, y), x0, area.x - x0, area.x + area.w - x0, from, span, tint);
    }
}

void Fill(SDL_Surface* onto, const SDL_Rect& clip, const SDL_Rect& rect, SDL_Color color) {
    const SDL_Rect area = Within(onto, clip, rect);
    if (area.w <= 0 || area.h <= 0 || color.a == 0) return;
    // Not SDL_FillRect: it keeps to the clip SDL's renderer last left on the surface.
    if (color.a == 255) {
        const Uint32 v = 0xff000000u | Uint32{color.r} << 16 | Uint32{color.g} << 8 | color.b;
        for (int y = area.y; y < area.y + area.h; ++y)
            std::fill_n(Row(onto, y) + area.x, area.w, v);
        return;
    }
    const Uint32 s = Uint32{color.a} << 24 | Uint32{color.r} << 16 | Uint32{color.g} << 8 | color.b;
    for (int y = area.y; y < area.y + area.h; ++y) {
        Uint32* d = Row(onto, y) + area.x;
        for (int x = 0; x < area.w; ++x)
            d[x] = Over<false, false, true>(d[x], s, {});
    }
}

void CopyPlace(SDL_Surface* onto, const SDL_Surface* from, const SDL_Rect& rect) {
    const SDL_Rect area = Within(onto, {0, 0, from->w, from->h}, rect);
    for (int y = area.y; y < area.y + area.h; ++y)
        std::memcpy(Row(onto, y) + area.x, Row(from, y) + area.x, static_cast<std::size_t>(area.w) * 4);
}

}  // namespace fern::blit
