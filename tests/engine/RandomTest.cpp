/*
 * Pins down the engine's random generator: its sequence for a given seed, its 31-bit integer range
 * and its conversion to a float below one. The generator is used through static calls and keeps
 * its state between them, so each test that draws numbers seeds it first.
 */
#include "engine/base/Random.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

namespace {

using eng::Random;

TEST(RandomTest, MatchesPcg32ReferenceOutputs) {
    // pcg32 reference demo, seed 42 on stream 54: its first outputs, top 31 bits.
    constexpr std::array<uint32_t, 6> kReference = {0xa15c02b7, 0x7b47f409, 0xba1d3330,
                                                    0x83d2f293, 0xbfa4784b, 0xcbed606e};
    Random::seed(42);
    for (uint32_t expected : kReference) {
        // Dropping the lowest bit leaves a non-negative int32_t: 0xa15c02b7 becomes 0x50ae015b.
        EXPECT_EQ(Random::next31(), static_cast<int32_t>(expected >> 1));
    }
}

TEST(RandomTest, ReseedingRepeatsTheSequenceAndSeedsDiffer) {
    std::array<int32_t, 16> first{}, again{}, other{};
    Random::seed(7);
    for (auto& n : first) n = Random::next31();
    Random::seed(7);
    for (auto& n : again) n = Random::next31();
    Random::seed(8);
    for (auto& n : other) n = Random::next31();
    EXPECT_EQ(first, again);
    EXPECT_NE(first, other);
}

TEST(RandomTest, Next31UsesAll31BitsAndNoMore) {
    Random::seed(123);
    int32_t all = 0;
    for (int i = 0; i < 4096; ++i) {
        int32_t n = Random::next31();
        ASSERT_GE(n, 0);
        all |= n;
    }
    // A bit that never came up in the 4096 draws would still be clear here.
    EXPECT_EQ(all, 0x7fffffff);
}

TEST(RandomTest, UniformIsNext31TimesTwoToMinus31) {
    Random::seed(99);
    std::array<int32_t, 8> raw{};
    for (auto& n : raw) n = Random::next31();
    Random::seed(99);
    for (int32_t n : raw) {
        float r = Random::uniform();
        EXPECT_EQ(r, Random::toUnit(n));
        EXPECT_GE(r, 0.0f);
        EXPECT_LT(r, 1.0f);
    }
}

TEST(RandomTest, ToUnitStaysBelowOne) {
    struct Case {
        int32_t n;
        float r;
    };
    // These quotients are exact in binary, so plain equality works: 3 << 29 is 1610612736, and
    // divided by 2^31 gives 0.75.
    constexpr std::array<Case, 4> kCases = {{
        {0, 0.0f},
        {1 << 30, 0.5f},
        {3 << 29, 0.75f},
        {1, 0x1p-31f},
    }};
    for (const auto& c : kCases) EXPECT_EQ(Random::toUnit(c.n), c.r) << c.n;
    // A float cannot hold 1 - 2^-31: a plain product would round to 1.0f here.
    EXPECT_LT(Random::toUnit(0x7fffffff), 1.0f);
    // 2^31 - 64 lies halfway between the floats 2^31 - 128 and 2^31, and the tie rounds up to
    // 2^31.
    EXPECT_LT(Random::toUnit(0x7fffffc0), 1.0f);
}

}  // namespace
