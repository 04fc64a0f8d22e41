/*
 * Checks that reseeding replays the same integers, that Range includes its lower bound and
 * excludes its upper one, and that Value stays in [0, 1).
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/random.h"

using engine::Random;

TEST(RandomTest, SeedRepeatsTheSequence) {
    Random::Seed(42);
    std::vector<int> a;
    for (int i = 0; i < 20; ++i)
        a.push_back(Random::Range(0, 1000));
    Random::Seed(42);
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(Random::Range(0, 1000), a[i]);
}

TEST(RandomTest, RangeStaysInsideAndReachesBothEnds) {
    Random::Seed(7);
    bool low = false, high = false;
    for (int i = 0; i < 2000; ++i) {
        const int v = Random::Range(-2, 3);
        ASSERT_GE(v, -2);
        ASSERT_LT(v, 3);
        // 3 is excluded, so the top value of Range(-2, 3) is 2.
        low |= v == -2;
        high |= v == 2;
        const float f = Random::Value();
        ASSERT_GE(f, 0.0f);
        ASSERT_LT(f, 1.0f);
    }
    EXPECT_TRUE(low);
    EXPECT_TRUE(high);
    // An empty or reversed range returns its first argument, so both calls give 5.
    EXPECT_EQ(Random::Range(5, 5), 5);
    EXPECT_EQ(Random::Range(5, 1), 5);
}
