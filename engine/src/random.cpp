/*
 * Keeps one splitmix64 generator in a process-wide state and another in each RandomStream, so
 * draws from one never move the other.
 */
#include "engine/random.h"

namespace eng {

namespace {
uint64_t gState = 0x2545F4914F6CDD1Dull;

uint64_t next(uint64_t& s) {
    // splitmix64: good spread from any seed
    uint64_t z = (s += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}
}  // namespace

void seedRandom(uint64_t seed) { gState = seed; }

// Divides by 2^24 - 1, so 1 itself can come out; uniform() divides by 2^24 and stays below 1.
float random01() { return float(next(gState) >> 40) / float((1ull << 24) - 1); }

float RandomStream::uniform() { return float(next(s_) >> 40) / float(1ull << 24); }

float RandomStream::spread(float variance) { return variance * (uniform() * 2 - 1); }

}  // namespace eng
