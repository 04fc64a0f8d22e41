// The game's random source: one seeded generator on the main thread, so a headless run with a fixed seed
// (DOLLHOUSE_SEED) plays the same way every time. Range(int) excludes its maximum, Range(float) includes it.
#pragma once

#include <cstdint>

namespace engine {

class Random {
public:
    static int Range(int minInclusive, int maxExclusive); // min when the range is empty
    static float Range(float minInclusive, float maxInclusive);
    static float Value(); // [0, 1]
    static void SetSeed(uint64_t seed);
};

} // namespace engine
