// The game's random source: one generator for the process, used on the main thread. Seeding it repeats a
// sequence exactly (tests, headless runs); unseeded it starts from the system's entropy source.
#pragma once

#include <cstdint>

namespace engine {

class Random {
public:
    static void Seed(uint32_t seed);
    // An integer in [minInclusive, maxExclusive); minInclusive when the range is empty.
    static int Range(int minInclusive, int maxExclusive);
    // A float in [0, 1).
    static float Value();
};

} // namespace engine
