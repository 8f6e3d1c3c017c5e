// E2eSupport: what the end-to-end tests share: a scratch folder per test process and PNG
// pictures read back pixel by pixel.
#pragma once

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

namespace fern::e2e {

// One folder per test process: ctest runs the tests of this program side by side.
inline std::filesystem::path TempDir() {
    const char* env = std::getenv("FERN_TEST_TMP");
    std::filesystem::path dir =
        std::filesystem::path(env && *env ? env : "/tmp") / ("e2e-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    return dir;
}

struct Rgb {
    int r, g, b;
};

// A PNG read back into memory.
class Picture {
public:
    explicit Picture(const std::filesystem::path& file) {
        SDL_Surface* loaded = IMG_Load(file.c_str());
        if (!loaded) return;
        surface_ = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
        SDL_FreeSurface(loaded);
    }
    ~Picture() {
        if (surface_) SDL_FreeSurface(surface_);
    }
    Picture(const Picture&) = delete;
    Picture& operator=(const Picture&) = delete;
    bool ok() const { return surface_ != nullptr; }
    int width() const { return surface_->w; }
    int height() const { return surface_->h; }
    /// The pixel at (x, y), top-left origin.
    Rgb At(int x, int y) const {
        const auto* p = static_cast<const Uint8*>(surface_->pixels) +
                        static_cast<std::ptrdiff_t>(y) * surface_->pitch + x * 4;
        return {p[0], p[1], p[2]};
    }
    /// Pixels in the rectangle [x0, x1) x [y0, y1) for which `pred` holds.
    int Count(int x0, int y0, int x1, int y1, const std::function<bool(Rgb)>& pred) const {
        int n = 0;
        for (int y = std::max(0, y0); y < std::min(height(), y1); ++y)
            for (int x = std::max(0, x0); x < std::min(width(), x1); ++x)
                n += pred(At(x, y)) ? 1 : 0;
        return n;
    }

private:
    SDL_Surface* surface_ = nullptr;
};

inline bool Near(Rgb a, Rgb b, int tolerance = 24) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
           std::abs(a.b - b.b) <= tolerance;
}

inline ::testing::AssertionResult LooksLike(const Picture& pic, int x, int y, Rgb want, int tolerance = 24) {
    const Rgb got = pic.At(x, y);
    if (Near(got, want, tolerance)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "pixel (" << x << ", " << y << ") is " << got.r << "," << got.g << "," << got.b
           << ", expected about " << want.r << "," << want.g << "," << want.b;
}


}  // namespace fern::e2e
