// The game's random source: one generator for the process, used on the main thread. Seeding it (Seed, SetSeed or
// the context's seed, DOLLHOUSE_SEED, at start) repeats a sequence exactly, so tests and headless runs play the
// same way every time.
// Range(int) excludes its maximum, Range(float) includes it; Value is in [0, 1).
#pragma once

#include <cstdint>

namespace engine {

class Random {
public:
    static void Seed(uint32_t seed);
    static void SetSeed(uint64_t seed);
    // An integer in [minInclusive, maxExclusive); minInclusive when the range is empty.
    static int Range(int minInclusive, int maxExclusive);
    static float Range(float minInclusive, float maxInclusive);
    // A float in [0, 1).
    static float Value();
};

} // namespace engine
