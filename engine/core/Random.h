// Random: the seedable random sources of an Engine.
// What it is for: every random draw of the game, so a run is reproducible from its seed.
// What it does not do: no cryptographic quality; not shared between engines or threads.
// Depends on: engine/base/Math.h.
#pragma once

#include <cstdint>

#include "engine/base/Math.h"

namespace fern {

/// xoshiro128** generator with the draws a game needs.
class Random {
public:
    explicit Random(std::uint64_t seed = 1) { Seed(seed); }
    /// Restarts the stream from a seed.
    void Seed(std::uint64_t seed);
    /// A whole number in [min, maxExclusive); returns min when the range is empty.
    int Range(int min, int maxExclusive);
    /// A number in [min, max], both ends included.
    float Range(float min, float max);
    /// A number in [0, 1].
    float value();
    /// A point inside the unit circle, uniformly distributed.
    Vector2 insideUnitCircle();
    /// The raw next 32 bits.
    std::uint32_t NextU32();

private:
    std::uint32_t s_[4];
};

}  // namespace fern
