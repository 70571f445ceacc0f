// The game's seeded random source (`--seed N`), uniform in [0, 1].
#pragma once

#include <cstdint>

namespace eng {

void seedRandom(uint64_t seed);
float random01();

// A small independent stream for visual noise (particles), so drawing never
// changes what the game draws from random01().
class RandomStream {
public:
    explicit RandomStream(uint64_t seed) : s_(seed ? seed : 0x853C49E6748FEA9Bull) {}
    float uniform();               // [0, 1)
    float spread(float variance);  // [-variance, variance]

private:
    uint64_t s_;
};

}  // namespace eng
