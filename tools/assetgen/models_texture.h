// Texture helpers shared by the model files: seamless noise for the ground
// and for scenery textures.
#pragma once

#include "gen.h"

#include <cmath>
#include <cstdint>

namespace gen {

// Value noise in 0..1 that repeats every `period` lattice cells, so a texture
// built from it tiles without a seam. x and y are in lattice cells.
inline float latticeValue(int x, int y, int period, uint64_t seed) {
    x = ((x % period) + period) % period;
    y = ((y % period) + period) % period;
    uint64_t h = seed ^ (uint64_t(x) * 0x9E3779B97F4A7C15ull) ^ (uint64_t(y) * 0xC2B2AE3D27D4EB4Full);
    h ^= h >> 31;
    h *= 0xBF58476D1CE4E5B9ull;
    h ^= h >> 29;
    return float(h >> 40) / float(1ull << 24);
}

inline float tileNoise(float x, float y, int period, uint64_t seed) {
    int x0 = int(std::floor(x)), y0 = int(std::floor(y));
    float fx = x - float(x0), fy = y - float(y0);
    fx = fx * fx * (3 - 2 * fx);
    fy = fy * fy * (3 - 2 * fy);
    float a = latticeValue(x0, y0, period, seed), b = latticeValue(x0 + 1, y0, period, seed);
    float c = latticeValue(x0, y0 + 1, period, seed), d = latticeValue(x0 + 1, y0 + 1, period, seed);
    return (a + (b - a) * fx) + ((c + (d - c) * fx) - (a + (b - a) * fx)) * fy;
}

// Several octaves of tileNoise over a square image of `size` pixels, u, v in
// pixels; the result repeats every `size` pixels.
inline float fractalNoise(float u, float v, int size, int baseCells, int octaves, uint64_t seed) {
    float sum = 0, amp = 0.5f, norm = 0;
    int cells = baseCells;
    for (int o = 0; o < octaves; ++o) {
        sum += amp * tileNoise(u / float(size) * float(cells), v / float(size) * float(cells), cells, seed + uint64_t(o) * 977);
        norm += amp;
        amp *= 0.5f;
        cells *= 2;
    }
    return sum / norm;
}

}  // namespace gen
