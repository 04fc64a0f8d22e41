#include "engine/core/random.h"

#include <random>

namespace engine {

namespace {
std::mt19937_64& Generator() {
    // A fresh sequence each run unless the installed context fixes the seed (see InstallContext).
    static std::mt19937_64 g{std::random_device{}()};
    return g;
}
} // namespace

void Random::Seed(uint32_t seed) {
    Generator().seed(seed);
}

void Random::SetSeed(uint64_t seed) {
    Generator().seed(seed);
}

int Random::Range(int minInclusive, int maxExclusive) {
    if (maxExclusive <= minInclusive)
        return minInclusive;
    // Rejection keeps every value equally likely whatever the span.
    const uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(maxExclusive) - minInclusive);
    const uint64_t limit = (uint64_t{1} << 32) - ((uint64_t{1} << 32) % span);
    uint64_t x;
    do
        x = Generator()() >> 32;
    while (x >= limit);
    return static_cast<int>(minInclusive + static_cast<int64_t>(x % span));
}

float Random::Range(float minInclusive, float maxInclusive) {
    if (maxInclusive <= minInclusive)
        return minInclusive;
    return minInclusive + (maxInclusive - minInclusive) * Value();
}

float Random::Value() {
    // 24 random bits: every value is exact in a float and below 1.
    return static_cast<float>(Generator()() >> 40) * (1.0f / 16777216.0f);
}

} // namespace engine
