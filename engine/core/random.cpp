#include "engine/core/random.h"

#include <cstdlib>
#include <random>

namespace engine {
namespace {
std::mt19937_64& generator() {
    static std::mt19937_64 g = [] {
        const char* s = std::getenv("DOLLHOUSE_SEED");
        return std::mt19937_64(s && *s ? std::strtoull(s, nullptr, 10) : std::random_device{}());
    }();
    return g;
}
} // namespace

int Random::Range(int minInclusive, int maxExclusive) {
    if (maxExclusive <= minInclusive) return minInclusive;
    return std::uniform_int_distribution<int>(minInclusive, maxExclusive - 1)(generator());
}

float Random::Range(float minInclusive, float maxInclusive) {
    if (maxInclusive <= minInclusive) return minInclusive;
    return minInclusive + (maxInclusive - minInclusive) * Value();
}

float Random::Value() {
    return static_cast<float>(std::uniform_int_distribution<uint32_t>(0, 1u << 24)(generator())) /
           static_cast<float>(1u << 24);
}

void Random::SetSeed(uint64_t seed) { generator().seed(seed); }

} // namespace engine
